#include "objects/UKVideo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKLimits.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioWaveForm.h"
#include "media/UVideoReader.h"
#include "model/UKCameraLoader.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKMediaFiles.h"
#include "platform/HandOff.h"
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

QThreadPool& ThumbnailPool() {
  // Never destroyed; two threads, so that a project of many clips coming into view decodes a few
  // frames at a time beside the editor rather than all at once.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(2);
    return p;
  }();
  return *pool;
}

// Rows of the bar's picture: enough for the highest tracks at twice the usual pixel density.
constexpr int ThumbHeight = 112;

// The frame at AMediaMs of the file, scaled to ThumbHeight rows; null when it cannot be read.
// AMost: the largest frame allowed, none when zero.
QImage ReadThumbnail(const QString& APath, int AMediaMs, D2D1_SIZE_U AMost) {
  try {
    TVideoReaderEx reader(APath);
    const int w = reader.GetWidth(), h = reader.GetHeight();
    if (!reader.IsValid() || w <= 0 || h <= 0 || w > MaxBitmapSide || h > MaxBitmapSide) return {};
    if (AMost.width > 0 && (uint32_t(w) > AMost.width || uint32_t(h) > AMost.height)) return {};
    QImage frame(w, h, QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull()) return {};
    frame.fill(Qt::transparent);
    if (frame.bytesPerLine() != qsizetype(w) * 4) return {};
    reader.GetFrame(AMediaMs, frame.bits());
    return h > ThumbHeight ? frame.scaledToHeight(ThumbHeight, Qt::SmoothTransformation) : frame;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// Shared by the clip and the pool thread that reads its picture.
struct TKVideo::TThumbJob {
  TKFileStamp Stamp;
  int MediaMs = 0;
  std::mutex Lock;
  std::condition_variable Ended;
  bool Cancelled = false, Running = false, Done = false;
  D2D1_SIZE_U Most = {0, 0};
  QImage Picture;
};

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
  CancelThumbnail();
  try {
    FSound.Close();
    CloseMedia();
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
    if (FProject && CopyWhole(source, JoinPath(FProject->TempFolder, FMediaName)) && OpenMediaAtOnce() &&
        FMediaBitmap) {
      if (EditorView.EnsurePropertyFrames) EditorView.EnsurePropertyFrames(otVideo);
      // An import shows its first picture at once.
      ReadFrame(0);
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
    if (!OpenMediaAtOnce() || !FMediaBitmap) return false;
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

void TKVideo::CloseMedia() {
  FMediaBitmap.reset();
  FFrameTime = -1;
  readerex.reset();
  pdata.clear();
  FMediaStamp = TKFileStamp();
  FReaderPending = FReaderRefused = false;
  FSavedSize = {0, 0};
}

bool TKVideo::OpenMediaAtOnce() {
  FOpenAtOnce = true;
  const bool result = OpenMedia();
  FOpenAtOnce = false;
  return result;
}

D2D1_SIZE_U TKVideo::SavedFrameSize() {
  TKPropList* first = KeyframeProperties(0);
  auto* placement = first ? first->Get<TKPropPlacement>(ptPlacement) : nullptr;
  if (!placement) return {0, 0};
  const D2D1_SIZE_F size = placement->OriginalSize();
  const double w = std::round(double(size.width)), h = std::round(double(size.height));
  if (!(w >= 1 && h >= 1 && w <= double(limits::kMaxPictureSide) && h <= double(limits::kMaxPictureSide) &&
        w * h <= double(limits::kMaxPicturePixels)))
    return {0, 0};
  return {uint32_t(w), uint32_t(h)};
}

D2D1_SIZE_U TKVideo::PictureToCome() const { return FReaderPending ? FSavedSize : D2D1_SIZE_U{0, 0}; }

TVideoReaderEx* TKVideo::Reader() {
  TakePendingReader();
  return readerex.get();
}

bool TKVideo::OpenMedia() {
  if (!FProject || !IsPlainName(FMediaName) || !D2DContext) {
    CloseMedia();
    return false;
  }
  const TKFileStamp stamp = FileStampOf(JoinPath(FProject->TempFolder, FMediaName));
  if (((readerex && FMediaBitmap) || FReaderPending || FReaderRefused) && SameFile(stamp, FMediaStamp)) {
    // An undo or redo reads the object back from its snapshot: the file it shows did not change,
    // so its reader (or the one still to come), its picture and its sound stay as they are.
    if (IsAnimation()) LoopAnimation = true;
    if (!FSoundPending && !FReaderRefused) OpenMediaAudio();
    return !FReaderRefused;
  }
  CloseMedia();
  if (stamp.Size < 0) return false;
  // A clip read from a project: the size saved with it is what the project's budget counts, and
  // the file is opened when the clip is first shown.
  const D2D1_SIZE_U saved = FOpenAtOnce ? D2D1_SIZE_U{0, 0} : SavedFrameSize();
  if (saved.width > 0) {
    FMediaStamp = stamp;
    FSavedSize = saved;
    FReaderPending = true;
  } else if (!OpenReader(stamp, {0, 0})) {
    return false;
  }
  if (IsAnimation()) LoopAnimation = true;
  // The sound is looked for when it is first asked for.
  CloseAndFreeMediaAudio();
  FSoundPending = true;
  return true;
}

void TKVideo::TakePendingReader() {
  if (!FReaderPending) return;
  FReaderPending = false;
  const TKFileStamp stamp = FMediaStamp;
  const D2D1_SIZE_U saved = FSavedSize;
  QString why;
  if (!OpenReader(stamp, saved, &why)) {
    FMediaStamp = stamp;
    FReaderRefused = true;
    TellUnreadable(why);
  }
}

void TKVideo::TellUnreadable(const QString& AWhy) {
  // Told after the paint or export frame that found it, never inside it.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  static const QRegularExpression prefix(QStringLiteral("^m\\d+_\\d+_"));
  const QString text = QStringLiteral("The clip \"%1\" (%2) cannot be shown: %3")
                           .arg(FObjectName, QString(FMediaName).remove(prefix), AWhy);
  PostCall(app, [text] {
    ShowMessageBox(nullptr, QStringLiteral("Orlendra"), text, miError, mbOK);
  });
}

bool TKVideo::OpenReader(const TKFileStamp& AStamp, D2D1_SIZE_U AMost, QString* AWhy) {
  const QString unreadable = QStringLiteral("its file cannot be read.");
  if (AWhy) *AWhy = unreadable;
  try {
    auto reader = std::make_unique<TVideoReaderEx>(AStamp.Path);
    if (!reader->IsValid()) return false;
    const int w = reader->GetWidth(), h = reader->GetHeight();
    if (w <= 0 || h <= 0 || w > MaxBitmapSide || h > MaxBitmapSide) return false;
    if (AMost.width > 0 && (uint32_t(w) > AMost.width || uint32_t(h) > AMost.height)) {
      // More than the project counted for it: a file changed behind the project, or made to take
      // memory.
      if (AWhy)
        *AWhy = QStringLiteral("its frames of %1 × %2 pixels are larger than the %3 × %4 the project gives it.")
                    .arg(w)
                    .arg(h)
                    .arg(AMost.width)
                    .arg(AMost.height);
      return false;
    }
    // Zeros the system hands out as they are first written: nothing is decoded or touched until
    // the clip is painted, so a clip off the screen holds no picture.
    const size_t bytes = size_t(w) * size_t(h) * 4;
    auto* pixels = static_cast<uchar*>(std::calloc(bytes, 1));
    if (!pixels) return false;
    const QImage picture(pixels, w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied,
                         [](void* APixels) { std::free(APixels); }, pixels);
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    FMediaBitmap = D2DContext->CreateBitmapFromImage(picture, &props);
    if (!FMediaBitmap) return false;
    readerex = std::move(reader);
    FMediaStamp = AStamp;
  } catch (const std::exception&) {
    CloseMedia();
    return false;
  }
  return true;
}

void TKVideo::TakePendingSound() {
  if (!FSoundPending) return;
  FSoundPending = false;
  if (OpenMediaAudio() && FPreparedAt != INT32_MIN) {
    const TKClipSpan span = Span();
    PrepareClipPlayer(FSound, span, FPreparedAt, span.MediaEndOnTimeline());
  }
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
  if (!FProject) {
    CloseAndFreeMediaAudio();
    return false;
  }
  const QString folder = FProject->TempFolder;
  const TKFileStamp media = IsPlainName(FMediaName) ? FileStampOf(JoinPath(folder, FMediaName)) : TKFileStamp();
  const TKFileStamp audio = IsPlainName(FAudioName) ? FileStampOf(JoinPath(folder, FAudioName)) : TKFileStamp();
  // The files were looked at before and neither changed: the sound found then (or none) stays.
  const auto same = [](const TKFileStamp& A, const TKFileStamp& B) { return A.Size < 0 ? B.Size < 0 : SameFile(A, B); };
  if (FSoundTried && same(media, FSoundMedia) && same(audio, FSoundAudio)) return FSound.Reader() != nullptr;
  CloseAndFreeMediaAudio();
  if (media.Size < 0) return false;
  FSoundTried = true;
  FSoundMedia = media;
  FSoundAudio = audio;
  bool result = FSound.Open(media.Path);
  if (!result && audio.Size >= 0) result = FSound.Open(audio.Path);
  return result;
}

void TKVideo::CloseAndFreeMediaAudio() {
  FSound.Close();
  FSoundTried = false;
  FSoundPending = false;
}

int TKVideo::GetMediaTime(int ATime) {
  const int64_t t = std::max<int64_t>(int64_t(ATime) - FTimeStart, 0);
  const int64_t m = int64_t(FMediaStart) + t;
  if (m <= FMediaEnd) return int(m);
  const int64_t length = int64_t(FMediaEnd) - FMediaStart;
  if (LoopAnimation && length > 0) return int(FMediaStart + t % length);
  return FMediaEnd;
}

void TKVideo::FetchMediaFrame() {
  TakePendingReader();
  if (!readerex || !FMediaBitmap) return;
  const int t = GetMediaTime(FTimePosition);
  if (t != FFrameTime) ReadFrame(t);
}

bool TKVideo::HasAudio() {
  TakePendingSound();
  return FSound.Reader() != nullptr;
}

void TKVideo::PaintWaveForm() {
  // rectTimeline is the bar just laid out: its waveform is wanted once it is in view
  if (FSoundPending && EditorView.Timeline && rectTimeline.right >= EditorView.Timeline->LeftSpace &&
      rectTimeline.left <= float(EditorView.Timeline->Width))
    TakePendingSound();
  TKSoundLevels store;
  FAudioWFGeometry = PaintClipWaveForm(FSound.WaveForm(), rectTimeline, Span(), SoundLevels(AudioV(), store), false, true);
}

void TKVideo::CancelThumbnail() {
  if (!FThumbJob) return;
  // A job not yet begun never begins; one under way reads a single frame and is waited for, so
  // that no job outlives its clip.
  std::unique_lock lock(FThumbJob->Lock);
  FThumbJob->Cancelled = true;
  FThumbJob->Ended.wait(lock, [&] { return !FThumbJob->Running; });
  lock.unlock();
  FThumbJob.reset();
}

ID2D1Bitmap1 TKVideo::BarThumbnail() {
  if (FBitmap) return FBitmap;
  if (FFrameTime >= 0 && FMediaBitmap) return FMediaBitmap;
  if ((!readerex && !FReaderPending) || !FProject || !D2DContext) return nullptr;
  // The frame at the clip's start, of the file the reader is open on; a trim or another file asks again.
  if (FThumbJob && (FThumbJob->MediaMs != FMediaStart || !SameFile(FThumbJob->Stamp, FMediaStamp))) {
    CancelThumbnail();
    FThumb.reset();
  }
  if (FThumbJob) {
    if (!FThumb) {
      std::lock_guard lock(FThumbJob->Lock);
      if (FThumbJob->Done && !FThumbJob->Picture.isNull()) {
        FThumb = D2DContext->CreateBitmapFromImage(FThumbJob->Picture);
        FThumbJob->Picture = QImage();
      }
    }
    return FThumb;
  }
  // wanted once the bar is in view, as its waveform is
  const TKTimelineView* view = EditorView.Timeline;
  if (!view || rectTimeline.right < view->LeftSpace || rectTimeline.left > float(view->Width)) return nullptr;
  // An animation's frames come as pictures, read here at little cost.
  if (IsAnimation()) {
    TakePendingReader();
    ReadFrame(FMediaStart);
    return FMediaBitmap;
  }
  auto job = std::make_shared<TThumbJob>();
  job->Stamp = FMediaStamp;
  job->MediaMs = FMediaStart;
  // a clip not shown yet is read no larger than the project counted it
  if (!readerex) job->Most = FSavedSize;
  FThumbJob = job;
  QObject* receiver = QCoreApplication::instance();
  StartOnPool(ThumbnailPool(), [job, receiver] {
    {
      std::lock_guard lock(job->Lock);
      if (job->Cancelled) return;
      job->Running = true;
    }
    QImage picture = ReadThumbnail(job->Stamp.Path, job->MediaMs, job->Most);
    std::lock_guard lock(job->Lock);
    job->Picture = std::move(picture);
    job->Done = true;
    job->Running = false;
    // posted before the clip can be gone: its destructor waits for this lock
    if (!job->Cancelled && receiver)
      PostCall(receiver, [] {
        if (EditorView.RepaintTimeline) EditorView.RepaintTimeline();
      });
    job->Ended.notify_all();
  });
  return nullptr;
}

void TKVideo::PlayAudio() {
  const TKClipSpan span = Span();
  const int64_t mediaEnd = span.MediaEndOnTimeline();
  const int32_t p = TimelinePlayHead(FTimePosition);
  if (FSoundPending && FTimeStart <= p && p <= mediaEnd && p <= FTimeEnd) TakePendingSound();
  if (!FSound.Reader()) return;
  TAudioPlayer* player = FSound.MadePlayer();
  const bool running = player && player->Running();
  const bool start = !running && FTimeStart <= p && p <= mediaEnd && p <= FTimeEnd;
  // The player is made when the clip first sounds.
  if (start) player = FSound.Player();
  if (!player) return;
  TKSoundLevels store;
  if (const TKSoundLevels* levels = SoundLevels(AudioV(), store))
    player->SetVolume(PreviewVolume(*levels, span, FTimePosition, mediaEnd));
  if (running) {
    if (p > mediaEnd || p > FTimeEnd) player->Stop();
  } else if (start) {
    player->Play();
  }
}

void TKVideo::StopAudio() {
  if (TAudioPlayer* player = FSound.MadePlayer()) player->Stop();
}

void TKVideo::PrepareAudioToPlay(int Value) {
  // kept for a sound opened later in the playback
  FPreparedAt = Value;
  const TKClipSpan span = Span();
  PrepareClipPlayer(FSound, span, Value, span.MediaEndOnTimeline());
}

void TKVideo::AddAudioToVideoExporter(TKAudioExporter* AExporter) {
  TakePendingSound();
  TKSoundLevels store;
  AddClipSound(AExporter, FSound.Reader(), Span(), SoundLevels(AudioV(), store));
}
