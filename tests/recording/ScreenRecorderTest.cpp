// The screen recorder on the display of the test run: a window shows a frame counter as a grey level,
// the recording clock is driven by the test, and every picture the recorder takes is awaited through
// its picture count. Private servers stand for a remote display and for a server that goes away.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <utility>

#include "properties/UCursorReader.h"
#include "recording/UCursorRecorder.h"
#include "tests/support/TestSupport.h"

// The screen fixtures bring Xlib, whose short macros come last.
#include "tests/recording/ScreenFixtures.h"

using namespace screen;

TEST(ScreenRecorderTest, QualityLevelAndSlots) {
  const struct { int Quality, Level; } levels[] = {{100, 0}, {80, 8}, {50, 20}, {40, 0}, {0, 0}};
  for (const auto& c : levels) {
    SCOPED_TRACE(c.Quality);
    EXPECT_EQ(ScreenQualityLevel(c.Quality), c.Level);
  }
  EXPECT_EQ(ScreenSlot(0, 30), 0);
  EXPECT_EQ(ScreenSlot(20, 30), 0);
  EXPECT_EQ(ScreenSlot(40, 30), 1);
  EXPECT_EQ(ScreenSlot(100, 30), 3);
  EXPECT_EQ(ScreenSlot(1010, 30), 30);
}

// Pictures come only when the screen changes; at most one per frame slot is written with its own
// time, and the newest of a skipped slot is kept until the next written picture shows the gap (or the
// stop). The stop, while paused, leaves the full marker sequence and no report.
TEST(ScreenRecorderTest, ProjectFileTakesOnePictureASlot) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  const struct {
    const char* Name;
    std::vector<int> Times;  // one picture at each, the first at the start
    int End;
    std::vector<TShot> Written;
  } cases[] = {
      {"0, 20, 40, 100", {0, 20, 40, 100}, 500, {{0, 0}, {40, 2}, {100, 3}}},
      {"0, 10, then still", {0, 10}, 700, {{0, 0}, {10, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    screen::TCounterWindow window(driver.Handle(), 300, 200, 64, 48);
    window.Draw(0);
    TSession s;
    s.Start({300, 200, 364, 248}, 0);
    ASSERT_TRUE(s.WaitPictures(1));
    EXPECT_TRUE(s.Thread().ReadsOnChange());
    for (size_t k = 1; k < c.Times.size(); ++k) {
      s.At(c.Times[k]);
      window.Draw(int(k));
      ASSERT_TRUE(s.WaitPictures(int(k) + 1));
    }
    s.Stop(c.End);
    // A still screen gave no picture.
    EXPECT_EQ(s.Recorder.CompressModeUsed(), 0);
    QString why;
    EXPECT_TRUE(screen::MarkersMatch(
        s.Steps.Log.Steps, screen::StopMarkers(QStringLiteral("11[01]0\\d"), QStringLiteral("11[01]0\\d.*")), why))
        << why.toStdString() << "\n"
        << s.Steps.Log.Steps.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(s.Steps.Log.Reports.isEmpty());

    TVideoReaderQVC reader;
    reader.OpenFile(s.Name + QStringLiteral(".qvf"), 0, 0);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
    EXPECT_FALSE(reader.Recovered());
    EXPECT_EQ(reader.Width(), 64);
    EXPECT_EQ(reader.Height(), 48);
    EXPECT_EQ(reader.DurationMs(), c.End);
    const std::vector<TShot> shots = QvfShots(reader, 32, 24);
    QString got;
    for (const TShot& shot : shots) got += QStringLiteral(" %1:%2").arg(shot.TimeMs).arg(shot.Counter);
    ASSERT_EQ(shots.size(), c.Written.size()) << got.toStdString();
    for (size_t i = 0; i < shots.size(); ++i) {
      EXPECT_EQ(shots[i].TimeMs, c.Written[i].TimeMs) << i;
      EXPECT_EQ(shots[i].Counter, c.Written[i].Counter) << i;
    }
    TCursorReader track;
    EXPECT_TRUE(track.OpenFile(s.Name + QStringLiteral(".qcf"), 0)) << "cursor track";
  }
}

// A recording of 1000 ms whose last picture, counter 2, was taken at the resume, at AResumeAt:
// the project file holds AShots pictures, the last one that; the MP4 shows each counter at its time.
void ExpectCounterTwoFromTheResume(TSession& s, uint8_t AMode, size_t AShots, int AResumeAt,
                                   std::initializer_list<std::pair<int, int>> AMp4Counters) {
  if (AMode == 0) {
    TVideoReaderQVC reader;
    reader.OpenFile(s.Name + QStringLiteral(".qvf"), 0, 0);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
    EXPECT_EQ(reader.DurationMs(), 1000);
    const std::vector<TShot> shots = QvfShots(reader, 32, 24);
    QString got;
    for (const TShot& shot : shots) got += QStringLiteral(" %1:%2").arg(shot.TimeMs).arg(shot.Counter);
    ASSERT_EQ(shots.size(), AShots) << got.toStdString();
    EXPECT_EQ(shots.back().TimeMs, AResumeAt);
    EXPECT_EQ(shots.back().Counter, 2);
  } else {
    TVideoReaderMP4 reader;
    reader.OpenFile(s.Name + QStringLiteral(".mp4"), 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    ASSERT_GT(reader.NrFrames(), 0);
    EXPECT_NEAR(reader.DurationMs(), 1017, 34);
    for (const auto& [at, counter] : AMp4Counters) EXPECT_EQ(Mp4CounterAt(reader, at), counter) << at << " ms";
  }
}

// A pause leaves no time in any of the three files: the picture drawn while paused is taken at the
// resume, at the media time the pause ended.
TEST(ScreenRecorderTest, PauseIsCutOutOfEveryFile) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  for (const uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(mode));
    screen::TCounterWindow window(driver.Handle(), 300, 200, 64, 48);
    window.Draw(0);
    TSession s;
    s.Start({300, 200, 364, 248}, mode);
    ASSERT_TRUE(s.WaitPictures(1));
    ASSERT_TRUE(s.WaitCursorSample());
    s.At(500);
    window.Draw(1);
    ASSERT_TRUE(s.WaitPictures(2));
    s.At(600);
    s.Pause();
    window.Draw(2);
    s.Resume(5000);
    ASSERT_TRUE(s.WaitPictures(3));
    s.Stop(1000);
    EXPECT_TRUE(s.Steps.Log.Reports.isEmpty());

    ExpectCounterTwoFromTheResume(s, mode, 3, 600, {{250, 0}, {550, 1}, {800, 2}});
    TCursorReader track;
    ASSERT_TRUE(track.OpenFile(s.Name + QStringLiteral(".qcf"), 0)) << track.ErrorText.toStdString();
    ASSERT_GT(track.NrCursors(), 0);
    for (int i = 0; i < track.NrCursors(); ++i) EXPECT_LE(track.Cursors()[size_t(i)].Time, 1000) << i;
  }
}

// A picture read just as a pause begins, its time taken only once the pause has gone on a while (the
// thread got no processor in between): it is not kept at a time inside the pause, after which the
// resumed recording would be dropped until its time caught up; the screen is read again at the resume.
TEST(ScreenRecorderTest, PictureReadAsThePauseBeginsIsReadAgainAtTheResume) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  for (const uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(mode));
    screen::TCounterWindow window(driver.Handle(), 300, 200, 64, 48);
    window.Draw(0);
    TSession s;
    std::atomic<bool> pauseOnRead{false}, pausedInRead{false};
    s.Start({300, 200, 364, 248}, mode, 30, QString(), QString(), [&] {
      if (!pauseOnRead.exchange(false)) return;
      s.Pause();
      s.Clock.Advance(2000);  // the pause goes on before the thread takes the picture's time
      pausedInRead = true;
    });
    ASSERT_TRUE(s.WaitPictures(1));
    s.At(500);
    pauseOnRead = true;
    window.Draw(1);
    ASSERT_TRUE(WaitUntil([&] { return pausedInRead.load(); }));
    window.Draw(2);
    // the resume after the 2 s that passed
    s.Paused += 2000;
    s.Recorder.SetTotalPause(s.Paused);
    s.Recorder.SetRecording(true);
    ASSERT_TRUE(s.WaitPictures(2));
    s.Stop(1000);
    EXPECT_TRUE(s.Steps.Log.Reports.isEmpty());

    ExpectCounterTwoFromTheResume(s, mode, 2, 500, {{250, 0}, {800, 2}});
  }
}

// A thread that gets no processor for a while right after a read (a busy machine) still puts the
// picture at the time the read was asked for, not later, so that it keeps step with the sound.
TEST(ScreenRecorderTest, APictureKeepsTheTimeItsReadWasAskedFor) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  for (const uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(mode));
    screen::TCounterWindow window(driver.Handle(), 300, 200, 64, 48);
    window.Draw(0);
    TSession s;
    std::atomic<bool> stallOnRead{false};
    s.Start({300, 200, 364, 248}, mode, 30, QString(), QString(), [&] {
      if (stallOnRead.exchange(false)) s.Clock.Advance(300);
    });
    ASSERT_TRUE(s.WaitPictures(1));
    s.At(500);
    stallOnRead = true;
    window.Draw(1);
    ASSERT_TRUE(s.WaitPictures(2));
    s.Stop(1000);
    EXPECT_TRUE(s.Steps.Log.Reports.isEmpty());
    if (mode == 0) {
      TVideoReaderQVC reader;
      reader.OpenFile(s.Name + QStringLiteral(".qvf"), 0, 0);
      ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
      const std::vector<TShot> shots = QvfShots(reader, 32, 24);
      ASSERT_EQ(shots.size(), 2u);
      EXPECT_EQ(shots.back().TimeMs, 500);
      EXPECT_EQ(shots.back().Counter, 1);
    } else {
      TVideoReaderMP4 reader;
      reader.OpenFile(s.Name + QStringLiteral(".mp4"), 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
      EXPECT_EQ(Mp4CounterAt(reader, 450), 0);
      EXPECT_EQ(Mp4CounterAt(reader, 550), 1);
    }
  }
}

// MP4: a constant rate as long as the recording. The gap before a picture is filled with the last
// picture again (encoded at most every 100 ms while the screen is still), the stop fills up to its
// time and adds one last frame; an odd width loses a column.
TEST(ScreenRecorderTest, Mp4HasAConstantRateToTheStop) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  screen::TCounterWindow window(driver.Handle(), 300, 200, 65, 48);
  window.Draw(0);
  TSession s;
  s.Start({300, 200, 365, 248}, 1);
  ASSERT_TRUE(s.WaitPictures(1));
  s.At(1000);
  window.Draw(1);
  ASSERT_TRUE(s.WaitPictures(2));
  s.Stop(5000);
  EXPECT_TRUE(s.Steps.Log.Reports.isEmpty());
  TVideoReaderMP4 reader;
  reader.OpenFile(s.Name + QStringLiteral(".mp4"), 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
  EXPECT_EQ(reader.Width(), 64);
  EXPECT_EQ(reader.Height(), 48);
  EXPECT_NEAR(reader.DurationMs(), 5017, 34);
  EXPECT_EQ(Mp4CounterAt(reader, 500), 0);
  EXPECT_EQ(Mp4CounterAt(reader, 1100), 1);
  EXPECT_EQ(Mp4CounterAt(reader, 4900), 1);
}

// What lies off the screen is black; the rest shows the screen, whatever the rectangle's size.
TEST(ScreenRecorderTest, RectangleOffTheScreenIsBlackThere) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  const int screenW = DisplayWidth(driver.Handle(), DefaultScreen(driver.Handle()));
  const int screenH = DisplayHeight(driver.Handle(), DefaultScreen(driver.Handle()));
  screen::TCounterWindow window(driver.Handle(), screenW - 32, 300, 32, 32);
  window.Draw(1);
  const struct {
    const char* Name;
    TRect Rect;
    int WindowX, WindowY, BlackX, BlackY;  // a pixel of the window and one off the screen
  } cases[] = {
      {"right half off", {screenW - 32, 300, screenW + 32, 332}, 16, 16, 48, 16},
      {"16 lines", {screenW - 32, 300, screenW + 32, 316}, 16, 8, 48, 8},
      {"larger than the screen", {-16, -16, screenW + 16, screenH + 16}, screenW - 16 + 16, 316, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSession s;
    s.Start(c.Rect, 0);
    ASSERT_TRUE(s.WaitPictures(1));
    s.Stop(100);
    TVideoReaderQVC reader;
    reader.OpenFile(s.Name + QStringLiteral(".qvf"), 0, 0);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
    ASSERT_EQ(reader.Width(), c.Rect.Width());
    ASSERT_EQ(reader.Height(), c.Rect.Height());
    std::vector<uint8_t> picture(size_t(reader.Width()) * reader.Height() * 4);
    reader.GetFrame(0, 0, picture.data());
    EXPECT_EQ(screen::CounterOf(screen::PixelAt(picture, reader.Width(), c.WindowX, c.WindowY)), 1);
    EXPECT_LE(screen::PixelAt(picture, reader.Width(), c.BlackX, c.BlackY), 2);
  }
}

// Size reports come at most every 500 ms of recording.
TEST(ScreenRecorderTest, SizeReportsAreHalfASecondApart) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  screen::TCounterWindow window(driver.Handle(), 300, 200, 64, 48);
  window.Draw(0);
  TSession s;
  s.Start({300, 200, 364, 248}, 0);
  ASSERT_TRUE(s.WaitPictures(1));
  for (int k = 1; k <= 20; ++k) {
    s.At(k * 100);
    window.Draw(k);
    ASSERT_TRUE(s.WaitPictures(k + 1));
  }
  // Every report was posted before the last picture was counted: 600, 1200 and 1800 ms.
  QCoreApplication::processEvents();
  EXPECT_EQ(s.Sizes.size(), 3u);
  EXPECT_TRUE(std::is_sorted(s.Sizes.begin(), s.Sizes.end()));
  s.Stop(2000);
}

// A still screen's file grows (repeats in the MP4, a frame every backup time in the .qvf), and the
// panel hears of it: a 72 s recording of a still screen once showed 0 KB throughout.
TEST(ScreenRecorderTest, StillScreenIsReportedAsItsFileGrows) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  TXTestDriver driver;
  ASSERT_TRUE(driver.Handle());
  const struct {
    const char* Name;
    uint8_t Mode;
    const char* Extension;
  } cases[] = {{"recorded-video file", 0, ".qvf"}, {"MP4", 1, ".mp4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    screen::TCounterWindow window(driver.Handle(), 300, 200, 320, 240);
    window.Draw(1);
    TSession s;
    s.Start({300, 200, 620, 440}, c.Mode);
    ASSERT_TRUE(s.WaitPictures(1));
    // No picture comes any more; the screen thread finds the screen still at the clock's time.
    s.At(3000);
    ASSERT_TRUE(ProcessUntil([&] { return !s.Sizes.empty(); }));
    const size_t reports = s.Sizes.size();
    s.At(9000);
    ASSERT_TRUE(ProcessUntil([&] { return s.Sizes.size() > reports; }));
    EXPECT_TRUE(std::is_sorted(s.Sizes.begin(), s.Sizes.end()));
    s.Stop(9000);
    // never more than the file holds
    EXPECT_LE(int64_t(s.Sizes.back()) * 1024, QFileInfo(s.Name + QLatin1String(c.Extension)).size());
  }
}

// A file that cannot be made is reported once, with the step that failed; a picture too tall for the
// recorded-video file goes to MP4 instead, which is no failure.
TEST(ScreenRecorderTest, FailuresAreReportedOnceAndTallPicturesGoToMp4) {
  ASSERT_TRUE(HaveDisplay()) << "scripts/test starts the X display";
  const struct {
    const char* Name;
    uint8_t Mode;
    bool Missing;  // into a folder that does not exist
    TRect Rect;
    const char* Report;  // empty: none
  } cases[] = {
      {"encoder", 1, true, {0, 0, 64, 48}, "Error:B:ScreenRecorderThread_wf_11[01]0\\d[0-9A-F]{8}_1"},
      {"writer", 0, true, {0, 0, 64, 48}, "Error:B:ScreenRecorderThread_wf_11[01]0\\d80004005_11"},
      {"too tall", 0, false, {0, 0, 64, 2200}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSession s;
    const QString name = c.Missing ? s.Dir.path() + QStringLiteral("/missing/screen") : QString();
    s.Start(c.Rect, c.Mode, 30, QString(), name);
    ASSERT_TRUE(s.WaitPictures(1));
    s.Stop(300);
    if (*c.Report) {
      ASSERT_EQ(s.Steps.Log.Reports.size(), 1) << s.Steps.Log.Reports.join(QLatin1Char('\n')).toStdString();
      EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(c.Report)))
                      .match(s.Steps.Log.Reports[0])
                      .hasMatch())
          << s.Steps.Log.Reports[0].toStdString();
      continue;
    }
    EXPECT_TRUE(s.Steps.Log.Reports.isEmpty());
    EXPECT_EQ(s.Recorder.CompressModeUsed(), 1);
    EXPECT_TRUE(s.Steps.Log.Steps.filter(QStringLiteral(" mp4: too large for qvf")).size() > 0);
    EXPECT_FALSE(QFile::exists(s.Name + QStringLiteral(".qvf")));
    TVideoReaderMP4 reader;
    reader.OpenFile(s.Name + QStringLiteral(".mp4"), 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    EXPECT_EQ(reader.Width(), 64);
    EXPECT_EQ(reader.Height(), 2200);
  }
}

// A display without shared memory (as a remote one) is read at a fixed rate with the quality level;
// a server that goes away ends the capture with a failure and a finished file, not the process.
TEST(ScreenRecorderTest, RemoteDisplayAndLostServer) {
  {
    TPrivateXServer server({QStringLiteral("-extension"), QStringLiteral("MIT-SHM")});
    ASSERT_TRUE(server.Running());
    TSession s;
    s.Start({0, 0, 64, 48}, 0, 30, server.Name());
    ASSERT_TRUE(s.WaitPictures(3));
    EXPECT_FALSE(s.Thread().ReadsOnChange());
    s.Stop(300);
    EXPECT_TRUE(s.Steps.Log.Reports.isEmpty());
    TVideoReaderQVC reader;
    reader.OpenFile(s.Name + QStringLiteral(".qvf"), 0, 0);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
    EXPECT_EQ(reader.DurationMs(), 300);
  }
  {
    TPrivateXServer server;
    ASSERT_TRUE(server.Running());
    TSession s;
    s.Start({0, 0, 64, 48}, 0, 30, server.Name());
    ASSERT_TRUE(s.WaitPictures(1));
    EXPECT_TRUE(s.Thread().ReadsOnChange());
    // Both connections are open before the server goes: one that dies while Xlib opens it takes the
    // process with it, before any handler of ours can be set on it.
    ASSERT_TRUE(s.WaitCursorSample());
    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return s.Thread().FailureCode() != 0; }));
    s.Stop(300);
    ASSERT_EQ(s.Steps.Log.Reports.size(), 1);
    EXPECT_TRUE(s.Steps.Log.Reports[0].endsWith(QStringLiteral("887A0026_10"))) << s.Steps.Log.Reports[0].toStdString();
    TVideoReaderQVC reader;
    reader.OpenFile(s.Name + QStringLiteral(".qvf"), 0, 0);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
    EXPECT_FALSE(reader.Recovered());
    EXPECT_EQ(reader.NrFrames(), 1);
  }
}
