// The main window's commands: the action list built from its rows with the handlers and update
// rules that exist, the main menu bar, the popup menus, the buttons bound to actions, and the
// keyboard re-mapping that lets text boxes keep their keys.
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

#include "editor/UEditor.h"
#include "editor/UKCaptionBar.h"
#include "editor/UKEditorServices.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStartUp.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKEaseMenu.h"

// Everything here hangs on ActionManager: CreateActions fills it from the action rows, and the
// menu builders and BindButtons then fetch actions from it by name, so CreateActions must run
// before them. CreateMenus also fills the submenus that the popup menus show again, and
// BindButtons hands two finished popup menus to player buttons, so it comes last. Because menus
// and buttons share one action per command, a change to that action reaches them together.
// FormShortCut works later, at each key, by changing the shortcuts of three of these actions just
// before Qt matches the key.
QSize TThemedMenuItemEx::sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                                          const QWidget* AWidget) const {
  QSize s = QProxyStyle::sizeFromContents(AType, AOption, ASize, AWidget);
  // Only items of the bar itself grow, not entries in the opened menus. At 96 PPI nothing is
  // added, at 120 PPI 3 pixels, at 144 PPI (1.5 - 1) × 12 = 6 pixels.
  if (AType == CT_MenuBarItem) s.rheight() += int(Round((ScreenPPI() / 96.0 - 1) * 12));
  return s;
}

namespace {

// Whether a menu has anything enabled to run.
bool MenuOffersSomething(const QMenu* AMenu) {
  // A null menu counts as offering nothing.
  if (!AMenu) return false;
  // One usable entry is enough. An entry that opens a submenu is judged by its own state; the
  // submenu's contents are not searched.
  for (const QAction* a : AMenu->actions())
    if (!a->isSeparator() && a->isVisible() && a->isEnabled()) return true;
  return false;
}

// Builds a menu from action names: "-" is a separator, ">name" places the submenu of that action.
void Fill(QMenu* AMenu, const TKActionList& AList, std::initializer_list<const char*> AItems) {
  // Entries are appended in the order given, so a menu can be filled in several calls with other
  // items added between them.
  for (const char* item : AItems) {
    if (*item == '-') {
      AMenu->addSeparator();
      continue;
    }
    // The ">" is only stripped before the lookup. The submenu appears because the action already
    // carries it, given to it in CreateActions.
    QAction* a = AList.Find(QLatin1String(*item == '>' ? item + 1 : item));
    // A misspelt name stops a debug build here and names the item; where asserts are compiled out,
    // the entry is left out of the menu.
    Q_ASSERT_X(a, "Fill", item);
    if (a) AMenu->addAction(a);
  }
}

}  // namespace

// Builds the action list in a fixed order: submenus first, since Add takes the menu together with
// the row, then the rows, then the callbacks, handlers and update rules, and last the project
// slots, which are looked up among the added actions.
void TEditor::CreateActions() {
  // The menus that actions of the list carry.
  auto submenu = [this](const char* AName) {
    // The window is the parent and so deletes the menu; the actions only refer to it.
    auto* m = new QMenu(this);
    m->setObjectName(QLatin1String(AName));
    return m;
  };
  OpenRecentMenu = submenu("OpenRecent");
  // Keyed by action name. A row whose name is not a key here gets no submenu.
  const std::map<QString, QMenu*> carried = {{QStringLiteral("actOpenRecent"), OpenRecentMenu},
                                             {QStringLiteral("actMove"), submenu("MenuMove")},
                                             {QStringLiteral("actAlign"), submenu("MenuAlign")},
                                             {QStringLiteral("actArrange"), submenu("MenuArrange")},
                                             {QStringLiteral("actTrim"), submenu("MenuTrim")}};
  for (const TKActionRow& row : EditorActionRows()) {
    const auto it = carried.find(QLatin1String(row.Name));
    ActionManager.Add(row, it != carried.end() ? it->second : nullptr);
  }
  // every shortcut works wherever the focus is in the window
  addActions(ActionManager.Actions());
  // Both callbacks capture the window, so they must not be called once it is gone.
  ActionManager.OnActionExecute = [this](QAction* AAction) { ApplicationEventsActionExecute(AAction); };
  ActionManager.OnException = [this](const QString& AMessage) { ApplicationEventsException(AMessage); };
  BindActionHandlers();
  SetActionUpdates();
  // the project slots: hidden until a project takes the slot
  auto* group = new QActionGroup(this);
  for (int i = 1; i <= MaxProjects; ++i) {
    // The first slot's action has no number in its name: slot 1 is "actClickProject", slot 2
    // "actClickProject2", up to "actClickProject5". The result is used without a null test, so the
    // action rows must contain all five names.
    QAction* a =
        ActionManager.Find(i == 1 ? QStringLiteral("actClickProject") : QStringLiteral("actClickProject%1").arg(i));
    a->setVisible(false);
    group->addAction(a);
    // The index is the slot number itself, so element 0 stays null.
    actClickProject[size_t(i)] = a;
  }
}

// Needs the finished action list. Creates the bar and its eight menus first, then fills the
// submenus carried by actions, then the menus themselves.
void TEditor::CreateMenus() {
  ActionMainMenuBar = new QMenuBar(this);
  ActionMainMenuBar->setObjectName(QStringLiteral("ActionMainMenuBar"));
  // Keeps the bar a widget inside the window on every platform; FormResize sets its geometry and
  // the item style below applies to it.
  ActionMainMenuBar->setNativeMenuBar(false);
  auto* itemStyle = new TThemedMenuItemEx(QStringLiteral("Fusion"));
  // QWidget::setStyle does not take ownership, so the bar is made the style's parent and deletes
  // it.
  itemStyle->setParent(ActionMainMenuBar);
  ActionMainMenuBar->setStyle(itemStyle);
  // The position in this list is the index in Menus, and the code below addresses menus by that
  // number: 0 is File, 6 Projects, 7 Help. Reordering the titles means renumbering those uses.
  const char* titles[8] = {"&File", "&Edit", "&Insert", "&Playback", "E&xport", "&View", "P&rojects", "&Help"};
  for (int m = 0; m < 8; ++m) {
    Menus[m] = ActionMainMenuBar->addMenu(QLatin1String(titles[m]));
    Menus[m]->setObjectName(QStringLiteral("Menu%1").arg(m));
    // the site may have been set while the program ran; read before the menu's commands update
    if (m == 7)
      connect(Menus[m], &QMenu::aboutToShow, this,
              [this] { FWebSite = !WebSitePageAddress(QStringLiteral("/")).isEmpty(); });
    // Comes after the connection made for Help, because Qt calls the slots of a signal in the
    // order they were connected; that way FWebSite is fresh before the commands are updated.
    ActionManager.WatchMenu(Menus[m]);
  }
  const TKActionList& L = ActionManager;
  Fill(Menus[0], L,
       {"actNewProject", "actNewSR", "actNewVideo", "-", "actOpenProject", ">actOpenRecent", "-", "actSaveProject",
        "actSaveAs", "-", "actClose", "actCloseAll", "-", "actExit"});
  // This submenu and the three after it belong to their actions, so they are filled once here. A
  // popup menu that lists such an action shows the same QMenu; filling it there again would double
  // its entries.
  Fill(L.Find(QStringLiteral("actMove"))->menu(), L, {"actMoveLeft", "actMoveRight", "actMoveUp", "actMoveDown"});
  Fill(L.Find(QStringLiteral("actAlign"))->menu(), L,
       {"actAlignLeft", "actAlignCenter", "actAlignRight", "-", "actAlignTop", "actAlignMiddle", "actAlignBotttom", "-",
        "actAlignToSelection"});
  Fill(L.Find(QStringLiteral("actArrange"))->menu(), L,
       {"actBringToFront", "actBringForward", "actSendBackward", "actSendToBack"});
  Fill(L.Find(QStringLiteral("actTrim"))->menu(), L,
       {"actTrimFront", "actTrimEnd", "-", "actTrimFrontProject", "actTrimEndProject"});
  Fill(Menus[1], L,
       {"actUndo",
        "actRedo",
        "-",
        "actCut",
        "actCopy",
        "actPaste",
        "actDelete",
        "actTiming",
        "actSelectAll",
        "-",
        ">actMove",
        ">actAlign",
        ">actArrange",
        "-",
        "actCopyProperties",
        "actPasteProperties",
        "-",
        "actAddAnimation",
        "actDeleteAnimation",
        "-",
        "ActSplit",
        "actSplitAndFreeze",
        "actSplitAll",
        ">actTrim",
        "-",
        "actPreferences"});
  Fill(Menus[2], L,
       {"actaddScreenRecording",
        "-",
        "actAddImage",
        "actAddVideo",
        "actAddAudio",
        "-",
        "actAddShape",
        "actAddText",
        "actAddSketch",
        "actaddKeystroke",
        "actaddBlur",
        "actAddZoomArea",
        "actaddTransition",
        "-",
        "actAddTTS",
        "actAddMicRecord",
        "-",
        "actAddVideoAction",
        "-",
        "actAddClosedCaption",
        "actImportCaptions"});
  Fill(Menus[3], L,
       {"actPlay", "actPlaySelection", "actReplay", "-", "actGoToFirstFrame", "actGoToNextFrame",
        "actGoToPreviousFrame", "actGoToLastFrame", "-", "actMuteSound"});
  Fill(Menus[4], L, {"actExport", "actExportSelection", "actExportFrame", "-", "actExportCaptions"});
  Fill(Menus[5], L,
       {"actCanvasZoomIn", "actCanvasZoomout", "actCanvasZoom100", "-", "actTimelineZoomIn", "actTimelineZoomOut", "-",
        "actGroupedProperties"});
  Fill(Menus[6], L,
       {"actClickProject", "actClickProject2", "actClickProject3", "actClickProject4", "actClickProject5"});
  Fill(Menus[7], L, {"actOnlineHelp", "acthowto", "actLiveChat", "-", "actAbout"});
  // Starts disabled, as the five slot actions are all still hidden at this point.
  Menus[6]->setEnabled(false);
}

// Builds the context menus of the scene and of the timeline. pScene, Scene and Timeline must exist
// already, because their context menu signals are connected here.
void TEditor::CreatePopupMenus() {
  const TKActionList& L = ActionManager;
  pmObject = new QMenu(this);
  pmObject->setObjectName(QStringLiteral("pmObject"));
  Fill(pmObject, L,
       {"actCut", "actCopy", "actPaste", "actDelete", "actSelectAll", "-", ">actAlign", ">actArrange", "-",
        "actExportFrame", "-", "actCopyProperties", "actPasteProperties"});
  ActionManager.WatchMenu(pmObject);
  // The panel and the scene on it share one menu. The lambda keeps the widget that sent the
  // signal, since the position it receives is relative to that widget.
  for (QWidget* w : {pScene, static_cast<QWidget*>(Scene)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& APos) {
      // a menu of nothing but disabled commands is not shown
      ActionManager.UpdateActions();
      // This test reads the enabled states, so it has to follow the update above. popup returns at
      // once and does not wait for a choice.
      if (MenuOffersSomething(pmObject)) pmObject->popup(w->mapToGlobal(APos));
    });
  }

  pmPlayHead = new QMenu(this);
  pmPlayHead->setObjectName(QStringLiteral("pmPlayHead"));
  Fill(pmPlayHead, L,
       {"ActSplit", "actSplitAndFreeze", "actSplitAll", ">actTrim", "-", "actAddAnimation", "actDeleteAnimation", "-",
        "actCopyProperties", "actPasteProperties", "-", "actCut", "actCopy", "actPaste", "actDelete", "actTiming", "-",
        "actSeparate", "-"});
  // This submenu has no action in the list, so Fill cannot place it; it is added by hand between
  // two Fill calls, right after the separator that ends the first.
  QMenu* range = pmPlayHead->addMenu(QStringLiteral("Edit Timeline Selection"));
  range->setObjectName(QStringLiteral("MenuEditTimelineSelection"));
  Fill(range, L, {"actSelectionStart", "actSelectionEnd", "actSelectionDeselect"});
  Fill(pmPlayHead, L, {"actPlaySelection", "actDeleteSelection", "actRippleDeleteSelection", "actExportSelection"});
  ActionManager.WatchMenu(pmPlayHead);
  Timeline->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Timeline, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
    ActionManager.UpdateActions();
    if (MenuOffersSomething(pmPlayHead)) pmPlayHead->popup(Timeline->mapToGlobal(APos));
  });
}

// The callback binds an item to Linear1Click with the item itself as sender, so a single handler
// can tell which easing was chosen.
void TEditor::CreateEaseMenu() {
  pmEase = new QMenu(this);
  pmEase->setObjectName(QStringLiteral("pmEase"));
  BuildEaseMenu(pmEase, [this](QAction* AItem) { ActionManager.Bind(AItem, [this, AItem] { Linear1Click(AItem); }); });
  ActionManager.WatchMenu(pmEase);
}

// Joins existing buttons and tabs to their actions. The object column, player bar, start page,
// caption bar and both popup menus used below must have been created before.
void TEditor::BindButtons() {
  auto bind = [this](TKGlyphButton* AButton, const char* AAction) {
    QAction* a = ActionManager.Find(QLatin1String(AAction));
    Q_ASSERT_X(a, "BindButtons", AAction);
    AButton->BindAction(a);
  };
  TKObjectColumn* c = panelObjects;
  // The button pointers are copied when this table is built, so the column's buttons must exist by
  // then.
  const std::pair<TKGlyphButton*, const char*> column[] = {{c->btnShape, "actAddShape"},
                                                           {c->btnImage, "actAddImage"},
                                                           {c->btnVideo, "actAddVideo"},
                                                           {c->btnText, "actAddText"},
                                                           {c->btnAudio, "actAddAudio"},
                                                           {c->btnBlur, "actaddBlur"},
                                                           {c->btnSketch, "actAddSketch"},
                                                           {c->btnZoomArea, "actAddZoomArea"},
                                                           {c->btnMicRecord, "actAddMicRecord"},
                                                           {c->btnTransition, "actaddTransition"},
                                                           {c->bntAction, "actAddVideoAction"},
                                                           {c->btnKeystroke, "actaddKeystroke"},
                                                           {c->btnClosedCaption, "actAddClosedCaption"},
                                                           {c->btnRecord, "actaddScreenRecording"},
                                                           {c->btnTTS, "actAddTTS"},
                                                           {c->btnChat, "actLiveChat"}};
  for (const auto& [button, action] : column) bind(button, action);

  TKPlayerBar* b = panelPlayer;
  const std::pair<TKGlyphButton*, const char*> player[] = {{b->btnAnimationAdd, "actAddAnimation"},
                                                           {b->btnAnimationDel, "actDeleteAnimation"},
                                                           {b->btnAnimationEase, "actSetAnimationEasing"},
                                                           {b->btnDelete, "actDelete"},
                                                           {b->btnTrimFront, "actTrimFront"},
                                                           {b->btnTrimEnd, "actTrimEnd"},
                                                           {b->btnReset, "actGoToFirstFrame"},
                                                           {b->btnPreviousFrame, "actGoToPreviousFrame"},
                                                           {b->btnPlay, "actPlay"},
                                                           {b->btnNextFrame, "actGoToNextFrame"},
                                                           {b->btnEnd, "actGoToLastFrame"},
                                                           {b->btnReplay, "actReplay"},
                                                           {b->btnMuteSound, "actMuteSound"}};
  for (const auto& [button, action] : player) bind(button, action);
  // Neither pmEase nor pmPlayHead has an initial value in the class, so CreateEaseMenu and
  // CreatePopupMenus must have run first. The tools button gets a menu only and is bound to no
  // action.
  b->btnAnimationEase->setMenu(pmEase);
  b->btnTimelineTools->setMenu(pmPlayHead);

  bind(btnSave, "actSaveProject");
  bind(btnExport, "actExport");

  TKStartPage* s = panelIntro;
  const std::pair<TKGlyphButton*, const char*> start[] = {
      {s->btnnewsr, "actNewSR"},          {s->btnNewProject, "actNewProject"}, {s->btnOpenProject, "actOpenProject"},
      {s->btnNewVideo, "actNewVideo"},    {s->btnPlayItem, "actPlayItem"},     {s->btnEditItem, "actEditItem"},
      {s->btnDeleteItem, "actDeleteItem"}};
  for (const auto& [button, action] : start) bind(button, action);
  ConnectStartPage();

  // one caption tab per slot; the tab's data is its slot
  TKCaptionTabs* tabs = scStyledForm->scStyledFormTabs;
  // Slots count from 1 but tab indexes from 0: in an empty bar the first tab has index 0 and data
  // 1.
  for (int i = 1; i <= MaxProjects; ++i) {
    const int t = tabs->addTab(QString());
    tabs->setTabData(t, i);
    // Tabs are hidden rather than removed, so a tab keeps its index and slot while projects come
    // and go.
    tabs->setTabVisible(t, false);
  }
  // tabBarClicked also fires for the tab that is already current, unlike currentChanged. A click
  // beside the tabs gives -1, which is skipped.
  connect(tabs, &QTabBar::tabBarClicked, this, [this, tabs](int AIndex) {
    if (AIndex >= 0) scStyledFormTabs0Click(tabs->tabData(AIndex).toInt());
  });
  bind(scStyledForm->btnCloseProject, "actClose");
}

// eventFilter calls this for ShortcutOverride, which Qt sends before it looks for a matching
// shortcut, so a shortcut changed here already counts for the same key press.
bool TEditor::FormShortCut(QKeyEvent* AEvent) {
  QWidget* focused = QApplication::focusWidget();
  if (focused && focused->objectName() == QLatin1String("edKeys")) {
    if (IKPropertyPages* pages = PropertyPages()) pages->ForwardKeystrokeKey(AEvent->key(), AEvent->modifiers());
    // An accepted override tells Qt to treat the key as plain input, so no action fires while a
    // key is being captured.
    AEvent->accept();
    return true;
  }
  // qobject_cast turns null into null, so without a focused widget all these tests are false.
  const bool memo = qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused);
  const bool edit = qobject_cast<QLineEdit*>(focused);
  // The focus may be on a spin box or on the line edit inside it, whose parent is the spin box;
  // both count.
  const bool spin =
      qobject_cast<QAbstractSpinBox*>(focused) || (focused && qobject_cast<QAbstractSpinBox*>(focused->parentWidget()));
  const bool chat = focused && focused->objectName() == QLatin1String("livechat");
  const int key = AEvent->key();
  // Keypad keys carry an extra modifier that would break the exact comparisons below.
  const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
  // The shortcut is set anew at each key, so nothing has to be restored when the focus moves.
  // Space in a line edit moves Play to Alt+Space and the space is typed; the next key of another
  // kind puts Play back on Space.
  if (QAction* play = ActionManager.Find(QStringLiteral("actPlay")))
    play->setShortcut(key == Qt::Key_Space && (memo || edit || chat) ? QKeySequence(Qt::ALT | Qt::Key_Space)
                                                                     : QKeySequence(Qt::Key_Space));
  // The same swap for Delete, but decided by memo and spin box focus.
  if (QAction* del = ActionManager.Find(QStringLiteral("actDelete")))
    del->setShortcut(key == Qt::Key_Delete && (memo || spin) ? QKeySequence(Qt::ALT | Qt::Key_Delete)
                                                             : QKeySequence(Qt::Key_Delete));
  // Only exactly Ctrl+V is given up to the text box; Paste then listens to Ctrl+Insert until the
  // next key passes through here.
  if (QAction* paste = ActionManager.Find(QStringLiteral("actPaste")))
    paste->setShortcut(key == Qt::Key_V && mods == Qt::ControlModifier && (memo || spin)
                           ? QKeySequence(Qt::CTRL | Qt::Key_Insert)
                           : QKeySequence(Qt::CTRL | Qt::Key_V));
  // The modifiers must match exactly, so Ctrl+Alt+Shift+D does nothing here. The type test accepts
  // only the override event, so the key press that may follow the same stroke cannot write a
  // second report.
  if (key == Qt::Key_D && mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
      AEvent->type() == QEvent::ShortcutOverride) {
    WriteDeviceReport();
    AEvent->accept();
    return true;
  }
  // False lets the key go on to the normal shortcut matching, with the three shortcuts as just
  // set.
  return false;
}
