// The recorder session with engines that only take notes: countdown, clock, pause, time limit,
// disk space, stop, close, markers and counters.

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "RecorderFixture.h"
#include "platform/NamedMutex.h"
#include "recording/UKRecordingFailure.h"
#include "uikit/UKWidgets.h"

namespace {

int Count(const QStringList& ALines, const QString& APrefix) {
  int n = 0;
  for (const QString& l : ALines) n += l.startsWith(APrefix) ? 1 : 0;
  return n;
}

}  // namespace

class RecorderSessionTest : public RecorderFixture {
protected:
  // A case of the close questions: no notes yet, the next question answered AAnswer (mrNone:
  // none), screen and voice.
  void StartCase(int AAnswer) {
    Engines.Log.clear();
    Boxes.Answers.clear();
    if (AAnswer != mrNone) Boxes.Answers.push_back(AAnswer);
    Sources(true, false, true, false);
  }
};

TEST_F(RecorderSessionTest, TheCountdownShowsTheSecondsLeftRoundedUpAndStartsRecordingWhenItRunsOut) {
  Sources(true, false, false, false);
  Settings.Countdown = 3;
  struct Seen {
    int Remaining;
    QString Text;
  };
  std::vector<Seen> seen;
  int ticks = 0;
  bool startedBeforeTheEnd = false;
  QImage half;  // the circle half way
  const bool recorded = Run(false, [&] {
    Rec();
    EXPECT_EQ(Panel->ActivePage(), 2);
    seen.push_back({Panel->TimercountDownTag, Panel->lbCounter->text()});
    while (Panel->ActivePage() == 2 && ticks < 100) {
      startedBeforeTheEnd = startedBeforeTheEnd || Engines.Engine(QStringLiteral("screen"));
      Panel->TimercountDownTimer();
      ++ticks;
      if (Panel->ActivePage() == 2) seen.push_back({Panel->TimercountDownTag, Panel->lbCounter->text()});
      if (Panel->TimercountDownTag == 1500) {
        half = Panel->pageCountDown->grab().toImage();
        half.save(TestOutputFolder() + QStringLiteral("/countdown-half.png"));
      }
    }
    Panel->btnStop->click();
  });
  EXPECT_TRUE(recorded);
  EXPECT_FALSE(startedBeforeTheEnd);
  // 3000 ms in 50 ms ticks: recording starts on the tick that brings the remainder to 0
  EXPECT_EQ(ticks, 60);
  const std::map<int, QString> expected = {{3000, "3 s"}, {2950, "3 s"}, {2050, "3 s"}, {2000, "2 s"},
                                           {1050, "2 s"}, {1000, "1 s"}, {50, "1 s"}};
  for (const Seen& s : seen) {
    auto it = expected.find(s.Remaining);
    if (it == expected.end()) continue;
    SCOPED_TRACE(s.Remaining);
    EXPECT_EQ(s.Text, it->second);
  }
  EXPECT_EQ(Count(Engines.Of(QStringLiteral("screen")), QStringLiteral("StartTime=")), 1);
  // half way the circle has run from the top round the right half: red at three o'clock, not at nine
  ASSERT_FALSE(half.isNull());
  const QWidget* circle = Panel->pageCountDown->findChild<QWidget*>(QStringLiteral("progress"));
  ASSERT_NE(circle, nullptr);
  const QRect c = circle->geometry();
  auto red = [&half](int AX, int AY) {
    const QColor p = half.pixelColor(AX, AY);
    return p.red() > 170 && p.green() < 120 && p.blue() < 120;
  };
  const int inset = c.width() / 28 + 1;  // within the ring's line
  EXPECT_TRUE(red(c.right() - inset, c.center().y()));
  EXPECT_FALSE(red(c.left() + inset, c.center().y()));
}

// The record page shows the glyph of each source, dimmed for those that are off, the microphone's
// mute as it changes, and the title strip the mode of the session.
TEST_F(RecorderSessionTest, TheRecordPageShowsTheSourcesTheMutedMicrophoneAndTheMode) {
  auto glyph = [](const QWidget* AWidget) { return AWidget->property("Glyph").toString(); };
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct" : "project");
    Sources(true, false, true, false);
    Run(direct, [&] {
      EXPECT_EQ(glyph(Panel->imgMode), direct ? QStringLiteral("file-video") : QStringLiteral("filmstrip"));
      Rec();
      ASSERT_EQ(Panel->ActivePage(), 1);
      EXPECT_TRUE(Panel->imgScreen->isEnabled());
      EXPECT_FALSE(Panel->imgCamera->isEnabled());
      EXPECT_TRUE(Panel->imgMic->isEnabled());
      EXPECT_FALSE(Panel->imgsound->isEnabled());
      EXPECT_TRUE(Panel->pbmic->isVisibleTo(Panel.get()));
      EXPECT_FALSE(Panel->pbsound->isVisibleTo(Panel.get()));
      EXPECT_EQ(glyph(Panel->imgMic), QStringLiteral("microphone"));
      TFakeEngine* mic = Engines.Engine(QStringLiteral("mic"));
      ASSERT_NE(mic, nullptr);
      ASSERT_TRUE(mic->OnVolume);
      mic->OnVolume(40, 1);
      EXPECT_EQ(glyph(Panel->imgMic), QStringLiteral("microphone-off"));
      Panel->pageRecord->grab().save(TestOutputFolder() + QStringLiteral("/record-page-muted.png"));
      mic->OnVolume(40, 0);
      EXPECT_EQ(glyph(Panel->imgMic), QStringLiteral("microphone"));
      Panel->btnStop->click();
    });
  }
}

TEST_F(RecorderSessionTest, WithoutACountdownRecordingStartsAtOnce) {
  Sources(false, false, true, false);
  Settings.Countdown = 0;
  int pageAfterRec = -1;
  Run(false, [&] {
    Rec();
    pageAfterRec = Panel->ActivePage();
    Panel->btnStop->click();
  });
  EXPECT_EQ(pageAfterRec, 1);
  EXPECT_TRUE(Engines.Of(QStringLiteral("mic")).contains(QStringLiteral("Recording=1")));
}

TEST_F(RecorderSessionTest, PausedTimeDoesNotCountAndTheEnginesShareOneStartAndThePause) {
  struct Case {
    const char* Name;
    bool Direct;
    uint8_t CaptureMode;
    uint32_t TKSettings::*Counter;
  };
  const Case cases[] = {
      {"project, application mode", false, 0, &TKSettings::SecondsRecordedApp},
      {"project, video mode", false, 1, &TKSettings::SecondsRecordedVideo},
      {"direct", true, 0, &TKSettings::SecondsRecordedDirect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Engines.Log.clear();
    Sources(true, true, true, true);
    Settings.CaptureMode = c.CaptureMode;
    Settings.SecondsRecordedApp = Settings.SecondsRecordedVideo = Settings.SecondsRecordedDirect = 7;
    QString shown;
    const bool recorded = Run(c.Direct, [&] {
      Rec();
      TickAt(10000);
      Panel->btnPause->click();
      Clock.Set(Start + 70000);
      Panel->btnPause->click();
      TickAt(80000);
      shown = Panel->ltime->text();
      Panel->btnStop->click();
    });
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(Screen && Camera && Mic && Sound);
    EXPECT_EQ(shown, "00:00:20");
    EXPECT_EQ(Settings.*c.Counter, 27u);
    const uint32_t others =
        Settings.SecondsRecordedApp + Settings.SecondsRecordedVideo + Settings.SecondsRecordedDirect - Settings.*c.Counter;
    EXPECT_EQ(others, 14u) << "only the mode's counter grows";

    QStringList timed = {QStringLiteral("screen"), QStringLiteral("camera")};
    if (c.Direct) timed << QStringLiteral("live");
    for (const QString& e : timed) {
      SCOPED_TRACE(e.toStdString());
      const QStringList log = Engines.Of(e);
      EXPECT_EQ(log.filter(QStringLiteral("StartTime=")), QStringList{QStringLiteral("StartTime=") + QString::number(Start)});
      EXPECT_EQ(log.filter(QStringLiteral("TotalPause=")), QStringList{QStringLiteral("TotalPause=60000")});
      EXPECT_TRUE(log.contains(QStringLiteral("PauseTime=") + QString::number(Start + 10000)));
    }
    for (const QString& e : {QStringLiteral("mic"), QStringLiteral("sound")}) {
      SCOPED_TRACE(e.toStdString());
      const QStringList log = Engines.Of(e);
      EXPECT_EQ(log.filter(QStringLiteral("Time")), QStringList()) << "sound engines only switch";
      EXPECT_EQ(log.filter(QStringLiteral("Recording=1")).size(), 2);
    }
  }
}

TEST_F(RecorderSessionTest, TheTimeLimitStopsAndKeepsTheRecordingOnlyWhenItIsOnAndPositive) {
  struct Case {
    bool Unlimited;
    int Limit;
    int StopsAt;  // seconds; 0: never
  };
  const Case cases[] = {{false, 60, 60}, {false, 0, 0}, {false, -5, 0}, {true, 60, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unlimited " << c.Unlimited << ", limit " << c.Limit);
    Sources(true, false, false, false);
    Settings.UnlimitedTime = c.Unlimited;
    Settings.TimeLimit = c.Limit;
    int stoppedAt = 0;
    const bool recorded = Run(false, [&] {
      Rec();
      for (int s = 1; s <= 90 && stoppedAt == 0; ++s) {
        TickAt(s * 1000);
        if (Panel->Tag == 1) stoppedAt = s;
      }
      if (stoppedAt == 0) Panel->btnStop->click();
    });
    EXPECT_TRUE(recorded);
    EXPECT_EQ(stoppedAt, c.StopsAt);
    EXPECT_EQ(Boxes.Shown.size(), 0u) << "the limit stops without a message";
  }
}

// The files may take a quarter of the free space in a project (half in a direct recording), the
// rest being for their finishing; what they will take before the rule looks again and what the
// encoders still hold is counted as three seconds at the recording's rate so far or of the last
// second, whichever is higher.
TEST_F(RecorderSessionTest, TheDiskRuleStopsWhileTheFilesAndWhatTheyStillTakeFitThenSaysSo) {
  const int64_t tenGB = int64_t(10485760) * 1024;
  struct Tick {
    int64_t FreeBytes;
    int ScreenKB;
  };
  struct Case {
    const char* Name;
    bool Direct;
    std::vector<Tick> Ticks;  // one a second
    int StopsAtTick;          // 1-based; 0: never
  };
  // a quarter of 10 GB is 2,621,440 KB, half of it 5,242,880 KB
  const Case cases[] = {
      {"project, room for the files and three more seconds", false,
       {{tenGB, 500000}, {tenGB, 1000000}, {tenGB, 1100000}}, 0},
      {"project, what the encoders hold does not fit", false, {{tenGB, 700000}}, 1},
      {"direct, what the encoders hold does not fit", true, {{tenGB, 1000000}, {tenGB, 2200000}}, 2},
      {"a burst after a calm start counts at its own rate", false,
       {{tenGB, 10000}, {tenGB, 20000}, {tenGB, 30000}, {tenGB, 700000}}, 4},
      {"free space shrinking as the files grow", false, {{tenGB, 100000}, {tenGB / 8, 150000}}, 2},
      {"free space that cannot be told never stops", false, {{-1, 9000000}, {-1, 90000000}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Engines.Log.clear();
    Boxes.Shown.clear();
    Sources(true, false, false, false);
    int stoppedAt = 0;
    const bool recorded = Run(c.Direct, [&] {
      Rec();
      for (size_t i = 0; i < c.Ticks.size() && stoppedAt == 0; ++i) {
        Disk.Bytes = c.Ticks[i].FreeBytes;
        Engines.Engine(QStringLiteral("screen"))->OnSize(c.Ticks[i].ScreenKB);
        TickAt(int64_t(i + 1) * 1000);
        if (Panel->Tag == 1) stoppedAt = int(i + 1);
      }
      if (stoppedAt == 0) Panel->btnStop->click();
    });
    EXPECT_TRUE(recorded) << "the recording is kept";
    EXPECT_EQ(stoppedAt, c.StopsAtTick);
    const QString message = QStringLiteral("box:There is not sufficient disk space to continue recording.");
    if (c.StopsAtTick == 0) {
      EXPECT_FALSE(Engines.Log.contains(message));
      continue;
    }
    // stopped first, then told
    const qsizetype box = Engines.Log.indexOf(message);
    ASSERT_GE(box, 0);
    EXPECT_LT(Engines.Log.indexOf(QStringLiteral("screen:Stop")), box);
  }
}

// A file that could not take the end of the recording (the encoder's last flush, the finishing of
// the file) is told of once: alone after a Stop, with the disk rule's message after its stop, and
// not again when its failure already ended the recording.
TEST_F(RecorderSessionTest, AFileThatCouldNotTakeTheEndOfTheRecordingIsToldOfOnce) {
  const HRESULT full = HRESULT(0x80070070u);
  const QString end = RecordingEndFailureText(full);
  struct Case {
    const char* Name;
    std::function<void()> Stop;
    QStringList Told;
  };
  const Case cases[] = {
      {"stopped by the user", [&] { Panel->btnStop->click(); }, {end}},
      {"stopped by the disk rule",
       [&] {
         Disk.Bytes = 1024 * 1024;
         Engines.Engine(QStringLiteral("screen"))->OnSize(300);
         TickAt(1000);
       },
       {QStringLiteral("There is not sufficient disk space to continue recording.\r") + end}},
      {"its failure ended the recording", [&] { Engines.Engine(QStringLiteral("sound"))->OnFailure(full); },
       {RecordingFailureText(full)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Shown.clear();
    Disk.Bytes = int64_t(100) * 1024 * 1024 * 1024;
    Sources(true, false, true, true);
    // the sound's file takes no more once its engine is stopped
    Engines.OnStop = [&](const QString& AName) {
      if (AName == QStringLiteral("sound")) Engines.Engine(AName)->Failure = full;
    };
    EXPECT_TRUE(Run(false, [&] {
      Rec();
      c.Stop();
    }));
    QStringList told;
    for (const TMessageRequest& r : Boxes.Shown) told << r.Text;
    EXPECT_EQ(told, c.Told);
  }
}

// In a full-screen recording the panel makes way before the engines start. A Stop meanwhile, or a
// pause that is never resumed, ends the session as one that recorded nothing: no file, no
// question, nothing for the editor to show.
TEST_F(RecorderSessionTest, StopBeforeTheEnginesRecordedEndsTheSessionWithNothingRecorded) {
  struct Case {
    const char* Name;
    bool Direct;
    bool PausedFirst;  // paused before the start, the engines wait for the resume
  };
  const Case cases[] = {
      {"project, Stop before the start", false, false},
      {"direct, Stop before the start", true, false},
      {"direct, paused before the start and never resumed", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Engines.Log.clear();
    Settings.FullScreen = true;
    Settings.SaveMicFile = true;
    Sources(true, false, true, false);
    const bool recorded = Run(c.Direct, [&] {
      Rec();
      EXPECT_EQ(Panel->ActivePage(), 1);
      EXPECT_FALSE(Engines.Log.contains(QStringLiteral("screen:create"))) << "the panel makes way first";
      if (c.PausedFirst) {
        Panel->btnPause->click();
        ASSERT_TRUE(WaitUntil([&] { return Engines.Log.contains(QStringLiteral("screen:create")); }));
      }
      WriteBytes(Folder + QStringLiteral("mic.m4a"), "rec");
      Panel->btnStop->click();
    });
    EXPECT_FALSE(recorded);
    // the moment the engines were due passes without them
    bool passed = false;
    QTimer::singleShot(600, Panel.get(), [&] { passed = true; });
    ASSERT_TRUE(WaitUntil([&] { return passed; }));
    EXPECT_EQ(Engines.Log.contains(QStringLiteral("screen:create")), c.PausedFirst);
    EXPECT_TRUE(Engines.Log.filter(QStringLiteral("Recording=1")).isEmpty()) << Engines.Log.join(' ').toStdString();
    EXPECT_TRUE(Engines.Log.filter(QStringLiteral("box:")).isEmpty()) << "nothing to ask about";
    if (!c.Direct) {
      EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("mic.m4a")));
    }
  }
}

// A pause pressed while the panel makes way starts the engines held: what they record begins with
// the resume, and the paused time before it counts as a pause.
TEST_F(RecorderSessionTest, APauseBeforeTheEnginesStartedHoldsThemUntilTheResume) {
  Settings.FullScreen = true;
  Sources(true, false, true, false);
  QString shown;
  const bool recorded = Run(true, [&] {
    Rec();
    Clock.Set(Start + 150);
    Panel->btnPause->click();
    ASSERT_TRUE(WaitUntil([&] { return Engines.Log.contains(QStringLiteral("live:create")); }));
    EXPECT_TRUE(Engines.Log.filter(QStringLiteral("Recording=1")).isEmpty()) << "held from their start";
    Clock.Set(Start + 4150);
    Panel->btnPause->click();
    // the panel makes way again before the engines record
    ASSERT_TRUE(WaitUntil([&] { return Engines.Of(QStringLiteral("live")).contains(QStringLiteral("Recording=1")); }));
    TickAt(7150);
    shown = Panel->ltime->text();
    Panel->btnStop->click();
  });
  EXPECT_TRUE(recorded);
  EXPECT_EQ(shown, "00:00:03");
  for (const QString& e : {QStringLiteral("screen"), QStringLiteral("live")}) {
    SCOPED_TRACE(e.toStdString());
    const QStringList log = Engines.Of(e);
    EXPECT_EQ(log.filter(QStringLiteral("StartTime=")), QStringList{QStringLiteral("StartTime=") + QString::number(Start + 150)});
    EXPECT_EQ(log.filter(QStringLiteral("TotalPause=")), QStringList{QStringLiteral("TotalPause=4000")});
    EXPECT_EQ(log.filter(QStringLiteral("Recording=1")).size(), 1);
    EXPECT_LT(log.indexOf(QStringLiteral("TotalPause=4000")), log.indexOf(QStringLiteral("Recording=1")));
  }
  EXPECT_EQ(Engines.Of(QStringLiteral("mic")).filter(QStringLiteral("Recording=1")).size(), 1);
}

TEST_F(RecorderSessionTest, StopSignalsEveryEngineThenStopsThemInOrderEvenWhenOneFails) {
  Sources(true, true, true, true);
  Settings.SaveMicFile = true;
  Engines.ThrowOnStop = {QStringLiteral("mic")};
  Engines.OnStop = [&](const QString& AName) {
    Engines.Log << AName + QStringLiteral(":busy=") + KWaiting->lbinfo->text();
  };
  const bool recorded = Run(true, [&] {
    Rec();
    TickAt(3000);
    Panel->btnStop->click();
  });
  EXPECT_TRUE(recorded);

  const QStringList& log = Engines.Log;
  const qsizetype firstStop = log.indexOf(QRegularExpression(QStringLiteral(".*:Stop")));
  const QStringList names = {"screen", "camera", "mic", "sound", "live"};
  for (const QString& n : names) {
    SCOPED_TRACE(n.toStdString());
    const qsizetype terminated = log.indexOf(n + QStringLiteral(":Terminate"));
    ASSERT_GE(terminated, 0);
    EXPECT_LT(terminated, firstStop) << "signalled before anything is waited for";
    EXPECT_GE(log.indexOf(n + QStringLiteral(":free")), 0);
  }
  EXPECT_LT(log.indexOf(QStringLiteral("live:AttachCursor=none")), log.indexOf(QStringLiteral("screen:Terminate")));
  QStringList stops;
  for (const QString& l : log)
    if (l.contains(QStringLiteral(":busy="))) stops << l;
  EXPECT_EQ(stops, QStringList({"screen:busy=Closing the screen recorder...", "camera:busy=Closing the camera recorder...",
                                "mic:busy=Closing the voice recorder...", "sound:busy=Closing the sound recorder...",
                                "live:busy=Closing the video recorder..."}));
  EXPECT_FALSE(KWaiting->isVisible());
}

TEST_F(RecorderSessionTest, TheMarkersOfASessionComeInOrder) {
  Sources(true, false, false, false);
  Run(false, [&] {
    Rec();
    TickAt(5000);
    Panel->btnStop->click();
  });
  // the stop markers carry the panel's caption
  const std::string c = Panel->windowTitle().toStdString();
  ASSERT_EQ(c.rfind("Screen [", 0), 0u) << c;
  const QStringList expected = {
      "Recorder_Ex_Start",
      "Recorder_Ex_Go",
      "Recorder_Ex_Init",
      "Recorder_Ex_Show",
      "TimerButtonsTimer_Screen_1",
      "TimerButtonsTimer_Camera_0",
      "TimerButtonsTimer_Mic_0",
      "TimerButtonsTimer_Sound_0",
      "TimerButtonsTimer_Update",
      "TimerButtonsTimer_End_0",
      "Click Start Record",
      "Recorder Start Record_1_0_0_0",
      "Recorder Start Record_Screen",
      "Recorder Start Record_Init",
      "Recorder Start Record_01000_End",
      "Click Stop Record",
      QString::fromStdString("StopRecording_Start:" + c),
      QString::fromStdString("StopRecording_Terminate:" + c),
      QString::fromStdString("StopRecording_Screen:" + c + "_5"),
      QString::fromStdString("StopRecording_Camera:" + c + "_5"),
      QString::fromStdString("StopRecording_Mic:" + c + "_5"),
      QString::fromStdString("StopRecording_Sound:" + c + "_5"),
      QString::fromStdString("StopRecording_VideoRecorder:" + c + "_5"),
      QString::fromStdString("StopRecording_Window:" + c),
      QString::fromStdString("StopRecording_End:" + c),
      "KRecorderFormClose_1",
      "Recorder_Ex_UnShow",
      "Recorder_Ex_Out_1",
      "Recorder_Ex_End_1",
  };
  EXPECT_EQ(Steps.Steps, expected);
}

TEST_F(RecorderSessionTest, ClosingThePanelAsksWhileRecordingAndDiscardsOnlyOnYes) {
  struct Case {
    const char* Name;
    int Page;            // where the panel is closed: 0 start, 2 countdown, 1 record
    bool PausedBefore;   // paused by the user before the close
    int Answer;          // to the question, when asked
    bool Recorded;       // the session's result
    bool RecordingAfter; // the engines record again after a No
  };
  const Case cases[] = {
      {"start page", 0, false, mrNone, false, false},
      {"countdown page", 2, false, mrNone, false, false},
      {"recording, Yes", 1, false, mrYes, false, false},
      {"recording, No", 1, false, mrNo, true, true},
      {"paused, No", 1, true, mrNo, true, false},
  };
  const QString question = QStringLiteral("box:Are you sure want to delete this recording and quit?");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartCase(c.Answer);
    Settings.Countdown = c.Page == 2 ? 3 : 0;
    Settings.SecondsRecordedApp = 0;
    const QString mine = Folder + QStringLiteral("notes.mp4");
    ASSERT_TRUE(WriteBytes(mine, "the user's"));
    bool recordingAfter = false;
    const bool recorded = Run(false, [&] {
      if (c.Page != 0) Rec();
      // what the engines would have written
      for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a"}) WriteBytes(Folder + QLatin1String(f), "rec");
      if (c.PausedBefore) Panel->btnPause->click();
      Panel->close();
      if (c.Page != 1 || c.Answer != mrNo) return;
      EXPECT_TRUE(Panel->isVisible());
      EXPECT_EQ(Panel->ActivePage(), 1);
      // a pause taken only for the question ends after a moment; one of the user's stays
      bool looked = false;
      QTimer::singleShot(600, Panel.get(), [&] { looked = true; });
      EXPECT_TRUE(WaitUntil([&] { return looked; }));
      const QStringList screen = Engines.Of(QStringLiteral("screen"));
      recordingAfter = screen.last() == QStringLiteral("Recording=1");
      Panel->btnStop->click();
    });
    EXPECT_EQ(recorded, c.Recorded);
    EXPECT_EQ(recordingAfter, c.RecordingAfter);
    EXPECT_EQ(Engines.Log.contains(question), c.Page == 1);
    // a discarded session deletes what its engines were given to write, and nothing else: before
    // REC that is only the voice's file
    for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a"}) {
      const bool sessions = c.Page == 1 || QLatin1String(f) == QLatin1String("mic.m4a");
      EXPECT_EQ(QFile::exists(Folder + QLatin1String(f)), c.Recorded || !sessions) << f;
    }
    EXPECT_EQ(ReadBytes(mine), "the user's");
    // the buttons' states are kept either way; a discarded session counts nothing
    EXPECT_TRUE(Settings.SourceScreen && Settings.SourceMic && !Settings.SourceCamera);
    EXPECT_EQ(Settings.SecondsRecordedApp, 0u);
    for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a"}) QFile::remove(Folder + QLatin1String(f));
  }
}

// The main window's close while the panel is open (a window manager's close, the end of the
// desktop session): a recording is stopped and kept as Stop keeps it once the user says Yes; No
// leaves it recording. Nothing is deleted on this way.
TEST_F(RecorderSessionTest, TheMainWindowsCloseKeepsTheRecordingOnYesAndGoesOnRecordingOnNo) {
  struct Case {
    const char* Name;
    bool Recording;      // on the record page, else on the start page
    int Answer;          // to the question, when asked
    bool Recorded;       // the session's result
  };
  const Case cases[] = {
      {"start page: closes, nothing recorded", false, mrNone, false},
      {"recording, Yes: stopped and kept", true, mrYes, true},
      {"recording, No: goes on until Stop", true, mrNo, true},
  };
  const QString question = QStringLiteral("box:A recording is running. Stop it and quit?\rWhat was recorded is kept.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartCase(c.Answer);
    Settings.Countdown = 0;
    bool recordingAfter = false, stillOpen = false;
    const bool recorded = Run(false, [&] {
      if (c.Recording) {
        Rec();
        EXPECT_TRUE(WaitUntil([&] { return Engines.Of(QStringLiteral("screen")).contains(QStringLiteral("Recording=1")); }));
      }
      for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a"}) WriteBytes(Folder + QLatin1String(f), "rec");
      static_cast<IKRecorderPanel*>(Panel.get())->PostClose();
      if (c.Answer != mrNo) return;
      EXPECT_TRUE(WaitUntil([&] { return Engines.Log.contains(question); }));
      // a pause taken only for the question ends after a moment
      EXPECT_TRUE(WaitUntil([&] { return Engines.Of(QStringLiteral("screen")).last() == QStringLiteral("Recording=1"); }));
      recordingAfter = true;
      stillOpen = Panel->isVisible() && Panel->ActivePage() == 1;
      Panel->btnStop->click();
    });
    EXPECT_EQ(recorded, c.Recorded);
    EXPECT_EQ(Engines.Log.contains(question), c.Recording);
    EXPECT_FALSE(Engines.Log.contains(QStringLiteral("box:Are you sure want to delete this recording and quit?")));
    if (c.Answer == mrNo) {
      EXPECT_TRUE(recordingAfter);
      EXPECT_TRUE(stillOpen);
    }
    if (c.Recording) {
      for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a"}) {
        EXPECT_TRUE(QFile::exists(Folder + QLatin1String(f))) << f;
      }
    }
    for (const char* f : {"screen.qvf", "screen.qcf", "mic.m4a"}) QFile::remove(Folder + QLatin1String(f));
  }
}

TEST_F(RecorderSessionTest, RecWithoutASourceOrWithoutItsFolderDoesNotStart) {
  struct Case {
    const char* Name;
    bool Direct;
    bool AnySource;
    QString Folder;  // relative to the home; empty: the working folder
    QString Text;    // the message, with the folder; empty: none
  };
  const QString missing = Home->File(QStringLiteral("gone/"));
  const Case cases[] = {
      {"no source", false, false, QString(), QString()},
      {"project folder missing", false, true, missing,
       QStringLiteral("The folder doesn't exist.\r") + missing + QStringLiteral("\rPlease restart the application.")},
      {"output folder missing", true, true, missing,
       QStringLiteral("The output folder doesn't exist.\r") + missing + QStringLiteral("\rPlease enter a valid location.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Shown.clear();
    Steps.Steps.clear();
    Sources(c.AnySource, false, false, false);
    Panel->SetDirTempProject(c.Folder.isEmpty() ? Folder : c.Folder);
    int page = -1;
    const bool recorded = Run(c.Direct, [&] {
      Rec();
      page = Panel->ActivePage();
      Panel->close();
    });
    EXPECT_FALSE(recorded);
    EXPECT_EQ(page, 0);
    EXPECT_FALSE(Steps.Steps.contains(QStringLiteral("Click Start Record")));
    if (c.Text.isEmpty()) {
      EXPECT_EQ(Boxes.Shown.size(), 0u);
    } else {
      ASSERT_EQ(Boxes.Shown.size(), 1u);
      EXPECT_EQ(Boxes.Shown[0].Text, c.Text);
      EXPECT_EQ(Boxes.Shown[0].Icon, miError);
    }
  }
}

TEST_F(RecorderSessionTest, ASessionHeldElsewhereIsRefusedWithItsTextAndTouchesNothing) {
  TNamedMutex other(QStringLiteral("Orlendra_Recorder_Mutex"));
  ASSERT_TRUE(other.Create());
  bool screen = true, camera = true, mic = true, sound = true;
  EXPECT_FALSE(Panel->Execute(false, screen, camera, mic, sound, QString()));
  EXPECT_TRUE(screen && camera && mic && sound);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, QStringLiteral("The Screen Recorder is already running.\rRunning two simultaneous "
                                                "instances is not possible.\rPlease close all instances of Orlendra "
                                                "and restart the application."));
  EXPECT_EQ(Steps.Steps, QStringList{QStringLiteral("Recorder_Ex_Start")});
  EXPECT_EQ(Engines.Log.size(), 1) << "no engine made: " << Engines.Log.join(QLatin1Char(' ')).toStdString();
  // once it is free, a session runs
  other.Release();
  Sources(false, false, true, false);
  EXPECT_TRUE(Run(false, [&] {
    Rec();
    Panel->btnStop->click();
  }));
}

TEST_F(RecorderSessionTest, ACameraThatCannotStartIsSwitchedOffAndTheOthersRecord) {
  Sources(true, true, false, false);
  Engines.CameraError = QStringLiteral("Hardware access error [80070005].");
  const bool recorded = Run(false, [&] {
    EXPECT_FALSE(Panel->btnCamera->isChecked());
    Rec();
    Panel->btnStop->click();
  });
  EXPECT_TRUE(recorded);
  EXPECT_TRUE(Screen);
  EXPECT_FALSE(Camera);
  ASSERT_GE(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, Engines.CameraError);
}

TEST_F(RecorderSessionTest, AnEngineThatCannotWriteEndsTheRecordingAndTellsTheUser) {
  Sources(true, false, true, false);
  const bool recorded = Run(false, [&] {
    Rec();
    Engines.Engine(QStringLiteral("mic"))->OnFailure(HRESULT(0x80070070u));
  });
  EXPECT_TRUE(recorded) << "what was written is kept";
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, RecordingFailureText(HRESULT(0x80070070u)));
  EXPECT_LT(Engines.Log.indexOf(QStringLiteral("mic:Stop")), Engines.Log.indexOf(QStringLiteral("box:") + Boxes.Shown[0].Text));
}
