// The File commands: New Blank through its dialog, Open of projects and videos, the recent entries,
// Save and Save As with their failures, Close All and Exit with a cancelled prompt, and the step
// markers each road leaves.

#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <stdexcept>

#include "EditorFixture.h"
#include "NoFileOverride.h"
#include "editor/UKCaptionBar.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKProgress.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "foundation/UKSettings.h"
#include "platform/media/MediaSinkWriter.h"
#include "uikit/UKWidgets.h"

namespace {

// File dialogs that answer from a queue and note the step marker stored when they were asked.
class TMarkingFileDialogs final : public IKFileDialogs {
public:
  // The request is recorded before the answer is taken, so Markers holds the step that was stored
  // at the moment the command asked, not one set after the dialog returned.
  QString GetOpenFileName(QWidget*, const QString& AFolder, const QString& AFilter) override {
    Asked("open", AFolder, AFilter);
    return Next();
  }
  QString GetSaveFileName(QWidget*, const QString& AProposed, const QString& AFilter, const QString&) override {
    Asked("save", AProposed, AFilter);
    return Next();
  }
  QString GetExistingDirectory(QWidget*, const QString&) override { return Next(); }
  // Answers are used front first, one per dialog. Once the queue is empty, Next returns a null
  // string, which the tests use as a cancelled dialog.
  std::deque<QString> Answers;
  // Parallel lists with one entry per open or save request, so the same index describes the same
  // request. GetExistingDirectory adds nothing here, though it does take an answer from the queue.
  QStringList Markers, Proposed, Filters, Kinds;

private:
  void Asked(const char* AKind, const QString& AProposed, const QString& AFilter) {
    Kinds << QLatin1String(AKind);
    Markers << Settings.LastStep.Get();
    Proposed << AProposed;
    Filters << AFilter;
  }
  QString Next() {
    if (Answers.empty()) return {};
    const QString a = Answers.front();
    Answers.pop_front();
    return a;
  }
};

// A project whose writing fails the way the test says, noting the marker stored when it was asked.
class TFailingProject final : public TKProject {
public:
  // Tests change this between calls to let the same project fail first and write normally
  // afterwards. With fkNone the call falls through to the real writer.
  enum TKind { fkStdException, fkOtherException, fkErrorText, fkNone } Kind = fkNone;
  QString SaveToFile(const QString& AFileName) override {
    // Noted before the switch, so a failing attempt counts too and the size of Markers equals the
    // number of write attempts.
    Markers << Settings.LastStep.Get();
    switch (Kind) {
      case fkStdException:
        throw std::runtime_error("the disk went away");
      case fkOtherException:
        // An int is not a std::exception, so a handler for that type misses it. The caller needs a
        // catch-all, and has no message to show but its own.
        throw 42;
      case fkErrorText:
        return QStringLiteral("Invalid file path.");
      case fkNone:
        break;
    }
    return TKProject::SaveToFile(AFileName);
  }
  QStringList Markers;
};

// An H.264 clip written by the program's own encoder, AWidth × AHeight, 15 frames at 30 fps.
bool WriteClip(const QString& AFile, int AWidth, int AHeight) {
  // Describes the encoded stream as well as the raw frames fed to it. The two calls differ only in
  // subtype and bitrate, which keeps size and frame rate the same on both sides.
  auto type = [&](TMFFormat ASubtype, uint32_t ABitrate) {
    TMFMediaType t;
    t.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    t.SetGUID(MF_MT_SUBTYPE, ASubtype);
    t.SetUINT32(MF_MT_AVG_BITRATE, ABitrate);
    // Both numbers share one 64-bit value: width in the upper half, height in the lower, so 320 ×
    // 240 is (320 << 32) | 240. The cast before the shift is needed, as shifting a 32-bit int by
    // 32 is undefined. The frame rate is packed the same way as 30 over 1.
    t.SetUINT64(MF_MT_FRAME_SIZE, (uint64_t(AWidth) << 32) | uint32_t(AHeight));
    t.SetUINT64(MF_MT_FRAME_RATE, (uint64_t(30) << 32) | 1);
    return t;
  };
  std::unique_ptr<TMFSinkWriter> w;
  HRESULT hr = MFCreateSinkWriterFromURL(AFile, nullptr, w);
  uint32_t v = 0;
  // Each step runs only if the ones before it succeeded, so hr keeps the first failure and the
  // function reports it at the end.
  if (SUCCEEDED(hr)) hr = w->AddStream(type(MFVideoFormat_H264, 1000000), v);
  if (SUCCEEDED(hr)) hr = w->SetInputMediaType(v, type(MFVideoFormat_RGB32, 0), nullptr);
  if (SUCCEEDED(hr)) hr = w->BeginWriting();
  // RGB32 takes four bytes per pixel; a 320 × 240 frame is 307200 bytes.
  std::vector<uint8_t> frame(size_t(AWidth) * size_t(AHeight) * 4);
  for (int i = 0; i < 15 && SUCCEEDED(hr); ++i) {
    // Each frame is one flat grey, a step of 16 brighter than the last. The fifteenth has 14 * 16
    // = 224, which still fits a byte.
    std::fill(frame.begin(), frame.end(), uint8_t(i * 16));
    // Times are in units of 100 ns. The start is multiplied out before dividing so that rounding
    // does not add up: frame 3 starts at 1000000, whereas three durations of 333333 would give
    // 999999.
    const TMFSample s{frame.data(), uint32_t(frame.size()), i * 10000000LL / 30, 10000000LL / 30, false};
    hr = w->WriteSample(v, s);
  }
  if (SUCCEEDED(hr)) hr = w->Finalize();
  return SUCCEEDED(hr);
}

class TFileActionsTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    SetFileDialogs(&Marking);
  }
  void TearDown() override {
    // The globals are cleared before the form is destroyed and before the base class tears down,
    // so nothing running there can reach a dead object. The New Blank dialog is a local of its
    // test and is already gone by now.
    kProgressForm = nullptr;
    newblankproject = nullptr;
    Progress.reset();
    TEditorTest::TearDown();
  }
  // Puts AProject into the first free slot as the commands do and makes it active.
  template <class T>
  T* Adopt(std::unique_ptr<T> AProject) {
    // The raw pointer is taken first because the move below leaves AProject empty. The editor owns
    // the project from then on, and the pointer is good until its slot is closed. A slot must be
    // free, since the result of FreeSlot is used as an index unchecked.
    T* p = AProject.get();
    const int slot = editor->FreeSlot();
    editor->Projects[size_t(slot)] = std::move(AProject);
    editor->actClickProjectExecute(slot);
    return p;
  }
  // Runs AAct on the modal dialog once it shows.
  static void WhenShown(QDialog* ADialog, std::function<void()> AAct) {
    // Call this before the command that opens the dialog. The command blocks in the dialog's own
    // event loop, and the zero timer fires from that loop, when the dialog is already modal.
    // ADialog as context drops the timer if the dialog is destroyed first.
    QTimer::singleShot(0, ADialog, [ADialog, AAct] {
      EXPECT_EQ(QApplication::activeModalWidget(), ADialog);
      AAct();
      // A dialog left open would keep the command, and with it the whole test run, waiting for
      // ever. It is reported as a failure and then rejected so that the test can go on.
      if (ADialog->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        ADialog->reject();
      }
    });
  }
  void UseProgressForm() {
    // The form belongs to the fixture, while the global only points to it. A test that wants to go
    // back to working without a form sets the global to null itself.
    Progress = std::make_unique<TkProgressForm>();
    kProgressForm = Progress.get();
  }
  // The caption of the slot's entry on the Projects menu.
  QString SlotCaption(const TKProject* AProject) const {
    // Slots count from 1, so index 0 is not searched. A project that is in no slot gives a null
    // string.
    for (int i = 1; i <= TEditor::MaxProjects; ++i)
      if (editor->Projects[size_t(i)].get() == AProject) return editor->actClickProject[size_t(i)]->text();
    return {};
  }

  TMarkingFileDialogs Marking;
  std::unique_ptr<TkProgressForm> Progress;
};

}  // namespace

TEST_F(TFileActionsTest, NewBlankTakesNameAndSizeFromTheDialogAndCancelBringsTheStartPageBack) {
  Tnewblankproject dialog;
  newblankproject = &dialog;
  // The window has to be shown, because isVisible is false for a child of a hidden window and the
  // start page checks would say nothing.
  editor->show();
  WhenShown(&dialog, [&] {
    EXPECT_EQ(dialog.edName->text(), "Untitled Project");
    EXPECT_EQ(dialog.edWidth->value(), 1280);
    EXPECT_EQ(dialog.edHeight->value(), 720);
    EXPECT_TRUE(editor->ClientInActive());
    EXPECT_FALSE(editor->panelIntro->isVisible());
    dialog.cbpresets->setCurrentIndex(5);  // 1920 x 1080
    dialog.edName->setText("Tour ä");
    QTest::mouseClick(dialog.btnCreate, Qt::LeftButton);
  });
  Action("actNewProject")->trigger();
  // The trigger returns only after the dialog has closed, so the new project is already in place
  // here.
  TKProject* p = editor->ActiveProject;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(editor->Projects[1].get(), p);
  int w = 0, h = 0;
  p->GetProjectSize(w, h);
  EXPECT_EQ(QSize(w, h), QSize(1920, 1080));
  EXPECT_EQ(p->ObjectName(), "Tour ä");
  EXPECT_TRUE(p->Modified());
  EXPECT_FLOAT_EQ(p->InterfaceOptions.DesignScale, editor->ComputeDesignScale(1920, 1080));
  EXPECT_EQ(SlotCaption(p), "Tour ä");
  EXPECT_TRUE(editor->Menus[6]->isEnabled());
  EXPECT_FALSE(editor->ClientInActive());

  // cancelled with a project open: nothing new, the project stays
  WhenShown(&dialog, [&] { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
  Action("actNewProject")->trigger();
  EXPECT_EQ(OpenCount(), 1);
  EXPECT_EQ(editor->ActiveProject, p);
  EXPECT_FALSE(editor->ClientInActive());

  // cancelled on the start page: the start page comes back
  Answer(mrNo);
  // The new project counts as modified, so closing it asks first and takes the No queued above. A
  // result of 1 means closed; the failed save test expects 2 for a project that stays open.
  ASSERT_EQ(editor->CloseActiveProject(), 1);
  WhenShown(&dialog, [&] { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
  Action("actNewProject")->trigger();
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_TRUE(editor->panelIntro->isVisible());

  // five open: no dialog at all
  newblankproject = nullptr;
  for (int i = 0; i < 5; ++i) ASSERT_NE(NewProject(), nullptr);
  newblankproject = &dialog;
  // WhenShown does not fit here, since it expects the dialog to be modal. If no event loop runs
  // this timer, it simply goes away with the dialog.
  QTimer::singleShot(0, &dialog, [&] {
    if (dialog.isVisible()) {
      ADD_FAILURE() << "the dialog showed with every slot taken";
      dialog.reject();
    }
  });
  // Called directly instead of through the action, because triggering a disabled action does
  // nothing and the check for free slots would then go untested.
  editor->actNewProjectExecute();
  EXPECT_EQ(OpenCount(), 5);
}

TEST_F(TFileActionsTest, OpenTakesProjectsAnyCaseOfTheExtensionAndVideosAsNewProjectsOfTheirSize) {
  const QString project = SavedProject(QStringLiteral("Tour.orq"), 2);
  const QString shout = Settings.ProjectsFolder.Get() + QStringLiteral("/LOUD Übung.ORQ");
  ASSERT_TRUE(QFile::copy(project, shout));
  const QString clip = Home->File(QStringLiteral("Clips/clip.mp4"));
  QDir().mkpath(Home->File(QStringLiteral("Clips")));
  ASSERT_TRUE(WriteClip(clip, 320, 240));
  // the readers go by what is in the file, so the clip opens under a Matroska name as well
  const QString mkv = Home->File(QStringLiteral("Clips/Clip.mkv"));
  ASSERT_TRUE(QFile::copy(clip, mkv));
  const QString broken = Home->File(QStringLiteral("Clips/broken.mp4"));
  // The extension promises a video but the content is 4096 times the same letter, so the open has
  // to fail on the content.
  ASSERT_TRUE(WriteBytes(broken, QByteArray(4096, 'x')));

  struct TCase {
    QString File;
    int Objects;  // -1: no project
    QSize Size;
    // An empty LastMarker means that the marker is not compared for this case.
    QString Name, LastMarker, Folder;
  };
  const std::vector<TCase> cases = {
      {project, 2, {1280, 720}, "Tour", "OpenProject End", Settings.ProjectsFolder.Get()},
      // the name stored inside the project
      {shout, 2, {1280, 720}, "Tour", "OpenProject End", Settings.ProjectsFolder.Get()},
      // a project without a file autosaves its description once it shows, with markers of its own
      {mkv, 1, {320, 240}, "Untitled Project", "", Settings.ProjectsFolder.Get()},
      {broken, -1, {}, {}, "Open Dialog End", Settings.ProjectsFolder.Get()},
      {QString(), -1, {}, {}, "Open Dialog End", Settings.ProjectsFolder.Get()},
  };
  UseProgressForm();
  editor->show();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    Marking.Answers = {c.File};
    Marking.Markers.clear();
    Action("actOpenProject")->trigger();
    // Markers is cleared for each case and so must hold exactly one entry. Proposed and Filters
    // keep growing through the loop, which is why the checks read their last or first entry.
    ASSERT_EQ(Marking.Markers, QStringList{"Open Dialog Execute"});
    EXPECT_EQ(Marking.Proposed.last(), c.Folder);
    if (!c.LastMarker.isEmpty()) {
      EXPECT_EQ(Settings.LastStep.Get(), c.LastMarker);
    }
    EXPECT_FALSE(editor->ClientInActive());
    if (c.Objects < 0) {
      EXPECT_EQ(editor->ActiveProject, nullptr);
      EXPECT_EQ(OpenCount(), 0);
      EXPECT_TRUE(editor->panelIntro->isVisible());
      continue;
    }
    TKProject* p = editor->ActiveProject;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(int(p->Objects.size()), c.Objects);
    int w = 0, h = 0;
    p->GetProjectSize(w, h);
    EXPECT_EQ(QSize(w, h), c.Size);
    EXPECT_EQ(ProjectDisplayName(p), c.Name);
    EXPECT_EQ(SlotCaption(p), c.Name);
    EXPECT_FALSE(editor->panelIntro->isVisible());
    // Only the clip case has a single object. The clip runs for 15 frames at 30 fps, half a
    // second, and the tolerance of 34 is just over one frame in milliseconds.
    if (c.Objects == 1) {
      EXPECT_NEAR(p->TimeEnd(), p->Objects[0]->TimeEnd(), 34);  // shrunk to the clip
    }
    // An answer is queued only when the prompt will come. An unused one would stay in the queue
    // and answer a prompt of a later case.
    if (p->Modified()) Answer(mrNo);
    EXPECT_EQ(editor->CloseActiveProject(), 1);
  }
  // the filter offers every kind the command opens, under its own text
  const QStringList filters = Marking.Filters.first().split(";;");
  // Qt separates name filters with two semicolons, so the seven parts are the seven entries of the
  // dialog's type list.
  ASSERT_EQ(filters.size(), 7);
  EXPECT_TRUE(filters[1].startsWith("Orlendra Project (*.orq) ("));
}

TEST_F(TFileActionsTest, RecentEntriesGoByTheirTagAndWaitForTheStartUpOpen) {
  // The two files differ in their number of objects, 1 and 3, so the count alone tells which one
  // was opened.
  const QString a = SavedProject(QStringLiteral("A.orq")), b = SavedProject(QStringLiteral("B.orq"), 3);
  Settings.RecentProjects[1].Set(a);
  Settings.RecentProjects[2].Set(b);
  editor->UpdateRecentProjects();
  QAction tag0, tag11, tag1;
  SetTag(&tag0, 0);
  SetTag(&tag11, 11);
  SetTag(&tag1, 1);
  // Carries a valid Tag but is neither an action nor a tile, so it shows that the Tag alone is not
  // enough to open something.
  QObject plain;
  SetTag(&plain, 1);
  TKRecentButton* tile2 = editor->panelIntro->btnrecent[2];
  struct TCase {
    const char* Name;
    QObject* Sender;
    bool TimerRunning;
    int Objects;  // of the opened project; 0: nothing opened
  };
  const std::vector<TCase> cases = {
      {"Tag 0", &tag0, false, 0},     {"Tag 11", &tag11, false, 0},    {"no action or tile", &plain, false, 0},
      {"start-up open runs", &tag1, true, 0}, {"Tag 1", &tag1, false, 1}, {"tile 2", tile2, false, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A value no command writes. Finding it unchanged afterwards proves that the command returned
    // before its first marker.
    Settings.LastStep.Set("before");
    // Only the fact that the timer is running matters. It is stopped right after the call so that
    // it cannot fire during a later case.
    if (c.TimerRunning) editor->TimerOpenProject->start();
    editor->actRecentExecute(c.Sender);
    editor->TimerOpenProject->stop();
    if (c.Objects == 0) {
      EXPECT_EQ(OpenCount(), 0);
      EXPECT_EQ(Settings.LastStep.Get(), "before");
      continue;
    }
    ASSERT_NE(editor->ActiveProject, nullptr);
    EXPECT_EQ(int(editor->ActiveProject->Objects.size()), c.Objects);
    EXPECT_EQ(Settings.LastStep.Get(), "OpenProjectRecent End");
    EXPECT_FALSE(editor->panelIntro->isVisible());
    EXPECT_EQ(editor->CloseActiveProject(), 1);
  }
  // the Open Recent items carry their slot as Tag and open it
  ASSERT_EQ(editor->OpenRecentMenu->actions().size(), 2);
  // Read at this point and not taken to be b, since the opens above can have changed the order of
  // the list and the trigger below can change it again.
  const QString second = Settings.RecentProjects[2].Get();
  EXPECT_EQ(TagOf(editor->OpenRecentMenu->actions()[1]), 2);
  editor->OpenRecentMenu->actions()[1]->trigger();
  ASSERT_NE(editor->ActiveProject, nullptr);
  EXPECT_EQ(editor->ActiveProject->Path + editor->ActiveProject->FileName, second);
}

TEST_F(TFileActionsTest, AFirstSaveGoesThroughSaveAsAndTheNextWritesSilently) {
  TKProject* p = NewProject();
  p->AddShape();
  // The play head belongs to the timeline, not to the project. Saving has to carry it into the
  // project's interface options, which is checked below.
  editor->Timeline->PlayHead = 1500;
  const QString target = Settings.ProjectsFolder.Get() + QStringLiteral("/Erste Fassung.orq");
  Marking.Answers = {target};
  Action("actSaveProject")->trigger();
  // Save was triggered, yet one save dialog appeared: a project without a file is sent on to Save
  // As.
  ASSERT_EQ(Marking.Kinds, QStringList{"save"});
  // The proposal is the projects folder and the project's name, without an extension.
  EXPECT_EQ(Marking.Proposed.first(), Settings.ProjectsFolder.Get() + "/Untitled Project");
  EXPECT_EQ(Marking.Markers.first(), "Save Dialog Execute");
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(editor->ErrorProjectSave, QString());
  EXPECT_EQ(Settings.LastStep.Get(), "SaveAs Saving End");
  EXPECT_EQ(p->InterfaceOptions.Timeline_PlayHead, 1500);
  EXPECT_EQ(Settings.RecentProjects[1].Get(), target);

  // the next Save asks nothing and writes the same file
  p->AddShape();
  Action("actSaveProject")->trigger();
  EXPECT_EQ(Marking.Kinds.size(), 1);
  EXPECT_EQ(Settings.LastStep.Get(), "Save Saving End");
  // Read back into a fresh project, so the two shapes must come from the file and not from memory.
  TKProject reread;
  ASSERT_EQ(reread.OpenFromFile(target), QString());
  EXPECT_EQ(reread.Objects.size(), 2u);
  EXPECT_FALSE(p->Modified());

  // a project opened from a file proposes its own file in Save As
  Marking.Answers = {};
  Action("actSaveAs")->trigger();
  EXPECT_EQ(Marking.Proposed.last(), target);
  // A cancelled dialog leaves a text here just as a failed write does. An empty string is what
  // stands for a completed save.
  EXPECT_EQ(editor->ErrorProjectSave, "The project was not saved.");  // cancelled
}

TEST_F(TFileActionsTest, SaveAsRenamesProjectCaptionTabMenuEntryAndRecentList) {
  TKProject* other = NewProject();
  TKProject* p = NewProject();
  ASSERT_NE(other, p);
  const QString target = Settings.ProjectsFolder.Get() + QStringLiteral("/Bilanz & Ausblick.orq");
  Marking.Answers = {target};
  UseProgressForm();
  Action("actSaveAs")->trigger();
  ASSERT_EQ(editor->ErrorProjectSave, QString());
  EXPECT_EQ(p->ObjectName(), "Bilanz & Ausblick");
  EXPECT_EQ(editor->windowTitle(), "Orlendra - Bilanz & Ausblick");
  // Menus and tabs read a single & as the mark of a shortcut key and swallow it, so it has to be
  // doubled there. The window title does not, and shows the name as it is.
  EXPECT_EQ(SlotCaption(p), "Bilanz && Ausblick");
  TKCaptionTabs* tabs = editor->scStyledForm->scStyledFormTabs;
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Bilanz && Ausblick");
  EXPECT_EQ(Settings.RecentProjects[1].Get(), target);
  EXPECT_EQ(Settings.ProjectsFolder.Get(), QFileInfo(target).absolutePath());
  ASSERT_FALSE(editor->OpenRecentMenu->actions().isEmpty());
  EXPECT_EQ(editor->OpenRecentMenu->actions()[0]->toolTip(), target);
  // The project in the other slot must keep its entry; only the active one was renamed.
  EXPECT_EQ(SlotCaption(other), "Untitled Project");
}

TEST_F(TFileActionsTest, AFailedSaveShowsWhyAndChangesNeitherNameNorRecentList) {
  struct TCase {
    const char* Name;
    TFailingProject::TKind Kind;
    bool ProgressForm;
    QString Reason;
  };
  const std::vector<TCase> cases = {
      {"exception in the progress form", TFailingProject::fkStdException, true, "the disk went away"},
      {"other exception in the progress form", TFailingProject::fkOtherException, true,
       "The project could not be written."},
      {"exception without the form", TFailingProject::fkStdException, false, "the disk went away"},
      {"error text", TFailingProject::fkErrorText, true, "Invalid file path."},
  };
  // This file is never opened. The entry is there so that a failed save that touched the list
  // would be noticed.
  Settings.RecentProjects[1].Set("/somewhere/else.orq");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.ProgressForm) UseProgressForm();
    auto* p = Adopt(std::make_unique<TFailingProject>());
    p->SetObjectName("Kept");
    p->Kind = c.Kind;
    const QString caption = SlotCaption(p);
    editor->ErrorProjectSave.clear();
    // Emptied for each case, so that the message checked below comes from this save and not from
    // the one before.
    ScriptedBoxes().Shown.clear();
    Marking.Answers = {Settings.ProjectsFolder.Get() + "/Renamed.orq"};
    Action("actSaveAs")->trigger();
    EXPECT_EQ(editor->ErrorProjectSave, c.Reason);
    EXPECT_EQ(LastText(), "The project cannot be saved.\r" + c.Reason);
    EXPECT_EQ(p->ObjectName(), "Kept");
    EXPECT_EQ(SlotCaption(p), caption);
    EXPECT_EQ(Settings.RecentProjects[1].Get(), "/somewhere/else.orq");
    // The reason is appended to the marker without a separator, so after a successful save, with
    // an empty reason, the marker is the bare text.
    EXPECT_EQ(Settings.LastStep.Get(), "SaveAs Saving End" + c.Reason);
    ASSERT_EQ(p->Markers.size(), 1);
    // The marker seen while writing tells which road was taken: through the progress form, which
    // sets a step of its own, or straight from Save As.
    EXPECT_EQ(p->Markers[0], c.ProgressForm ? "PF_Saving..._Execute" : "SaveAs Saving...");
    // the close prompt's Yes keeps the project open after the failure
    p->SetModified(true);
    // The first attempt used up the queued name. Answering Yes saves again and, as the project
    // still has no file, asks for a name once more.
    Marking.Answers = {Settings.ProjectsFolder.Get() + "/Renamed.orq"};
    Answer(mrYes);
    EXPECT_EQ(editor->CloseActiveProject(), 2);
    EXPECT_EQ(editor->ActiveProject, p);
    // With writing repaired and the project unmodified, the close needs no answer and frees the
    // slot for the next case.
    p->Kind = TFailingProject::fkNone;
    p->SetModified(false);
    editor->CloseActiveProject();
    // Without this the case that works without the form would still find the one made for the case
    // before it.
    kProgressForm = nullptr;
  }
  // Yes with the Save As dialog cancelled closes nothing either
  TKProject* p = NewProject();
  p->SetModified(true);
  Answer(mrYes);
  // The names queued in the loop are used up by now, so the Save As dialog gets a null string, the
  // same as a cancel.
  EXPECT_EQ(editor->CloseActiveProject(), 2);
  EXPECT_EQ(editor->ActiveProject, p);
}

TEST_F(TFileActionsTest, CloseAllStopsAtTheFirstCancelAndExitKeepsRunningWhenCancelled) {
  TKProject* first = NewProject();
  TKProject* second = NewProject();
  TKProject* third = NewProject();
  // Each project must be modified, or its close would not ask and the queued answers would reach
  // the wrong project.
  for (TKProject* p : {first, second, third}) p->SetModified(true);
  editor->show();
  // the active third is closed without saving, the first (now active) is cancelled
  Answer(mrNo);
  Answer(mrCancel);
  Action("actCloseAll")->trigger();
  EXPECT_EQ(OpenCount(), 2);
  EXPECT_EQ(editor->ActiveProject, first);
  EXPECT_EQ(editor->Projects[2].get(), second);
  // Two prompts for three projects: after the cancel, the second one was not even asked about.
  EXPECT_EQ(ScriptedBoxes().Shown.size(), 2u);

  // Exit cancelled: still running with that project
  Answer(mrCancel);
  Action("actExit")->trigger();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->ActiveProject, first);
  EXPECT_EQ(OpenCount(), 2);

  // while the recorder works, Close and Close All leave everything open
  TScriptedRecorderPanel recorder;
  SetRecorderPanel(&recorder);
  // No answers are queued for the two calls below, because a working recorder must stop them
  // before they close anything.
  recorder.IsWorking = true;
  editor->actCloseProjectExecute();
  editor->actCloseAllExecute();
  EXPECT_EQ(OpenCount(), 2);
  // Reset before Exit, so that the closing below is decided by the answers alone.
  recorder.IsWorking = false;

  // Exit answered No twice: everything closed, the window with it
  Answer(mrNo);
  Answer(mrNo);
  Action("actExit")->trigger();
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_FALSE(editor->isVisible());
}

TEST(FileDialogFilters, PairsBecomeNameFiltersWhosePatternsIgnoreCase) {
  struct TCase {
    QString Filter;
    QStringList Expected;
  };
  // Each letter of a pattern becomes a pair in brackets, so *.orq turns into *.[oO][rR][qQ], while
  // a digit as in mp4 stays as it is. The label is left alone, even with parentheses or stray
  // spaces of its own. A last label without a pattern is dropped, and an empty filter gives an
  // empty list.
  const std::vector<TCase> cases = {
      {"Orlendra Project (*.orq)|*.orq", {"Orlendra Project (*.orq) (*.[oO][rR][qQ])"}},
      {"Windows Media Video (*.wmv,* .wm)|*.wmv;*.wm|Matroska Media Container (*.mkv)|*.mkv",
       {"Windows Media Video (*.wmv,* .wm) (*.[wW][mM][vV] *.[wW][mM])",
        "Matroska Media Container (*.mkv) (*.[mM][kK][vV])"}},
      {"Pictures|*.png;*.jpg|dangling", {"Pictures (*.[pP][nN][gG] *.[jJ][pP][gG])"}},
      {"Image 3|*.mp4", {"Image 3 (*.[mM][pP]4)"}},
      {"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filter.toStdString());
    EXPECT_EQ(FileDialogNameFilters(c.Filter), c.Expected);
  }
  // the patterns match any case of the extension and nothing longer
  const QString pattern = FileDialogNameFilters("P|*.orq").first().section('(', -1).chopped(1);
  // The pattern was cut out after the last parenthesis, as the label may have some too, and lost
  // its closing one. The conversion anchors the expression at both ends, which is why d.orqx does
  // not match.
  const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
  for (const auto& [name, match] : std::vector<std::pair<QString, bool>>{
           {"a.orq", true}, {"B.ORQ", true}, {"c.Orq", true}, {"d.orqx", false}, {"e.orc", false}})
    EXPECT_EQ(glob.match(name).hasMatch(), match) << name.toStdString();

  // Qt's own dialog shows the text alone
  SetNonNativeFileDialogs(true);
  QFileDialog dialog;
  // HideNameFilterDetails strips the patterns from the end of each entry. The label's own (*.orq)
  // survives because the patterns stand in a second pair of parentheses behind it.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog.setNameFilter(FileDialogFilter("Orlendra Project (*.orq)|*.orq|All|*.*"));
  // The combo box exists only in the dialog Qt draws itself and is found by the object name Qt
  // gives it.
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(types->count(), 2);
  EXPECT_EQ(types->itemText(0), "Orlendra Project (*.orq)");
  EXPECT_EQ(types->itemText(1), "All");
  // The setting is not tied to this test, so it is put back for those that run afterwards.
  SetNonNativeFileDialogs(false);
}

TEST_F(TFileActionsTest, TheFirstSaveProposesTheProjectsFolderWithOrWithoutItsSeparator) {
  const QString folder = Home->File("Meine Projekte");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The same folder is stored once without and once with a trailing slash. Both rounds expect the
  // same proposal, with exactly one separator before the name.
  for (const QString& stored : QStringList{folder, folder + "/"}) {
    SCOPED_TRACE(stored.toStdString());
    Settings.ProjectsFolder.Set(stored);
    TKProject* p = NewProject();
    // the user presses Enter: the proposal with the dialog's default extension
    const QString chosen = folder + "/Untitled Project.orq";
    Marking.Answers = {chosen};
    Action("actSaveProject")->trigger();
    EXPECT_EQ(Marking.Proposed.last(), folder + "/Untitled Project");
    EXPECT_EQ(editor->ErrorProjectSave, QString());
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_EQ(JoinPath(p->Path, p->FileName), chosen);
    EXPECT_EQ(Settings.RecentProjects[1].Get(), chosen);
    editor->CloseActiveProject();
    // The second round uses the same name. A file left over from the first would satisfy the
    // exists check without anything having been written.
    QFile::remove(chosen);
  }
  // a projects folder that was deleted: the default one, made again
  Settings.ProjectsFolder.Set(Home->File("gone"));
  // Guards the next line, which deletes a whole folder tree: unless the default folder lies inside
  // the test's own home, the test ends here.
  ASSERT_TRUE(DefaultProjectsFolder.startsWith(Home->Path()));
  ASSERT_TRUE(QDir(DefaultProjectsFolder).removeRecursively());
  NewProject();
  Marking.Answers = {};
  Action("actSaveAs")->trigger();
  // Nothing is put between folder and name, because the default folder already ends with its
  // separator.
  EXPECT_EQ(Marking.Proposed.last(), DefaultProjectsFolder + "Untitled Project");
  EXPECT_TRUE(QFileInfo(DefaultProjectsFolder).isDir());
  // the open dialog starts there too
  Action("actOpenProject")->trigger();
  EXPECT_EQ(Marking.Proposed.last(), DefaultProjectsFolder);
}

TEST_F(TFileActionsTest, AReadOnlyFolderIsNamedAndTheProjectKeepsItsNameAndWork) {
  TNoFileOverride modes;
  const QString locked = Home->File("schreibgeschützt");
  ASSERT_TRUE(QDir().mkpath(locked));
  // Mode 0555 leaves reading and entering but no writing, so no file can be created inside. These
  // bits do not bind a process that may override file permissions, such as root.
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  UseProgressForm();
  const QString good = Settings.ProjectsFolder.Get() + "/Gerettet.orq";
  TKProject* p = NewProject();
  p->AddShape();
  const QString name = p->ObjectName();
  Marking.Answers = {locked + "/Neu.orq"};
  Action("actSaveAs")->trigger();
  EXPECT_EQ(LastText().toStdString(), QString("The project cannot be saved.\rThe folder " + locked + " cannot be written.").toStdString());
  EXPECT_EQ(p->ObjectName(), name);
  // The empty file name is what makes the later Save ask for a target instead of trying the locked
  // folder again.
  EXPECT_TRUE(p->FileName.isEmpty());
  EXPECT_TRUE(p->Modified());
  EXPECT_EQ(p->Objects.size(), 1u);
  // Hidden entries are listed as well, so a temporary file with a leading dot would be noticed
  // too.
  EXPECT_TRUE(QDir(locked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  // nothing lost: the next Save asks again, and a folder that can be written takes it
  Marking.Answers = {good};
  Action("actSaveProject")->trigger();
  // Two requests in all: the Save As that failed and the Save that had to ask again.
  EXPECT_EQ(Marking.Kinds.size(), 2);
  ASSERT_EQ(editor->ErrorProjectSave, QString());
  TKProject reread;
  ASSERT_EQ(reread.OpenFromFile(good), QString());
  EXPECT_EQ(reread.Objects.size(), 1u);
  ::chmod(QFile::encodeName(locked).constData(), 0755);
}
