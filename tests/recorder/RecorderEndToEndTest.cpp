// Sessions of the recorder panel with the real engines, on the test display and the test sound
// server in real time: a window flashes at the moment a short tone is heard in a sink of the test's
// own, which the panel records as the system sound and, through a source remapped from its monitor,
// as the voice; the pointer follows a path of XTest moves.

#include <pulse/simple.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <thread>

#include "foundation/UKSettings.h"
#include "media/UMFApi.h"
#include "platform/SystemInfo.h"
#include "properties/UCursorReader.h"
#include "recorder/UKRecorder.h"
#include "tests/recorder/ToneFixtures.h"
#include "tests/recording/ScreenFixtures.h"

namespace {

using tone::ToneOnset;
using tone::TToneStream;

class TKeptSteps final : public IKRecordingSteps {
public:
  QString CurrentStep() override { return Steps.isEmpty() ? QString() : Steps.last(); }
  void SaveStep(const QString& AText) override { Steps << AText; }
  void SendReport(const QString& AText) override { Reports << AText; }
  QStringList Steps, Reports;
};

}  // namespace

class RecorderEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(screen::HaveDisplay()) << "scripts/test starts the X display";
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    LoadMediaFoundation();
    SetRecordingSteps(&Steps);
    ASSERT_TRUE(Sink.Loaded());
    ASSERT_TRUE(Mic.Loaded());
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    Settings.Countdown = 0;
    Settings.UnlimitedTime = true;
    Settings.FullScreen = false;
    Settings.CaptureMode = 0;
    Settings.CaptureFPS = 30;
    Settings.RecentCaptureRects[0] = TRect{0, 0, 320, 240};
    Settings.SoundName.Set(Sink.Description);
    Settings.MicName.Set(Mic.Description);
    Settings.SaveMicFile = false;
    Settings.SaveSoundFile = false;
    Settings.SourceScreen = true;
    Settings.SourceCamera = false;
    Settings.SourceMic = true;
    Settings.SourceSound = true;
    Display = XOpenDisplay(nullptr);
    ASSERT_NE(Display, nullptr);
    Folder = Dir.path() + QLatin1Char('/');
  }
  void TearDown() override {
    Panel.reset();
    if (Display) XCloseDisplay(Display);
    SetRecordingSteps(nullptr);
  }

  // Records for ALengthMs: the window flashes when the tone is heard, 2 s in; the pointer moves
  // every 100 ms. True when the session ended through Stop.
  bool Record(bool ADirect, int ALengthMs) {
    Panel = std::make_unique<TKRecorder>();
    Panel->SetDirTempProject(Folder);
    screen::TCounterWindow window(Display, 100, 80, 80, 60);
    window.Draw(0);
    TToneStream tone(Sink.Name);
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
      EXPECT_TRUE(WaitUntil([&] { return !Panel->TimerButtons->isActive(); }));
      // as a user would, once the meters show the sound arrives; or at once, before the sources
      // gave their first sound
      if (WaitForSound) {
        EXPECT_TRUE(WaitUntil([&] {
          return Panel->AudioSCLevel() > 0 && (!Settings.SourceMic || Panel->AudioMicLevel() > 0);
        }));
      }
      Panel->btnRec->click();
      const int64_t start = MonotonicMs();
      bool flashed = false;
      for (int i = 0; MonotonicMs() - start < ALengthMs; ++i) {
        EXPECT_TRUE(WaitUntil([&] { return MonotonicMs() - start >= i * 100; }));
        const TPoint p{20 + i * 5, 30 + i * 3};
        XTestFakeMotionEvent(Display, -1, p.X, p.Y, 0);
        XSync(Display, False);
        Path.push_back(p);
        if (i == 15) {
          // the flash as the tone is heard
          tone.Ask();
          EXPECT_TRUE(WaitUntil([&] { return tone.HeardAt() > 0 || tone.Failed(); }));
          EXPECT_TRUE(WaitUntil([&] { return MonotonicMs() >= tone.HeardAt(); }));
          window.Draw(3);
          flashed = true;
          ToneAt = tone.HeardAt() - start;
        }
      }
      EXPECT_TRUE(flashed);
      EXPECT_FALSE(tone.Failed());
      Panel->btnStop->click();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    return Panel->Execute(ADirect, screen, camera, mic, sound, QString()) && screen && mic == Settings.SourceMic && sound && !camera;
  }

  TKeptSteps Steps;
  pulse::TOwnDevice Sink{false, QStringLiteral("Sink")};
  rec::TRemapSource Mic{Sink.Name + QStringLiteral(".monitor"), tone::kRate, 1};
  QTemporaryDir Dir;
  QString Folder;
  ::Display* Display = nullptr;
  std::unique_ptr<TKRecorder> Panel;
  std::vector<TPoint> Path;
  bool WaitForSound = true;
  int64_t ToneAt = -1;  // when the tone was heard, in ms from REC
};

TEST_F(RecorderEndToEnd, AProjectSessionRecordsScreenCursorVoiceAndSoundInStep) {
  WaitForSound = false;  // REC before the sources gave their first sound
  ASSERT_TRUE(Record(false, 5000));
  for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a", "sound.m4a"})
    EXPECT_TRUE(QFile::exists(Folder + QLatin1String(f))) << f;

  TVideoReaderQVC video;
  video.OpenFile(Folder + QStringLiteral("screen.qvf"), 0, 0);
  ASSERT_TRUE(video.IsValid());
  int flash = -1;
  for (const screen::TShot& s : screen::QvfShots(video, 140, 110))
    if (s.Counter == 3) {
      flash = s.TimeMs;
      break;
    }
  ASSERT_GE(flash, 0) << "the flash is in the picture";

  std::vector<int64_t> onsets;
  for (const char* f : {"mic.m4a", "sound.m4a"}) {
    SCOPED_TRACE(f);
    int64_t duration = -1;
    const int64_t onset = ToneOnset(Folder + QLatin1String(f), duration);
    ASSERT_GE(onset, 0) << "the tone is in the sound";
    onsets.push_back(onset);
    // The flash's moment is the server's estimate of when the tone plays (it has told up to 110 ms
    // late for its null sink) and the window's redraw on a busy machine: this catches sound or
    // picture out of place, the fine measure of the offset is the A/V drift benchmark's.
    EXPECT_NEAR(double(onset), double(flash), 200.0) << "picture and sound in step";
    EXPECT_NEAR(double(onset), double(ToneAt), 150.0) << "the sound in its time from REC";
    std::printf("%s: tone at %lld ms (heard %lld), flash at %d ms; sound %lld ms, picture %d ms\n", f, (long long)onset, (long long)ToneAt, flash,
                (long long)duration, video.DurationMs());
    EXPECT_NEAR(double(duration), double(video.DurationMs()), 100.0);
  }

  // both sources hear the same sink
  EXPECT_NEAR(double(onsets[0]), double(onsets[1]), 25.0);

  // The cursor follows the path: every sample is a point of it (or where the pointer was before
  // the first move), and most points were sampled (a starved cursor thread may miss a few).
  TCursorReader cursor;
  ASSERT_TRUE(cursor.OpenFile(Folder + QStringLiteral("screen.qcf"), 0));
  auto onPath = [&](const TPoint& AP) {
    return std::any_of(Path.begin(), Path.end(), [&](const TPoint& P) { return P.X == AP.X && P.Y == AP.Y; });
  };
  int found = 0, off = 0;
  for (const TPoint& p : Path)
    for (int i = 0; i < cursor.NrCursors(); ++i)
      if (cursor.Cursors()[i].Position.X == p.X && cursor.Cursors()[i].Position.Y == p.Y) {
        ++found;
        break;
      }
  for (int i = 0; i < cursor.NrCursors(); ++i)
    if (cursor.Cursors()[i].Time >= 200 && !onPath(cursor.Cursors()[i].Position)) ++off;
  EXPECT_GE(found, int(Path.size()) / 2) << "of " << Path.size() << " points of the path";
  EXPECT_EQ(off, 0) << "samples off the path";
}

// REC as the meters show sound, and at once, before the sources gave their first sound: the time
// until then is silence, and the sound keeps its time.
TEST_F(RecorderEndToEnd, ADirectSessionGivesOneVideoInStep) {
  Settings.VideoFormat = 1;
  Settings.VideoFPS = 30;
  Settings.VideoFrameRateMode = 1;
  for (const bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "REC once the meters show sound" : "REC at once");
    WaitForSound = wait;
    ASSERT_TRUE(Record(true, 3000));
    const QString file = Folder + Panel->filename_recording() + QStringLiteral(".mp4");
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(Panel->filename_recording().startsWith(QStringLiteral("Recording ")));
    // nothing else: no voice or sound file of their own
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});

    TVideoReaderMP4 video;
    video.OpenFile(file, 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    ASSERT_TRUE(video.IsValid());
    int flash = -1;
    for (int t = 0; t < 3000 && flash < 0; t += 1000 / 30)
      if (screen::Mp4CounterAt(video, t) == 3) flash = t;
    ASSERT_GE(flash, 0) << "the flash is in the picture";
    int64_t duration = -1;
    const int64_t onset = ToneOnset(file, duration);
    ASSERT_GE(onset, 0);
    // The live recorder shows the newest picture it has, which on a starved machine comes late: the
    // picture never shows the flash before the sound has the tone, nor long after.
    EXPECT_GE(flash, onset - 100);
    EXPECT_LE(flash, onset + 1000);
    EXPECT_NEAR(double(onset), double(ToneAt), 150.0) << "the sound in its time from REC";
    EXPECT_NEAR(double(duration), double(video.DurationMs()), 100.0) << "sound as long as the picture";
    std::printf("direct: tone at %lld ms (heard %lld), flash at %d ms; %lld ms\n", (long long)onset, (long long)ToneAt,
                flash, (long long)duration);
    QFile::remove(file);
    Panel.reset();
  }
}
