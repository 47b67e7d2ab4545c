/*
 * Runs RunStartUp from the first check to the message loop with hooks that record their calls, and
 * compares the order, the reports and the message boxes with what is expected. A TFakeStart
 * supplies the hooks and the answers of the checks; the start itself leaves its traces in globals
 * such as Settings, FirstInstance, InstanceMutex and splashScreen, and in the registry. As these
 * outlive a single run, tests with several cases reset the ones they depend on before each pass.
 */
#include "FoundationFixture.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKServer.h"
#include "foundation/UKStartUp.h"
#include "foundation/USplashScreen.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QLabel>
#include <stdexcept>

namespace {

// The arguments of one SendServerMessage call. Wait tells whether the start asked to wait for the
// sending or let it go on in the background.
struct TReport {
  bool Send;
  bool Wait;
  QString Status;
};

// Hooks that record what the start-up did instead of doing it.
struct TFakeStart {
  QStringList Trace;  // "<hook>@<CurrentStartStep or LastStep>"
  std::vector<TReport> Reports;
  // A counter and not a flag, so enabling the timer twice would be noticed.
  int TimerEnabled = 0;
  // The answers the checks below give. All true stands for a fit machine; a test turns one off
  // before the run.
  bool SSSE3 = true;
  bool Graphics = true;
  bool Effects = true;
  bool Media = true;
  bool Style = true;
  std::function<void()> ThrowIn;  // run inside the graphics check

  // The lambdas keep a pointer to this object, so it must outlive the hooks and stay where it is.
  // For the same reason a flag changed after this call still takes effect.
  TKStartUpHooks Hooks() {
    TKStartUpHooks h;
    h.HasSSSE3 = [this] { Trace << "ssse3@" + CurrentStartStep; return SSSE3; };
    // This hook returns nothing; its result travels through the globals GraphicsReady and
    // GraphicsInitStage. The stage 4 set here comes back in the report "_err_4" when Graphics is
    // false. An exception from ThrowIn leaves both globals untouched.
    h.InitializeGraphics = [this] {
      Trace << "graphics@" + CurrentStartStep;
      if (ThrowIn) ThrowIn();
      GraphicsReady = Graphics;
      GraphicsInitStage = 4;
    };
    // The failing effect is named through the reference parameter, and the start puts an
    // underscore in front of it for its report.
    h.RegisterCustomEffects = [this](QString& code) {
      Trace << "effects@" + CurrentStartStep;
      code = Effects ? QString() : QStringLiteral("_CESwirl");
      return Effects;
    };
    h.LoadMediaFoundation = [this] { Trace << "media@" + CurrentStartStep; return Media; };
    h.ApplyStyle = [this] { Trace << "style@" + CurrentStartStep; return Style; };
    h.SendServerMessage = [this](bool s, bool w, const QString& t) {
      Reports.push_back({s, w, t});
      return QString();
    };
    // Builds a hook that notes the marker in Settings.LastStep, where the earlier checks note
    // CurrentStartStep. Only the pointer to the name is kept, so it has to be a string literal.
    auto marker = [this](const char* name) {
      return [this, name] { Trace << QLatin1String(name) + QLatin1Char('@') + Settings.LastStep.Get(); };
    };
    h.TestEncodersASync = marker("encoders");
    h.CreateMainForm = [this] {
      Trace << "main@" + Settings.LastStep.Get();
      // The splash has to exist while the main form is created, and the loop hook below expects it
      // to be gone.
      EXPECT_NE(splashScreen, nullptr);
    };
    h.CreateRecorderForms = marker("recorder");
    h.CreateOtherForms = marker("others");
    h.EnableOpenProjectTimer = [this] { ++TimerEnabled; };
    h.RunMessageLoop = [this] {
      Trace << "loop@" + Settings.LastStep.Get();
      EXPECT_EQ(splashScreen, nullptr);
      return 0;
    };
    return h;
  }

  int Run(const QStringList& AArgs = {}) {
    TKStartUpHooks h = Hooks();
    return RunStartUp(AArgs, h);
  }
};

QString StoredLastStep() {
  TRegistry r;
  QByteArray image;
  if (!r.OpenKeyReadOnly(SettingsKey) || !r.ReadBinaryData(SettingsValue, image) || image.size() != 14900)
    return QStringLiteral("<none>");
  TKSettings s;
  std::memcpy(&s, image.constData(), sizeof s);
  return s.LastStep.Get();
}

}  // namespace

class StartUpTest : public TFoundationTest {
protected:
  // A test stopped by a failed ASSERT can leave the instance mutex behind, and a start in the next
  // test might then find it held.
  void TearDown() override {
    InstanceMutex.reset();
    TFoundationTest::TearDown();
  }
};

TEST_F(StartUpTest, TheStepsRunInOrderEachNamedBeforeItRuns) {
  TFakeStart f;
  EXPECT_EQ(f.Run(), 0);
  // The part behind the @ is the step in force when the hook ran, so the list proves both the
  // order and that each name was set beforehand.
  EXPECT_EQ(f.Trace, (QStringList{"ssse3@CheckSSSE3", "graphics@CheckDirect2D", "effects@CheckEffects",
                                  "media@CheckMediaFoundation", "style@CheckStyle", "encoders@Start",
                                  "main@Splash_Show", "recorder@Creating the screen recorder",
                                  "others@Creating the video encoder", "loop@Start_Run"}));
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  EXPECT_EQ(StoredLastStep(), QStringLiteral("Start_Run"));
  EXPECT_EQ(InstanceMutex, nullptr);  // released when the loop ended
  EXPECT_TRUE(FirstInstance);
  EXPECT_EQ(f.TimerEnabled, 0);
}

// Each case breaks one check and lists the report, the box text and whether the troubleshooting
// page opens.
TEST_F(StartUpTest, AnUnfitMachineIsToldWhyAndTheStartEndsBeforeAnyForm) {
  const QString cant = QStringLiteral("Orlendra can't run on your PC.\r");
  struct {
    const char* Name;
    std::function<void(TFakeStart&)> Break;
    QString Report;
    QString Text;
    bool OpensTroubleshooting;
  } cases[] = {
      {"ssse3", [](TFakeStart& f) { f.SSSE3 = false; }, QStringLiteral("_ssse3"),
       cant + "The processor doesn't support 'Supplemental Streaming SIMD Extensions 3'.\r", false},
      {"graphics", [](TFakeStart& f) { f.Graphics = false; }, QStringLiteral("_err_4"),
       cant + "System requirements:\rWindows 7 SP1 with platform update installed\r\r", true},
      {"effects", [](TFakeStart& f) { f.Effects = false; }, QStringLiteral("_CESwirl"), cant, false},
      {"media", [](TFakeStart& f) { f.Media = false; }, QStringLiteral("_mf"),
       cant + "System requirements:\rMedia Foundation feature\r\rPlease install Media Feature Pack.", true},
      {"style", [](TFakeStart& f) { f.Style = false; }, QStringLiteral("_style"), cant, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptedBoxes().Clear();
    RecordingOpener().URLs.clear();
    // Releases what the previous pass may have left, so that this one starts as the first instance
    // again.
    InstanceMutex.reset();
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(SettingsKey, true));
    // The expected page address is this stored value with "troubleshooting/" appended.
    ASSERT_TRUE(w.WriteString(QStringLiteral("WebSite"), QStringLiteral("https://example.test/")));
    TFakeStart f;
    c.Break(f);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_FALSE(f.Trace.join(',').contains(QStringLiteral("main@")));
    ASSERT_EQ(f.Reports.size(), 1u);
    EXPECT_TRUE(f.Reports[0].Send);
    EXPECT_TRUE(f.Reports[0].Wait);  // sent before the box shows
    EXPECT_EQ(f.Reports[0].Status, c.Report);
    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Text, c.Text);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Caption, QStringLiteral("Orlendra"));
    EXPECT_EQ(ScriptedBoxes().Shown[0].Icon, miError);
    EXPECT_EQ(RecordingOpener().URLs,
              c.OpensTroubleshooting ? QStringList{"https://example.test/troubleshooting/"} : QStringList{});
  }
}

// The report is built from the step and the exception text, "_CheckDirect2D_" plus "device lost".
// The exception must not leave RunStartUp, which still returns 0.
TEST_F(StartUpTest, AStepThatRaisesIsReportedInTheBackgroundAndEndsTheStart) {
  TFakeStart f;
  f.ThrowIn = [] { throw std::runtime_error("device lost"); };
  EXPECT_EQ(f.Run(), 0);
  ASSERT_EQ(f.Reports.size(), 1u);
  EXPECT_FALSE(f.Reports[0].Wait);
  EXPECT_EQ(f.Reports[0].Status, QStringLiteral("_CheckDirect2D_device lost"));
  ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
  EXPECT_EQ(ScriptedBoxes().Shown[0].Text, QStringLiteral("Orlendra can't run on your PC.\rdevice lost"));
  EXPECT_FALSE(f.Trace.join(',').contains(QStringLiteral("main@")));
}

// The table shows the limits of both rules: a project is mentioned only if its file exists,
// whatever the case of its extension, and the switch counts only as the sole argument.
TEST_F(StartUpTest, ASecondStartIsRefusedUnlessItAsksForANewInstance) {
  const QString project = Home->File(QStringLiteral("Demo.ORQ"));
  ASSERT_TRUE(WriteBytes(project, "ORQ01"));
  const QString running = QStringLiteral("This program is already running on this computer.\r"
                                         "Running two simultaneous instances is not possible.\r");
  struct {
    QStringList Args;
    bool Runs;
    QString Text;
  } cases[] = {
      {{}, false, running},
      {{project}, false, running + "Please close the current project or create a new tab.\r"},
      {{Home->File(QStringLiteral("missing.orq"))}, false, running},
      {{QStringLiteral("-NewInstance")}, true, QString()},
      {{QStringLiteral("-newinstance"), QStringLiteral("x")}, false, running},
  };
  // Plays the running instance. It is declared outside the loop so that the mutex stays held
  // through all the cases.
  TNamedMutex first(QStringLiteral("Orlendra_Mutex"));
  ASSERT_TRUE(first.Create());
  for (auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    ScriptedBoxes().Clear();
    // Set to true before each pass, so the false found afterwards was put there by this run.
    FirstInstance = true;
    Settings = TKSettings{};
    TFakeStart f;
    EXPECT_EQ(f.Run(c.Args), 0);
    EXPECT_FALSE(FirstInstance);
    EXPECT_EQ(f.Trace.join(',').contains(QStringLiteral("loop@")), c.Runs);
    if (c.Runs) {
      EXPECT_TRUE(ScriptedBoxes().Shown.empty());
      // A second instance stores no step markers.
      EXPECT_EQ(StoredLastStep(), QStringLiteral("<none>"));
    } else {
      ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
      EXPECT_EQ(ScriptedBoxes().Shown[0].Text, c.Text);
    }
  }
}

// SIGTERM or SIGHUP during the start: the start ends at the next step, once the instance is known,
// with "Close" stored, the splash gone and the instance released.
TEST_F(StartUpTest, TheEndOfTheSessionEndsTheStartAtTheNextStep) {
  struct {
    const char* Step;      // where the session ends
    const char* LastHook;  // the last thing the start did
  } cases[] = {
      {"SetProcessShutdownParameters", ""},
      {"InitializeUKUtils", ""},
      {"CheckInstance", ""},
      {"CheckSSSE3", ""},
      {"CheckStyle", "media@CheckMediaFoundation"},
      {"Start", "style@CheckStyle"},
      {"Start_Splash", "encoders@Start"},
      {"Splash_Show", "encoders@Start"},
      {"Creating the screen recorder", "main@Splash_Show"},
      {"Creating the video encoder", "recorder@Creating the screen recorder"},
      {"Start_Run", "others@Creating the video encoder"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Step);
    Settings = TKSettings{};
    bool ended = false;
    // Collects the announced steps. The first three table rows have index 0 to 2 here and must run
    // on to "CheckSSSE3"; from there on the start stops at the very step where the session ended.
    QStringList steps;
    TFakeStart f;
    TKStartUpHooks h = f.Hooks();
    h.OnStep = [&](const QString& AStep) {
      steps << AStep;
      if (AStep == QLatin1String(c.Step)) ended = true;
    };
    h.SessionEnded = [&] { return ended; };
    EXPECT_EQ(RunStartUp({}, h), 0);
    // The test for an empty list comes first because last() needs at least one entry.
    EXPECT_EQ(f.Trace.isEmpty() ? QString() : f.Trace.last(), QLatin1String(c.LastHook));
    EXPECT_EQ(StoredLastStep(), QStringLiteral("Close"));
    EXPECT_EQ(splashScreen, nullptr);
    EXPECT_EQ(InstanceMutex, nullptr);
    EXPECT_TRUE(ScriptedBoxes().Shown.empty());
    // Before the instance is known the start goes on to the first step after the instance check.
    EXPECT_EQ(steps.last(),
              steps.indexOf(QLatin1String(c.Step)) < 3 ? QStringLiteral("CheckSSSE3") : QLatin1String(c.Step));
  }

  // A second instance ends the same way and stores no marker.
  SaveLastStep(Settings, nullptr, QStringLiteral("Start_Run"));
  // With this mutex held the next start is a second instance. It must leave the marker "Start_Run"
  // stored just above and not replace it with "Close".
  TNamedMutex first(QStringLiteral("Orlendra_Mutex"));
  ASSERT_TRUE(first.Create());
  TFakeStart f;
  TKStartUpHooks h = f.Hooks();
  h.SessionEnded = [] { return true; };
  EXPECT_EQ(RunStartUp({QStringLiteral("-newinstance")}, h), 0);
  EXPECT_FALSE(FirstInstance);
  EXPECT_TRUE(f.Trace.isEmpty());
  EXPECT_EQ(StoredLastStep(), QStringLiteral("Start_Run"));
  // The run has set this global to false, so it is put back by hand.
  FirstInstance = true;
}

// The status joins the close count, the minutes of use and the recorded times: 150 seconds for the
// app appear as 2, none for video as 0 and 60 direct as 1, giving "3_70_2_0_1". A last step other
// than "Close" is sent even with updates off, while after a proper close CheckForUpdates decides.
TEST_F(StartUpTest, TheStartReportFollowsThePreviousRun) {
  struct {
    const char* Name;
    uint32_t CloseCount, Minutes;
    const char* LastStep;
    bool CheckForUpdates;
    bool Send;
    QString Status;
  } cases[] = {
      {"first run", 0, 0, "", false, true, QStringLiteral("_")},
      {"crashed", 3, 70, "Start_Run", false, true, QStringLiteral("3_70_2_0_1")},
      {"closed, updates off", 3, 70, "Close", false, false, QStringLiteral("3_70_2_0_1")},
      {"closed, updates on", 3, 70, "  Close ", true, true, QStringLiteral("3_70_2_0_1")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TKSettings s{};
    SetDefaultSettings(s);
    s.CloseCount = c.CloseCount;
    s.MinutesOfUse = c.Minutes;
    s.SecondsRecordedApp = 150;
    s.SecondsRecordedDirect = 60;
    s.LastStep.Set(QLatin1String(c.LastStep));
    s.CheckForUpdates = c.CheckForUpdates;
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(SettingsKey, true));
    ASSERT_TRUE(w.WriteBinaryData(SettingsValue, SettingsImage(s)));
    // Clears the global so that the figures in the report have to come from the record just
    // stored.
    Settings = TKSettings{};
    TFakeStart f;
    f.Run();
    ASSERT_EQ(f.Reports.size(), 1u);
    EXPECT_EQ(f.Reports[0].Send, c.Send);
    EXPECT_FALSE(f.Reports[0].Wait);
    EXPECT_EQ(f.Reports[0].Status, c.Status);
  }
}

TEST_F(StartUpTest, TheCommandLineAndALeftoverHandAProjectToTheMainWindow) {
  const QString project = Home->File(QStringLiteral("a.orq"));
  ASSERT_TRUE(WriteBytes(project, "ORQ01"));
  TFakeStart f;
  // The marker takes the first argument along even though two arguments do not open a project.
  f.Run({project, QStringLiteral("second")});
  EXPECT_EQ(StoredLastStep(), QStringLiteral("Start_Run_") + project);
  EXPECT_EQ(f.TimerEnabled, 0);  // two arguments name no project

  TFakeStart g;
  g.Run({project});
  EXPECT_EQ(g.TimerEnabled, 1);

  // A numbered folder with a project.xml stands for work left by an earlier run. It has to enable
  // the timer without any argument.
  ASSERT_TRUE(QDir().mkpath(TempRootFolder + QStringLiteral("1")));
  ASSERT_TRUE(WriteBytes(TempRootFolder + QStringLiteral("1/project.xml"), "<Project/>"));
  TFakeStart h;
  h.Run();
  EXPECT_EQ(h.TimerEnabled, 1);
}

TEST_F(StartUpTest, TheSplashCannotBeClosedWhileTheStartRuns) {
  Settings = TKSettings{};
  TsplashScreen* s = TsplashScreen::Execute();
  EXPECT_EQ(s->lbversion->text(), QStringLiteral("Version ") + GetVersionText());
  s->SetProgress(QStringLiteral("Creating icons"), 40);
  EXPECT_EQ(s->progress->value(), 40);
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("Creating icons"));
  // A blank text must not replace the last marker, which would otherwise lose the name of the
  // running step.
  s->SetProgress(QStringLiteral("  "), 50);
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("Creating icons"));
  EXPECT_FALSE(s->close());
  EXPECT_TRUE(s->isVisible());
  s->grab().save(TestOutputFolder() + QStringLiteral("/splash.png"));
  // Tag is what holds the window open: close() is refused above and succeeds once it is 0.
  s->Tag = 0;
  EXPECT_TRUE(s->close());
  delete s;
  // The global must not keep pointing at the deleted window, since other code tests it against
  // nullptr.
  splashScreen = nullptr;
}
