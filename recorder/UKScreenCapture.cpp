#include "recorder/UKScreenCapture.h"

#include <QFileInfo>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <algorithm>

#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKLimits.h"
#include "foundation/UKSettings.h"
#include "media/UAudioPlayer.h"
#include "platform/screen/XPointer.h"
#include "platform/screen/XScreenGrabber.h"
#include "recording/UKVideoRecorderOptions.h"

namespace {

const TD2DPictureLimits kLimits{limits::kMaxPictureSide, limits::kMaxPicturePixels};

// The imaging layer of the program, or one of our own where it is not made.
const TD2DImagingFactory& Imaging() {
  static const TD2DImagingFactory own(kLimits);
  return WICFactory ? *WICFactory : own;
}

QByteArray FormatOf(const QString& AExtension) {
  if (AExtension == QLatin1String(".tif")) return "tiff";
  return AExtension.mid(1).toLatin1();
}

// The encoders' own settings, but for PNG: its default compression takes three times as long for a
// few percent of the file, and a screenshot is wanted at once.
int QualityOf(const QByteArray& AFormat) { return AFormat == "png" ? 65 : -1; }

}  // namespace

QString ScreenshotExtension(int AFormat) {
  switch (AFormat) {
    case 1:
      return QStringLiteral(".png");
    case 2:
      return QStringLiteral(".gif");
    case 3:
      return QStringLiteral(".jpg");
    case 4:
      return QStringLiteral(".tif");
    case 5:
      return QStringLiteral(".heif");
    default:
      return QStringLiteral(".bmp");
  }
}

// ---- the writer ----

TKScreenshotWriter::TKScreenshotWriter() { FThread = std::thread([this] { Run(); }); }

TKScreenshotWriter::~TKScreenshotWriter() {
  {
    const std::lock_guard<std::mutex> lock(FLock);
    FQuit = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TKScreenshotWriter::Write(QImage AImage, const QString& AFileName, const QByteArray& AFormat, TKShotDone ADone) {
  {
    const std::lock_guard<std::mutex> lock(FLock);
    FNames << AFileName;
    FQueue.push_back({std::move(AImage), AFileName, AFormat, std::move(ADone), QString()});
  }
  FChanged.notify_all();
}

bool TKScreenshotWriter::Pending(const QString& AFileName) const {
  const std::lock_guard<std::mutex> lock(FLock);
  return FNames.contains(AFileName);
}

void TKScreenshotWriter::Run() {
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FChanged.wait(lock, [this] { return FQuit || !FQueue.empty(); });
      if (FQueue.empty()) return;
      job = std::move(FQueue.front());
      FQueue.pop_front();
      ++FBusy;
    }
    try {
      QString error;
      if (!Imaging().Save(job.Image, job.FileName, job.Format.constData(), QualityOf(job.Format), &error))
        job.Error = error.isEmpty() ? QStringLiteral("The picture could not be written.") : error;
    } catch (...) {
      job.Error = QStringLiteral("The picture could not be written.");
    }
    job.Image = QImage();
    {
      const std::lock_guard<std::mutex> lock(FLock);
      FFinished.push_back(std::move(job));
      --FBusy;
    }
    FChanged.notify_all();
    QMetaObject::invokeMethod(this, [this] { Report(); }, Qt::QueuedConnection);
  }
}

void TKScreenshotWriter::Report() {
  std::vector<TJob> finished;
  {
    const std::lock_guard<std::mutex> lock(FLock);
    finished.swap(FFinished);
    for (const TJob& job : finished) FNames.removeOne(job.FileName);
  }
  for (TJob& job : finished)
    if (job.Done) job.Done(job.FileName, job.Error);
}

void TKScreenshotWriter::WaitAll() {
  {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [this] { return FQueue.empty() && FBusy == 0; });
  }
  Report();
}

// ---- the shutter ----

TKShutterSound::TKShutterSound() : FStop(std::make_unique<QTimer>()) {
  FStop->setSingleShot(true);
  QObject::connect(FStop.get(), &QTimer::timeout, [this] {
    if (FAudioPlayer) FAudioPlayer->Stop();
  });
  const QString file = JoinPath(CursorFolder, QStringLiteral("camera.wav"));
  if (!QFileInfo(file).isFile()) return;
  FAudioPlayer = std::make_unique<TAudioPlayer>();
  if (!FAudioPlayer->SetFile(file, 0, 0, 0)) FAudioPlayer.reset();
}

TKShutterSound::~TKShutterSound() {
  if (FAudioPlayer) FAudioPlayer->Stop();
}

void TKShutterSound::Play() {
  if (!FAudioPlayer) return;
  FAudioPlayer->Stop();
  FAudioPlayer->SetPosition(0);
  FAudioPlayer->SetVolume(1);
  FAudioPlayer->Play();
  // The player would go on with silence; a little past the sound's end it is let go.
  FStop->start(int(std::clamp<int64_t>(FAudioPlayer->Duration(), 0, 5000)) + 500);
}

bool TKShutterSound::Playing() const { return FAudioPlayer && FAudioPlayer->Running(); }

// ---- one picture ----

TKScreenCapture::TKScreenCapture(TKScreenshotWriter* AWriter, TKShutterSound* AShutter, TXScreenGrabber* AGrabber)
    : FWriter(AWriter), FShutter(AShutter), FGrabber(AGrabber) {}

TKScreenCapture::~TKScreenCapture() = default;

void TKScreenCapture::SetParams(const TRect& ACaptureRect, bool ADrawLogo) {
  FCaptureRect = ACaptureRect;
  FDrawLogo = ADrawLogo;
  FPicture = QImage();
  FLogo = QImage();
  const int64_t w = ACaptureRect.Width(), h = ACaptureRect.Height();
  if (w <= 0 || h <= 0 || w > limits::kMaxPictureSide || h > limits::kMaxPictureSide || w * h > limits::kMaxPicturePixels) return;
  FPicture = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  if (FPicture.isNull()) return;
  const QString logo = Settings.ScreenshotLogoFile.Get();
  // A logo that cannot be read leaves the picture without one.
  if (ADrawLogo && Settings.ScreenshotLogo && !logo.isEmpty() && QFileInfo(logo).isFile())
    FLogo = Imaging().LoadFrame(logo);
}

void TKScreenCapture::Capture(const QString& AFileName, const QImage& ACameraBitmap, const TKShotDone& ADone) {
  FileName.clear();
  QString error;
  try {
    if (FPicture.isNull()) {
      error = FCaptureRect.Width() <= 0 || FCaptureRect.Height() <= 0
                  ? QStringLiteral("The capture area is empty.")
                  : QStringLiteral("The capture area (%1 × %2) is too large for a picture.")
                        .arg(FCaptureRect.Width())
                        .arg(FCaptureRect.Height());
    } else {
      if (FShutter && Settings.ScreenshotSound) FShutter->Play();
      error = ACameraBitmap.isNull() ? CaptureScreen() : CaptureCamera(ACameraBitmap);
    }
    if (error.isEmpty()) {
      DrawLogo();
      const QString extension = ScreenshotExtension(Settings.ScreenshotFormat);
      const QString folder = GetImagesFolder(Settings);
      if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        error = QStringLiteral("The images folder does not exist.");
      } else {
        FileName = NameFile(AFileName, extension);
        const QByteArray format = FormatOf(extension);
        if (FWriter && format == "heif") {
          FWriter->Write(FPicture, FileName, format, ADone);
          return;
        }
        if (!Imaging().Save(FPicture, FileName, format.constData(), QualityOf(format), &error) && error.isEmpty())
          error = QStringLiteral("The picture could not be written.");
      }
    }
  } catch (...) {
    error = QStringLiteral("The picture could not be taken.");
  }
  if (ADone) ADone(FileName, error);
}

QString TKScreenCapture::NameFile(const QString& AFileName, const QString& AExtension) const {
  const QString folder = GetImagesFolder(Settings);
  QString base = BareFileName(AFileName);
  if (base.trimmed().isEmpty()) base = QStringLiteral("Screenshot");
  for (int n = 1;; ++n) {
    const QString suffix = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
    const QString name = JoinPath(folder, base + suffix + AExtension);
    if (!QFileInfo::exists(name) && !(FWriter && FWriter->Pending(name))) return name;
  }
}

QString TKScreenCapture::CaptureCamera(const QImage& ACameraBitmap) {
  // A camera frame is opaque: its colours are taken, whatever its fourth byte holds.
  const QImage frame = ACameraBitmap.convertToFormat(QImage::Format_RGB32);
  FPicture.fill(0xFF000000u);
  QPainter p(&FPicture);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, frame, 0, 0, FPicture.width(), FPicture.height());
  return {};
}

QString TKScreenCapture::CaptureScreen() {
  std::unique_ptr<TXScreenGrabber> own;
  if (!FGrabber) own = std::make_unique<TXScreenGrabber>();
  TXScreenGrabber& grabber = FGrabber ? *FGrabber : *own;
  const TScreenArea area{FCaptureRect.Left, FCaptureRect.Top, FPicture.width(), FPicture.height()};
  const TScreenArea& kept = grabber.Area();
  const bool open = FGrabber && kept.X == area.X && kept.Y == area.Y && kept.Width == area.Width &&
                    kept.Height == area.Height;
  if (!open && !grabber.Open(area)) return grabber.ErrorText;
  // A kept grabber reads what the server reported since the last picture: a screen that changed its
  // size or monitors is measured anew before this read.
  if (open) grabber.WaitChange(0);
  // A kept connection that went away, or a screen that changed its size under the read: once more,
  // from a new connection.
  if (!grabber.Grab(FPicture.bits()) && (!grabber.Open(area) || !grabber.Grab(FPicture.bits())))
    return grabber.ErrorText.isEmpty() ? QStringLiteral("The screen could not be read.") : grabber.ErrorText;
  // The grabber makes what it copies opaque and leaves what lies off the monitors as it was (a kept
  // grabber does not black it out again): only that is made opaque black, not the whole picture
  // once more.
  QRegion off(FPicture.rect());
  for (const TScreenArea& part : grabber.Parts()) off -= QRect(part.X, part.Y, part.Width, part.Height);
  for (const QRect& r : off)
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(FPicture.scanLine(y)) + r.left();
      std::fill(row, row + r.width(), 0xFF000000u);
    }
  if (Settings.ScreenshotCursor) DrawCursor();
  return {};
}

void TKScreenCapture::DrawCursor() {
  // The pointer as everyone sees it, its hot spot on the pointer's position; a pointer outside
  // the rectangle is not part of the picture.
  const std::unique_ptr<IPointerSource> pointer = CreateXPointerSource();
  int x = 0, y = 0;
  if (!pointer->Open() || !pointer->QueryPointer(x, y)) return;
  if (x < FCaptureRect.Left || x >= FCaptureRect.Right || y < FCaptureRect.Top || y >= FCaptureRect.Bottom) return;
  TPointerImage image;
  if (!pointer->CursorImage(image) || image.Pixels.size() != qsizetype(image.Width) * image.Height * 4) return;
  const QImage cursor(reinterpret_cast<const uchar*>(image.Pixels.constData()), image.Width, image.Height,
                      image.Width * 4, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&FPicture);
  p.drawImage(x - image.HotX - FCaptureRect.Left, y - image.HotY - FCaptureRect.Top, cursor);
}

void TKScreenCapture::DrawLogo() {
  if (!FDrawLogo || FLogo.isNull() || !D2DContext) return;
  TKVideoRecorderOptions o;
  o.LogoPosition = Settings.ScreenshotLogoPosition;
  o.LogoMarginsX = Settings.ScreenshotLogoMarginX;
  o.LogoMarginsY = Settings.ScreenshotLogoMarginY;
  o.LogoScale = Settings.ScreenshotLogoScale;
  const TKLogoPlacement p = PlaceLogo(o, FPicture.width(), FPicture.height(), FLogo.width(), FLogo.height());
  const float opacity = float(LogoOpacityValue(Settings.ScreenshotLogoOpacity));
  const ID2D1Bitmap logo = D2DContext->CreateBitmapFromImage(FLogo);
  if (!logo) return;
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  // The picture is the target itself; the shared context is given back as it was.
  const auto target = std::make_shared<TD2DBitmap>(std::move(FPicture), props);
  const ID2D1Image keptTarget = D2DContext->GetTarget();
  const D2D1_MATRIX_3X2_F keptTransform = D2DContext->GetTransform();
  D2DContext->SetTarget(target);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  D2DContext->BeginDraw();
  const D2D1_RECT_F dest{float(p.X), float(p.Y), float(p.X + p.Width), float(p.Y + p.Height)};
  D2DContext->DrawBitmap(logo, &dest, opacity, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
  D2DContext->EndDraw();
  D2DContext->SetTarget(keptTarget);
  D2DContext->SetTransform(keptTransform);
  FPicture = target->Image();
}
