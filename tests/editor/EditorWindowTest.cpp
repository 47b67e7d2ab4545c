// The main window: the start page, projects in slots and caption tabs, opening, closing with the
// save prompt, the recent tiles, the new-version label, selection and the easing menu.

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QTimer>

#include "EditorFixture.h"
#include "editor/UKCaptionBar.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "platform/Registry.h"
#include "properties/UKPropPlacement.h"
#include "uikit/UKWidgets.h"

namespace {

using TEditorWindowTest = TEditorTest;

TEST_F(TEditorWindowTest, TheStartPageShowsWithoutAProject) {
  editor->show();
  EXPECT_EQ(editor->windowTitle(), "Orlendra");
  EXPECT_EQ(editor->ActiveProject, nullptr);
  EXPECT_TRUE(editor->panelIntro->isVisible());
  EXPECT_FALSE(editor->sbScene->isVisible());
  EXPECT_FALSE(editor->scStyledForm->isVisible());
  EXPECT_FALSE(editor->btnExport->isVisible());
  // Menus 2 to 5 are off while no project is active; the next test sees menu 2 come on once there
  // is one. The index is streamed into the failure message to tell which of the four is wrong.
  for (int m : {2, 3, 4, 5}) EXPECT_FALSE(editor->Menus[m]->isEnabled()) << m;
  EXPECT_TRUE(editor->Menus[0]->isEnabled());
  EXPECT_FALSE(editor->Menus[6]->isEnabled());
  // the start page's commands
  EXPECT_TRUE(editor->panelIntro->btnNewProject->isEnabled());
  EXPECT_TRUE(editor->panelIntro->btnOpenProject->isEnabled());
  // the recordings wait for a recorder session
  EXPECT_FALSE(editor->panelIntro->btnnewsr->isEnabled());
  EXPECT_FALSE(editor->panelIntro->btnNewVideo->isEnabled());
  Shot("start-page");
}

// Walks the slots from empty to full and back to empty. NewProject gives nullptr when no slot is
// free, so the tabs, the caption and the actNewProject action can be checked at both ends.
TEST_F(TEditorWindowTest, NewSwitchAndCloseUpToFiveProjects) {
  editor->show();
  TKProject* first = NewProject();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(editor->ActiveProject, first);
  EXPECT_EQ(editor->windowTitle(), "Orlendra - Untitled Project");
  EXPECT_EQ(editor->scStyledForm->Caption(), "Orlendra - Untitled Project");
  EXPECT_FALSE(editor->panelIntro->isVisible());
  EXPECT_TRUE(editor->Menus[2]->isEnabled());
  TKCaptionTabs* tabs = editor->scStyledForm->scStyledFormTabs;
  EXPECT_FALSE(tabs->isVisible());  // one project: no tabs, the caption centred
  EXPECT_TRUE(editor->scStyledForm->lbCaption->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_EQ(editor->Scene->Project(), first);

  TKProject* second = NewProject();
  EXPECT_EQ(ProjectDisplayName(second), "Untitled Project 1");
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_TRUE(editor->scStyledForm->lbCaption->alignment().testFlag(Qt::AlignLeft));
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Untitled Project 1");
  // a click on the first tab activates the first slot
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_EQ(editor->ActiveProject, first);
  EXPECT_TRUE(editor->actClickProject[1]->isChecked());

  // Two projects are open already, so three more fill the five slots. ASSERT stops the test if one
  // is refused, because the next checks count on a full window.
  for (int i = 0; i < 3; ++i) ASSERT_NE(NewProject(), nullptr);
  EXPECT_EQ(OpenCount(), 5);
  EXPECT_EQ(NewProject(), nullptr);  // all five slots taken
  // The enabled state is refreshed by hand before it is read, here and again after the close,
  // because the test runs no event loop between these steps.
  editor->UpdateActions();
  EXPECT_FALSE(Action("actNewProject")->isEnabled());

  // closing the active one activates the lowest remaining slot
  editor->actClickProjectExecute(3);
  // The result 1 means the project was closed; a cancelled prompt gives 2, as the next test shows.
  // Slot 3 was made active first, so the return to slot 1 is a real change.
  EXPECT_EQ(editor->CloseActiveProject(), 1);
  EXPECT_EQ(editor->ActiveProject, first);
  editor->UpdateActions();
  EXPECT_TRUE(Action("actNewProject")->isEnabled());
  editor->actCloseAllExecute();
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_EQ(editor->windowTitle(), "Orlendra");
  EXPECT_TRUE(editor->panelIntro->isVisible());
  EXPECT_EQ(editor->panelIntro->pageIntroViewer->currentWidget(), editor->panelIntro->pageProjects);
  EXPECT_FALSE(editor->Menus[6]->isEnabled());
}

// Hands every box to the scripted answers, noting whether the window was dimmed while it asked.
class TDimWatchingBoxes final : public IMessageBoxes {
public:
  // The dimming has to be read before the request is passed on, while the question is still open.
  // Editor is tested first, so a box shown without a main window is noted as not dimmed.
  TMessageAnswer Show(const TMessageRequest& ARequest) override {
    Dimmed << (Editor && Editor->ClientInActive());
    return ScriptedBoxes().Show(ARequest);
  }
  // One entry for each box shown, in order, so the list also tells how many questions were asked.
  QList<bool> Dimmed;
};

// Takes one modified project through the three answers: Cancel keeps it open, Yes saves and closes
// it, and a second project is closed with No. Each answer is queued before the call that asks the
// question.
TEST_F(TEditorWindowTest, ClosingAModifiedProjectAsksDimmedAndCancelKeepsIt) {
  TKProject* p = NewProject();
  p->SetModified(true);
  EXPECT_EQ(editor->windowTitle(), "Orlendra - Untitled Project*");
  EXPECT_EQ(editor->btnSave->text(), "Save*");
  editor->show();
  // The watcher lives on the stack and is installed by pointer, so the scripted boxes are put back
  // right after the one call it observes. Later prompts then go straight to the script and leave
  // its list at one entry.
  TDimWatchingBoxes watch;
  SetMessageBoxes(&watch);
  Answer(mrCancel);
  EXPECT_EQ(editor->CloseActiveProject(), 2);
  SetMessageBoxes(&ScriptedBoxes());
  EXPECT_EQ(watch.Dimmed, QList<bool>{true});  // dimmed while the prompt asked, not after
  EXPECT_FALSE(editor->ClientInActive());
  EXPECT_EQ(editor->ActiveProject, p);
  EXPECT_EQ(LastText(),
            "Save changes to the project 'Untitled Project' ?\rIt will be completely deleted unless saved.");
  // closing the window stops at the same prompt
  Answer(mrCancel);
  editor->show();
  EXPECT_FALSE(editor->close());
  EXPECT_EQ(editor->ActiveProject, p);
  // Yes saves under the chosen name first
  const QString target = Settings.ProjectsFolder.Get() + QStringLiteral("/Kept.orq");
  // An untitled project has no file yet, so Yes leads on to the save dialog. Both answers must be
  // waiting before the close starts: the path for the dialog and Yes for the prompt.
  Dialogs.Answers = {target};
  Answer(mrYes);
  EXPECT_EQ(editor->CloseActiveProject(), 1);
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(Settings.RecentProjects[1].Get(), target);
  // No closes without saving
  TKProject* q = NewProject();
  q->SetModified(true);
  Answer(mrNo);
  EXPECT_EQ(editor->CloseActiveProject(), 1);
  EXPECT_EQ(OpenCount(), 0);
}

// One window goes through a good file, the same file again and a damaged copy. The open count
// stays at 1 through both refusals, which shows that a failed open neither takes a slot nor closes
// the project already there.
TEST_F(TEditorWindowTest, OpeningFilesGoodTwiceCorruptAndNonAscii) {
  const QString good = SavedProject(QStringLiteral("Präsentation Übersicht.orq"));
  editor->ProjectToOpen = good;
  editor->OpenProject();
  ASSERT_NE(editor->ActiveProject, nullptr);
  EXPECT_EQ(editor->ActiveProject->Objects.size(), 1u);
  EXPECT_EQ(Settings.RecentProjects[1].Get(), good);
  EXPECT_EQ(editor->windowTitle(), "Orlendra - Präsentation Übersicht");

  // ProjectToOpen is not set again: it still holds the path, so this call meets the file that slot
  // 1 has open and answers with a message instead of a second copy.
  editor->OpenProject();  // the same file again
  EXPECT_EQ(OpenCount(), 1);
  EXPECT_TRUE(LastText().startsWith("The project is already opened.\r"));

  // a truncated file: an error, nothing lost, the window stays usable
  QFile in(good);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  const QString broken = Settings.ProjectsFolder.Get() + QStringLiteral("/Broken.orq");
  QFile out(broken);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // The first half of a valid file still begins like a project, so the failure comes from the
  // missing rest and not from an unknown kind of file.
  out.write(bytes.left(bytes.size() / 2));
  out.close();
  editor->ProjectToOpen = broken;
  editor->OpenProject();
  EXPECT_EQ(OpenCount(), 1);
  EXPECT_TRUE(LastText().startsWith("The project cannot be opened.\r")) << LastText().toStdString();
  EXPECT_TRUE(LastText().contains("Broken.orq"));
  EXPECT_NE(NewProject(), nullptr);
}

TEST_F(TEditorWindowTest, RecentTilesAndAMissingProject) {
  const QString good = SavedProject(QStringLiteral("Talk.orq"));
  // The newest entry goes to the front. Adding Gone.orq first and Talk.orq second puts Talk in
  // tile 1 and Gone in tile 2, and the numbers used below depend on that order.
  AddRecentProject(Settings, Settings.ProjectsFolder.Get() + QStringLiteral("/Gone.orq"));
  AddRecentProject(Settings, good);
  editor->UpdateRecentProjects();
  editor->show();
  TKStartPage* page = editor->panelIntro;
  page->btnProjects->click();
  EXPECT_TRUE(page->btnrecent[1]->isVisible());
  EXPECT_EQ(page->btnrecent[1]->text(), "Talk");
  EXPECT_TRUE(page->btnrecent[2]->text().contains("The project was not found!"));
  EXPECT_FALSE(page->btnrecent[3]->isVisible());
  // the Open Recent submenu lists what exists, each item a command
  ASSERT_EQ(editor->OpenRecentMenu->actions().size(), 1);
  // The submenu has a single item although two entries are stored, because the missing file gets a
  // tile but no menu item. The size is asserted first, since the list is indexed here.
  QAction* item = editor->OpenRecentMenu->actions()[0];
  EXPECT_EQ(item->text(), "talk");
  EXPECT_TRUE(editor->ActionManager.HasExecute(item));
  Shot("start-page-recent");
  // The missing entry is clicked first: this takes its tile away without opening anything, and
  // tile 1 keeps its place for the next click.
  page->btnrecent[2]->click();  // removes the missing one
  EXPECT_FALSE(page->btnrecent[2]->isVisible());
  page->btnrecent[1]->click();  // opens the other
  ASSERT_NE(editor->ActiveProject, nullptr);
  EXPECT_EQ(editor->ActiveProject->FileName, "Talk.orq");
}

TEST_F(TEditorWindowTest, ResizingTheWindowLeavesTheProjectUnmodified) {
  TKProject* p = NewProject();
  // The flag is cleared first, so if it is set at the end the layout work of the two resizes must
  // have set it.
  p->SetModified(false);
  editor->show();
  editor->resize(1000, 700);
  editor->resize(1400, 900);
  // Delivers the pending resize and layout events; without it the positions read below could still
  // be those of an earlier size.
  QApplication::processEvents();
  EXPECT_FALSE(p->Modified());
  // the regions follow the rules
  const int W = editor->centralWidget()->width();
  // The inspector ends one pixel short of the right edge, so x + width + 1 equals W. The player
  // bar likewise ends two pixels above the splitter. Both checks use the widgets' own sizes and
  // hold for different window widths.
  EXPECT_EQ(editor->ObjectInspector->x(), W - editor->ObjectInspector->width() - 1);
  EXPECT_EQ(editor->panelPlayer->y() + editor->panelPlayer->height() + 2, editor->panelsplitter->y());
}

TEST_F(TEditorWindowTest, VersionsCompareAsNumbersAndShowAsPlainText) {
  // Each row states the sign of the comparison. As text "10.0" would sort before "9.5", so the
  // parts must be compared as numbers; that also makes "01" equal to "1" and lets a missing part
  // count as 0. Text that is no version, and an empty one, rank below 1.0. The last row has 21
  // digits, more than a 64-bit integer can hold, and must still come out greater than 9.
  struct Case {
    const char *a, *b;
    int result;
  } cases[] = {{"10.0", "9.5", 1},
               {"9.5", "10.0", -1},
               {"2.1.0", "2.1", 0},
               {"2.01", "2.1", 0},
               {"<b>9</b>", "1.0", -1},
               {"", "1.0", -1},
               {"123456789012345678901", "9", 1}};
  for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " " << c.b;
  // The first argument is the version on offer and the second the one in use. The label appears
  // for a newer version and is hidden for an equal one; markup and an empty string also hide it,
  // as they compare lower than 1.0.
  editor->UpdateNewVersionLabel("10.0", "9.5");
  // isHidden reads the label's own flag. isVisible would be false in any case here, because this
  // test does not show the window.
  EXPECT_FALSE(editor->lbnewversion->isHidden());
  EXPECT_TRUE(editor->lbnewversion->text().startsWith("Version 10.0 is now available!"));
  editor->UpdateNewVersionLabel("9.5", "9.5");
  EXPECT_TRUE(editor->lbnewversion->isHidden());
  editor->UpdateNewVersionLabel("<img src=x>", "1.0");
  EXPECT_TRUE(editor->lbnewversion->isHidden());
  editor->UpdateNewVersionLabel("", "1.0");
  EXPECT_TRUE(editor->lbnewversion->isHidden());
}

TEST_F(TEditorWindowTest, TheNewVersionLinkIsAPageOfTheConfiguredSite) {
  // Stores the site in the registry key that the label reads its address from. The label is
  // updated again after each change, because its text is built at that moment.
  auto setSite = [](const QString& ASite) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SettingsKey, true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("WebSite"), ASite));
  };
  // no site: the sentence without a link
  editor->UpdateNewVersionLabel("10.0", "9.5");
  EXPECT_EQ(editor->lbnewversion->text(),
            "Version 10.0 is now available! See the full list of new features on our website.");
  // The configured address ends in a slash and the page is appended to it, so the expected link
  // has a single slash before changelog.
  setSite(QStringLiteral("https://example.test/"));
  editor->UpdateNewVersionLabel("10.0", "9.5");
  EXPECT_TRUE(editor->lbnewversion->text().contains("<a href=\"https://example.test/changelog/\">our website</a>."));
  // Emitting the signal stands in for a click on the link. The recording opener takes the address,
  // so no browser starts.
  Q_EMIT editor->lbnewversion->linkActivated("https://example.test/changelog/");
  EXPECT_EQ(RecordingOpener().URLs, QStringList{"https://example.test/changelog/"});
  // a site that is no web address links nowhere
  setSite(QStringLiteral("javascript:alert(1)"));
  editor->UpdateNewVersionLabel("10.0", "9.5");
  EXPECT_FALSE(editor->lbnewversion->text().contains("<a"));
}

// Follows one selection through the scene, the property pages and the easing menu. The counters
// for repaints and shown pages matter as much as the final state, since setting the same object
// twice must cost nothing.
TEST_F(TEditorWindowTest, SelectionHoverAndTheEasingMenu) {
  TKProject* p = NewProject();
  TKObject* a = p->AddShape();
  TKObject* b = p->AddShape();
  a->SetMultiSelect(true);
  b->SetMultiSelect(true);
  int repaints = 0;
  QObject::connect(editor->Scene, &TKScene::RepaintRequested, [&] { ++repaints; });
  const int shown = Pages.Shown;
  // Selecting nothing falls back to the project itself, which is an object too. It also clears the
  // multiple selection made above, so neither shape stays marked.
  editor->SetSelectedObject(nullptr, true);
  EXPECT_EQ(p->SelectedObject, p);
  EXPECT_FALSE(a->MultiSelect() || b->MultiSelect());
  EXPECT_EQ(Pages.Shown, shown + 1);  // the panel shows the project
  editor->SetSelectedObject(a, false);
  EXPECT_EQ(editor->Scene->SelectionTool->ActiveObject(), a);
  EXPECT_TRUE(a->MultiSelect());
  // The count is set back to 0 because the calls above may have asked for repaints; from here on
  // it measures one change at a time.
  repaints = 0;
  editor->SetSelectedObject(a, false);  // the same again: nothing repaints
  EXPECT_EQ(repaints, 0);
  editor->SetMouseOverObject(b);
  EXPECT_EQ(p->MouseOverObject, b);
  // Moving the hover to b asks for one repaint. Setting b again leaves the count at 1, so mouse
  // moves inside one object do not redraw the scene.
  EXPECT_EQ(repaints, 1);
  editor->SetMouseOverObject(b);
  EXPECT_EQ(repaints, 1);

  // Gathers the texts of the ticked items, going into a submenu when its parent item is ticked. A
  // tick left behind in such a submenu or on another top item would show up as an extra name.
  auto checked = [&] {
    QStringList names;
    for (QAction* item : editor->pmEase->actions()) {
      if (!item->isChecked()) continue;
      names << item->text();
      if (item->menu())
        for (QAction* sub : item->menu()->actions())
          if (sub->isChecked()) names << sub->text();
    }
    return names;
  };
  // 5 ticks Bounce and the Out item below it. The next value, 40, leaves Linear as the single
  // tick, which proves that the earlier ticks are taken off before a new one is set.
  editor->SetCheckMenuItemAnimation(5);
  EXPECT_EQ(checked(), (QStringList{"Bounce", "Out"}));
  editor->SetCheckMenuItemAnimation(40);
  EXPECT_EQ(checked(), QStringList{"Linear"});

  // outside an animation an easing item changes nothing
  const size_t steps = p->m_Undo_List.size();
  // The items are reached by position: the third entry of the menu, then the second of its
  // submenu. The Tag check confirms that this is the item for easing 5, so a reordered menu fails
  // here and not further down.
  QAction* bounceOut = editor->pmEase->actions()[2]->menu()->actions()[1];
  ASSERT_EQ(bounceOut->property("Tag").toInt(), 5);
  // The handler is called directly, with no object in an animation. It must record no undo step
  // and must leave the tick on Linear, even though the item passed in is another one.
  editor->Linear1Click(bounceOut);
  EXPECT_EQ(p->m_Undo_List.size(), steps);
  EXPECT_EQ(checked(), QStringList{"Linear"});
}

TEST_F(TEditorWindowTest, TheEditorWithAProjectAndASelectedShape) {
  TKProject* p = NewProject();
  // At a scale of 0.5 one screen pixel covers two project units, so the drag of 30 pixels below
  // moves the shape by 60.
  p->InterfaceOptions.DesignScale = 0.5f;
  TKObject* shape = p->AddShape();
  editor->show();
  editor->SetPSceneSize();
  QApplication::processEvents();
  editor->SetSelectedObject(shape, true);
  EXPECT_EQ(editor->Scene->SelectionTool->ActiveObject(), shape);
  Shot("editor-with-project");
  // a drag in the window's scene records one undo step
  editor->Scene->RenderToImage();
  // Counted after the shape was added and selected, so the difference at the end comes from the
  // drag alone.
  const size_t steps = p->m_Undo_List.size();
  // The shape's position is in project units. The scene's transform turns it into widget pixels,
  // so that the press lands on the shape and not on the empty canvas.
  const D2D1_POINT_2F c = editor->Scene->mtransform.TransformPoint(ObjectPlacement(shape)->Position());
  const QPoint at(int(c.x), int(c.y));
  QTest::mousePress(editor->Scene, Qt::LeftButton, {}, at);
  // The event is built by hand to look like a drag: no button changes during the move, while the
  // left one is reported as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 0)),
                   editor->Scene->mapToGlobal(QPointF(at + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(editor->Scene, &move);
  QTest::mouseRelease(editor->Scene, Qt::LeftButton, {}, at + QPoint(30, 0));
  EXPECT_FLOAT_EQ(ObjectPlacement(shape)->Position().x, 60);
  EXPECT_EQ(p->m_Undo_List.size(), steps + 1);
}

}  // namespace

namespace {

TEST_F(TEditorWindowTest, ALeftoverWorkingFolderOpensAsARecoveredProjectAtStart) {
  const QString leftover = TempRootFolder + QStringLiteral("7/");
  {
    // The project lives only inside this block. Its autosaved files are copied to folder 7 before
    // it is destroyed, so what opens later comes from the copy and not from a project still in
    // memory.
    TKProject p;
    p.AddShape();
    p.AddShape();
    p.AutoSave();
    ASSERT_TRUE(QDir().mkpath(leftover));
    for (const QFileInfo& f : QDir(p.TempFolder).entryInfoList(QDir::Files))
      ASSERT_TRUE(QFile::copy(f.absoluteFilePath(), leftover + f.fileName()));
  }
  // With an empty command line, the project that opens can come from nowhere but the leftover
  // folder.
  editor->CommandLine = {};
  // the start-up's timer fires once, a second after the window is made
  EXPECT_EQ(editor->TimerOpenProject->interval(), 1000);
  EXPECT_TRUE(editor->TimerOpenProject->isSingleShot());
  // The handler is called directly, which spares the test the wait of a second and fixes the
  // moment at which the folder is looked for.
  editor->TimerOpenProjectTimer();
  ASSERT_NE(editor->ActiveProject, nullptr);
  EXPECT_EQ(editor->ActiveProject->Objects.size(), 2u);
  EXPECT_EQ(LastText(), "It seems that one project has closed unexpectedly. Please save it in another folder.");
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("OpenProjectTimer End"));
}

}  // namespace

namespace {

// Keys that type or edit in a text box must not fire the editor's commands. FormShortCut sees the
// key before the shortcuts do and moves the matching action to another key while a text box has
// the focus.
TEST_F(TEditorWindowTest, TextBoxesKeepSpaceDeleteAndPaste) {
  NewProject();
  editor->show();
  // The inspector is the parent of these widgets and deletes them with the window, so the test
  // does not free them.
  auto* memo = new QPlainTextEdit(editor->ObjectInspector);
  auto* plain = new QPushButton(editor->ObjectInspector);
  QAction* play = editor->ActionManager.Find("actPlay");
  QAction* del = editor->ActionManager.Find("actDelete");
  QAction* paste = editor->ActionManager.Find("actPaste");
  memo->show();
  plain->show();
  // A widget gets the focus only when it is visible and its window is active, so both are arranged
  // first and the result is asserted.
  QApplication::setActiveWindow(editor.get());
  memo->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), memo);
  // Qt sends ShortcutOverride before it looks for a matching shortcut, which is early enough to
  // change the shortcut. The false result leaves the key to the text box: Space types a blank, and
  // Play answers to Alt+Space meanwhile.
  QKeyEvent space(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_FALSE(editor->FormShortCut(&space));
  EXPECT_EQ(play->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Space));
  QKeyEvent ctrlV(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier);
  editor->FormShortCut(&ctrlV);
  EXPECT_EQ(paste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
  EXPECT_EQ(play->shortcut(), QKeySequence(Qt::Key_Space));  // the next key gives Space back
  QKeyEvent delKey(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
  editor->FormShortCut(&delKey);
  EXPECT_EQ(del->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Delete));
  // The same key event is sent again with a button in focus. A button edits no text, so Delete
  // goes back to the delete command.
  plain->setFocus();
  editor->FormShortCut(&delKey);
  EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
  // the key box of the keystroke frame gets every key
  auto* keys = new QLineEdit(editor->ObjectInspector);
  // The box is recognized by its object name, so the name is set before the key is sent. This time
  // the result is true: the key is consumed here and passed to the property pages.
  keys->setObjectName("edKeys");
  keys->show();
  keys->setFocus();
  EXPECT_TRUE(editor->FormShortCut(&space));
  EXPECT_EQ(Pages.Forwarded, (QList<int>{Qt::Key_Space}));
}

// The second argument is how far the mouse has moved down: the new height is the old one minus
// that distance, so -20 makes the timeline 20 pixels taller.
TEST_F(TEditorWindowTest, TheSplitterResizesTheTimelineWithinTwoToElevenTracks) {
  NewProject();
  editor->show();
  const int h = editor->panelTimeline->height();
  editor->panelsplitterMouseMove(Qt::LeftButton, -20);
  EXPECT_EQ(editor->panelTimeline->height(), h + 20);
  editor->panelsplitterMouseMove(Qt::NoButton, -20);  // without the button nothing
  EXPECT_EQ(editor->panelTimeline->height(), h + 20);
  // tracks of 28 + 2 under a ruler of 30: room for 2 tracks is 92 pixels, for 11 tracks 362
  editor->panelsplitterMouseMove(Qt::LeftButton, editor->panelTimeline->height() - 91);
  EXPECT_EQ(editor->panelTimeline->height(), h + 20);
  editor->panelsplitterMouseMove(Qt::LeftButton, editor->panelTimeline->height() - 92);
  EXPECT_EQ(editor->panelTimeline->height(), 92);
  editor->panelsplitterMouseMove(Qt::LeftButton, 92 - 363);
  EXPECT_EQ(editor->panelTimeline->height(), 92);
  editor->panelsplitterMouseMove(Qt::LeftButton, 92 - 362);
  EXPECT_EQ(editor->panelTimeline->height(), 362);
  // The splitter has moved along and still touches the top edge of the timeline.
  EXPECT_EQ(editor->panelsplitter->y() + editor->panelsplitter->height(), editor->panelTimeline->y());
}

}  // namespace

namespace {

TEST_F(TEditorWindowTest, MenuItemsGrowWithTheScreenDensity) {
  QStyleOptionMenuItem option;
  option.initFrom(editor->ActionMainMenuBar);
  option.text = "File";
  QStyle* style = editor->ActionMainMenuBar->style();
  // The density is set before the style is asked, since the answer depends on it. The content size
  // stays at 30 by 16, so the differences come from what the style adds.
  auto height = [&](int APPI) {
    SetScreenPPI(APPI);
    return style->sizeFromContents(QStyle::CT_MenuBarItem, &option, QSize(30, 16), editor->ActionMainMenuBar).height();
  };
  const int base = height(96);
  // The added height grows by 12 pixels for each 96 of density: 48 more give 6 and 96 more give
  // 12.
  EXPECT_EQ(height(144), base + 6);
  EXPECT_EQ(height(192), base + 12);
  // The density is a global setting, so it is set back for the tests that run after this one.
  SetScreenPPI(96);
}

}  // namespace

namespace {

TEST_F(TEditorWindowTest, DeleteAllCaptionsAsksThenDeletesInOneStep) {
  TKProject* p = NewProject();
  TKObject* shape = p->AddShape();
  TKObject* caption = p->AddCaption();
  p->AddCaption();
  ASSERT_NE(caption, nullptr);
  // The mouse is put over a caption that is about to go. The project holds a plain pointer to it,
  // and the check for nullptr below shows that the deletion clears it.
  editor->SetMouseOverObject(caption);
  Settings.ConfirmDelete = true;
  Answer(mrNo);
  editor->DeleteCaptions();
  EXPECT_EQ(p->Objects.size(), 3u);
  EXPECT_EQ(LastText(), "Are you sure you want to Delete all captions?");
  Answer(mrYes);
  editor->DeleteCaptions();
  ASSERT_EQ(p->Objects.size(), 1u);
  EXPECT_EQ(p->Objects[0].get(), shape);
  EXPECT_EQ(p->MouseOverObject, nullptr);
  p->History_Undo();  // one step brings both back
  EXPECT_EQ(p->Objects.size(), 3u);
  // with the confirmation switched off it deletes at once
  Settings.ConfirmDelete = false;
  // The boxes shown so far are counted, because the two questions above are still in the list; an
  // equal count afterwards means that no further question was asked.
  const size_t shown = ScriptedBoxes().Shown.size();
  editor->DeleteCaptions();
  EXPECT_EQ(p->Objects.size(), 1u);
  EXPECT_EQ(ScriptedBoxes().Shown.size(), shown);
}

}  // namespace

namespace {

TEST_F(TEditorWindowTest, AnEasingItemSetsTheAnimationsEasingWithOneStep) {
  // The duration is set before the transformation is added. With 500 ms in force, the time 1800
  // after the object's start falls inside the animation made at 2000, and the assertion below
  // confirms it.
  Settings.DefaultAnimationDuration = 500;
  TKProject* p = NewProject();
  TKObject* o = p->AddShape();
  o->AddNewTransformation(2000);
  p->SetTimePosition(o->TimeStart() + 1800);
  ASSERT_TRUE(o->InAnimation());
  editor->SetSelectedObject(o, true);
  const size_t steps = p->m_Undo_List.size();
  QAction* bounceOut = editor->pmEase->actions()[2]->menu()->actions()[1];
  // The item is triggered here and not passed to the handler, so its connection is tested as well.
  // The earlier test covers the case outside an animation.
  bounceOut->trigger();
  EXPECT_EQ(o->GetCurrentTransformationEase(), 5);
  EXPECT_TRUE(bounceOut->isChecked());
  EXPECT_TRUE(editor->pmEase->actions()[2]->isChecked());
  EXPECT_EQ(p->m_Undo_List.size(), steps + 1);
  // The kind of the step tells that the easing change itself was recorded, not some other edit
  // that also adds one entry.
  EXPECT_EQ(p->m_Undo_List.back()->UType, undoAnimationEase);
}

}  // namespace

namespace {

TEST_F(TEditorWindowTest, TheTimelineAreaAndTheObjectColumnFollowTheirRules) {
  NewProject();
  editor->show();
  TKTimelineArea* area = editor->panelTimeline;
  EXPECT_EQ(area->objectName(), "panelTimeline");
  // QRect counts its last pixel as bottom and right, one less than position plus size. That
  // explains the - 1 here and the + 1 in the lines below, which check that the parts touch without
  // gap or overlap.
  EXPECT_EQ(area->edZoomTimeline->geometry().bottomLeft(), QPoint(0, area->height() - 1));
  EXPECT_EQ(area->sbhtimeline->x(), area->edZoomTimeline->width());
  EXPECT_EQ(area->sbhtimeline->geometry().right() + 1, area->sbVtimeline->x());
  EXPECT_EQ(area->sbVtimeline->geometry().right() + 1, area->width());
  EXPECT_EQ(area->edZoomTrack->geometry().bottom() + 1, area->edZoomTimeline->y());
  EXPECT_EQ(area->sbVtimeline->height(), area->sbhtimeline->y());
  // the control's host is as tall as 20 tracks of 28 + 2 under the ruler of 30
  EXPECT_EQ(area->pTimeline->geometry(), QRect(0, 0, area->width() - area->sbVtimeline->width(), 630));
  EXPECT_EQ(area->edZoomTimeline->value(), 4);
  EXPECT_EQ(area->edZoomTrack->value(), 28);
  // New Blank gives the project's end plus ten seconds of room, in frames
  EXPECT_EQ(area->sbhtimeline->maximum(), int((editor->ActiveProject->TimeEnd() + 10000) * 30 / 1000));
  // the insert buttons carry their actions; the chat button starts hidden
  EXPECT_EQ(editor->panelObjects->objectName(), "panelObjects");
  // The button is compared by the action it is bound to, not by its caption, so a wrong binding is
  // found even if the button looks right.
  EXPECT_EQ(editor->panelObjects->btnShape->BoundAction(), Action("actAddShape"));
  EXPECT_EQ(editor->panelObjects->bntAction->toolTip(), "Video Action");
  EXPECT_FALSE(editor->panelObjects->btnChat->isVisible());
  EXPECT_EQ(editor->panelObjects->btnRecord->toolTip(), "Record or Take Screenshots");
  EXPECT_EQ(editor->panelPlayer->objectName(), "panelPlayer");
  EXPECT_EQ(editor->panelIntro->objectName(), "panelIntro");
  EXPECT_EQ(editor->panelPlayer->btnPlay->toolTip(), "Play/Stop\nPlay Timeline Selection ( Left-Click + Shift )");
  EXPECT_EQ(editor->ActionManager.Find("actPlay")->toolTip(),
            "Play/Stop\nPlay Timeline Selection ( Left-Click + Shift )");
  EXPECT_EQ(editor->TimerMove->interval(), 2000);
  EXPECT_FALSE(editor->TimerEndPlay->isActive());
  EXPECT_EQ(editor->pmObject->actions().size(), 13);
}

}  // namespace
