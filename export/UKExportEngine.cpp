#include "export/UKExportEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "editor/UKProgress.h"
#include "export/UKClipLayers.h"
#include "export/UKEncoderTest.h"
#include "export/UKFrameQueue.h"
#include "export/UKPlainFrame.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKMath.h"
#include "foundation/UKTables.h"
#include "media/UKAudioExporter.h"
#include "media/UMFAudioResampler.h"
#include "media/UMFEncoderGif.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoderAAC.h"
#include "media/UMFencoderWMV.h"
#include "model/UKProject.h"
#include "platform/media/MediaSourceReader.h"
#include "platform/DiskSpace.h"
#include "platform/FreeMemory.h"
#include "platform/MessageBox.h"
#include "platform/SafeFile.h"

QString ExportErrorText;
bool ExportErrorTold = false;

TKExportHooks& ExportHooks() {
  static TKExportHooks hooks;
  return hooks;
}

namespace {

constexpr int kSampleRate = 44100;
constexpr int kWavHeader = 46;
constexpr int kMaxSide = 16384;
// Pictures in flight between painting and encoding: one painted, one encoded, one waiting.
constexpr int kFrameSlots = 3;

// The progress form the editor runs the export in.
class TKProgressFormExport final : public IKExportProgress {
public:
  explicit TKProgressFormExport(TkProgressForm* AForm) : FForm(AForm) {}
  void InitSteps(const QString& A1, const QString& A2, const QString& A3) override {
    if (FForm) FForm->InitSteps(A1, A2, A3);
  }
  void StartStep(int AStep) override {
    if (FForm) FForm->StartStep(AStep);
  }
  void EndStep(int AStep) override {
    if (FForm) FForm->EndStep(AStep);
  }
  void SetProgress(int AValue) override {
    if (FForm) FForm->SetProgress(AValue);
  }
  bool Canceled() const override { return FForm && FForm->Canceled; }
  bool Error() const override { return FForm ? FForm->Error : FError; }
  void SetError(bool AValue) override {
    FError = AValue;
    if (FForm) FForm->Error = AValue;
  }
  void Hide() override {
    if (FForm) FForm->hide();
  }
  void Show() override {
    if (FForm) FForm->show();
  }

private:
  TkProgressForm* FForm;
  bool FError = false;
};

QString Hex(HRESULT AResult) { return QStringLiteral("%1").arg(uint32_t(AResult), 8, 16, QLatin1Char('0')).toUpper(); }

// The name without its last extension ("my.video" becomes "my"; a name without a dot stays whole).
QString WithoutExtension(const QString& AName) {
  const int dot = AName.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? AName.left(dot) : AName;
}

// A name from a project file joined to a folder: a bare file name only.
bool IsBareFileName(const QString& AName) {
  return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
         !AName.contains(QLatin1Char('/')) && !AName.contains(QLatin1Char('\\')) && !AName.contains(QChar(0));
}

QString Extension(int AFormat) {
  switch (AFormat) {
    case efWMV:
      return QStringLiteral(".wmv");
    case efGIF:
      return QStringLiteral(".gif");
    case efM4A:
      return QStringLiteral(".m4a");
    default:
      return QStringLiteral(".mp4");
  }
}

void PumpEvents() { QCoreApplication::processEvents(); }

// Copies through a temporary file beside the destination, so that a failed copy (a full disk, a
// file in use) leaves an older destination whole. Returns the system's error number of a failure
// (-1 when there is none to give), 0 on success.
int CopyFileSafely(const QString& ASource, const QString& ADestination) {
  QFile source(ASource);
  if (!source.open(QIODevice::ReadOnly)) return -1;
  TSafeFileWriter target;
  if (!target.Open(ADestination)) return target.ErrorCode() ? target.ErrorCode() : -1;
  if (target.CopyFrom(source.handle(), 0, source.size()) && target.Commit()) return 0;
  return target.ErrorCode() ? target.ErrorCode() : -1;
}

bool DiskFull(int AError) { return AError == ENOSPC || AError == EDQUOT; }

// The room the copy of ASource lacks in AFolder, in whole KB, never 0.
int64_t MissingKB(const QString& ASource, const QString& AFolder) {
  const int64_t size = QFileInfo(ASource).size();
  const int64_t available = DiskSpace().VolumeOf(AFolder).BytesAvailable;
  return (std::max<int64_t>(available >= 0 ? size - available : size, 1) + 1023) / 1024;
}

// The text of the question after a failed copy; a disk without room says so, with how much more
// the copy needs there.
QString CopyFailedText(const QString& ASource, const QString& ADestination, int AError) {
  QString text = QStringLiteral("Cannot copy ") + QFileInfo(ADestination).fileName() + QStringLiteral(".") +
                 QStringLiteral("\r") +
                 QStringLiteral("Close any programs that might be using the file and try again.");
  if (DiskFull(AError)) {
    const QString folder = QFileInfo(ADestination).absolutePath();
    text += QStringLiteral("\r") + NotEnoughSpaceText(folder, MissingKB(ASource, folder) * 1024);
  }
  return text;
}

// What the user is told once the copy is given up: a disk without room says so and where; no
// restart frees a disk.
QString CopyGivenUpText(const QString& ASource, const QString& ADestination, int AError) {
  const QString name = QFileInfo(ADestination).fileName();
  const QString folder = QFileInfo(ADestination).absolutePath();
  if (DiskFull(AError))
    return QStringLiteral("%1 was not saved: the disk that holds %2 is full.\rFree up %3 KB there, or export to "
                          "another folder.")
        .arg(name, folder)
        .arg(MissingKB(ASource, folder));
  QString text = QStringLiteral("%1 was not saved: it cannot be written to %2.").arg(name, folder);
  if (AError > 0) text += QStringLiteral("\r") + QString::fromLocal8Bit(std::strerror(AError)) + QLatin1Char('.');
  return text;
}

bool CopyToDestination(IKExportProgress& AProgress, const QString& ASource, const QString& ADestination) {
  int error = CopyFileSafely(ASource, ADestination);
  if (error == 0) return true;
  for (;;) {
    const QString text = CopyFailedText(ASource, ADestination, error);
    AProgress.Hide();
    PumpEvents();
    const int answer = ShowMessageBox(nullptr, QStringLiteral("Orlendra"), text, miError, mbRetryCancel);
    AProgress.Show();
    PumpEvents();
    if (answer == mrRetry) {
      error = CopyFileSafely(ASource, ADestination);
      if (error == 0) return true;
    } else if (answer == mrCancel) {
      break;
    }
  }
  ShowMessageBox(nullptr, QStringLiteral("Orlendra"), CopyGivenUpText(ASource, ADestination, error), miError, mbOK);
  ExportErrorTold = true;
  return false;
}

// The decoded pictures of one frame made of clips alone, and where each goes.
struct TKSlotLayers {
  std::vector<std::unique_ptr<TMFSourceSample>> Pictures;
  std::vector<TKClipLayer> Boxes;
  void Clear() {
    Pictures.clear();
    Boxes.clear();
  }
};

// One export: the state that the steps share.
class TKExportRun {
public:
  TKExportRun(TKProject& AProject, IKExportProgress& AProgress) : P(AProject), Form(AProgress) {}
  ~TKExportRun() { FreeExportObjects(); }
  void Run();

private:
  bool Fail(const QString& AText) {
    ExportErrorText = AText;
    Form.SetError(true);
    return false;
  }
  QString SizeText() const {
    return QString::number(Format) + QLatin1Char(',') + QString::number(OutW) + QLatin1Char('x') +
           QString::number(OutH);
  }
  bool CheckOptions();
  bool PrepareExportAudio();
  bool MixProjectAudio();
  bool MakeBitmaps();
  HRESULT EncodeVideoFrame(const ID2D1Bitmap1& ABitmap, int& AGrabStep);
  // The clips' decoded pictures for output frame AIndex into ALayers when that frame is made of
  // them alone; false (nothing kept) when it must be painted.
  bool DecodedLayers(int64_t AIndex, TKSlotLayers& ALayers);
  HRESULT EncodeAudioChunk(int64_t AIndex);
  void EncodeFrames(HRESULT AStarted);
  void StopEncoding();
  void FreeExportObjects();
  void RestoreContext();

  TKProject& P;
  IKExportProgress& Form;
  TKProjectExportOptions O;
  int Format = 1;
  QString Name;
  TKExportRange R;
  int32_t ProjW = 0, ProjH = 0;
  int OutW = 0, OutH = 0;
  bool HasVideo = true;
  bool HasAudio = false;
  int AudioBytesPS = 12000;
  // The pictures handed to the encoder: the scene itself at the project's size, else the scene
  // drawn at the output size.
  ID2D1Bitmap1 SceneBitmap;
  ID2D1Bitmap1 Targets[kFrameSlots];
  D2D1_MATRIX_3X2_F SceneTransform, OutputTransform;
  D2D1_COLOR_F Background;
  D2D1_RECT_F SceneRect{};
  std::vector<uint8_t> FrameBuffer;
  std::unique_ptr<TMFEncoder> Encoder;
  // Per slot: the decoded pictures handed over instead of the painted target, if any, bottom
  // first; one alone is the frame itself, more are composed on the encoding thread.
  TKSlotLayers Layers[kFrameSlots];
  TKClipLayerFrame Composed;
  std::vector<TKClipLayer> LayersNow;
  // Whether frames may go to the encoder as decoded pictures at all, and the clips whose pictures
  // turned out not to be what the encoder takes.
  bool PlainFrames = false;
  std::vector<const TKVideo*> RefusedClips;
  std::unique_ptr<QFile> AudioStream;
  std::vector<uint8_t> AudioBuffer;
  // The encoding thread and what it found; read by the painter only after the thread has ended.
  TKFrameQueue Queue{kFrameSlots};
  std::thread Encoding;
  struct TFailure {
    bool Failed = false;
    bool Audio = false;
    HRESULT Result = S_OK;
    int GrabStep = 0;
    int64_t Position = 0;
  } Failure;
  std::exception_ptr EncodingError;
  bool ContextSaved = false;
  ID2D1Image SavedTarget;
  D2D1_MATRIX_3X2_F SavedTransform;
};

bool TKExportRun::CheckOptions() {
  Format = O.Format;
  const int32_t rate = Format == efGIF ? O.FramePSGIF : O.FramePS;
  if (rate <= 0) return Fail(QStringLiteral("Cannot export: the frame rate %1 is not valid").arg(rate));
  if (O.VideoSize < 0 || O.VideoSize > VideoSizePresets.Last + 1)
    return Fail(QStringLiteral("Cannot export: the video size %1 is not valid").arg(O.VideoSize));
  if (!IsBareFileName(O.FileName)) return Fail(QStringLiteral("Cannot export: the file name \"%1\" is not valid").arg(O.FileName));
  Name = WithoutExtension(O.FileName);
  if (O.FilePath.isEmpty() || !QFileInfo(O.FilePath).isDir())
    return Fail(QStringLiteral("Cannot export: the folder \"%1\" does not exist").arg(O.FilePath));
  if (P.TempFolder.isEmpty() || !QFileInfo(P.TempFolder).isDir())
    return Fail(QStringLiteral("Cannot export: the working folder \"%1\" does not exist").arg(P.TempFolder));
  return true;
}

bool TKExportRun::MixProjectAudio() {
  TKAudioExporter exporter;
  exporter.SetTempPath(P.TempFolder);
  exporter.SetFrameEnd(uint32_t(std::max<int64_t>(0, int64_t(P.TimeEnd()) * 30 / 1000)));
  P.AddAudioToVideoExporter(&exporter);
  return exporter.Save();
}

bool TKExportRun::PrepareExportAudio() {
  switch (O.AudioBitrate) {
    case 1:
      AudioBytesPS = 16000;
      break;
    case 2:
      AudioBytesPS = 20000;
      break;
    case 3:
      AudioBytesPS = 24000;
      break;
    default:
      AudioBytesPS = 12000;
  }
  const QString mixed = JoinPath(P.TempFolder, QStringLiteral("ktmp.wav"));
  if (!MixProjectAudio() || !QFileInfo::exists(mixed)) return Fail(QStringLiteral("Cannot mix the audio of the project"));
  // The sound of the frames before the first exported one, by the same sums as the chunks.
  const int64_t offset = ExportAudioSamplesBefore(R.FirstFrame, R.FrameRate) * 4;
  QString source = mixed;
  int64_t position = kWavHeader + offset;
  if (R.SpeedPerMille != 1000) {
    source = JoinPath(P.TempFolder, QStringLiteral("kstmp.wav"));
    if (!ChangeWavSpeed(mixed, source, offset, int(R.SpeedPerMille), O.AudioPitch) || !QFileInfo::exists(source))
      return Fail(QStringLiteral("Cannot change the speed of the audio"));
    position = kWavHeader;
  }
  AudioStream = std::make_unique<QFile>(source);
  if (!AudioStream->open(QIODevice::ReadOnly) || !AudioStream->seek(std::min<int64_t>(position, AudioStream->size())))
    return Fail(QStringLiteral("Cannot read the audio file ") + source);
  AudioBuffer.assign(size_t(kSampleRate / R.FrameRate + 1) * 4, 0);
  HasAudio = true;
  return true;
}

bool TKExportRun::MakeBitmaps() {
  if (!D2DContext) return Fail(QStringLiteral("Cannot create the bitmaps [") + SizeText() + QStringLiteral("]"));
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const bool sceneOk = ProjW >= 1 && ProjH >= 1 && ProjW <= kMaxSide && ProjH <= kMaxSide;
  const bool outputOk = OutW >= 1 && OutH >= 1 && OutW <= kMaxSide && OutH <= kMaxSide;
  if (O.VideoSize >= 1 && sceneOk)
    SceneBitmap = D2DContext->CreateBitmap({uint32_t(ProjW), uint32_t(ProjH)}, nullptr, 0, props);
  const bool targetOk = O.VideoSize >= 1 ? outputOk : sceneOk;
  const D2D1_SIZE_U targetSize =
      O.VideoSize >= 1 ? D2D1_SIZE_U{uint32_t(OutW), uint32_t(OutH)} : D2D1_SIZE_U{uint32_t(ProjW), uint32_t(ProjH)};
  if (targetOk)
    for (ID2D1Bitmap1& target : Targets) target = D2DContext->CreateBitmap(targetSize, nullptr, 0, props);
  const bool targets =
      std::all_of(std::begin(Targets), std::end(Targets), [](const ID2D1Bitmap1& B) { return bool(B); });
  if ((O.VideoSize >= 1 && !SceneBitmap) || !targets)
    return Fail(QStringLiteral("Cannot create the bitmaps [") + SizeText() + QStringLiteral("]"));
  try {
    FrameBuffer.assign(size_t(OutW) * size_t(OutH) * 4, 0);
  } catch (const std::bad_alloc&) {
    return Fail(QStringLiteral("Cannot create the bitmaps [") + SizeText() + QStringLiteral("]"));
  }
  return true;
}

// On the encoding thread.
HRESULT TKExportRun::EncodeVideoFrame(const ID2D1Bitmap1& ABitmap, int& AGrabStep) {
  AGrabStep = 0;
  const D2D1_SIZE_U size = ABitmap->GetPixelSize();
  // The drawing target is read in place: there is no copy to make.
  AGrabStep = 1;
  D2D1_MAPPED_RECT mapped;
  HRESULT hr = ABitmap->Map(D2D1_MAP_OPTIONS_READ, &mapped);
  if (FAILED(hr)) return hr;
  const uint8_t* frame = nullptr;
  if (int(size.width) == OutW && int(size.height) == OutH && mapped.pitch == uint32_t(OutW) * 4) {
    frame = mapped.bits;
  } else {
    // An odd project size made even: the extra column and row stay black.
    const uint32_t w = std::min<uint32_t>(size.width, uint32_t(OutW));
    const uint32_t h = std::min<uint32_t>(size.height, uint32_t(OutH));
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(FrameBuffer.data() + size_t(y) * size_t(OutW) * 4, mapped.bits + size_t(y) * mapped.pitch,
                  size_t(w) * 4);
    frame = FrameBuffer.data();
  }
  AGrabStep = 3;
  hr = Encoder->AddVideoFrame(frame);
  ABitmap->Unmap();
  return hr;
}

bool TKExportRun::DecodedLayers(int64_t AIndex, TKSlotLayers& ALayers) {
  ALayers.Clear();
  if (!PlainFrames) return false;
  P.SetTimePosition(int32_t(R.Position(AIndex)));
  if (!ClipLayersAt(P, OutW, OutH, LayersNow)) return false;
  for (const TKClipLayer& layer : LayersNow)
    if (std::find(RefusedClips.begin(), RefusedClips.end(), layer.Clip) != RefusedClips.end()) return false;
  for (const TKClipLayer& layer : LayersNow) {
    std::unique_ptr<TMFSourceSample> picture = ClipPicture(*layer.Clip);
    // A clip of another layout, matrix or range stays painted; asked once, not every frame.
    if (!picture) {
      RefusedClips.push_back(layer.Clip);
      ALayers.Clear();
      return false;
    }
    ALayers.Pictures.push_back(std::move(picture));
  }
  ALayers.Boxes = LayersNow;
  return true;
}

HRESULT TKExportRun::EncodeAudioChunk(int64_t AIndex) {
  if (!HasAudio) return S_OK;
  // Frame i carries the samples between its start and the next frame's: no half sample is lost.
  const int64_t count =
      ExportAudioSamplesBefore(AIndex + 1, R.FrameRate) - ExportAudioSamplesBefore(AIndex, R.FrameRate);
  if (count < 1) return S_OK;
  const qint64 bytes = qint64(count) * 4;
  const qint64 n = AudioStream->read(reinterpret_cast<char*>(AudioBuffer.data()), bytes);
  // A short read (the end of the mixdown) is padded with silence.
  std::memset(AudioBuffer.data() + std::max<qint64>(n, 0), 0, size_t(bytes - std::max<qint64>(n, 0)));
  return Encoder->AddAudioSamples(AudioBuffer.data(), int(count));
}

// The encoding thread: each painted frame with its share of the sound, in the order painted. After
// a failure the frames still handed over are dropped and the painter stops.
void TKExportRun::EncodeFrames(HRESULT AStarted) {
  try {
    HRESULT hr = AStarted;
    TKFrameQueue::TItem item;
    while (Queue.Take(item)) {
      int step = 0;
      TKSlotLayers& layers = Layers[item.Slot];
      if (layers.Pictures.size() == 1) {
        const TMFSourceSample& picture = *layers.Pictures[0];
        const uint8_t* const planes[3] = {picture.Plane(0), picture.Plane(1), picture.Plane(2)};
        const int strides[3] = {picture.Stride(0), picture.Stride(1), picture.Stride(2)};
        step = 3;
        hr = Encoder->AddVideoPlanes(planes, strides);
        layers.Clear();
      } else if (!layers.Pictures.empty()) {
        std::vector<const TMFSourceSample*> pictures;
        for (const auto& picture : layers.Pictures) pictures.push_back(picture.get());
        step = 2;
        hr = Composed.Compose(OutW, OutH, pictures, layers.Boxes) ? S_OK : E_UNEXPECTED;
        if (hr == S_OK) {
          const uint8_t* const planes[3] = {Composed.Plane(0), Composed.Plane(1), Composed.Plane(2)};
          const int strides[3] = {Composed.Stride(0), Composed.Stride(1), Composed.Stride(2)};
          step = 3;
          hr = Encoder->AddVideoPlanes(planes, strides);
        }
        layers.Clear();
      } else if (HasVideo) {
        hr = EncodeVideoFrame(Targets[item.Slot], step);
      }
      bool audio = false;
      if (hr == S_OK) {
        hr = EncodeAudioChunk(item.Index);
        audio = true;
      }
      if (hr != S_OK) {
        Failure = {true, audio, hr, step, R.Position(item.Index)};
        Queue.Abort();
        return;
      }
      Queue.GiveBack(item.Slot);
    }
  } catch (...) {
    EncodingError = std::current_exception();
    Queue.Abort();
  }
}

// Waits for the encoding thread to take every frame handed over.
void TKExportRun::StopEncoding() {
  if (!Encoding.joinable()) return;
  Queue.Finish();
  Encoding.join();
}

void TKExportRun::RestoreContext() {
  if (!ContextSaved || !D2DContext) return;
  D2DContext->SetTarget(SavedTarget);
  D2DContext->SetTransform(SavedTransform);
  SavedTarget.reset();
  ContextSaved = false;
}

void TKExportRun::FreeExportObjects() {
  if (Encoding.joinable()) {
    Queue.Abort();
    Encoding.join();
  }
  if (D2DContext && D2DContext->Drawing()) D2DContext->EndDraw();
  Encoder.reset();
  for (TKSlotLayers& layers : Layers) layers.Clear();
  FrameBuffer.clear();
  FrameBuffer.shrink_to_fit();
  SceneBitmap.reset();
  for (ID2D1Bitmap1& target : Targets) target.reset();
  AudioStream.reset();
  AudioBuffer.clear();
  RestoreContext();
}

void TKExportRun::Run() {
  Form.InitSteps(QStringLiteral("Preparing audio..."), QStringLiteral("Building video..."),
                 QStringLiteral("Copying file..."));
  Form.SetProgress(0);
  Form.StartStep(1);
  HasVideo = true;
  O = P.ExportOptions;
  if (!CheckOptions()) return;

  // Time range.
  R = ExportRange(Format == efGIF ? O.FramePSGIF : O.FramePS, P.TimeEnd(), O.Selection, O.SelTimeStart, O.SelTimeEnd,
                  O.VideoSpeed);
  if (Format == efGIF) O.FramePS = O.FramePSGIF;

  // Output size.
  P.GetProjectSize(ProjW, ProjH);
  if (O.VideoSize == 0) {
    OutW = ProjW;
    OutH = ProjH;
  } else if (O.VideoSize == 1) {
    OutW = O.Width;
    OutH = O.Height;
  } else {
    OutW = VideoSizePresets[O.VideoSize - 1].Width;
    OutH = VideoSizePresets[O.VideoSize - 1].Height;
  }
  if (Format >= efMP4H264Software && Format <= efWMV) {
    OutW += OutW & 1;
    OutH += OutH & 1;
  }
  if (Format == efMP4HEVCSoftware || Format == efMP4HEVCHardware) {
    OutW = (OutW + 15) / 16 * 16;
    OutH = (OutH + 15) / 16 * 16;
  }
  if (Format == efM4A) {
    HasVideo = false;
    OutW = OutH = 0;
  }

  // Bitmaps and transforms.
  if (HasVideo && !MakeBitmaps()) return;
  if (D2DContext) {
    SavedTarget = D2DContext->GetTarget();
    SavedTransform = D2DContext->GetTransform();
    ContextSaved = true;
  }
  SceneTransform = D2D1_MATRIX_3X2_F::Translation(float(Trunc(ProjW / 2.0)), float(Trunc(ProjH / 2.0)));
  SceneRect = {-ProjW / 2.f, -ProjH / 2.f, ProjW / 2.f, ProjH / 2.f};
  if (O.VideoSize >= 1 && HasVideo) {
    float sx = 1, sy = 1;
    if (O.Scale == 1 || O.Scale == 2) {
      sx = float(OutW) / float(ProjW);
      sy = float(OutH) / float(ProjH);
      if (O.Scale == 2) sx = sy = std::min(sx, sy);
    }
    const D2D1_MATRIX_3X2_F translation =
        D2D1_MATRIX_3X2_F::Translation(float(Trunc(OutW / 2.0)), float(Trunc(OutH / 2.0)));
    OutputTransform = sx == 1 && sy == 1 ? translation : D2D1_MATRIX_3X2_F::Scale(sx, sy) * translation;
  }
  const uint32_t color = uint32_t(O.Color);
  Background = {float(color & 0xFF) / 255.f, float((color >> 8) & 0xFF) / 255.f, float((color >> 16) & 0xFF) / 255.f,
                1.f};

  // Audio.
  if (O.Audio && Format != efGIF && !PrepareExportAudio()) return;

  // Encoder.
  const TKExportHooks& hooks = ExportHooks();
  Encoder = hooks.CreateEncoder ? hooks.CreateEncoder(Format) : CreateExportEncoder(Format);
  if (!Encoder) {
    Fail(QStringLiteral("Cannot create the encoder [") + SizeText() + QStringLiteral("]"));
    return;
  }
  Encoder->UseVFR = O.FrameMode == 1;
  if (Format == efGIF) {
    Encoder->UseChanges = O.GifOptimize == 1 || O.GifOptimize == 3;
    Encoder->UseTransparency = O.GifOptimize == 2 || O.GifOptimize == 3;
    const uint32_t g = uint32_t(O.GifColor);
    Encoder->TransparentColor = 0xFF000000u | ((g & 0xFF) << 16) | (g & 0xFF00) | ((g >> 16) & 0xFF);
  }
  Encoder->SetParams(OutW, OutH, R.FrameRate, O.Quality, HasAudio, kSampleRate, AudioBytesPS,
                     JoinPath(P.TempFolder, Name));
  HRESULT hr = Encoder->StartEncode();
  // The project at its own size, drawn as it is, into an encoder that takes decoded pictures.
  PlainFrames = HasVideo && O.VideoSize == 0 && OutW == ProjW && OutH == ProjH && Encoder->TakesPlanes();

  // Frame loop: painted here, encoded on a thread of its own, so that the two overlap.
  Form.EndStep(1);
  Form.StartStep(2);
  Form.SetProgress(5);
  Encoding = std::thread([this, hr] { EncodeFrames(hr); });
  const int64_t count = std::max<int64_t>(R.FrameCount, 1);
  for (int64_t i = 0; i <= count; ++i) {
    const int slot = Queue.TakeFree();
    if (slot < 0) break;  // the encoder failed
    const int64_t position = R.Position(i);
    const float progress = float(double(i) / double(count));
    if (HasVideo && !DecodedLayers(i, Layers[slot])) {
      D2DContext->SetTarget(O.VideoSize == 0 ? Targets[slot] : SceneBitmap);
      D2DContext->SetTransform(SceneTransform);
      D2DContext->BeginDraw();
      P.PaintOnVideo(int32_t(position), progress);
      D2DContext->EndDraw();
      if (O.VideoSize != 0) {
        D2DContext->SetTarget(Targets[slot]);
        D2DContext->SetTransform(OutputTransform);
        D2DContext->BeginDraw();
        D2DContext->Clear(Background);
        D2DContext->DrawBitmap(SceneBitmap, &SceneRect, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
        D2DContext->EndDraw();
      }
    }
    Queue.Hand({slot, i});
    if (i % 10 == 0) {
      Form.SetProgress(int(Round(double(i) * 85.0 / double(count + 1))) + 5);
      if (Form.Canceled()) break;
    }
  }
  StopEncoding();
  if (EncodingError) std::rethrow_exception(EncodingError);
  if (Failure.Failed)
    Fail((Failure.Audio ? QStringLiteral("Cannot encode the audio frame [")
                        : QStringLiteral("Cannot encode the video frame [")) +
         SizeText() + QLatin1Char(',') + Hex(Failure.Result) + QLatin1Char('_') + QString::number(Failure.GrabStep) +
         QStringLiteral("] at position ") + QString::number(Failure.Position));

  // Finish.
  const bool loopFailed = Form.Error();
  hr = Encoder->StopEncode();
  // An encoder that never started has nothing to close: its failure is already told.
  if (hr != S_OK && !(loopFailed && !Encoder->IsValid)) {
    Form.SetError(true);
    ExportErrorText += QStringLiteral(" Cannot close the encoder [") + SizeText() + QLatin1Char(',') + Hex(hr) +
                       QStringLiteral("]");
  }
  FreeExportObjects();
  if (Form.Canceled() || Form.Error()) {
    Form.EndStep(2);
    Form.SetProgress(90);
    return;
  }

  // Post-processing and copy.
  const bool mp4 = Format >= efMP4H264Software && Format <= efMP4HEVCHardware;
  if (mp4 && hooks.MakeFastStartMp4) hooks.MakeFastStartMp4(P.TempFolder, Name + QStringLiteral(".mp4"));
  bool page = false;
  if (mp4 && O.Html && hooks.WriteHtml5Page)
    page = hooks.WriteHtml5Page(&P, OutW, OutH, int32_t(R.BeginTime), int32_t(R.FinishTime),
                                O.VideoSize == 0 ? SceneTransform : OutputTransform, Name);
  Form.EndStep(2);
  Form.SetProgress(90);
  Form.StartStep(3);
  // What an earlier copy into this folder left when its process was killed.
  RemoveStaleTemporaries(O.FilePath);
  QString destination = JoinPath(O.FilePath, Name + Extension(Format));
  bool copied = CopyToDestination(Form, JoinPath(P.TempFolder, Name + Extension(Format)), destination);
  if (copied && page) {
    destination = JoinPath(O.FilePath, Name + QStringLiteral(".html"));
    copied = CopyToDestination(Form, JoinPath(P.TempFolder, Name + QStringLiteral(".html")), destination);
  }
  if (copied) {
    Form.SetError(false);
    Form.EndStep(3);
    Form.SetProgress(100);
    if (hooks.ShowSummary) hooks.ShowSummary(destination);
  } else {
    Form.SetError(true);
    ExportErrorText.clear();
  }
}

}  // namespace

std::unique_ptr<TMFEncoder> CreateExportEncoder(int AFormat) {
  std::unique_ptr<TMFEncoder> encoder;
  switch (AFormat) {
    case efMP4H264Software:
    case efMP4H264Hardware: {
      auto h264 = std::make_unique<TMFEncoderH264Ex>();
      h264->PlanarInput = true;
      encoder = std::move(h264);
      break;
    }
    case efMP4HEVCSoftware:
    case efMP4HEVCHardware: {
      auto hevc = std::make_unique<TMFEncoderH265>();
      hevc->PlanarInput = true;
      encoder = std::move(hevc);
      break;
    }
    case efWMV:
      encoder = std::make_unique<TMFEncoderWMV>();
      break;
    case efGIF:
      encoder = std::make_unique<TMFEncoderGIF>();
      break;
    case efM4A:
      encoder = std::make_unique<TMFEncoderAAC>();
      break;
    default:
      return nullptr;
  }
  encoder->UseHardware = AFormat == efMP4H264Hardware || AFormat == efMP4HEVCHardware;
  return encoder;
}

TKExportRange ExportRange(int32_t AFrameRate, int32_t ATimeEnd, bool ASelection, int32_t ASelTimeStart,
                          int32_t ASelTimeEnd, int32_t AVideoSpeed) {
  TKExportRange r;
  r.FrameRate = AFrameRate;
  int64_t last = 0;
  if (!ASelection) {
    r.FirstFrame = 0;
    last = Trunc(double(ATimeEnd) * AFrameRate / 1000.0);
    r.BeginTime = 0;
    r.FinishTime = ATimeEnd;
  } else {
    r.FirstFrame = Trunc(double(ASelTimeStart) * AFrameRate / 1000.0);
    last = Trunc(double(ASelTimeEnd) * AFrameRate / 1000.0);
    r.BeginTime = ASelTimeStart;
    r.FinishTime = ASelTimeEnd < ASelTimeStart ? ASelTimeStart : ASelTimeEnd;
  }
  last -= 1;
  if (last < r.FirstFrame) last = r.FirstFrame;
  r.FrameCount = last - r.FirstFrame;
  r.SpeedPerMille = int64_t(AVideoSpeed) * 10;
  if (r.SpeedPerMille < 1) r.SpeedPerMille = 1000;
  r.FrameCount = r.FrameCount * 1000 / r.SpeedPerMille;
  if (r.FrameCount < 1) r.FrameCount = 1;
  return r;
}

int64_t ExportAudioSamplesBefore(int64_t AFrame, int32_t AFrameRate) {
  return AFrameRate > 0 ? AFrame * kSampleRate / AFrameRate : 0;
}

void ExportProjectToFile(TKProject* AProject, IKExportProgress& AProgress) {
  ExportErrorText.clear();
  ExportErrorTold = false;
  AProgress.SetError(false);
  if (!AProject) return;
  try {
    TKExportRun run(*AProject, AProgress);
    run.Run();
  } catch (const std::exception& e) {
    ExportErrorText = QStringLiteral("Cannot export: ") + QString::fromLocal8Bit(e.what());
    AProgress.SetError(true);
  } catch (...) {
    ExportErrorText = QStringLiteral("Cannot export: an unexpected error");
    AProgress.SetError(true);
  }
  // The encoder's and the frames' buffers, freed on many threads, go back to the system.
  ReturnFreedMemory();
}

void ExportProjectToFile(TKProject* AProject) {
  TKProgressFormExport progress(kProgressForm);
  ExportProjectToFile(AProject, progress);
}
