// The whole road a user takes, on the test display and sound server, through the real program as its
// entry composes it: the start with its splash; a screen recording with voice, system sound and the
// cursor, paused in the middle, while the microphone goes away; the edits in the editor; save, close,
// reopen from the start page and undo; the exports through the export dialog. The files are checked
// by decoding them. Names beyond ASCII all along. ORL_ROAD_LONG=1 records the long road (20 s).

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "ExportChecks.h"
#include "ProgramRun.h"
#include "SmallDisk.h"
#include "editor/UEditor.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKProgress.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "export/UKEncoderTest.h"
#include "export/UKExport.h"
#include "export/UKExportSummary.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "foundation/USplashScreen.h"
#include "model/UKProject.h"
#include "panel/UKFramePropAudio.h"
#include "panel/UKFramePropText.h"
#include "panel/UKFramePropTransition.h"
#include "panel/UKPropName.h"
#include "panel/UKPropertiesPage.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropTransition.h"
#include "recorder/UKRecorder.h"
#include "speech/UKNewTTS.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKPageViewer.h"
#include "uikit/UKWidgets.h"
#include "tests/recorder/ToneFixtures.h"
// Xlib's short macros last
#include "tests/recording/ScreenFixtures.h"
#include "RecordingClock.h"
#include "RoadMedia.h"

namespace {

constexpr int kDeadlineMs = 180000;
// The capture rectangle; the flashing square and the scrolling text inside it.
constexpr int kCaptureW = 480, kCaptureH = 360;
constexpr int kSquareX = 100, kSquareY = 80, kSquareW = 80, kSquareH = 60;
constexpr int kTextX = 240, kTextY = 40, kTextW = 200, kTextH = 280;

// What the recording does when, in ms of the recording (the pause not counted).
struct TPlan {
  int RecordMs;
  int PauseAt, PauseMs;
  int MicLostAt;
  std::vector<int> Flashes;
};

TPlan Plan() {
  const bool longRoad = qEnvironmentVariableIntValue("ORL_ROAD_LONG") == 1;
  TPlan p;
  p.RecordMs = longRoad ? 20000 : 9000;
  p.PauseAt = longRoad ? 10500 : 4500;
  p.PauseMs = longRoad ? 3000 : 2000;
  p.MicLostAt = longRoad ? 16500 : 6500;
  for (int t = 1500; t < p.RecordMs - 1000; t += 2000) p.Flashes.push_back(t);
  return p;
}

// The video stream's own packets, start and duration, as ffprobe counts them: a stream short of
// pictures hides behind a container whose length the sound sets.
QString VideoStreamFacts(const QString& AFile) {
  return exportcheck::Run(QStringLiteral("ffprobe"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                           QStringLiteral("v:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                           QStringLiteral("stream=nb_read_packets,start_time,duration"), QStringLiteral("-of"),
                           QStringLiteral("csv=p=0"), AFile});
}

// A file the road made, kept beside the test's pictures once the road failed, for a look afterwards;
// those of an earlier run go at the start.
void ForgetTheLastLook() {
  QDir folder(TestOutputFolder());
  for (const QString& f : folder.entryList({QStringLiteral("e2e-failed-*")}, QDir::Files)) folder.remove(f);
}
void KeepForALook(const QString& AFile) {
  const QString kept = TestOutputFolder() + QStringLiteral("/e2e-failed-") + QFileInfo(AFile).fileName();
  QFile::remove(kept);
  QFile::copy(AFile, kept);
}

// ---- the editor as a user drives it --------------------------------------------------------------

// The playhead put at AMs with a click on the timeline's ruler.
void ClickRuler(int AMs) {
  TKTimeline* t = Editor->Timeline;
  t->RenderToImage();
  const QPoint at(int(std::lround(t->TimeToX(AMs))), t->TopSpace / 2);
  ASSERT_LT(at.x(), t->width()) << "the ruler shows " << AMs << " ms";
  QTest::mouseClick(t, Qt::LeftButton, {}, at);
  ASSERT_NEAR(Editor->GetPlayHead(), AMs, 20);
}

// Chooses AAction from the timeline's menu (a right click on it), in its submenu ASubmenu if named.
void ChooseFromTimelineMenu(const char* AAction, const char* ASubmenu = nullptr) {
  TKTimeline* t = Editor->Timeline;
  const QPoint at(int(std::lround(t->TimeToX(t->PlayHead))), t->height() - 4);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, t->mapToGlobal(at));
  QApplication::sendEvent(t, &click);
  QMenu* menu = Editor->pmPlayHead;
  ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, kDeadlineMs)) << "the timeline's menu";
  if (ASubmenu) {
    QMenu* sub = menu->findChild<QMenu*>(QLatin1String(ASubmenu));
    ASSERT_NE(sub, nullptr) << ASubmenu;
    const QPoint item = menu->actionGeometry(sub->menuAction()).center();
    QTest::mouseMove(menu, item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, item);
    ASSERT_TRUE(WaitFor([&] { return sub->isVisible(); }, kDeadlineMs)) << ASubmenu;
    menu = sub;
  }
  QAction* a = Editor->ActionManager.Find(QLatin1String(AAction));
  ASSERT_NE(a, nullptr) << AAction;
  ASSERT_TRUE(a->isEnabled()) << AAction;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

// A number typed into an edit of the panel, confirmed with Enter.
void TypeNumber(TKGPEditEx* AEdit, int AValue) {
  TKSpinEdit* edit = AEdit->KEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QString::number(AValue));
  QTest::keyClick(edit, Qt::Key_Return);
}

// What a project holds, in its paint order: each object's kind, name and span.
std::vector<std::string> Seen(const TKProject& AProject) {
  std::vector<std::string> out;
  for (const auto& o : AProject.Objects)
    out.push_back(QStringLiteral("%1 %2 %3-%4")
                      .arg(int(o->ObjectType()))
                      .arg(o->ObjectName())
                      .arg(o->TimeStart())
                      .arg(o->TimeEnd())
                      .toStdString());
  return out;
}

// ---- the files -----------------------------------------------------------------------------------

// The first ms at which an exported video's flashing square comes on; -1 when it never does. Read
// with ffmpeg, which decodes every format the export writes: the grey level at the square's centre
// in each frame, and the frames' times. AFirst: the time of the first picture.
int FlashIn(const QString& AFile, int& AFirst) {
  AFirst = -1;
  const QStringList size =
      exportcheck::Run(QStringLiteral("ffprobe"),
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                        QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                        QStringLiteral("-of"), QStringLiteral("csv=p=0"), AFile})
          .split(QLatin1Char(','));
  if (size.size() != 2) return -1;
  const int w = size[0].toInt(), h = size[1].toInt();
  const int x = (kSquareX + kSquareW / 2) * w / kCaptureW, y = (kSquareY + kSquareH / 2) * h / kCaptureH;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile, QStringLiteral("-vf"),
                QStringLiteral("crop=2:2:%1:%2").arg(x).arg(y), QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
                QStringLiteral("pipe:1")});
  if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) return -1;
  const QByteArray levels = ffmpeg.readAllStandardOutput();
  // One line a frame by its key: in csv a frame with side data (x264's first) takes a line more.
  const QString key = QStringLiteral("best_effort_timestamp_time=");
  QStringList times;
  for (const QString& line :
       exportcheck::Run(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                         QStringLiteral("-show_entries"), QStringLiteral("frame=best_effort_timestamp_time"),
                         QStringLiteral("-of"), QStringLiteral("default=nw=1"), AFile})
           .split(QLatin1Char('\n')))
    if (line.startsWith(key)) times << line.mid(key.size());
  if (levels.size() != times.size() * 4) {
    ADD_FAILURE() << levels.size() / 4 << " pictures, " << times.size() << " frame times in " << AFile.toStdString();
    return -1;
  }
  if (!times.isEmpty()) AFirst = int(std::lround(times[0].toDouble() * 1000));
  // The first frame the square comes on in: on a busy machine the flash before the cut may still
  // be on in the first frame.
  int before = -1;
  for (qsizetype i = 0; i < times.size(); ++i) {
    const int level = (uint8_t(levels[i * 4]) + uint8_t(levels[i * 4 + 1]) + uint8_t(levels[i * 4 + 2]) +
                       uint8_t(levels[i * 4 + 3])) / 4;
    const int counter = screen::CounterOf(level, 12);
    if (counter == 3 && i > 0 && before != 3) return int(std::lround(times[i].toDouble() * 1000));
    before = counter;
  }
  return -1;
}

// The sound of a file as a player plays it (44.1 kHz stereo): each decoded block at its time. A
// codec's delay at the start (WMA's in ASF, which has no means to hide it) is silence before the
// first block, as the pictures wait for it too.
std::vector<int16_t> SoundAsPlayed(const QString& AFile) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile, QStringLiteral("-map"),
                QStringLiteral("0:a:0"), QStringLiteral("-af"), QStringLiteral("aresample=async=1:first_pts=0"),
                QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"), QStringLiteral("2"),
                QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("pipe:1")});
  if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) return {};
  const QByteArray bytes = ffmpeg.readAllStandardOutput();
  std::vector<int16_t> values(size_t(bytes.size()) / 2);
  std::memcpy(values.data(), bytes.constData(), values.size() * 2);
  return values;
}

// The sum of the delays of a GIF's frames, in ms.
int GifDelaysMs(const QString& AFile) {
  const QStringList delays = exportcheck::Probe(AFile, QStringLiteral("packet=duration_time")).split(QLatin1Char('\n'));
  double sum = 0;
  for (const QString& d : delays) sum += d.toDouble();
  return int(std::lround(sum * 1000));
}

// Loads the page in a headless browser with a probe that notes script errors and the video's size.
QString BrowserDom(const QString& APage, const QString& AProfile) {
  const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
  if (browser.isEmpty()) return QStringLiteral("no chromium-headless-shell (scripts/setup installs it)");
  QByteArray page = ReadBytes(APage);
  if (!page.contains("<head>")) return QStringLiteral("no <head> in the page");
  page.replace("<head>",
               "<head><script>window.addEventListener('error',function(e){document.documentElement.setAttribute("
               "'data-script-error',e.message+' line '+e.lineno)});document.addEventListener('loadedmetadata',"
               "function(e){document.documentElement.setAttribute('data-video',e.target.videoWidth+'x'+"
               "e.target.videoHeight)},true);</script>");
  const QString check = QFileInfo(APage).absolutePath() + QStringLiteral("/check.html");
  if (!WriteBytes(check, page)) return QStringLiteral("cannot write the checked copy");
  QProcess chromium;
  chromium.start(browser, {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--user-data-dir=") + AProfile, QStringLiteral("--virtual-time-budget=5000"),
                           QStringLiteral("--dump-dom"), QUrl::fromLocalFile(check).toString(QUrl::FullyEncoded)});
  if (!chromium.waitForFinished(180000)) return QStringLiteral("the browser did not finish");
  QFile::remove(check);
  return QString::fromUtf8(chromium.readAllStandardOutput());
}

// The windows that showed, in order: the splash and the main window.
class TShownWindows final : public QObject {
public:
  TShownWindows() { qApp->installEventFilter(this); }
  ~TShownWindows() override { qApp->removeEventFilter(this); }
  QStringList Shown;
  int ExportDialogs = 0;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() != QEvent::Show) return false;
    if (qobject_cast<TsplashScreen*>(AWatched) && !Shown.contains(QStringLiteral("splash")))
      Shown << QStringLiteral("splash");
    else if (Editor && AWatched == Editor && !Shown.contains(QStringLiteral("main")))
      Shown << QStringLiteral("main");
    else if (qobject_cast<Tkexport*>(AWatched))
      ++ExportDialogs;
    return false;
  }
};

}  // namespace

class E2eRoadTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    ASSERT_TRUE(screen::HaveDisplay()) << "scripts/test starts the X display";
    ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
    ASSERT_TRUE(SoundSink.Loaded());
    ASSERT_TRUE(MicSink.Loaded());
    ASSERT_TRUE(Mic.Loaded());
  }

  // When a flash's square was on the screen and when its tone reached the sources (their sinks
  // render ahead of the moment they play), in ms of the recording as the recording counts them:
  // the system sound's tone, and the earlier of it and the voice's while the microphone was there
  // (the first that a mix of both can show). Heard: when the player's latency said the sink would
  // play it, for a look at what a player's estimate is worth on a busy machine.
  struct TFlash {
    int64_t Heard;
    int64_t Shown;
    int64_t Reached = -1;
    int64_t FirstReached = -1;
    // when the recording's own file first shows the square
    int64_t Captured = -1;
  };
  // Reads AFlashes' Captured from the screen recording AQvf.
  void FindCaptured(const QString& AQvf, std::vector<TFlash>& AFlashes);
  // Step 2: File > New Screen Recording, REC, the plan's flashes and tones, pause and resume, the
  // microphone gone, Stop. AFlashes: each flash as it came.
  void Record(TKDialogAnswers& AAnswers, const TPlan& APlan, std::vector<TFlash>& AFlashes);

  // Step 3: split at 5 s, the first part ripple-deleted; a text fading in, a zoom area, a blur, a
  // caption from a SubRip file, a picture, a spoken text and music at 30 % under it all.
  // ARecordedMs: how long the recording ran, the pause not counted.
  void Edit(TKDialogAnswers& AAnswers, int64_t ARecordedMs);
  // Step 4: Save As, Close, the recent tile, and undo after a change.
  void SaveCloseReopenUndo(TKDialogAnswers& AAnswers, const QString& ASaved);
  // Step 5: every format through the export dialog and its progress form; the files checked.
  void ExportAndCheck(TKDialogAnswers& AAnswers, const std::vector<TFlash>& AFlashes);
  // Export > Export Project with AFormat (and the HTML5 page when asked); gives the file written.
  void Export(TKDialogAnswers& AAnswers, int AFormat, bool AHtml5, QString& AWritten);
  // The MP4 once more, into a folder on a disk with room for half of it.
  void ExportToAFullDisk(TKDialogAnswers& AAnswers);

  const QString kProjectName = QStringLiteral("Straßen-Grüße café");
  TShownWindows Windows;
  // The picture's centre on the canvas (x, y) and its size.
  QRectF ImagePlace;
  // The size of the MP4 the road exported, and the folder the exports went to.
  qint64 Mp4Bytes = 0;
  QString ExportFolder;
  // The recording's clock as the panel set it, and how long the recording ran (the pause not
  // counted) by it.
  road::TRecordingClock Clock;
  int64_t RecordedMs = -1;

  // The system sound plays into one sink, the voice is what a second sink plays.
  pulse::TOwnDevice SoundSink{false, QStringLiteral("RoadSound")};
  pulse::TOwnDevice MicSink{false, QStringLiteral("RoadVoice")};
  rec::TRemapSource Mic{MicSink.Name + QStringLiteral(".monitor"), tone::kRate, 1};
};

void E2eRoadTest::Record(TKDialogAnswers& AAnswers, const TPlan& APlan, std::vector<TFlash>& AFlashes) {
  ChooseRoadRecording(kCaptureW, kCaptureH, SoundSink.Description, Mic.Description);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  {
    screen::TCounterWindow square(display, kSquareX, kSquareY, kSquareW, kSquareH);
    square.Draw(0);
    road::TScrollingText text(display, kTextX, kTextY, kTextW, kTextH);
    // a second ahead of the sinks asked for (the server grants about half of it): a player that
    // gets no processor for a while still plays its tone unbroken
    tone::TToneStream sound(SoundSink.Name, true, 1000), voice(MicSink.Name, true, 1000);
    // the text scrolls and the pointer wanders over it and clicks, all along
    int moves = 0;
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [&] {
      text.Scroll();
      ++moves;
      road::MovePointer(display, kTextX + 20 + (moves * 37) % (kTextW - 40), kTextY + 20 + (moves * 53) % (kTextH - 40));
      if (moves % 5 == 0) road::ClickPointer(display);
    });
    bool recorded = false;
    // each flash's tone in the players' count, with the pause before it and whether the microphone
    // was still there
    struct TAsked {
      size_t Tone;
      int64_t Paused;
      bool Voice;
    };
    std::vector<TAsked> asked;
    AAnswers.Next<TKRecorder>([&](TKRecorder* P) {
      ASSERT_TRUE(WaitFor([&] { return !P->TimerButtons->isActive(); }, kDeadlineMs));
      busy.start(100);
      QTest::mouseClick(P->btnRec, Qt::LeftButton);
      const int64_t clicked = MonotonicMs();
      // the plan's times are the recording's: from the start the panel gave its engines, which on
      // a busy machine may lie well before the click returned
      ASSERT_TRUE(WaitFor([&] { return Clock.Start() >= 0; }, kDeadlineMs)) << "the recording did not start";
      const int64_t start = Clock.Start();
      int64_t paused = 0;
      auto at = [&] { return MonotonicMs() - start - paused; };
      auto until = [&](int AMs) { return WaitFor([&] { return at() >= AMs; }, kDeadlineMs); };
      size_t flash = 0;
      bool pauseDone = false, micGone = false;
      while (true) {
        // the next of: a flash, the pause, the microphone going, the stop
        int next = APlan.RecordMs;
        if (flash < APlan.Flashes.size()) next = std::min(next, APlan.Flashes[flash]);
        if (!pauseDone) next = std::min(next, APlan.PauseAt);
        if (!micGone) next = std::min(next, APlan.MicLostAt);
        ASSERT_TRUE(until(next));
        if (!pauseDone && next == APlan.PauseAt) {
          QTest::mouseClick(P->btnPause, Qt::LeftButton);
          ASSERT_TRUE(P->btnPause->isChecked());
          const int64_t from = MonotonicMs();
          ASSERT_TRUE(WaitFor([&] { return MonotonicMs() - from >= APlan.PauseMs; }, kDeadlineMs));
          QTest::mouseClick(P->btnPause, Qt::LeftButton);
          ASSERT_FALSE(P->btnPause->isChecked());
          // the pause as the panel counted it
          ASSERT_TRUE(WaitFor([&] { return Clock.TotalPause() > 0; }, kDeadlineMs));
          paused = Clock.TotalPause();
          pauseDone = true;
        } else if (!micGone && next == APlan.MicLostAt) {
          Mic.Unload();
          micGone = true;
        } else if (flash < APlan.Flashes.size() && next == APlan.Flashes[flash]) {
          const int64_t before = sound.HeardAt();
          sound.Ask();
          voice.Ask();
          asked.push_back({flash, paused, !micGone});
          ASSERT_TRUE(WaitFor([&] { return sound.HeardAt() != before || sound.Failed(); }, kDeadlineMs));
          ASSERT_FALSE(sound.Failed());
          ASSERT_TRUE(WaitFor([&] { return MonotonicMs() >= sound.HeardAt(); }, kDeadlineMs));
          // On a busy machine this process may get its turn well after the tone: the square comes
          // on while Draw runs, which returns once the server has drawn it.
          const int64_t drawing = MonotonicMs();
          square.Draw(3);
          const int64_t shown = MonotonicMs();
          AFlashes.push_back({sound.HeardAt() - start - paused, (drawing + shown) / 2 - start - paused});
          ASSERT_TRUE(WaitFor([&] { return MonotonicMs() - shown >= 300; }, kDeadlineMs));
          ASSERT_TRUE(WaitFor([&] { return (sound.ReachedAt() >= 0 && voice.ReachedAt() >= 0) || sound.Failed() ||
                                           voice.Failed(); },
                              kDeadlineMs));
          ASSERT_FALSE(sound.Failed());
          ASSERT_FALSE(voice.Failed());
          square.Draw(0);
          ++flash;
        } else {
          break;
        }
      }
      recorded = true;
      QTest::mouseClick(P->btnStop, Qt::LeftButton);
      busy.stop();
      ASSERT_GE(Clock.End(), 0) << "the stop did not end the recording";
      RecordedMs = Clock.End() - start - paused;
      std::printf("recorded %lld ms (planned %d), paused %lld ms; the Rec click returned %lld ms after the start\n",
                  (long long)RecordedMs, APlan.RecordMs, (long long)paused, (long long)(clicked - start));
    });
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actNewSR"));
    ASSERT_TRUE(recorded);
    // the tones as the sources had them, now that the monitors' clocks are surest
    ASSERT_EQ(asked.size(), AFlashes.size());
    for (size_t i = 0; i < asked.size(); ++i) {
      TFlash& f = AFlashes[i];
      const int64_t s = sound.ReachedAt(asked[i].Tone), v = voice.ReachedAt(asked[i].Tone);
      ASSERT_GE(s, 0);
      f.Reached = s - Clock.Start() - asked[i].Paused;
      f.FirstReached = asked[i].Voice && v >= 0 ? std::min(s, v) - Clock.Start() - asked[i].Paused : f.Reached;
    }
  }
  XCloseDisplay(display);
}

void E2eRoadTest::FindCaptured(const QString& AQvf, std::vector<TFlash>& AFlashes) {
  TVideoReaderQVC reader;
  reader.OpenFile(AQvf, 0, 0);
  ASSERT_TRUE(reader.IsValid()) << reader.ErrorText.toStdString();
  std::vector<int64_t> came;
  int last = -1;
  for (const screen::TShot& s : screen::QvfShots(reader, kSquareX + kSquareW / 2, kSquareY + kSquareH / 2)) {
    if (s.Counter == 3 && last != 3) came.push_back(s.TimeMs);
    last = s.Counter;
  }
  ASSERT_EQ(came.size(), AFlashes.size()) << "flashes in the recording";
  for (size_t i = 0; i < came.size(); ++i) {
    TFlash& f = AFlashes[i];
    f.Captured = came[i];
    std::printf("flash: shown at %lld ms, in the recording at %lld ms\n", (long long)f.Shown, (long long)f.Captured);
    // A frame is stamped when it was taken: never before the square was drawn. How much later is
    // the machine's doing (a capture thread that got no processor for a while); a stamp far off
    // would be a recorder's fault.
    EXPECT_GE(f.Captured - f.Shown, -20) << "flash " << i;
    EXPECT_LE(f.Captured - f.Shown, 400) << "flash " << i;
  }
}

void E2eRoadTest::Edit(TKDialogAnswers& AAnswers, int64_t ARecordedMs) {
  const int kept = int(ARecordedMs) - 5000;
  const QString subRip = road::MakeSubRip(Home->File(QStringLiteral("Untertitel ö.srt")),
                                          QStringLiteral("Grüße aus Orlendra"), 1000, 2500);
  const QString picture = road::MakePicture(Home->File(QStringLiteral("Bild ä.png")));
  const QString music = road::MakeMusic(Home->File(QStringLiteral("Musik ü.wav")), kept);
  ASSERT_FALSE(subRip.isEmpty());
  ASSERT_FALSE(picture.isEmpty());
  ASSERT_FALSE(music.isEmpty());

  // split at 5 s
  TKObject* clip = ObjectsOf(otScreenRecorder).front();
  ASSERT_NO_FATAL_FAILURE(ClickRuler(5000));
  Editor->SetSelectedObject(clip, true);
  AAnswers.Next<TKMessageBox>([](TKMessageBox* D) { Click(D, QStringLiteral("Yes")); });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "ActSplit"));
  ASSERT_TRUE(AAnswers.AllAnswered()) << "no question before the split";
  ASSERT_EQ(ObjectsOf(otScreenRecorder).size(), 2u);
  // the first part as the timeline's range, ripple-deleted
  ASSERT_NO_FATAL_FAILURE(ClickRuler(0));
  ASSERT_NO_FATAL_FAILURE(ChooseFromTimelineMenu("actSelectionStart", "MenuEditTimelineSelection"));
  ASSERT_NO_FATAL_FAILURE(ClickRuler(5000));
  ASSERT_NO_FATAL_FAILURE(ChooseFromTimelineMenu("actSelectionEnd", "MenuEditTimelineSelection"));
  EXPECT_EQ(std::min(Editor->Timeline->SelectionStart, Editor->Timeline->SelectionEnd), 0);
  EXPECT_NEAR(std::max(Editor->Timeline->SelectionStart, Editor->Timeline->SelectionEnd), 5000, 20);
  AAnswers.Next<TKMessageBox>([](TKMessageBox* D) { Click(D, QStringLiteral("Yes")); });
  ASSERT_NO_FATAL_FAILURE(ChooseFromTimelineMenu("actRippleDeleteSelection"));
  ASSERT_TRUE(AAnswers.AllAnswered()) << "no question before the ripple delete";
  ASSERT_EQ(ObjectsOf(otScreenRecorder).size(), 1u);
  clip = ObjectsOf(otScreenRecorder).front();
  EXPECT_EQ(clip->TimeStart(), 0);
  EXPECT_NEAR(double(clip->TimeEnd()), double(kept), 40.0);
  for (const auto& o : Active()->Objects) EXPECT_LE(o->TimeEnd(), clip->TimeEnd() + 40) << qPrintable(o->ObjectName());

  // the caption from its file, from the playhead on
  ASSERT_NO_FATAL_FAILURE(ClickRuler(0));
  AAnswers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, subRip); });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actImportCaptions"));
  ASSERT_EQ(ObjectsOf(otCaption).size(), 1u);
  EXPECT_EQ(ObjectsOf(otCaption).front()->TimeStart(), 1000);
  EXPECT_EQ(ObjectsOf(otCaption).front()->TimeEnd(), 2500);

  // a text typed into the panel, fading in
  ASSERT_NO_FATAL_FAILURE(ClickRuler(1000));
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddText"));
  ASSERT_EQ(ObjectsOf(otText).size(), 1u);
  TKObject* text = ObjectsOf(otText).front();
  TFramePropText* textFrame = ShownOnItsTab<TFramePropText>(ptText);
  ASSERT_NE(textFrame, nullptr);
  textFrame->edText->setFocus();
  textFrame->edText->selectAll();
  QTest::keyClicks(textFrame->edText, QStringLiteral("On the road "));
  textFrame->edText->insertPlainText(QStringLiteral("für Grüße"));
  EXPECT_EQ(text->GetText(), QStringLiteral("On the road für Grüße"));
  TFramePropTransition* fadeIn = ShownOnItsTab<TFramePropTransition>(ptTrIn);
  ASSERT_NE(fadeIn, nullptr);
  if (!fadeIn->panelTransition->Checked()) QTest::mouseClick(fadeIn->panelTransition->KCheckBox(), Qt::LeftButton);
  fadeIn->cbName->setCurrentIndex(fadeIn->cbName->findText(QStringLiteral("Custom")));
  auto* in = dynamic_cast<TKPropTransitionIn*>(text->TrIn());
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(in->GetChecked());
  EXPECT_EQ(in->Name(), QStringLiteral("Custom"));
  EXPECT_TRUE(in->Fade());

  // a picture, then a zoom area and a blur
  ASSERT_NO_FATAL_FAILURE(ClickRuler(1500));
  AAnswers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, picture); });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddImage"));
  ASSERT_EQ(ObjectsOf(otImage).size(), 1u);
  {
    TKPropPlacement* place = ObjectPlacement(ObjectsOf(otImage).front());
    ASSERT_NE(place, nullptr);
    ImagePlace = QRectF(place->Position().x, place->Position().y, place->GetScaledSize().width,
                        place->GetScaledSize().height);
  }
  ASSERT_NO_FATAL_FAILURE(ClickRuler(2000));
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddZoomArea"));
  ASSERT_EQ(ObjectsOf(otZoomArea).size(), 1u);
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actaddBlur"));
  ASSERT_EQ(ObjectsOf(otBlur).size(), 1u);

  // a spoken text
  ASSERT_NO_FATAL_FAILURE(ClickRuler(3000));
  bool spoke = false;
  AAnswers.Next<TnewTTS>([&](TnewTTS* D) {
    D->cbSAPIVoices->setCurrentText(QStringLiteral("English (Great Britain) (en-gb)"));
    D->edText->selectAll();
    QTest::keyClicks(D->edText, QStringLiteral("Hello road"));
    QTest::mouseClick(D->btnConvert, Qt::LeftButton);
    spoke = D->btnPlay->isEnabled();
    QTest::mouseClick(D->btnCreate, Qt::LeftButton);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddTTS"));
  ASSERT_TRUE(spoke) << "the conversion made nothing";
  ASSERT_EQ(ObjectsOf(otAudioTTS).size(), 1u);
  EXPECT_EQ(ObjectsOf(otAudioTTS).front()->TimeStart(), 3000);

  // music under it all at 30 %
  ASSERT_NO_FATAL_FAILURE(ClickRuler(0));
  const size_t sounds = ObjectsOf(otAudio).size();
  AAnswers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, music); });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(2, "actAddAudio"));
  ASSERT_EQ(ObjectsOf(otAudio).size(), sounds + 1);
  TKObject* musicObject = Active()->SelectedObject;
  ASSERT_EQ(musicObject->ObjectType(), otAudio);
  TFramePropAudio* audioFrame = ShownOnItsTab<TFramePropAudio>(ptAudio);
  ASSERT_NE(audioFrame, nullptr);
  TypeNumber(audioFrame->edVolume, 30);
  auto* volume = musicObject->GetPropertyAs<TKPropAudio>(ptAudio, true);
  ASSERT_NE(volume, nullptr);
  EXPECT_FLOAT_EQ(volume->Volume(), 0.3f);
  EXPECT_TRUE(AAnswers.AllAnswered());
  EXPECT_TRUE(AAnswers.Unexpected.isEmpty()) << AAnswers.Unexpected.join(", ").toStdString();
  Editor->grab().save(TestOutputFolder() + QStringLiteral("/e2e-edited.png"));
}

void E2eRoadTest::SaveCloseReopenUndo(TKDialogAnswers& AAnswers, const QString& ASaved) {
  AAnswers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, ASaved); });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actSaveAs"));
  ASSERT_TRUE(QFileInfo::exists(ASaved)) << ASaved.toStdString();
  EXPECT_FALSE(Active()->Modified());
  EXPECT_TRUE(Editor->windowTitle().contains(kProjectName));
  const std::vector<std::string> made = Seen(*Active());

  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(0, "actClose"));
  ASSERT_EQ(Active(), nullptr);
  ASSERT_TRUE(Editor->panelIntro->isVisible());
  QTest::mouseClick(Editor->panelIntro->btnrecent[1], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([] { return Active() != nullptr; }, kDeadlineMs));
  EXPECT_EQ(Active()->Path + Active()->FileName, ASaved);
  EXPECT_EQ(Seen(*Active()), made);

  // a change, undone from the Edit menu
  ASSERT_EQ(ObjectsOf(otImage).size(), 1u);
  Editor->SetSelectedObject(ObjectsOf(otImage).front(), true);
  AAnswers.Next<TKMessageBox>([](TKMessageBox* D) { Click(D, QStringLiteral("Yes")); });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actDelete"));
  EXPECT_TRUE(ObjectsOf(otImage).empty());
  EXPECT_TRUE(Active()->Modified());
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
  // the picture is made again from its snapshot and, as every re-created object, is painted on top
  std::vector<std::string> undone = made;
  const auto picture = std::find_if(undone.begin(), undone.end(), [](const std::string& AObject) {
    return AObject.starts_with(std::to_string(int(otImage)) + ' ');
  });
  ASSERT_NE(picture, undone.end());
  std::rotate(picture, picture + 1, undone.end());
  EXPECT_EQ(Seen(*Active()), undone);
  EXPECT_TRUE(AAnswers.AllAnswered()) << "no question before the delete";
}

void E2eRoadTest::Export(TKDialogAnswers& AAnswers, int AFormat, bool AHtml5, QString& AWritten) {
  // while it runs, a second export is asked for from the keyboard and from the menu
  bool progress = false;
  const int dialogs = Windows.ExportDialogs;
  ASSERT_NO_FATAL_FAILURE(ExportFromMenu(AAnswers, AFormat, AWritten, AHtml5, [&](TkProgressForm* F) {
    progress = true;
    QTest::keyClick(F, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_E, Qt::ControlModifier);
    QMenuBar* bar = Editor->ActionMainMenuBar;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(Editor->Menus[4]->menuAction()).center());
  }));
  EXPECT_TRUE(progress);
  EXPECT_EQ(Windows.ExportDialogs, dialogs + 1) << "a second export started while the first ran";
}

void E2eRoadTest::ExportAndCheck(TKDialogAnswers& AAnswers, const std::vector<TFlash>& AFlashes) {
  const int end = Active()->TimeEnd();
  constexpr int kFrameMs = 34;
  for (const TFlash& f : AFlashes)
    std::printf("flash: shown at %lld ms, its tone reached the sources at %lld ms (the first of them at %lld ms), "
                "the player's latency said %lld ms\n",
                (long long)f.Shown, (long long)f.Reached, (long long)f.FirstReached, (long long)f.Heard);
  // the first flash after the cut, where the recording put it (the pause not counted) and how
  // much later than its tone, as the sources gave it, the recording shows the square: the export
  // must keep both as recorded, however late a busy machine let the capture take it
  int64_t firstFlash = -1, shownLate = 0;
  for (const TFlash& f : AFlashes)
    if (f.FirstReached >= 5000) {
      firstFlash = f.Captured - 5000;
      shownLate = f.Captured - f.FirstReached;
      break;
    }
  ASSERT_GE(firstFlash, 0);
  // in the middle of frames: before the text; during its fade; text, caption and picture; with the
  // zoom area and the blur
  const int shownAt[] = {250, 1250, 1917, 3517};
  std::vector<QImage> canvas;
  std::vector<int> playHeads;
  for (const int t : shownAt) {
    Editor->SetPlayHead(t);
    playHeads.push_back(Editor->Timeline->PlayHead);
    const QString png = Home->File(QStringLiteral("canvas-%1.png").arg(t));
    ASSERT_TRUE(Active()->ExportFrame(png, false));
    canvas.push_back(QImage(png).convertToFormat(QImage::Format_RGB32));
  }

  // MP4 with its HTML5 page; WMV
  int mp4Flash = -1;
  for (const auto& [format, extension] :
       {std::pair<int, const char*>{efMP4H264Software, ".mp4"}, std::pair<int, const char*>{efWMV, ".wmv"}}) {
    SCOPED_TRACE(extension);
    const bool withPage = format == efMP4H264Software;
    QString summary;
    ASSERT_NO_FATAL_FAILURE(Export(AAnswers, format, withPage, summary));
    // with its page the summary names the page, the video beside it
    const QString folder = QFileInfo(summary).absolutePath() + QLatin1Char('/');
    ExportFolder = folder;
    const QString written = folder + kProjectName + QLatin1String(extension);
    EXPECT_EQ(summary, withPage ? folder + kProjectName + QStringLiteral(".html") : written);
    EXPECT_EQ(exportcheck::StreamKinds(written), QStringLiteral("video\naudio"));
    // as played: the pictures and the sound at their times; the WMA encoder's delay puts both later
    // by as much in the WMV, and makes the file longer by it
    int first = -1;
    const int flash = FlashIn(written, first);
    const int64_t tone = tone::ToneOnsetIn(SoundAsPlayed(written));
    std::printf("%s: flash at %d ms, tone at %lld ms, first picture at %d ms, recorded at %lld ms (%lld ms after "
                "its tone); %d ms long, timeline %d ms\n",
                extension, flash, (long long)tone, first, (long long)firstFlash, (long long)shownLate,
                exportcheck::DurationMs(written), end);
    EXPECT_NEAR(exportcheck::DurationMs(written) - first, end, kFrameMs);
    // The flash came on somewhere in the frame before the first one that shows it: the middle of that
    // frame is the fair guess, where the frame's start alone would add up to a whole frame's lag.
    const double flashOn = flash - kFrameMs / 2.0;
    EXPECT_NEAR(flashOn - double(tone), double(shownLate), 40.0) << "the flash with its tone, as they came";
    EXPECT_NEAR(double(flash - first), double(firstFlash), 60.0) << "the flash where it was recorded, the pause cut out";
    std::printf("%s: video start, duration (s), packets %s\n", extension, qPrintable(VideoStreamFacts(written)));
    if (format == efMP4H264Software) {
      mp4Flash = int(std::lround(flashOn));
      Mp4Bytes = QFileInfo(written).size();
      std::vector<QImage> frames;
      for (size_t i = 0; i < std::size(shownAt); ++i) {
        // ffmpeg's -ss gives the first frame at or after the time: from half a frame before the
        // playhead's frame start, that is the frame the canvas showed
        frames.push_back(exportcheck::FrameAt(written, first + playHeads[i] - kFrameMs / 2,
                                              Home->File(QStringLiteral("frame-%1.png").arg(shownAt[i]))));
        EXPECT_LE(exportcheck::WorstTileDifference(frames.back(), canvas[i]), 12) << "at " << shownAt[i] << " ms";
        frames.back().save(TestOutputFolder() + QStringLiteral("/e2e-frame-%1.png").arg(shownAt[i]));
        canvas[i].save(TestOutputFolder() + QStringLiteral("/e2e-canvas-%1.png").arg(shownAt[i]));
      }
      ASSERT_EQ(frames[2].size(), QSize(kCaptureW, kCaptureH));
      // the picture's red quarter where the picture lies, from its time on (its place is from the
      // canvas centre)
      const QPoint red(int(kCaptureW / 2 + ImagePlace.x() - ImagePlace.width() / 4),
                       int(kCaptureH / 2 + ImagePlace.y() - ImagePlace.height() / 4));
      auto isRed = [&](const QImage& AFrame) {
        const QRgb p = AFrame.pixel(red);
        return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
      };
      EXPECT_FALSE(isRed(frames[0]));
      EXPECT_TRUE(isRed(frames[2])) << "at " << red.x() << "," << red.y();
      // the caption burned into the bottom band, where the desktop is black before and after it
      const QRect band(0, kCaptureH * 9 / 10, kCaptureW, kCaptureH / 10);
      EXPECT_GT(exportcheck::WorstTileDifference(frames[2].copy(band), frames[0].copy(band)), 8) << "no caption";
      // the page beside its video loads in a browser without a script error
      ASSERT_TRUE(QFileInfo::exists(summary)) << summary.toStdString();
      const QString dom = BrowserDom(summary, Home->File(QStringLiteral("chromium")));
      EXPECT_FALSE(dom.contains(QStringLiteral("data-script-error=\""))) << dom.toStdString();
      EXPECT_TRUE(dom.contains(QStringLiteral("data-video=\"%1x%2\"").arg(kCaptureW).arg(kCaptureH)))
          << "the video did not load: " << dom.toStdString();
    }
  }

  // GIF: its frames' delays add up to its length
  {
    QString written;
    ASSERT_NO_FATAL_FAILURE(Export(AAnswers, efGIF, false, written));
    EXPECT_EQ(exportcheck::StreamKinds(written), QStringLiteral("video"));
    const int delays = GifDelaysMs(written);
    std::printf("gif: delays %d ms, %d ms long\n", delays, exportcheck::DurationMs(written));
    EXPECT_NEAR(delays, end, 100) << "a GIF's delay is in hundredths of a second, its frames some 70 ms apart";
  }

  // M4A: the tone where the videos flash
  {
    QString written;
    ASSERT_NO_FATAL_FAILURE(Export(AAnswers, efM4A, false, written));
    EXPECT_EQ(exportcheck::StreamKinds(written), QStringLiteral("audio"));
    EXPECT_NEAR(exportcheck::DurationMs(written), end, kFrameMs);
    const int64_t tone = tone::ToneOnsetIn(SoundAsPlayed(written));
    std::printf("m4a: tone at %lld ms\n", (long long)tone);
    EXPECT_NEAR(double(mp4Flash - tone), double(shownLate), 40.0);
    // every tone after the cut, also those after the microphone went away: the system sound went on
    const rec::TSound sound = rec::ReadSound(written);
    for (const TFlash& f : AFlashes) {
      const int64_t h = f.Reached;
      if (h < 5000) continue;
      const size_t from = size_t(h - 5000 + 30) * 44100 / 1000;  // the tone lasts 100 ms
      const double level = audio::ToneAmplitude(sound.Values, 2, 0, 44100, tone::kToneHz, from, from + 44100 / 25);
      if (level <= 3000) {
        // where it is instead, if anywhere within a second: a shift and a loss are different faults
        int bestAt = 0;
        double best = 0;
        for (int d = -1000; d <= 1000; d += 10) {
          const int64_t at = h - 5000 + 30 + d;
          if (at < 0 || size_t(at + 40) * 44100 / 1000 * 2 > sound.Values.size()) continue;
          const size_t a = size_t(at) * 44100 / 1000;
          const double l = audio::ToneAmplitude(sound.Values, 2, 0, 44100, tone::kToneHz, a, a + 44100 / 25);
          if (l > best) best = l, bestAt = d;
        }
        std::printf("m4a: the tone that reached the sources at %lld ms is not there; strongest within a second: %.0f at %+d ms\n",
                    (long long)h, best, bestAt);
      }
      EXPECT_GT(level, 3000) << "the tone that reached the sources at " << h << " ms of the recording";
    }
    // the music at 30 % of its level, before the first tone
    const double music = audio::BlockToneAmplitude(
        std::vector<int16_t>(sound.Values.begin(), sound.Values.begin() + std::min<ptrdiff_t>(sound.Values.size(), 44100 / 3 * 2)),
        2, 0, 44100, 220);
    std::printf("m4a: music at %.0f of %.0f\n", music, road::kMusicLevel);
    EXPECT_NEAR(music, 0.3 * road::kMusicLevel, 0.1 * road::kMusicLevel);
  }
}

void E2eRoadTest::ExportToAFullDisk(TKDialogAnswers& AAnswers) {
  const QString folder = Home->File(QStringLiteral("Kleine Platte"));
  TSmallDisk disk(folder, int(std::max<qint64>(Mp4Bytes / 2 / 1024, 16)));
  ASSERT_TRUE(disk.Mounted()) << TSmallDisk::kWhyNot;
  const std::vector<std::string> before = Seen(*Active());
  const bool modified = Active()->Modified();
  const QString target = JoinPath(folder, kProjectName + QStringLiteral(".mp4"));
  AAnswers.Next<Tkexport>([](Tkexport* D) {
    D->cbformat->setCurrentIndex(D->cbformat->findData(efMP4H264Software));
    if (D->edHtml5->isChecked()) QTest::mouseClick(D->edHtml5, Qt::LeftButton);
    QTest::mouseClick(D->btnFolder, Qt::LeftButton);
    D->btnCreate->click();
  });
  AAnswers.Next<QFileDialog>([&](QFileDialog* D) { TypeFileName(D, target); });
  // the copy finds no room: the user is told how much more it needs and gives up; then, once, that
  // the file was not saved because that disk is full
  QStringList told;
  AAnswers.Next<TKMessageBox>([&](TKMessageBox* D) {
    told << D->lbtext->text();
    Click(D, QStringLiteral("Cancel"));
  });
  AAnswers.Next<TKMessageBox>([&](TKMessageBox* D) {
    told << D->lbtext->text();
    Click(D, QStringLiteral("OK"));
  });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(4, "actExport"));
  EXPECT_TRUE(AAnswers.AllAnswered()) << "the failed copy went by without telling";
  ASSERT_EQ(told.size(), 2) << told.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(told[0].contains(QStringLiteral("There is not enough space available on the disk"))) << told[0].toStdString();
  EXPECT_TRUE(told[1].startsWith(kProjectName + QStringLiteral(".mp4 was not saved: the disk that holds ") + folder +
                                 QStringLiteral(" is full.")))
      << told[1].toStdString();
  // nothing half written is left on the disk, and the project is as it was
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(Seen(*Active()), before);
  EXPECT_EQ(Active()->Modified(), modified);
}

TEST_F(E2eRoadTest, RecordEditSaveReopenAndExportAsAUserDoes) {
  const TPlan plan = Plan();
  ForgetTheLastLook();
  SetMessageBoxes(nullptr);
  SetNonNativeFileDialogs(true);
  TKDialogAnswers answers;
  std::vector<TFlash> flashes;

  const int code = RunProgramWith([&] {
    // 1. a fresh home: the splash, then the main window with the start page
    EXPECT_EQ(Windows.Shown, (QStringList{QStringLiteral("splash"), QStringLiteral("main")}));
    ASSERT_TRUE(Editor->panelIntro->isVisible());
    ASSERT_EQ(Active(), nullptr);

    // 2. the recording becomes a project with the screen, its cursor, the voice and the system sound
    ASSERT_NO_FATAL_FAILURE(Record(answers, plan, flashes));
    ASSERT_TRUE(WaitFor([&] { return !ObjectsOf(otScreenRecorder).empty() && Editor->isVisible(); }, kDeadlineMs));
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
    int32_t width = 0, height = 0;
    Active()->GetProjectSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(kCaptureW, kCaptureH));
    for (const auto& o : Active()->Objects)
      std::printf("object %d %s %d-%d\n", int(o->ObjectType()), qPrintable(o->ObjectName()), o->TimeStart(),
                  o->TimeEnd());
    const QStringList files = QDir(Active()->TempFolder).entryList(QDir::Files);
    std::printf("files: %s\n", qPrintable(files.join(QLatin1Char(' '))));
    // the system sound went on after the microphone went away, and the voice is silence from then
    // on: both last the whole recording
    int sounds = 0;
    for (const QString& f : files)
      if (f.endsWith(QLatin1String("sound.m4a")) || f.endsWith(QLatin1String("mic.m4a"))) {
        const int ms = exportcheck::DurationMs(JoinPath(Active()->TempFolder, f));
        std::printf("%s: %d ms\n", qPrintable(f), ms);
        EXPECT_NEAR(ms, RecordedMs, 100) << qPrintable(f);
        ++sounds;
      }
    EXPECT_EQ(sounds, 2) << qPrintable(files.join(QLatin1Char(' ')));
    const QStringList screens = QDir(Active()->TempFolder).entryList({QStringLiteral("*screen.qvf")}, QDir::Files);
    ASSERT_EQ(screens.size(), 1) << qPrintable(files.join(QLatin1Char(' ')));
    ASSERT_NO_FATAL_FAILURE(FindCaptured(JoinPath(Active()->TempFolder, screens.front()), flashes));
    TKObject* screenClip = ObjectsOf(otScreenRecorder).front();
    // the pause is cut out: the clip lasts what was recorded
    EXPECT_NEAR(double(screenClip->TimeEnd() - screenClip->TimeStart()), double(RecordedMs), 100.0);
    Editor->grab().save(TestOutputFolder() + QStringLiteral("/e2e-recorded.png"));

    ASSERT_NO_FATAL_FAILURE(Edit(answers, RecordedMs));
    const QString saved = JoinPath(GetProjectsFolder(Settings), kProjectName + QStringLiteral(".orq"));
    ASSERT_NO_FATAL_FAILURE(SaveCloseReopenUndo(answers, saved));
    ExportAndCheck(answers, flashes);
    if (HasFailure()) {
      // the project holds the recording; the exports lie beside it
      KeepForALook(saved);
      for (const char* extension : {".mp4", ".wmv", ".m4a", ".gif"})
        KeepForALook(ExportFolder + kProjectName + QLatin1String(extension));
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(ExportToAFullDisk(answers));
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
    Editor->grab().save(TestOutputFolder() + QStringLiteral("/e2e-end.png"));
  });
  EXPECT_EQ(code, 0);
  SetNonNativeFileDialogs(false);
  SetMessageBoxes(&ScriptedBoxes());
}
