// A screen recording as a user makes one, on the test display and sound server: File > New Screen
// Recording with screen, voice and system sound; REC, a window that flashes as a tone is heard in
// the recorded sink, Stop; the editor opens the recording as a new project, whose export shows the
// flash where its sound has the tone.

#include <QDir>
#include <QRegularExpression>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ProgramRun.h"
#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "export/UKEncoderTest.h"
#include "media/UVideoReaderMP4.h"
#include "model/UKProject.h"
#include "recorder/UKRecorder.h"
#include "tests/recorder/ToneFixtures.h"
#include "tests/recording/ScreenFixtures.h"

namespace {

constexpr int kDeadlineMs = 120000;
// The capture rectangle, and the flashing window inside it.
constexpr int kCaptureW = 480, kCaptureH = 360;
constexpr int kWindowX = 100, kWindowY = 80, kWindowW = 80, kWindowH = 60;

bool HasObject(TKObjectType AType) {
  if (!Editor->ActiveProject) return false;
  for (const auto& o : Editor->ActiveProject->Objects)
    if (o && o->ObjectType() == AType) return true;
  return false;
}

// The first ms of an exported video at which the window shows the flash; -1 when it never does.
int FlashIn(const QString& AFile) {
  TVideoReaderMP4 video;
  video.OpenFile(AFile, 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
  if (!video.IsValid()) return -1;
  const int w = video.Width(), h = video.Height();
  const int x = (kWindowX + kWindowW / 2) * w / kCaptureW, y = (kWindowY + kWindowH / 2) * h / kCaptureH;
  std::vector<uint8_t> picture(size_t(w) * h * 4);
  auto flashed = [&](int AMs) {
    video.GetFrame(MF_SOURCE_READER_FIRST_VIDEO_STREAM, AMs, picture.data());
    return screen::CounterOf(screen::PixelAt(picture, w, x, y), 12) == 3;
  };
  // frame by frame, then the first frame's start within 2 ms
  for (int t = 0; t < video.DurationMs(); t += 20)
    if (flashed(t)) {
      int from = std::max(t - 20, 0);
      while (from < t && !flashed(from)) from += 2;
      return from;
    }
  return -1;
}

}  // namespace

class RecordingRoadTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    ASSERT_TRUE(screen::HaveDisplay()) << "scripts/test starts the X display";
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    ASSERT_TRUE(Sink.Loaded());
    ASSERT_TRUE(Mic.Loaded());
  }

  pulse::TOwnDevice Sink{false, QStringLiteral("RoadSink")};
  rec::TRemapSource Mic{Sink.Name + QStringLiteral(".monitor"), tone::kRate, 1};
};

TEST_F(RecordingRoadTest, ANewScreenRecordingBecomesAProjectWithPictureAndSoundInStep) {
  TKDialogAnswers answers;
  const int code = RunProgramWith([&] {
    ChooseRoadRecording(kCaptureW, kCaptureH, Sink.Description, Mic.Description);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int64_t toneAt = -1;  // when the tone was heard, in ms from REC
    {
      screen::TCounterWindow window(display, kWindowX, kWindowY, kWindowW, kWindowH);
      window.Draw(0);
      tone::TToneStream tone(Sink.Name);
      bool recorded = false;
      answers.Next<TKRecorder>([&](TKRecorder* P) {
        ASSERT_TRUE(WaitFor([&] { return !P->TimerButtons->isActive(); }, kDeadlineMs));
        QTest::mouseClick(P->btnRec, Qt::LeftButton);
        const int64_t start = MonotonicMs();
        ASSERT_TRUE(WaitFor([&] { return MonotonicMs() - start >= 1500; }, kDeadlineMs));
        tone.Ask();
        ASSERT_TRUE(WaitFor([&] { return tone.HeardAt() > 0 || tone.Failed(); }, kDeadlineMs));
        ASSERT_FALSE(tone.Failed());
        ASSERT_TRUE(WaitFor([&] { return MonotonicMs() >= tone.HeardAt(); }, kDeadlineMs));
        window.Draw(3);
        toneAt = tone.HeardAt() - start;
        ASSERT_TRUE(WaitFor([&] { return MonotonicMs() - start >= 4000; }, kDeadlineMs));
        recorded = true;
        QTest::mouseClick(P->btnStop, Qt::LeftButton);
      });
      ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actNewSR"));
      ASSERT_TRUE(recorded);
    }
    XCloseDisplay(display);

    // the editor shows the recording as a new project of the region's size
    ASSERT_TRUE(WaitFor([&] { return HasObject(otScreenRecorder) && Editor->isVisible(); }, kDeadlineMs));
    TKProject* project = Editor->ActiveProject;
    int32_t width = 0, height = 0;
    project->GetProjectSize(width, height);
    EXPECT_EQ(width, kCaptureW);
    EXPECT_EQ(height, kCaptureH);
    // the recorded files, named for the objects that hold them
    const QStringList files = QDir(project->TempFolder).entryList(QDir::Files);
    for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a", "sound.m4a"})
      EXPECT_EQ(files.filter(QRegularExpression(QLatin1String("^\\w*") + QLatin1String(f) + QLatin1Char('$'))).size(), 1)
          << f << " in " << files.join(QLatin1Char(' ')).toStdString();
    Editor->grab().save(TestOutputFolder() + QStringLiteral("/recording-as-project.png"));

    // its export: the flash where the mixed sound has the tone, at the tone's time from REC
    QString written;
    ASSERT_NO_FATAL_FAILURE(ExportFromMenu(answers, efMP4H264Software, written));
    const int flash = FlashIn(written);
    ASSERT_GE(flash, 0) << "the flash is in the picture of " << written.toStdString();
    int64_t duration = -1;
    const int64_t onset = tone::ToneOnset(written, duration);
    ASSERT_GE(onset, 0) << "the tone is in the sound";
    std::printf("project: tone at %lld ms (heard %lld), flash at %d ms; sound %lld ms\n", (long long)onset,
                (long long)toneAt, flash, (long long)duration);
    // Both against the clock of REC: the picture shows the flash in the first frame after it was
    // drawn (30 per second), the sound has the tone when the server said it would play it (an
    // estimate that has been some 40 ms off); so each within 60 ms, and the two of each other.
    EXPECT_GE(flash, toneAt - 10) << "the picture in its time from REC";
    EXPECT_LE(flash, toneAt + 60) << "the picture in its time from REC";
    EXPECT_NEAR(double(onset), double(toneAt), 60.0) << "the sound in its time from REC";
    EXPECT_NEAR(double(flash), double(onset), 100.0) << "picture and sound in step";
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
  });
  EXPECT_EQ(code, 0);
}

// The main window asked to close while the recorder is open (as at the end of the desktop session):
// the recorder closes, then the window; it used to show again and stay, and the program ran on.
TEST_F(RecordingRoadTest, AClosedWindowClosesAfterTheRecorderItWaitedFor) {
  TKDialogAnswers answers;
  bool closed = false;
  const int code = RunProgramWith([&] {
    ChooseRoadRecording(kCaptureW, kCaptureH, Sink.Description, Mic.Description);
    answers.Next<TKRecorder>([&](TKRecorder*) { Editor->close(); });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actNewSR"));
    closed = WaitFor([] { return !RecorderPanel()->Working() && !Editor->isVisible(); }, kDeadlineMs);
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(code, 0);
}
