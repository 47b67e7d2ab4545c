#include "objects/UKVideo.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioWaveForm.h"
#include "media/UVideoReader.h"
#include "model/UKCameraLoader.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKMediaFiles.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"
#include "properties/UKPropPlacement.h"

namespace {

const QString sFilter = QStringLiteral(
    "All (*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov;*.mkv)|*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov;*.mkv|Audio Visual "
    "Interleave (*.avi)|*.avi|Advanced Systems Format (*.asf)|*.asf|Windows Media Video (*.wmv,* .wm)|*.wmv;*.wm|Moving "
    "Pictures Experts Group (*.mp4;*.m4v;*.mov)|*.mp4;*.m4v;*.mov|Matroska Media Container (*.mkv)|*.mkv");

bool LoadCameraInto(TKObject* AObject, int& AWidth, int& AHeight, int ASRWidth, int ASRHeight,
                    const QString& AAudioFileName) {
  auto* video = dynamic_cast<TKVideo*>(AObject);
  return video && video->LoadCamera(AWidth, AHeight, ASRWidth, ASRHeight, AAudioFileName);
}

}  // namespace

QString VideoOpenFilter() { return sFilter; }

float CameraScale(int AFrameHeight) {
  for (const float f : {0.25f, 0.5f, 0.75f})
    if (double(f) * AFrameHeight >= 240) return f;
  return 1;
}

void RegisterCameraLoader() { SetCameraLoader(&LoadCameraInto); }

TKVideo::TKVideo(TKProject* AProject, TKObjectType AObjectType) : TKImage(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video ") + QString::number(FObjectId);
}

TKVideo::~TKVideo() {
  try {
    FSound.Close();
    readerex.reset();
  } catch (const std::exception&) {
  }
}

bool TKVideo::IsAnimation() const {
  return HasSuffix(FMediaName, QLatin1String("gif")) || HasSuffix(FMediaName, QLatin1String("webp"));
}

void TKVideo::TakeMediaSize(int& AWidth, int& AHeight) {
  const D2D1_SIZE_U px = FMediaBitmap->GetPixelSize();
  const int w = int(px.width), h = int(px.height);
  if (TKPropList* first = KeyframeProperties(0))
    if (auto* placement = first->Get<TKPropPlacement>(ptPlacement)) {
      placement->SetSize({float(w), float(h)});
      placement->SetOriginalSize({float(w), float(h)});
      placement->SetAspectRatio(true);
    }
  AWidth = w;
  AHeight = h;
  if (readerex) {
    const int d = readerex->GetDurationMs();
    SetTimeEnd(FTimeStart + d);
    FMediaOffset = 0;
    FMediaStart = 0;
    FMediaEnd = d;
  }
}

bool TKVideo::LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString&) {
  AWidth = 0;
  AHeight = 0;
  QString source = AFileName;
  if (source.isEmpty() || !QFileInfo(source).isFile()) {
    source = EditorView.OpenPictureDialog ? EditorView.OpenPictureDialog(sFilter) : QString();
    if (source.isEmpty()) return false;
  }
  bool result = false;
  try {
    FMediaName = MediaPrefix(*this) + CleanFileName(QFileInfo(source).fileName());
    if (FProject && CopyWhole(source, JoinPath(FProject->TempFolder, FMediaName)) && OpenMedia() && FMediaBitmap) {
      if (EditorView.EnsurePropertyFrames) EditorView.EnsurePropertyFrames(otVideo);
      TakeMediaSize(AWidth, AHeight);
      result = true;
    }
  } catch (const std::exception&) {
    result = false;
  }
  if (!result)
    ShowMessageBox(nullptr, QStringLiteral("Orlendra"),
                   QStringLiteral("Cannot open ") + QFileInfo(source).fileName() + QStringLiteral(" file."), miError,
                   mbOK);
  // The taskbar's recent list has no counterpart here.
  return result;
}

bool TKVideo::LoadCamera(int& AWidth, int& AHeight, int ASRWidth, int ASRHeight, const QString& AAudioFileName) {
  if (!FProject) return false;
  const QString folder = FProject->TempFolder;
  QString source = JoinPath(folder, QStringLiteral("camera.mp4"));
  if (!QFileInfo(source).isFile()) source = JoinPath(folder, QStringLiteral("camera.qvf"));
  if (!QFileInfo(source).isFile()) return false;
  try {
    const QString prefix = MediaPrefix(*this);
    const QString media = prefix + QFileInfo(source).fileName();
    if (!MoveReplacing(source, JoinPath(folder, media))) return false;
    FMediaName = media;
    if (!AAudioFileName.isEmpty() && QFileInfo(AAudioFileName).isFile()) {
      const QString audio = prefix + QFileInfo(AAudioFileName).fileName();
      if (MoveReplacing(AAudioFileName, JoinPath(folder, audio))) FAudioName = audio;
    }
    if (!OpenMedia() || !FMediaBitmap) return false;
    const D2D1_SIZE_U px = FMediaBitmap->GetPixelSize();
    const double w = px.width, h = px.height;
    if (ASRWidth != 0 && ASRHeight != 0)
      if (TKPropList* first = KeyframeProperties(0))
        if (auto* placement = first->Get<TKPropPlacement>(ptPlacement)) {
          const float f = CameraScale(int(px.height));
          placement->SetScale(f);
          placement->SetPosition({float(std::trunc(AWidth / 2.0 - w * f / 2)),
                                  float(std::trunc(AHeight / 2.0 - h * f / 2))});
        }
    TakeMediaSize(AWidth, AHeight);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TKVideo::OpenMedia() {
  FMediaBitmap.reset();
  FFrameTime = -1;
  readerex.reset();
  pdata.clear();
  if (!FProject || !IsPlainName(FMediaName) || !D2DContext) return false;
  const QString path = JoinPath(FProject->TempFolder, FMediaName);
  if (!QFileInfo(path).isFile()) return false;
  try {
    auto reader = std::make_unique<TVideoReaderEx>(path);
    if (!reader->IsValid()) return false;
    const int w = reader->GetWidth(), h = reader->GetHeight();
    if (w <= 0 || h <= 0 || w > MaxBitmapSide || h > MaxBitmapSide) return false;
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    FMediaBitmap = D2DContext->CreateBitmap(D2D1_SIZE_U{uint32_t(w), uint32_t(h)}, nullptr, uint32_t(w) * 4, props);
    if (!FMediaBitmap) return false;
    readerex = std::move(reader);
    if (IsAnimation()) LoopAnimation = true;
    ReadFrame(0);
  } catch (const std::exception&) {
    readerex.reset();
    FMediaBitmap.reset();
    return false;
  }
  OpenMediaAudio();
  return true;
}

void TKVideo::ReadFrame(int ATimeMs) {
  if (!readerex || !FMediaBitmap) return;
  if (IsAnimation()) {
    readerex->GetFrame(ATimeMs, FMediaBitmap);
  } else {
    // Decoders give opaque pixels, which are premultiplied as they are: the frame goes straight
    // into the bitmap's rows when they are packed.
    const int w = readerex->GetWidth(), h = readerex->GetHeight();
    QImage& image = FMediaBitmap->Image();
    if (image.width() >= w && image.height() >= h && image.bytesPerLine() == qsizetype(w) * 4) {
      readerex->GetFrame(ATimeMs, image.bits());
    } else {
      pdata.resize(size_t(w) * size_t(h) * 4);
      readerex->GetFrame(ATimeMs, pdata.data());
      const D2D1_RECT_U rect{0, 0, uint32_t(w), uint32_t(h)};
      FMediaBitmap->CopyFromMemory(&rect, pdata.data(), uint32_t(w) * 4);
    }
  }
  FFrameTime = ATimeMs;
}

bool TKVideo::OpenMediaAudio() {
  CloseAndFreeMediaAudio();
  if (!FProject) return false;
  const QString folder = FProject->TempFolder;
  if (!IsPlainName(FMediaName) || !QFileInfo(JoinPath(folder, FMediaName)).isFile()) return false;
  bool result = FSound.Open(JoinPath(folder, FMediaName));
  if (!result && IsPlainName(FAudioName) && QFileInfo(JoinPath(folder, FAudioName)).isFile())
    result = FSound.Open(JoinPath(folder, FAudioName));
  return result;
}

void TKVideo::CloseAndFreeMediaAudio() { FSound.Close(); }

int TKVideo::GetMediaTime(int ATime) {
  const int64_t t = std::max<int64_t>(int64_t(ATime) - FTimeStart, 0);
  const int64_t m = int64_t(FMediaStart) + t;
  if (m <= FMediaEnd) return int(m);
  const int64_t length = int64_t(FMediaEnd) - FMediaStart;
  if (LoopAnimation && length > 0) return int(FMediaStart + t % length);
  return FMediaEnd;
}

void TKVideo::FetchMediaFrame() {
  if (!readerex || !FMediaBitmap) return;
  const int t = GetMediaTime(FTimePosition);
  if (t != FFrameTime) ReadFrame(t);
}

bool TKVideo::HasAudio() { return FSound.Player() != nullptr; }

void TKVideo::PaintWaveForm() {
  TKSoundLevels store;
  FAudioWFGeometry = PaintClipWaveForm(FSound.WaveForm(), rectTimeline, Span(), SoundLevels(AudioV(), store), false, true);
}

void TKVideo::PlayAudio() {
  TAudioPlayer* player = FSound.Player();
  if (!player) return;
  const TKClipSpan span = Span();
  const int64_t mediaEnd = span.MediaEndOnTimeline();
  TKSoundLevels store;
  if (const TKSoundLevels* levels = SoundLevels(AudioV(), store))
    player->SetVolume(PreviewVolume(*levels, span, FTimePosition, mediaEnd));
  const int32_t p = TimelinePlayHead(FTimePosition);
  if (player->Running()) {
    if (p > mediaEnd || p > FTimeEnd) player->Stop();
  } else if (FTimeStart <= p && p <= mediaEnd && p <= FTimeEnd) {
    player->Play();
  }
}

void TKVideo::StopAudio() {
  if (TAudioPlayer* player = FSound.Player()) player->Stop();
}

void TKVideo::PrepareAudioToPlay(int Value) {
  const TKClipSpan span = Span();
  PrepareClipPlayer(FSound.Player(), span, Value, span.MediaEndOnTimeline());
}

void TKVideo::AddAudioToVideoExporter(TKAudioExporter* AExporter) {
  TKSoundLevels store;
  AddClipSound(AExporter, FSound.Reader(), Span(), SoundLevels(AudioV(), store));
}
