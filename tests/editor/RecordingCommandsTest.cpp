// The recording commands against a scripted recorder session that writes real recordings (made by
// the ffmpeg program) into the folder it is given.
#include <QFileSystemModel>
#include <QListView>
#include <QRegularExpression>
#include <QStackedWidget>

#include "EditorFixture.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKStartPage.h"
#include "foundation/UKSettings.h"
#include "properties/UKPropProjectSize.h"
#include "tests/platform/media/MediaFixtures.h"

#include "../platform/screen/XWindowManager.h"

namespace {

// A screen recording of AWidth × AHeight as the recorder leaves it in the working folder.
bool WriteScreenRecording(const QString& AFolder, int AWidth, int AHeight) {
  // AFolder must end with a slash, as the name is appended to it directly. With yuv420p, libx264
  // takes even sizes only, so width and height must both be even.
  return fixtures::RunFfmpeg({"-f", "lavfi", "-i", QString("color=c=blue:s=%1x%2:r=10:d=0.3").arg(AWidth).arg(AHeight),
                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                              AFolder + "screen.mp4"});
}

// A finished direct recording: sound alone for ".m4a", a short picture otherwise.
bool WriteFinished(const QString& AFileName) {
  if (AFileName.endsWith(".m4a"))
    return fixtures::RunFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "0.3", "-c:a", "aac", AFileName});
  // No codec is named, so ffmpeg chooses one by the extension; the same call makes the GIF and the
  // MP4.
  return fixtures::RunFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=64x48:r=10:d=0.2", AFileName});
}

// Plays the recorder for the commands. A test fills in the script fields before it runs a command;
// the methods hand those values out and keep what the command passed in. Steps logs calls together
// with Settings.LastStep at that moment, so a test can check both the order of the calls and that
// the step was noted before the call was made.
class TScriptedSession final : public IKRecorderSession {
public:
  bool Working() const override { return IsWorking; }
  void PostClose() override {}
  void SetWorking(bool AWorking) override {
    IsWorking = AWorking;
    // Only the change to idle is logged, so it closes the list of a finished session.
    if (!AWorking) Steps << "idle:" + Settings.LastStep.Get();
  }
  void SetDirTempProject(const QString& AFolder) override { Dir = AFolder; }
  void SetActiveProject(TKProject* AProject) override {
    // A null project is not kept, so Target still names the last real one when the command is
    // over.
    if (AProject) Target = AProject;
  }
  void SetProjectInd(int ASlot) override { Slot = ASlot; }
  bool Execute(bool ARecordToVideo, bool& AScreen, bool& ACamera, bool& AMic, bool& ASound,
               const QString& AVR_FileName) override {
    ++Sessions;
    ToVideo = ARecordToVideo;
    GivenName = AVR_FileName;
    // Looked at during the session, because the command shows the window again before it returns.
    WindowHiddenDuring = Window && !Window->isVisible();
    Steps << "execute:" + Settings.LastStep.Get();
    AScreen = Screen, ACamera = Camera, AMic = Mic, ASound = Sound;
    // The files are written before Execute returns, into the folder set through SetDirTempProject,
    // so the command finds them when it looks at the result. This also runs when Result is false.
    if (Write) Write(Dir);
    return Result;
  }
  QString filename_recording() const override { return FileName; }
  QStringList FilesBeside() const override { return Beside; }
  TKScreenShotsArray screenshotslist() const override { return Shots; }
  void ClearScreenshots() override { Shots.clear(); }
  bool ExecuteRecorderSettings(bool AWizard) override {
    Steps << QString("wizard%1:").arg(AWizard) + Settings.LastStep.Get();
    return true;
  }
  bool ExecuteVideoRecorderSettings(bool AWizard, const QString& AVR_FileName) override {
    Steps << QString("video wizard%1").arg(AWizard);
    // Kept for edFilename, which returns it unchanged unless the test gives a Typed function to
    // play the user's input.
    Proposal = AVR_FileName;
    return WizardConfirmed;
  }
  QString edFilename() const override { return Typed ? Typed(Proposal) : Proposal; }

  // the session's script
  bool Result = true;
  bool Screen = false, Camera = false, Mic = false, Sound = false;
  std::function<void(const QString& AFolder)> Write;
  QString FileName;
  QStringList Beside;
  TKScreenShotsArray Shots;
  bool WizardConfirmed = true;
  std::function<QString(const QString& AProposal)> Typed;
  QWidget* Window = nullptr;
  // what it saw
  bool IsWorking = false;
  int Sessions = 0;
  bool ToVideo = false;
  bool WindowHiddenDuring = false;
  QString Dir, GivenName, Proposal;
  TKProject* Target = nullptr;
  // Stays at -1 until a command names a slot, which shows that recording into an open project
  // names none.
  int Slot = -1;
  QStringList Steps;
};

// An exporter of which only the summary does anything. Its three lists grow together, so the same
// index in each belongs to the same call.
class TSummaryOnly final : public IKExporter {
public:
  bool Execute(bool, int, int) override { return false; }
  void ExportProject(TKProject*) override {}
  QString ExportErrorText() const override { return {}; }
  bool ExportErrorTold() const override { return false; }
  void ShowSummary(const QString& AFileName, const QStringList& ABeside) override {
    Summaries << AFileName;
    SummedBeside << ABeside;
    // Noted at the time of the call, since the window is no longer dimmed once the command has
    // returned.
    DimmedDuring << (Window && Window->ClientInActive());
  }
  TEditor* Window = nullptr;
  QStringList Summaries;
  QList<QStringList> SummedBeside;
  QList<bool> DimmedDuring;
};

class RecordingCommandsTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    Session.Window = editor.get();
    Summary.Window = editor.get();
    // One object serves as both the panel and the session, so its fields show the whole exchange.
    SetRecorderPanel(&Session);
    SetRecorderSession(&Session);
    SetExporter(&Summary);
    // Both wizards are off unless a test turns one on; otherwise each command would add wizard
    // entries to Steps.
    Settings.ShowSRConfigurator = false;
    Settings.ShowVRConfigurator = false;
    editor->show();
    editor->ShowStartPage();
  }
  void TearDown() override {
    // The session and the exporter are members of this fixture, so they are taken out of the
    // program before they are destroyed.
    SetRecorderSession(nullptr);
    SetExporter(nullptr);
    TEditorTest::TearDown();
  }
  static int Kinds(const TKProject* AProject, TKObjectType AKind) {
    int n = 0;
    for (const auto& o : AProject->Objects) n += o->ObjectType() == AKind ? 1 : 0;
    return n;
  }
  TScriptedSession Session;
  TSummaryOnly Summary;
};

// The same commands on a display of their own under a window manager.
class RecordingCommandsX11 : public RecordingCommandsTest {};

}  // namespace

TEST_F(RecordingCommandsTest, ANewScreenRecordingOpensInTheLastFreeSlotAtTheRecordingsSize) {
  // Four open projects leave a single slot, index 5. The recording takes it, which is why the
  // command is off at the end of the test.
  for (int i = 0; i < 4; ++i) ASSERT_NE(NewProject(), nullptr);
  Settings.ShowSRConfigurator = true;
  Session.Screen = true;
  Session.Write = [](const QString& AFolder) { ASSERT_TRUE(WriteScreenRecording(AFolder, 1920, 1080)); };
  Session.Shots = {{100, Home->File("unused.png")}};

  // Triggering a disabled action does nothing, so the states are brought up to date first.
  editor->ActionManager.UpdateActions();
  Action("actNewSR")->trigger();

  TKProject* p = editor->ActiveProject;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(editor->Projects[5].get(), p);
  EXPECT_EQ(Session.Slot, 5);
  EXPECT_EQ(Session.Target, p);
  EXPECT_EQ(Session.Dir, p->TempFolder);
  EXPECT_FALSE(Session.ToVideo);
  EXPECT_EQ(Session.GivenName, QString());
  EXPECT_TRUE(Session.WindowHiddenDuring);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_FALSE(Session.IsWorking);
  EXPECT_TRUE(Session.Shots.isEmpty());
  // The result, 1 for a recording made, is noted before the session is set idle. A change in the
  // order of these steps shows up here.
  EXPECT_EQ(Session.Steps, QStringList({"wizard1:NewSR_StartConfigurator", "execute:NewSR_Execute",
                                        "idle:NewSR_Res_1"}));

  EXPECT_TRUE(p->CreatedFromRecorder);
  int w = 0, h = 0;
  p->GetProjectSize(w, h);
  // The project takes the size of the recorded picture, and the size property keeps the same
  // numbers as its original size.
  EXPECT_EQ(QSize(w, h), QSize(1920, 1080));
  auto* size = dynamic_cast<TKPropProjectSize*>(p->GetProperty(ptProjectSize, true));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(QSize(size->OriginalWidth(), size->OriginalHeight()), QSize(1920, 1080));
  EXPECT_FLOAT_EQ(p->InterfaceOptions.DesignScale, editor->ComputeDesignScale(1920, 1080));
  EXPECT_EQ(Kinds(p, otScreenRecorder), 1);
  EXPECT_EQ(editor->actClickProject[5]->text(), p->ObjectName());
  EXPECT_FALSE(editor->panelIntro->isVisible());

  // five projects open: the command is off, and reached anyway it does nothing
  editor->ActionManager.UpdateActions();
  EXPECT_FALSE(Action("actNewSR")->isEnabled());
  // A direct call goes past the disabled action, so the command itself has to refuse when no slot
  // is free.
  editor->actNewSRExecute();
  EXPECT_EQ(Session.Sessions, 1);
  EXPECT_EQ(editor->ActiveProject, p);
}

TEST_F(RecordingCommandsTest, ANewScreenRecordingWithoutObjectsFreesItsProject) {
  struct Case {
    const char* name;
    bool result;
    QString lastStep;
  };
  // a session closed without a recording; one stopped whose files cannot be added
  const Case cases[] = {{"closed", false, "NewSR_End0"}, {"nothing to add", true, "Add Screen Recorder End_0_1000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session.Result = c.result;
    Session.Screen = true;
    Session.Shots = {{100, Home->File("shot.png")}};
    editor->actNewSRExecute();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(editor->ActiveProject, nullptr);
    // Checked first because an empty path would make QDir look at the current directory, and the
    // next check would say nothing about the project's folder.
    EXPECT_FALSE(Session.Dir.isEmpty());
    EXPECT_FALSE(QDir(Session.Dir).exists()) << "the new project's working folder is left behind";
    EXPECT_TRUE(editor->panelIntro->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(Session.IsWorking);
    EXPECT_TRUE(Session.Shots.isEmpty());
    // A screenshot was taken in both cases, yet a new recording asks no question about it.
    EXPECT_TRUE(ScriptedBoxes().Shown.empty());
    EXPECT_EQ(Settings.LastStep.Get(), c.lastStep);
  }
}

TEST_F(RecordingCommandsTest, ARecordingIntoTheOpenProjectOffersScreenshotsOnlyWithoutOne) {
  QImage picture(32, 24, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(Home->File("a.png")));
  ASSERT_TRUE(picture.save(Home->File("b.png")));
  const TKScreenShotsArray two = {{0, Home->File("a.png")}, {500, Home->File("b.png")}};
  struct Case {
    const char* name;
    bool recorded;
    TKScreenShotsArray shots;
    int answer;  // 0: no question expected
    int screens, images;
  };
  // The question comes only when nothing was recorded and there are screenshots. Yes adds each of
  // the two as an image; in the other rows no image is added. The list of shots is emptied in
  // every case.
  const Case cases[] = {
      {"recording: screenshots dropped", true, two, 0, 1, 0},
      {"no recording, screenshots taken", false, two, mrYes, 0, 2},
      {"no recording, screenshots declined", false, two, mrNo, 0, 0},
      {"no recording, no screenshots", false, {}, 0, 0, 0},
  };
  Settings.ShowSRConfigurator = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a project of its own, so the objects counted below come from that case alone.
    // The four cases stay within the five projects that can be open.
    TKProject* p = NewProject();
    ASSERT_NE(p, nullptr);
    ScriptedBoxes().Clear();
    Session.Steps.clear();
    Session.Result = c.recorded;
    Session.Screen = c.recorded;
    Session.Shots = c.shots;
    // The lambda refers to the case of this turn of the loop, so it must not be called after the
    // turn ends; the next turn replaces it.
    Session.Write = [&](const QString& AFolder) {
      if (c.recorded) {
        ASSERT_TRUE(WriteScreenRecording(AFolder, 64, 48));
      }
    };
    // The answer is put in place beforehand because the question is asked and answered while the
    // command runs.
    if (c.answer) Answer(c.answer);

    editor->actaddScreenRecordingExecute();

    EXPECT_EQ(Session.Target, p);
    EXPECT_EQ(Session.Dir, p->TempFolder);
    EXPECT_EQ(Session.Slot, -1);  // the slot is left as it was
    EXPECT_TRUE(Session.WindowHiddenDuring);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(Session.IsWorking);
    EXPECT_TRUE(Session.Shots.isEmpty());
    EXPECT_EQ(Session.Steps.value(0), "wizard1:AddSR_StartConfigurator");
    ASSERT_EQ(ScriptedBoxes().Shown.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(ScriptedBoxes().Shown[0].Text, "Do you want to import the screenshots?");
      EXPECT_EQ(ScriptedBoxes().Shown[0].Buttons, mbYesNo);
    }
    EXPECT_EQ(Kinds(p, otScreenRecorder), c.screens);
    EXPECT_EQ(Kinds(p, otImage), c.images);
    if (c.screens) {
      ASSERT_NE(p->SelectedObject, nullptr);
      EXPECT_EQ(p->SelectedObject->ObjectType(), otScreenRecorder);
    }
  }
}

TEST_F(RecordingCommandsTest, ADirectRecordingIsSelectedInTheRecordingsListAndSummed) {
  const QString folder = Home->File("Recordings");
  ASSERT_TRUE(QDir().mkpath(folder));
  Settings.RecordingsFolders[1].Set(folder);
  // the start page's recordings list
  QListView* list = editor->panelIntro->ListRecordings;
  QStringList clicked;
  // The list must report a click on the new file as well; making it the current row would not fill
  // this record.
  QObject::connect(list, &QListView::clicked, [&](const QModelIndex& AIndex) { clicked << AIndex.data().toString(); });
  editor->panelIntro->btnProjects->click();

  struct Case {
    bool screen, camera, mic, sound;
    int format;
    QString file;
  };
  // Sound alone ends up as .m4a whatever the format, as the first two rows show with formats 1 and
  // 6. With a picture, format 6 goes with .gif and format 1 with .mp4.
  const Case cases[] = {
      {false, false, true, false, 1, "Recording 1.m4a"},
      {false, false, true, true, 6, "Recording 2.m4a"},
      {true, false, true, false, 6, "Recording 3.gif"},
      {false, true, false, false, 1, "Recording 4.mp4"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    ++n;
    Settings.VideoFormat = c.format;
    Session.Screen = c.screen, Session.Camera = c.camera, Session.Mic = c.mic, Session.Sound = c.sound;
    // The session gives the name without an extension, so the command has to come up with the full
    // file name that the summary is checked for.
    Session.FileName = QString("Recording %1").arg(n);
    Session.Write = [&](const QString& AFolder) { ASSERT_TRUE(WriteFinished(AFolder + c.file)); };
    // the voice kept beside a GIF is named in the summary too
    Session.Beside = c.file.endsWith(".gif") ? QStringList{folder + "/Voice 3.m4a"} : QStringList();

    editor->actNewVideoExecute();

    EXPECT_TRUE(Session.ToVideo);
    // Direct recordings go to the recordings folder instead of a project's working folder, again
    // with the slash at the end.
    EXPECT_EQ(Session.Dir, folder + "/");
    EXPECT_EQ(Session.GivenName, QString());
    EXPECT_TRUE(Session.WindowHiddenDuring);
    EXPECT_FALSE(Session.IsWorking);
    // Steps is not cleared between the cases, so this case's two entries are looked up from the
    // end.
    EXPECT_EQ(Session.Steps.value(Session.Steps.size() - 2), "execute:NewVR_Execute");
    EXPECT_EQ(Session.Steps.last(), "idle:NewVR_Res_1");
    EXPECT_EQ(Settings.LastStep.Get(), "NewVR_End1");
    // value() returns an empty string for a missing entry, so a summary that was not shown fails
    // the check instead of reading past the list.
    EXPECT_EQ(Summary.Summaries.value(n - 1), folder + "/" + c.file);
    EXPECT_EQ(Summary.SummedBeside.value(n - 1), Session.Beside);
    EXPECT_EQ(Summary.DimmedDuring.value(n - 1), true);
    EXPECT_FALSE(editor->ClientInActive());
    // Read without waiting: the new file must be in the list and current by the time the command
    // returns.
    EXPECT_EQ(list->currentIndex().data().toString(), c.file);
    EXPECT_EQ(clicked.value(n - 1), c.file);
    EXPECT_EQ(editor->panelIntro->pageIntroViewer->currentIndex(), 0);
  }
}

TEST_F(RecordingCommandsTest, TheVideoWizardsNameIsPassedOnlyWhenTheUserChangedIt) {
  // The milliseconds are not padded, 8 gives "-8", which is why the pattern further down accepts
  // one to three digits.
  EXPECT_EQ(TEditor::ProposedRecordingName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 8))),
            "Recording 26-03-04 05-06-07-8");
  Settings.ShowVRConfigurator = true;
  // Without a recording each run ends right after the session; the name handed over can still be
  // checked, and no summary may appear.
  Session.Result = false;
  struct Case {
    const char* name;
    bool confirmed;
    std::function<QString(const QString&)> typed;
    QString passed;
  };
  // Blanks around the name and the .mp4 ending are removed before it is compared with the
  // proposal, so the first row counts as unchanged and passes nothing. Slashes become dashes, so a
  // typed path turns into a plain name within the recordings folder. A name of only ".." or blanks
  // passes nothing either.
  const Case cases[] = {
      {"unchanged", true, [](const QString& P) { return P + ".mp4"; }, ""},
      {"own name", true, [](const QString&) { return "  My take.mp4 "; }, "My take"},
      {"dotted folder", true, [](const QString&) { return "../../etc/cron.d/job"; }, "..-..-etc-cron.d-job"},
      {"parent alone", true, [](const QString&) { return ".."; }, ""},
      {"blank", true, [](const QString&) { return "   "; }, ""},
      {"cancelled", false, [](const QString&) { return "Other"; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session.WizardConfirmed = c.confirmed;
    Session.Typed = c.typed;
    // Emptied so that the pattern below can match only a proposal made in this turn.
    Session.Proposal.clear();
    editor->actNewVideoExecute();
    EXPECT_TRUE(QRegularExpression(R"(^Recording \d\d-\d\d-\d\d \d\d-\d\d-\d\d-\d{1,3}$)").match(Session.Proposal).hasMatch())
        << Session.Proposal.toStdString();
    EXPECT_EQ(Session.GivenName, c.passed);
    EXPECT_EQ(Settings.LastStep.Get(), "NewVR_End0");
    EXPECT_TRUE(Summary.Summaries.isEmpty());
  }
}

TEST_F(RecordingCommandsTest, NoSessionStartsWhileTheRecorderIsWorking) {
  // With a project open, the command that adds to one has a target, and the busy recorder is what
  // must hold it back.
  ASSERT_NE(NewProject(), nullptr);
  Session.IsWorking = true;
  editor->actNewSRExecute();
  editor->actaddScreenRecordingExecute();
  editor->actNewVideoExecute();
  EXPECT_EQ(Session.Sessions, 0);
  // A command that refuses must leave the flag alone, since it belongs to the session already
  // running.
  EXPECT_TRUE(Session.IsWorking);
  EXPECT_TRUE(editor->isVisible());
  // New Video stays on all the same
  editor->ActionManager.UpdateActions();
  // As this action stays enabled, the refusal checked above has to come from the command itself.
  EXPECT_TRUE(Action("actNewVideo")->isEnabled());
  EXPECT_FALSE(Action("actNewSR")->isEnabled());
}

TEST_F(RecordingCommandsTest, WithoutARecorderSessionTheRecordingCommandsAndTheirButtonsAreOff) {
  ASSERT_NE(NewProject(), nullptr);
  const char* const commands[] = {"actNewSR", "actNewVideo", "actaddScreenRecording"};
  const QList<QWidget*> buttons = {editor->panelObjects->btnRecord, editor->panelIntro->btnnewsr,
                                   editor->panelIntro->btnNewVideo};
  // The session is taken away and put back, so the commands and buttons must follow in both
  // directions.
  for (const bool installed : {true, false, true}) {
    SCOPED_TRACE(installed);
    SetRecorderSession(installed ? &Session : nullptr);
    editor->ActionManager.UpdateActions();
    for (const char* name : commands) EXPECT_EQ(Action(name)->isEnabled(), installed) << name;
    for (QWidget* b : buttons) EXPECT_EQ(b->isEnabled(), installed) << b->objectName().toStdString();
  }
}

// The window hidden for a recording comes back where the user left it, not where the window
// manager puts a new window.
TEST_F(RecordingCommandsX11, AfterARecordingTheWindowComesBackWhereItWas) {
  // The fixture showed the window before any manager was running; hiding it lets the manager take
  // it over when it is shown again.
  editor->hide();
  const auto wm = StartWindowManager();
  // A fatal failure inside a called helper ends only the helper, so the test has to look for it
  // here.
  ASSERT_FALSE(HasFailure());
  editor->showNormal();
  ASSERT_TRUE(WaitFor([&] { return Listed(editor->winId()) && editor->windowHandle()->isExposed(); }));
  editor->resize(900, 600);
  // moved as the user moves it: through the manager, so the program never names a place itself
  const QPoint placed = editor->pos();
  {
    const auto connections = LockXConnections();
    // The move is asked for over a second connection, as another client would do it. XSync waits
    // until the server has handled the request before that connection is closed.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XMoveWindow(d, editor->winId(), placed.x() + 237, placed.y() + 181);
    XSync(d, False);
    XCloseDisplay(d);
  }
  ASSERT_TRUE(WaitFor([&] { return editor->pos() != placed; }));
  // Read back once the move has arrived instead of calculated, so the place compared later is the
  // one the editor itself reports.
  const QPoint place = editor->pos();

  // the session lasts until the manager has let the hidden window go
  const WId window = editor->winId();
  Session.Result = false;
  // Without this wait the window could be shown again before the manager had let it go, and the
  // test would not reach the case where the manager places it anew.
  Session.Write = [&](const QString&) { EXPECT_TRUE(WaitFor([&] { return !Listed(window); })); };
  editor->actNewSRExecute();
  EXPECT_TRUE(Session.WindowHiddenDuring);
  // The same window id has to come back. The position gets a wait of its own, because the window
  // may still be moved after it is first exposed.
  ASSERT_TRUE(WaitFor([&] { return Listed(window) && editor->windowHandle()->isExposed(); }));
  EXPECT_TRUE(WaitFor([&] { return editor->pos() == place; }))
      << editor->pos().x() << "," << editor->pos().y() << " instead of " << place.x() << "," << place.y();
}
