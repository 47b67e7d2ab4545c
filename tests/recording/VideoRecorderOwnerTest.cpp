// The owner of a direct recording: starting, restarting and stopping its compositing thread with the
// markers of every step, the error report, the rings it hands out and its size window.

#include <QTemporaryDir>
#include <stdexcept>

#include "platform/audio/AudioMessage.h"
#include "recording/UKRecordingSteps.h"
#include "recording/UKVideoRecorder.h"
#include "recording/UKVideoRecorderThread.h"
#include "tests/support/TestSupport.h"

// The screen fixtures bring Xlib, whose short macros come last.
#include "tests/recording/ScreenFixtures.h"

using namespace screen;

namespace {

// The markers of one Stop of a thread with status AStatus (a regular expression).
QStringList OwnerStopMarkers(const QString& AStatus) {
  return {QStringLiteral("B:VideoRecorderThread"),
          QStringLiteral("B:VideoRecorderThread_wf_") + AStatus,
          QStringLiteral("~B:VideoRecorderThread_wf_") + AStatus + QStringLiteral("_\\d+"),
          QStringLiteral("B:VideoRecorderThread_waitfor"),
          QStringLiteral("B:VideoRecorderThread_free"),
          QStringLiteral("B:VideoRecorderThread_DeallocateHWnd"),
          QStringLiteral("B:VideoRecorderThread_EndStop")};
}

}  // namespace

// Start never records by itself; a second Start stops the first thread with every marker; the rings
// are those of the options given at Start.
TEST(VideoRecorderOwnerTest, StartRestartAndRings) {
  TStepsInstalled steps;
  TKVideoRecorderOptions options;
  options.OutputFormat = 0;  // nothing to write: the thread idles until it is ended (and says why)
  options.RecordMic = false;
  options.RecordSC = true;
  TKVideoRecorder owner;
  // Without a thread every call does nothing.
  owner.SetRecording(true);
  owner.Terminate();
  EXPECT_EQ(owner.GetMicBuffer(), nullptr);
  EXPECT_EQ(owner.GetSCBuffer(), nullptr);

  owner.SetParams(options);
  EXPECT_EQ(owner.Start(true), S_OK);
  TKVideoRecorderThread* first = owner.VideoRecorderThread();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->Recording());
  EXPECT_EQ(owner.GetMicBuffer(), nullptr);
  EXPECT_NE(owner.GetSCBuffer(), nullptr);
  options.RecordMic = true;
  owner.SetParams(options);
  EXPECT_EQ(owner.GetMicBuffer(), nullptr) << "the running thread keeps its options";
  EXPECT_TRUE(steps.Log.Steps.isEmpty());

  owner.SetRecording(true);
  EXPECT_TRUE(first->Recording());
  owner.Start(false);
  ASSERT_NE(owner.VideoRecorderThread(), nullptr);
  EXPECT_FALSE(owner.VideoRecorderThread()->Recording());
  EXPECT_NE(owner.GetMicBuffer(), nullptr);
  QString why;
  EXPECT_TRUE(MarkersMatch(steps.Log.Steps, OwnerStopMarkers(QStringLiteral("11[01]1\\d+[0-9A-F_]*")), why))
      << why.toStdString() << "\n"
      << steps.Log.Steps.join(QLatin1Char('\n')).toStdString();

  steps.Log.Steps.clear();
  owner.Terminate();
  owner.Stop();
  EXPECT_EQ(owner.VideoRecorderThread(), nullptr);
  EXPECT_TRUE(MarkersMatch(steps.Log.Steps, OwnerStopMarkers(QStringLiteral("11[01]0\\d+[0-9A-F_]*")), why))
      << why.toStdString() << "\n"
      << steps.Log.Steps.join(QLatin1Char('\n')).toStdString();
  // Stop without a thread leaves the name, the window step and the end.
  steps.Log.Steps.clear();
  owner.Stop();
  EXPECT_EQ(steps.Log.Steps, QStringList({QStringLiteral("B:VideoRecorderThread"),
                                          QStringLiteral("B:VideoRecorderThread_DeallocateHWnd"),
                                          QStringLiteral("B:VideoRecorderThread_EndStop")}));
}

// A failure code in the thread's status is reported exactly once per Stop.
TEST(VideoRecorderOwnerTest, FailureIsReportedOnce) {
  TStepsInstalled steps;
  QTemporaryDir dir;
  TKVideoRecorderOptions options;
  options.ScreenWidth = 64;
  options.ScreenHeight = 48;
  options.RecordScreen = true;
  options.OutputFormat = 1;
  options.OutputFileName = dir.path() + QStringLiteral("/missing/direct");
  options.OutputFramePS = 30;
  TKVideoRecorder owner;
  owner.SetParams(options);
  owner.Start(false);
  ASSERT_TRUE(WaitUntil([&] { return owner.VideoRecorderThread()->GetStatus().length() > 6; }));
  owner.Terminate();
  owner.Stop();
  ASSERT_EQ(steps.Log.Reports.size(), 1) << steps.Log.Reports.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(steps.Log.Reports[0].startsWith(QStringLiteral("Error:B:VideoRecorderThread_wf_")));
}

// 6589 is answered 1 with or without a handler, and a throwing handler goes no further; any other
// message gets the default answer.
TEST(VideoRecorderOwnerTest, SizeWindow) {
  TKVideoRecorder owner;
  const TAudioMessage size(WM_VIDEO_SIZE, 42, 0), other(WM_VIDEO_SIZE + 1, 42, 0);
  EXPECT_EQ(owner.ReceiveSize(size), 1);
  int got = -1;
  owner.OnReceiveSize = [&got](TKVideoRecorder*, int ASize) { got = ASize; };
  EXPECT_EQ(owner.ReceiveSize(size), 1);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(owner.ReceiveSize(other), 0);
  owner.OnReceiveSize = [](TKVideoRecorder*, int) { throw std::runtime_error("handler"); };
  EXPECT_EQ(owner.ReceiveSize(size), 1);
}

// A direct recording: the screen in mode 255 hands every new picture to the live compositing thread,
// which writes one MP4 as long as the recording; the cursor thread is detached before the screen owner
// frees it.
TEST(VideoRecorderOwnerTest, DirectRecordingOfTheScreen) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  TCounterWindow window(driver.Handle(), 300, 200, 64, 48);
  window.Draw(0);
  TSession s;
  TKVideoRecorderOptions options;
  options.RecordScreen = true;
  options.ScreenWidth = 64;
  options.ScreenHeight = 48;
  options.OutputFormat = 1;
  options.OutputFramePS = 30;
  options.OutputFrameMode = 1;
  options.OutputVideoQuality = 80;
  options.OutputFileName = s.Dir.path() + QStringLiteral("/direct");
  TKVideoRecorder live;
  std::vector<int> liveSizes;
  live.OnReceiveSize = [&liveSizes](TKVideoRecorder*, int ASize) { liveSizes.push_back(ASize); };
  live.SetParams(options);
  live.Start(false);
  s.Recorder.SetParams({300, 200, 364, 248}, QString(), 255, false, 30, 80, 0, live.VideoRecorderThread());
  s.Recorder.StartRecord();
  live.SetCursorRecorderThread(s.Recorder.CursorRecorderThread());
  s.Recorder.SetStartTime(kStart);
  live.SetStartTime(kStart);
  s.Recorder.SetRecording(true);
  live.SetRecording(true);
  ASSERT_TRUE(s.WaitPictures(1));
  s.At(500);
  window.Draw(1);
  ASSERT_TRUE(s.WaitPictures(2));
  s.At(1000);
  // The live thread has composed past 500 ms once it reports a size.
  ASSERT_TRUE(ProcessUntil([&] { return !liveSizes.empty(); }));
  // The stop comes before the thread has seen the clock move on: the last picture lasts until it.
  s.At(1500);
  // The panel's stop: detach the cursor thread, pause, end every engine, this one last.
  live.SetCursorRecorderThread(nullptr);
  s.Recorder.SetRecording(false);
  live.SetRecording(false);
  s.Recorder.SetPauseTime(s.Clock.NowMs());
  live.SetPauseTime(s.Clock.NowMs());
  s.Recorder.Terminate();
  live.Terminate();
  s.Recorder.StopRecord();
  live.Stop();
  EXPECT_TRUE(s.Steps.Log.Reports.isEmpty()) << s.Steps.Log.Reports.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(QFile::exists(s.Dir.path() + QStringLiteral("/.qcf")));
  TVideoReaderMP4 reader;
  reader.OpenFile(s.Dir.path() + QStringLiteral("/direct.mp4"), 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
  ASSERT_EQ(reader.Width(), 64);
  EXPECT_NEAR(reader.DurationMs(), 1500, 70);
  // The live thread composes at its own pace, so which of the two pictures a frame shows is not
  // fixed by the driven clock; a frame shows one of them.
  const int counter = Mp4CounterAt(reader, 500);
  EXPECT_TRUE(counter == 0 || counter == 1) << counter;
}
