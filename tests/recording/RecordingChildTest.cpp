// The child's side of RecordingChild.h: one recording, as the recorder panel runs it, until it is
// killed or until an engine's file could not be written.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <random>

#include "foundation/UKFolders.h"
#include "media/UAudioPlayer.h"
#include "media/UMFApi.h"
#include "platform/media/MediaSourceReader.h"
#include "platform/SystemInfo.h"
#include "recording/UKVideoRecorder.h"
#include "recording/UKVideoRecorderThread.h"
#include "recording/UMFAudioRecorder.h"
#include "recording/UMFScreenRecorder.h"
#include "tests/recording/RecordingChild.h"

// Xlib's short macros come last.
// clang-format off
#include "tests/platform/screen/XTestSupport.h"
#undef Status
// clang-format on

namespace {

// Makes one recording in a process of its own, which takes its orders from ORL_CHILD_ environment
// variables and answers only through files. A noise window gives the screen recorder something to
// see while a player sounds a tone. A 40 ms timer changes the window, writes the progress file and
// polls the one failure code that the engines' callbacks share. When the timer ends the loop of a
// run that waits for a failure, the engines are stopped in a fixed order and the files are copied
// if asked. The codes file is written last.
constexpr int kX = 100, kY = 100, kW = 128, kH = 96;

// A window of noise: every Draw shows new noise, as the server has drawn it when Draw returns;
// DrawSquare changes a small square of it only.
class TNoiseWindow {
public:
  explicit TNoiseWindow(Display* ADisplay) : FDisplay(ADisplay), FPixels(size_t(kW) * kH * 4) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    FWindow = XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), kX, kY, kW, kH, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect, &attributes);
    FGC = XCreateGC(FDisplay, FWindow, 0, nullptr);
    XMapRaised(FDisplay, FWindow);
    // The image borrows FPixels' buffer, so XPutImage sends whatever the vector holds at that
    // moment; the vector must not be resized while the image lives.
    FImage = XCreateImage(FDisplay, DefaultVisual(FDisplay, DefaultScreen(FDisplay)), 24, ZPixmap, 0,
                          reinterpret_cast<char*>(FPixels.data()), kW, kH, 32, 0);
    XSync(FDisplay, False);
  }
  ~TNoiseWindow() {
    FImage->data = nullptr;  // the pixels are ours
    XFree(FImage);
    XFreeGC(FDisplay, FGC);
    XDestroyWindow(FDisplay, FWindow);
    XSync(FDisplay, False);
  }
  void Draw() {
    for (uint8_t& p : FPixels) p = uint8_t(FRandom());
    XPutImage(FDisplay, FWindow, FGC, FImage, 0, 0, 0, 0, kW, kH);
    XSync(FDisplay, False);
  }
  void DrawSquare() {
    XSetForeground(FDisplay, FGC, FRandom() & 0xFFFFFF);
    // Covers x 104 to 119 and y 8 to 15: 128 of the window's 12288 pixels, about one percent.
    XFillRectangle(FDisplay, FWindow, FGC, kW - 24, 8, 16, 8);
    XSync(FDisplay, False);
  }

private:
  Display* FDisplay;
  std::vector<uint8_t> FPixels;
  // The fixed seed gives every run the same sequence of noise and square colours.
  std::minstd_rand FRandom{7};
  Window FWindow = 0;
  GC FGC = nullptr;
  XImage* FImage = nullptr;
};

void WriteStatus(const QString& AFile, const QByteArray& AText) {
  // Whole or not at all, for a reader that may look at any moment.
  QFile file(AFile + QStringLiteral(".new"));
  if (file.open(QIODevice::WriteOnly) && file.write(AText) == AText.size()) {
    file.close();
    // QFile::rename does not replace an existing file, so the old one goes first. A reader may
    // find no file for a moment, but not half a text; a failed open or short write leaves the
    // previous text.
    QFile::remove(AFile);
    QFile::rename(AFile + QStringLiteral(".new"), AFile);
  }
}

// The cast to unsigned keeps a failing, negative HRESULT free of a minus sign: 0x80004005 under
// "event" gives "event 80004005", and no failure gives "event 0".
QByteArray Code(const char* AName, HRESULT ACode) {
  return QByteArray(AName) + ' ' + QByteArray::number(uint32_t(ACode), 16) + '\n';
}

}  // namespace

// The DISABLED_ prefix keeps an ordinary test run from starting this; it needs
// --gtest_also_run_disabled_tests.
TEST(RecordingChild, DISABLED_Run) {
  const QString mode = qEnvironmentVariable("ORL_CHILD_MODE");
  const QString files = qEnvironmentVariable("ORL_CHILD_FILES");
  const QString status = qEnvironmentVariable("ORL_CHILD_STATUS");
  const bool untilFailure = qEnvironmentVariable("ORL_CHILD_UNTIL") == QLatin1String("failure");
  const QString kind = qEnvironmentVariable("ORL_CHILD_SCREEN");
  ASSERT_FALSE(mode.isEmpty() || files.isEmpty() || status.isEmpty()) << "run by the recording crash tests with its orders";
  TempRootFolder = qEnvironmentVariable("ORL_CHILD_TEMP");
  LoadMediaFoundation();
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  TNoiseWindow window(driver.Handle());
  window.Draw();
  TAudioPlayer player;
  ASSERT_TRUE(player.SetFile(qEnvironmentVariable("ORL_CHILD_TONE"), 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM));
  player.Play();

  // Each callback overwrites this, so after several failures it holds the last one reported. It is
  // declared before the recorders because their callbacks refer to it.
  HRESULT failure = 0;
  const bool direct = mode == QLatin1String("direct");
  // Mode 1 leaves screen.mp4 and mode 0 screen.qvf; with 255 the screen recorder gets an empty
  // file name and live's thread instead.
  const uint8_t screenMode = direct ? 255 : mode == QLatin1String("project-mp4") ? 1 : 0;
  // Constructed in every mode but started only for "direct"; the start time, recording and stop
  // calls below reach it either way.
  TKVideoRecorder live;
  if (direct) {
    TKVideoRecorderOptions options;
    options.RecordScreen = true;
    options.ScreenWidth = kW;
    options.ScreenHeight = kH;
    options.RecordSC = true;
    options.OutputFormat = 1;
    options.OutputFramePS = 30;
    options.OutputFrameMode = 1;
    options.OutputVideoQuality = 100;
    options.OutputFileName = files + QStringLiteral("direct");
    live.OnFailure = [&failure](TKVideoRecorder*, HRESULT ACode) { failure = ACode; };
    live.SetParams(options);
    live.Start(false);
  }
  TMFAudioRecorder sound;
  sound.OnFailure = [&failure](TMFAudioRecorder*, HRESULT ACode) { failure = ACode; };
  sound.SetParams(0, 44100, 24000, 1000, files + QStringLiteral("sound"), true, QString());
  sound.Start(false);
  ASSERT_TRUE(sound.WaitCapturing(60000));
  TMFScreenRecorder screen;
  screen.OnFailure = [&failure](TMFScreenRecorder*, HRESULT ACode) { failure = ACode; };
  // The window's own rectangle as left, top, right, bottom: 100, 100, 228, 196.
  screen.SetParams({kX, kY, kX + kW, kY + kH}, direct ? QString() : files + QStringLiteral("screen"),
                   screenMode, false, 30, 100, 0, direct ? live.VideoRecorderThread() : nullptr);
  screen.StartRecord();
  if (direct) {
    live.SetCursorRecorderThread(screen.CursorRecorderThread());
    sound.SetVRBuffer(live.GetSCBuffer());
  }
  // Taken only once the sound is capturing. The progress counts from the same zero as the screen
  // and live, so the parent can compare its kill time with the files' durations.
  const int64_t start = MonotonicMs();
  screen.SetStartTime(start);
  live.SetStartTime(start);
  screen.SetRecording(true);
  sound.SetRecording(true);
  live.SetRecording(true);

  // Killed at any moment, or stopped by a failure; a minute at most either way. The window
  // changes and the progress is told on a timer, the engines' reports come in between.
  QEventLoop recording;
  QTimer frame;
  int frames = 0;
  QObject::connect(&frame, &QTimer::timeout, [&] {
    if (MonotonicMs() - start >= 60000 || (untilFailure && failure != 0)) {
      recording.quit();
      return;
    }
    ++frames;
    // Calm changes the square every tenth tick, about every 400 ms; still draws nothing; any other
    // value, also an unset one, redraws everything on each tick.
    if (kind == QLatin1String("calm")) {
      if (frames % 10 == 0) window.DrawSquare();
    } else if (kind != QLatin1String("still")) {
      window.Draw();
    }
    WriteStatus(status + QStringLiteral("progress"), QByteArray::number(MonotonicMs() - start));
  });
  frame.start(40);
  recording.exec();
  frame.stop();
  // A run that waits to be killed gets here only after the full minute, and returns without
  // stopping the engines or writing codes.
  ASSERT_TRUE(untilFailure) << "not killed within a minute";

  // The panel's stop.
  live.SetCursorRecorderThread(nullptr);
  screen.SetRecording(false);
  sound.SetRecording(false);
  live.SetRecording(false);
  screen.SetPauseTime(MonotonicMs());
  live.SetPauseTime(MonotonicMs());
  screen.Terminate();
  sound.Terminate();
  live.Terminate();
  // StopRecord also ends the cursor thread, which is why live let go of its pointer first.
  screen.StopRecord();
  sound.Stop();
  live.Stop();
  player.Stop();

  const QString copy = qEnvironmentVariable("ORL_CHILD_COPY");
  // Copied after the engines have stopped, so the copies hold what the stop still wrote.
  if (!copy.isEmpty())
    for (const QString& name : QDir(files).entryList(QDir::Files)) QFile::copy(files + name, copy + name);
  WriteStatus(status + QStringLiteral("codes"), Code("event", failure) + Code("screen", screen.FailureCode()) +
                                                    Code("sound", sound.FailureCode()) +
                                                    Code("live", live.FailureCode()));
}
