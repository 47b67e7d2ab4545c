// The main window's commands: nothing on a menu or a button looks usable while it does nothing,
// the gates of the commands that exist, the recorder's session on close, the device report and
// what the window makes at start.

#include <QFile>
#include <QMenuBar>
#include <QScrollBar>
#include <QSysInfo>

#include "EditorFixture.h"
#include "editor/UKCaptionBar.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimelineArea.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKWidgets.h"

namespace {

using TEditorActionsTest = TEditorTest;

class TScriptedDeviceLists final : public IKDeviceLists {
public:
  QStringList DescribeWebCam() override { return {QStringLiteral("Webcam: USB Camera (1280x720)")}; }
  QStringList ListAudioDevices() override {
    return {QStringLiteral("Microphone: Built-in"), QStringLiteral("Speakers: Monitor of Built-in")};
  }
  QStringList ListScreens() override { return {QStringLiteral("Screens: 1")}; }
};

// Every item of AMenu and its submenus that is enabled without doing anything: a command without a
// handler, or a submenu with nothing enabled in it.
QStringList DeadItems(const TKActionList& AList, const QMenu* AMenu, const QString& APath = {}) {
  QStringList dead;
  for (QAction* a : AMenu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const QString path = APath + QLatin1Char('/') + a->text();
    if (QMenu* sub = a->menu()) {
      bool any = false;
      for (const QAction* s : sub->actions()) any = any || (!s->isSeparator() && s->isVisible() && s->isEnabled());
      if (a->isEnabled() && !any) dead << path + QStringLiteral(" (empty)");
      dead << DeadItems(AList, sub, path);
    } else if (a->isEnabled() && !AList.HasExecute(a)) {
      dead << path;
    }
  }
  return dead;
}

TEST_F(TEditorActionsTest, EveryMenuItemAndButtonIsEnabledWithAHandlerOrDisabled) {
  TScriptedRecorderPanel recorder;
  SetRecorderPanel(&recorder);
  AddRecentProject(Settings, SavedProject(QStringLiteral("Talk.orq")));
  editor->UpdateRecentProjects();
  editor->show();
  auto audit = [&](const char* AState) {
    SCOPED_TRACE(AState);
    editor->UpdateActions();
    QStringList dead;
    for (QMenu* menu : editor->Menus) dead << DeadItems(editor->ActionManager, menu, menu->title());
    for (QMenu* menu : {editor->pmObject, editor->pmPlayHead, editor->pmEase})
      dead << DeadItems(editor->ActionManager, menu, menu->objectName());
    // buttons: those that run a command have one; those that drop a menu down have something in it
    for (TKGlyphButton* b : editor->findChildren<TKGlyphButton*>()) {
      if (!b->isVisibleTo(editor.get()) || !b->isEnabled()) continue;
      if (b == editor->panelIntro->btnOpenItemLocation) continue;  // a click handler of its own
      if (b->BoundAction() && editor->ActionManager.HasExecute(b->BoundAction()) && !b->menu()) continue;
      if (QMenu* m = b->menu()) {
        bool any = false;
        for (const QAction* a : m->actions()) any = any || (!a->isSeparator() && a->isEnabled());
        if (any) continue;
      }
      dead << QStringLiteral("button ") + b->objectName();
    }
    EXPECT_EQ(dead, QStringList()) << AState;
  };
  audit("start page");
  TKProject* p = NewProject();
  audit("one project");
  // the Export button exports the project; the zoom and the scroll bars work
  EXPECT_TRUE(editor->btnExport->isEnabled());
  EXPECT_TRUE(editor->panelPlayer->EdZoom->isEnabled());
  EXPECT_TRUE(editor->panelTimeline->sbhtimeline->isEnabled());
  Settings.DefaultAnimationDuration = 500;
  TKObject* o = p->AddShape();
  o->AddNewTransformation(2000);
  p->SetTimePosition(o->TimeStart() + 1800);
  editor->SetSelectedObject(o, true);
  audit("an object in an animation");
  EXPECT_TRUE(Action("actSetAnimationEasing")->isEnabled());
  EXPECT_TRUE(editor->panelPlayer->btnAnimationEase->isEnabled());
  for (int i = 0; i < 4; ++i) NewProject();
  audit("five projects");
  recorder.IsWorking = true;
  audit("recorder working");
}

TEST_F(TEditorActionsTest, TheFileCommandsFollowTheirGates) {
  TScriptedRecorderPanel recorder;
  SetRecorderPanel(&recorder);
  struct TState {
    const char* Name;
    std::function<void()> Set;
    bool New, Recent, Save;
  };
  const QString recent = SavedProject(QStringLiteral("Talk.orq"));
  const std::vector<TState> states = {
      {"start page, nothing recent", [] {}, true, false, false},
      {"start page, a recent project",
       [&] {
         AddRecentProject(Settings, recent);
         editor->UpdateRecentProjects();
       },
       true, true, false},
      {"a project", [&] { NewProject(); }, true, true, true},
      {"recorder working", [&] { recorder.IsWorking = true; }, false, false, false},
      {"recorder done", [&] { recorder.IsWorking = false; }, true, true, true},
      {"five projects",
       [&] {
         for (int i = 0; i < 4; ++i) NewProject();
       },
       false, false, true},
  };
  for (const TState& s : states) {
    SCOPED_TRACE(s.Name);
    s.Set();
    editor->UpdateActions();
    for (const char* name : {"actNewProject", "actOpenProject"}) EXPECT_EQ(Action(name)->isEnabled(), s.New) << name;
    EXPECT_EQ(Action("actOpenRecent")->isEnabled(), s.Recent);
    for (const char* name : {"actSaveProject", "actSaveAs", "actClose", "actCloseAll"})
      EXPECT_EQ(Action(name)->isEnabled(), s.Save) << name;
    // without a recorder session nothing records; export needs a project
    EXPECT_FALSE(Action("actNewSR")->isEnabled());
    EXPECT_FALSE(Action("actNewVideo")->isEnabled());
    EXPECT_EQ(Action("actExport")->isEnabled(), s.Save);
    EXPECT_EQ(editor->btnSave->isEnabled(), s.Save);
    EXPECT_EQ(editor->panelIntro->btnNewProject->isEnabled(), s.New);
  }
  // only the slots that hold a project are on the Projects menu
  for (int i = 1; i <= TEditor::MaxProjects; ++i) EXPECT_TRUE(editor->actClickProject[size_t(i)]->isVisible()) << i;
  editor->CloseActiveProject();  // the fifth, the active one
  EXPECT_FALSE(editor->actClickProject[5]->isVisible());
  EXPECT_TRUE(editor->actClickProject[1]->isVisible());
  // a command stores its caption as the step marker before it runs
  recorder.IsWorking = true;  // so that the command stores no step of its own
  Action("actSaveAs")->setEnabled(true);
  Action("actSaveAs")->trigger();
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("Save As"));
  recorder.IsWorking = false;
}

TEST_F(TEditorActionsTest, TheWindowClosesOnlyAfterTheRecordersSession) {
  TScriptedRecorderPanel recorder;
  SetRecorderPanel(&recorder);
  NewProject();
  editor->show();
  recorder.IsWorking = true;
  EXPECT_FALSE(editor->close());
  EXPECT_EQ(recorder.CloseRequests, 1);  // the panel is asked to close first
  EXPECT_EQ(OpenCount(), 1);             // and nothing was closed
  recorder.IsWorking = false;
  EXPECT_TRUE(editor->close());
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(TEditorActionsTest, CtrlShiftDWritesTheDeviceReport) {
  TScriptedDeviceLists devices;
  SetDeviceLists(&devices);
  editor->show();
  const QString file = Home->File(QStringLiteral("report.txt"));
  Dialogs.Answers = {file};
  QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::sendEvent(editor.get(), &key);
  ASSERT_EQ(Dialogs.Proposed, QStringList{DocumentsFolder + "/ORQ_Devices.txt"});
  const QStringList kernel = QSysInfo::kernelVersion().split('.');
  EXPECT_EQ(QString::fromLocal8Bit(ReadBytes(file)),
            kernel[0] + '.' + kernel[1] +
                "\nWebcam: USB Camera (1280x720)\nMicrophone: Built-in\nSpeakers: Monitor of Built-in\nScreens: 1\n");
  // cancelled: nothing written
  QFile::remove(file);
  QApplication::sendEvent(editor.get(), &key);
  EXPECT_FALSE(QFileInfo::exists(file));
  // Ctrl+D alone is no report
  QKeyEvent timing(QEvent::ShortcutOverride, Qt::Key_D, Qt::ControlModifier);
  QApplication::sendEvent(editor.get(), &timing);
  EXPECT_EQ(Dialogs.Proposed.size(), 2);
}

TEST_F(TEditorActionsTest, TheWindowMakesTheShapeListsAndThePropertyPagesAndFreesThePages) {
  EXPECT_EQ(Pages.Created, 1);
  const std::pair<const QList<QImage>*, QSize> lists[] = {{&editor->ShapeIconImageList, {20, 14}},
                                                          {&editor->ShapeSketchImageList, {20, 14}},
                                                          {&editor->ShapeIconLargeList, {24, 20}},
                                                          {&editor->ShapeSketchLargeList, {24, 20}}};
  for (const auto& [list, size] : lists) {
    ASSERT_FALSE(list->isEmpty());
    EXPECT_EQ(list->first().size(), size);
    EXPECT_EQ(list->size(), editor->ShapeIconImageList.size());
  }
  NewProject();
  editor.reset();
  EXPECT_EQ(Pages.Freed, 1);
}

}  // namespace
