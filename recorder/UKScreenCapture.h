#pragma once
// Still pictures of a recorder session: one TKScreenCapture per picture grabs the capture rectangle
// of the X screen (with the pointer drawn in) or copies the latest camera frame, places the logo on
// a direct-mode picture and writes the file into the images folder in the chosen format.
//
// BMP, PNG, JPEG, TIFF and GIF are written before Capture returns. HEIF takes seconds to encode, so
// with a writer it is encoded on the writer's thread and reported later; the panel keeps one writer
// for its session and waits for it before the session ends. A picture is reported as written only
// once its file is whole; a failure is reported with its reason and leaves no file.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/UKTypes.h"
#include "platform/screen/XScreenGrabber.h"

class TAudioPlayer;
class QTimer;

// What became of one picture, on the main thread: AError is empty when AFileName is written whole.
using TKShotDone = std::function<void(const QString& AFileName, const QString& AError)>;

// Encodes and writes pictures on a thread of its own; their reports run on the main thread.
class TKScreenshotWriter : public QObject {
  Q_OBJECT
public:
  TKScreenshotWriter();
  ~TKScreenshotWriter() override;  // finishes what was given, without reporting it

  void Write(QImage AImage, const QString& AFileName, const QByteArray& AFormat, TKShotDone ADone);
  // Whether AFileName belongs to a picture given and not yet reported.
  bool Pending(const QString& AFileName) const;
  // Blocks until every picture given is written or has failed, then reports them all.
  void WaitAll();

private:
  struct TJob {
    QImage Image;
    QString FileName;
    QByteArray Format;
    TKShotDone Done;
    QString Error;
  };
  void Run();
  void Report();  // main thread

  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TJob> FQueue;
  std::vector<TJob> FFinished;
  QStringList FNames;  // given and not yet reported
  int FBusy = 0;
  bool FQuit = false;
  std::thread FThread;
};

// The shutter sound of "camera.wav" in the cursor folder, for a whole session: it plays out while
// the next pictures are taken and stops by itself.
class TKShutterSound {
public:
  TKShutterSound();
  ~TKShutterSound();
  void Play();
  bool Playing() const;

private:
  std::unique_ptr<TAudioPlayer> FAudioPlayer;
  std::unique_ptr<QTimer> FStop;
};

class TKScreenCapture {
public:
  // AWriter and AShutter may be null: then every format is written at once, and silently.
  // AGrabber, a session's, is kept open between its pictures (a connection of its own and shared
  // memory that take far longer to set up than a read); null: one for this picture alone.
  explicit TKScreenCapture(TKScreenshotWriter* AWriter = nullptr, TKShutterSound* AShutter = nullptr,
                           TXScreenGrabber* AGrabber = nullptr);
  ~TKScreenCapture();

  // The rectangle in screen pixels (for a camera shot (0, 0, width, height)) and whether a logo
  // may be drawn (direct mode only).
  void SetParams(const TRect& ACaptureRect, bool ADrawLogo);
  // Takes the picture (the camera frame when ACameraBitmap is not null, else the screen) and writes
  // it into the images folder as AFileName plus the extension of the chosen format; a name already
  // taken gets " (2)", " (3)" … ADone runs once, before Capture returns or (HEIF) later.
  void Capture(const QString& AFileName, const QImage& ACameraBitmap, const TKShotDone& ADone);

  // The full path the picture is written to; empty until Capture named it.
  QString FileName;

  // ---- the steps, for the tests ----
  // The picture as composed, opaque, w × h; null before Capture.
  const QImage& Picture() const { return FPicture; }
  bool HasLogo() const { return !FLogo.isNull(); }

private:
  QString CaptureCamera(const QImage& ACameraBitmap);
  QString CaptureScreen();
  void DrawCursor();
  void DrawLogo();
  QString NameFile(const QString& AFileName, const QString& AExtension) const;

  TKScreenshotWriter* FWriter;
  TKShutterSound* FShutter;
  TXScreenGrabber* FGrabber;
  TRect FCaptureRect;
  bool FDrawLogo = false;
  QImage FPicture;
  QImage FLogo;
};

// The file extension of a screenshot format: 1 ".png", 2 ".gif", 3 ".jpg", 4 ".tif", 5 ".heif",
// any other ".bmp".
QString ScreenshotExtension(int AFormat);
