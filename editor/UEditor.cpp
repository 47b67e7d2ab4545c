#include "editor/UEditor.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "editor/UKMessageBox.h"
#include "editor/UKProgress.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKFolders.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKStartUp.h"
#include "foundation/UKUtils.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "model/UPackFiles.h"
#include "platform/Opener.h"
#include "platform/SystemInfo.h"
#include "uikit/UKIcons.h"

TEditor* Editor = nullptr;

// ---------------------------------------------------------------------------------------------

QAction* TKActionRegistry::Add(QObject* AOwner, const QString& AName, const QString& ACaption, const QString& ACategory,
                               std::function<void()> AHandler, int ATag, int AGroup) {
  auto* a = new QAction(ACaption, AOwner);
  a->setObjectName(AName);
  a->setProperty("Category", ACategory);
  a->setProperty("Tag", ATag);
  a->setProperty("GroupIndex", AGroup);
  if (AHandler)
    QObject::connect(a, &QAction::triggered, a, [AName, AHandler] {
      SaveLastStep(Settings, nullptr, AName);
      try {
        AHandler();
      } catch (const std::exception& e) {
        if (Editor) Editor->LastError = QString::fromUtf8(e.what());
      } catch (...) {
        if (Editor) Editor->LastError = AName;
      }
    });
  FActions << a;
  return a;
}

QAction* TKActionRegistry::Find(const QString& AName) const {
  for (QAction* a : FActions)
    if (a->objectName() == AName) return a;
  return nullptr;
}

QSize TThemedMenuItemEx::sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                                          const QWidget* AWidget) const {
  QSize s = QProxyStyle::sizeFromContents(AType, AOption, ASize, AWidget);
  if (AType == CT_MenuBarItem) s.rheight() += int(Round((ScreenPPI() / 96.0 - 1) * 12));
  return s;
}

int CompareVersions(const QString& A, const QString& B) {
  static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+)*$"));
  const bool va = version.match(A.trimmed()).hasMatch(), vb = version.match(B.trimmed()).hasMatch();
  if (!va || !vb) return int(va) - int(vb);
  const QStringList pa = A.trimmed().split(QLatin1Char('.')), pb = B.trimmed().split(QLatin1Char('.'));
  for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    // parts are compared as numbers; a part too long for a number compares by length first
    QString x = i < pa.size() ? pa[i] : QStringLiteral("0"), y = i < pb.size() ? pb[i] : QStringLiteral("0");
    while (x.size() > 1 && x.startsWith(QLatin1Char('0'))) x.remove(0, 1);
    while (y.size() > 1 && y.startsWith(QLatin1Char('0'))) y.remove(0, 1);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

QString ProjectDisplayName(const TKProject* AProject) {
  if (!AProject) return {};
  if (!AProject->ObjectName().isEmpty()) return AProject->ObjectName();
  return QFileInfo(AProject->FileName).completeBaseName();
}

namespace {

void UpdateCaptionHandler() {
  if (Editor) Editor->UpdateCaption();
}

// Runs the work under the progress form when there is one.
void RunInProgress(const QString& ACaption, const std::function<void()>& AWork, bool* ACanceled = nullptr) {
  if (kProgressForm) {
    kProgressForm->Canceled = false;
    kProgressForm->Execute(ACaption, AWork);
    if (ACanceled) *ACanceled = kProgressForm->Canceled;
    return;
  }
  AWork();
}

int Ask(const QString& AText, uint32_t AType, uint32_t AIcon) {
  if (!KMessageBox) return AType == MB_OK ? 1 : 2;
  return KMessageBox->Execute(AText, AType, AIcon);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEditor::TEditor(QWidget* AParent) : QMainWindow(AParent) {
  setObjectName(QStringLiteral("Editor"));
  if (!Editor) Editor = this;
  TimerOpenProject = new QTimer(this);
  TimerOpenProject->setObjectName(QStringLiteral("TimerOpenProject"));
  TimerOpenProject->setInterval(100);
  connect(TimerOpenProject, &QTimer::timeout, this, &TEditor::TimerOpenProjectTimer);
  TimerEndPlay = new QTimer(this);
  TimerEndPlay->setObjectName(QStringLiteral("TimerEndPlay"));
  TimerEndPlay->setInterval(100);
  TimerMove = new QTimer(this);
  TimerMove->setObjectName(QStringLiteral("TimerMove"));
  TimerMove->setInterval(2000);
  OnOpenProject = [this](const QString& APath, bool) {
    ProjectToOpen = APath;
    RunInProgress(QStringLiteral("Loading..."), [this] { OpenProject(); });
  };
  FormCreate();
  resize(1280, 800);
}

TEditor::~TEditor() {
  // the scene holds the active project; it goes first
  ActiveProject = nullptr;
  if (Scene) Scene->SetProject(nullptr);
  for (auto& p : Projects) p.reset();
  if (Editor == this) {
    SetUpdateCaptionHandler(nullptr);
    Editor = nullptr;
  }
}

void TEditor::FormCreate() {
  SaveLastStep(Settings, nullptr, QStringLiteral("Start_EditorFormCreate"));
  LastError.clear();
  setWindowTitle(QStringLiteral("Orlendra"));
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Client"));
  setCentralWidget(central);
  CreateMenus();
  setMenuWidget(nullptr);
  ActionMainMenuBar->setParent(central);

  auto panel = [&](const char* AName) {
    auto* w = new QWidget(central);
    w->setObjectName(QLatin1String(AName));
    w->setAutoFillBackground(true);
    return w;
  };
  panelObjects = panel("panelObjects");
  panelObjects->resize(44, 400);
  {
    auto* column = new QVBoxLayout(panelObjects);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    // Until the glyph set has pictures for them, the insert commands show a short mark.
    const std::pair<const char*, const char*> marks[] = {{"actAddShape", "\u25A0"},
                                                         {"actAddImage", "Img"},
                                                         {"actAddVideo", "Vid"},
                                                         {"actAddText", "T"},
                                                         {"actAddAudio", "\u266B"},
                                                         {"actAddBlur", "FX"},
                                                         {"actAddSketch", "\u270E"},
                                                         {"actAddZoomArea", "\u2295"},
                                                         {"actAddVoiceOver", "Mic"},
                                                         {"actAddTransition", "\u21C4"},
                                                         {"actAddVideoAction", "\u25B6"},
                                                         {"actAddKeystroke", "\u2328"},
                                                         {"actAddCaption", "CC"},
                                                         {"actAddScreenRecording", "\u25CF"},
                                                         {"actAddTTS", "TTS"},
                                                         {"actLiveChat", "\u2709"}};
    int glyph = 2001;
    for (const auto& [name, mark] : marks) {
      const QString text = QString::fromUtf8(mark);
      RegisterGlyph(glyph, [text](QPainter& APainter, const QRectF& ARect, const QColor& AColor) {
        QFont f = APainter.font();
        f.setPixelSize(int(ARect.height() * (text.size() > 2 ? 0.42 : 0.62)));
        f.setBold(true);
        APainter.setFont(f);
        APainter.setPen(AColor);
        APainter.drawText(ARect, Qt::AlignCenter, text);
      });
      if (QAction* a = ActionManager.Find(QLatin1String(name))) a->setIcon(GlyphIcon(glyph, QColor(0xD8, 0xDE, 0xE9)));
      ++glyph;
    }
    for (const char* name : {"actAddShape", "actAddImage", "actAddVideo", "actAddText", "actAddAudio", "actAddBlur",
                             "actAddSketch", "actAddZoomArea", "actAddVoiceOver", "actAddTransition",
                             "actAddVideoAction", "actAddKeystroke", "actAddCaption"}) {
      auto* b = new QToolButton(panelObjects);
      b->setObjectName(QLatin1String("btn") + QLatin1String(name + 3));
      b->setDefaultAction(ActionManager.Find(QLatin1String(name)));
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
      b->setFixedSize(40, 32);
      column->addWidget(b);
    }
    column->addSpacing(8);
    btnRecord = new QToolButton(panelObjects);
    btnRecord->setObjectName(QStringLiteral("btnRecord"));
    btnRecord->setDefaultAction(ActionManager.Find(QStringLiteral("actAddScreenRecording")));
    btnRecord->setToolTip(QStringLiteral("Record or Take Screenshots"));
    btnRecord->setFixedSize(40, 32);
    btnRecord->setToolButtonStyle(Qt::ToolButtonIconOnly);
    column->addWidget(btnRecord);
    btnTTS = new QToolButton(panelObjects);
    btnTTS->setObjectName(QStringLiteral("btnTTS"));
    btnTTS->setDefaultAction(ActionManager.Find(QStringLiteral("actAddTTS")));
    btnTTS->setFixedSize(40, 32);
    btnTTS->setToolButtonStyle(Qt::ToolButtonIconOnly);
    column->addWidget(btnTTS);
    column->addStretch();
    // the chat button is placed by the window's resize rule
    btnChat = new QToolButton(panelObjects);
    btnChat->setObjectName(QStringLiteral("btnChat"));
    btnChat->setDefaultAction(ActionManager.Find(QStringLiteral("actLiveChat")));
    btnChat->resize(40, 32);
    btnChat->hide();
  }
  sbScene = new QScrollArea(central);
  sbScene->setObjectName(QStringLiteral("sbScene"));
  sbScene->setAlignment(Qt::AlignCenter);
  sbScene->setFrameShape(QFrame::NoFrame);
  pScene = new QWidget;
  pScene->setObjectName(QStringLiteral("pScene"));
  sbScene->setWidget(pScene);
  Scene = new TKScene(pScene);
  (new QVBoxLayout(pScene))->setContentsMargins(0, 0, 0, 0);
  pScene->layout()->addWidget(Scene);
  Scene->OnSelectObject = [this](TKObject* o, bool u) { SetSelectedObject(o, u); };
  Scene->OnMouseOverObject = [this](TKObject* o) { SetMouseOverObject(o); };
  Scene->OnStop = [this] { Stop(); };

  panelPlayer = panel("panelPlayer");
  panelPlayer->resize(600, 44);
  ltime = new QLabel(QStringLiteral("00:00.00 / 00:00.00"), panelPlayer);
  ltime->setObjectName(QStringLiteral("ltime"));
  ltime->move(200, 12);
  panelsplitter = panel("panelsplitter");
  panelsplitter->resize(600, 3);
  panelsplitter->setCursor(Qt::SizeVerCursor);
  panelsplitter->installEventFilter(this);
  panelTimeline = panel("panelTimeline");
  panelTimeline->resize(600, 220);
  pTimeline = new QWidget(panelTimeline);
  pTimeline->setObjectName(QStringLiteral("pTimeline"));
  sbhtimeline = new QScrollBar(Qt::Horizontal, panelTimeline);
  sbhtimeline->setObjectName(QStringLiteral("sbhtimeline"));
  sbhtimeline->setRange(0, 100000);
  sbhtimeline->setPageStep(30);
  sbVtimeline = new QScrollBar(Qt::Vertical, panelTimeline);
  sbVtimeline->setObjectName(QStringLiteral("sbVtimeline"));
  sbVtimeline->setRange(0, 160);
  sbVtimeline->setPageStep(30);
  edZoomTimeline = new QSlider(Qt::Horizontal, panelTimeline);
  edZoomTimeline->setObjectName(QStringLiteral("edZoomTimeline"));
  edZoomTimeline->setRange(0, 10);
  edZoomTimeline->setValue(4);
  edZoomTimeline->resize(120, 18);
  edZoomTrack = new QSlider(Qt::Vertical, panelTimeline);
  edZoomTrack->setObjectName(QStringLiteral("edZoomTrack"));
  edZoomTrack->setRange(20, 50);
  edZoomTrack->setValue(28);
  edZoomTrack->resize(18, 80);
  ObjectInspector = panel("ObjectInspector");
  ObjectInspector->resize(300, 600);
  panelBtnSaveExport = panel("panelBtnSaveExport");
  panelBtnSaveExport->resize(180, 28);
  btnSave = new QPushButton(QStringLiteral("Save"), panelBtnSaveExport);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnExport = new QPushButton(QStringLiteral("Export"), panelBtnSaveExport);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  auto* be = new QHBoxLayout(panelBtnSaveExport);
  be->setContentsMargins(2, 2, 2, 2);
  be->addWidget(btnSave);
  be->addWidget(btnExport);
  connect(btnSave, &QPushButton::clicked, this, [this] { actSaveProjectExecute(); });

  // caption tabs, one per slot; the tab's data is its slot
  scStyledFormTabs = new QTabBar(central);
  scStyledFormTabs->setObjectName(QStringLiteral("scStyledFormTabs"));
  scStyledFormTabs->setExpanding(false);
  for (int i = 1; i <= MaxProjects; ++i) {
    const int t = scStyledFormTabs->addTab(QString());
    scStyledFormTabs->setTabData(t, i);
    scStyledFormTabs->setTabVisible(t, false);
  }
  connect(scStyledFormTabs, &QTabBar::tabBarClicked, this, [this](int AIndex) {
    if (AIndex >= 0) scStyledFormTabs0Click(scStyledFormTabs->tabData(AIndex).toInt());
  });
  btnCloseProject = new QToolButton(central);
  btnCloseProject->setObjectName(QStringLiteral("btnCloseProject"));
  btnCloseProject->setText(QStringLiteral("X"));
  btnCloseProject->setToolTip(QStringLiteral("Close Active Project"));
  connect(btnCloseProject, &QToolButton::clicked, this, [this] { CloseActiveProject(); });

  CreateStartPage();
  lbnewversion = new QLabel(central);
  lbnewversion->setObjectName(QStringLiteral("lbnewversion"));
  lbnewversion->setTextFormat(Qt::RichText);
  lbnewversion->setOpenExternalLinks(false);
  connect(lbnewversion, &QLabel::linkActivated, this, [](const QString& AURL) { Opener().OpenURL(AURL); });
  lbnewversion->hide();
  CreateEaseMenu();
  pmObject = new QMenu(this);
  pmObject->setObjectName(QStringLiteral("pmObject"));
  for (const char* name : {"actCut", "actCopy", "actPaste", "actDelete", "actSelectAll", "-", ">MenuAlign",
                           ">MenuArrange", "-", "actExportFrame", "-", "actCopyProperties", "actPasteProperties"}) {
    if (*name == '-')
      pmObject->addSeparator();
    else if (*name == '>') {
      if (auto* sub = ActionMainMenuBar->findChild<QMenu*>(QLatin1String(name + 1))) pmObject->addMenu(sub);
    } else if (QAction* a = ActionManager.Find(QLatin1String(name)))
      pmObject->addAction(a);
  }
  pScene->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pScene, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& APos) { pmObject->popup(pScene->mapToGlobal(APos)); });
  Scene->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Scene, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& APos) { pmObject->popup(Scene->mapToGlobal(APos)); });

  SetUpdateCaptionHandler(&UpdateCaptionHandler);
  qApp->installEventFilter(this);
  for (auto& p : Projects) p.reset();
  ActiveProject = nullptr;
  SetActiveProject(nullptr);
  UpdateRecentProjects();
  SetPageIntroViewerPage();
  UpdateNewVersionLabel(ReadServerVersion(), GetVersionText());
  UpdateInterface();
  CopySamples();
  SaveLastStep(Settings, nullptr, QStringLiteral("End_EditorFormCreate"));
}

void TEditor::CreateMenus() {
  ActionMainMenuBar = new QMenuBar(this);
  ActionMainMenuBar->setObjectName(QStringLiteral("ActionMainMenuBar"));
  ActionMainMenuBar->setNativeMenuBar(false);
  auto* itemStyle = new TThemedMenuItemEx(QStringLiteral("Fusion"));
  itemStyle->setParent(ActionMainMenuBar);
  ActionMainMenuBar->setStyle(itemStyle);
  // Each item: caption, action name, shortcut; "-" is a separator; ">" opens a submenu.
  struct TItem {
    const char* Caption;
    const char* Name;
    const char* Shortcut;
  };
  const std::vector<std::pair<const char*, std::vector<TItem>>> menus = {
      {"&File",
       {{"New Blank", "actNewBlank", "Ctrl+N"},
        {"New Screen Recording", "actNewScreenRecording", "Ctrl+R"},
        {"New Video", "actNewVideo", "Ctrl+Q"},
        {"-", "", ""},
        {"Open", "actOpenProject", "Ctrl+O"},
        {">Open Recent", "OpenRecent", ""},
        {"<", "", ""},
        {"-", "", ""},
        {"Save", "actSaveProject", "Ctrl+S"},
        {"Save As", "actSaveAsProject", ""},
        {"-", "", ""},
        {"Close", "actCloseProject", "Ctrl+W"},
        {"Close All", "actCloseAll", ""},
        {"-", "", ""},
        {"Exit", "actExit", ""}}},
      {"&Edit",
       {{"Undo", "actUndo", "Ctrl+Z"},
        {"Redo", "actRedo", "Ctrl+Y"},
        {"-", "", ""},
        {"Cut", "actCut", "Ctrl+X"},
        {"Copy", "actCopy", "Ctrl+C"},
        {"Paste", "actPaste", "Ctrl+V"},
        {"Delete", "actDelete", "Delete"},
        {"Timing", "actTiming", "Ctrl+D"},
        {"Select All", "actSelectAll", "Ctrl+A"},
        {"-", "", ""},
        {">Move", "MenuMove", ""},
        {"Left", "actMoveLeft", "Ctrl+Left"},
        {"Right", "actMoveRight", "Ctrl+Right"},
        {"Up", "actMoveUp", "Ctrl+Up"},
        {"Down", "actMoveDown", "Ctrl+Down"},
        {"<", "", ""},
        {">Align", "MenuAlign", ""},
        {"Left", "actAlignLeft", ""},
        {"Center", "actAlignCenter", ""},
        {"Right", "actAlignRight", ""},
        {"-", "", ""},
        {"Top", "actAlignTop", ""},
        {"Middle", "actAlignMiddle", ""},
        {"Bottom", "actAlignBottom", ""},
        {"-", "", ""},
        {"Align to Selection", "actAlignToSelection", ""},
        {"<", "", ""},
        {">Arrange", "MenuArrange", ""},
        {"Bring To Front", "actBringToFront", ""},
        {"Bring Forward", "actBringForward", ""},
        {"Send Backward", "actSendBackward", ""},
        {"Send To Back", "actSendToBack", ""},
        {"<", "", ""},
        {"-", "", ""},
        {"Copy Properties", "actCopyProperties", ""},
        {"Paste Properties", "actPasteProperties", ""},
        {"-", "", ""},
        {"Add Animation", "actAddAnimation", ""},
        {"Delete Animation", "actDeleteAnimation", ""},
        {"-", "", ""},
        {"Split", "actSplit", "Ctrl+T"},
        {"Split && Freeze", "actSplitFreeze", "Ctrl+F"},
        {"Split All", "actSplitAll", ""},
        {">Trim", "MenuTrim", ""},
        {"Trim Front", "actTrimFront", ""},
        {"Trim End", "actTrimEnd", ""},
        {"-", "", ""},
        {"Trim Front (project)", "actTrimFrontProject", ""},
        {"Trim End (project)", "actTrimEndProject", ""},
        {"<", "", ""},
        {"-", "", ""},
        {"Preferences", "actPreferences", ""}}},
      {"&Insert",
       {{"Screen Recording", "actAddScreenRecording", ""},
        {"-", "", ""},
        {"Import Image File", "actAddImage", ""},
        {"Import Video File", "actAddVideo", ""},
        {"Import Audio File", "actAddAudio", ""},
        {"-", "", ""},
        {"Shape", "actAddShape", ""},
        {"Text", "actAddText", ""},
        {"Sketch Animation", "actAddSketch", ""},
        {"Keystroke", "actAddKeystroke", ""},
        {"Video Effect", "actAddBlur", ""},
        {"Zoom Area", "actAddZoomArea", ""},
        {"Video Transition", "actAddTransition", ""},
        {"-", "", ""},
        {"Text-To-Speech", "actAddTTS", ""},
        {"Voice-Over", "actAddVoiceOver", ""},
        {"-", "", ""},
        {"Video Action", "actAddVideoAction", ""},
        {"-", "", ""},
        {"Closed Caption", "actAddCaption", ""}}},
      {"&Playback",
       {{"Play", "actPlay", "Space"},
        {"Play Timeline Selection", "actPlaySelection", "Shift+Space"},
        {"Replay", "actReplay", "Ctrl+Space"},
        {"-", "", ""},
        {"Skip to Beginning", "actSkipToBeginning", "Ctrl+Home"},
        {"Next Frame", "actNextFrame", ""},
        {"Previous Frame", "actPreviousFrame", ""},
        {"Skip to End", "actSkipToEnd", "Ctrl+End"},
        {"-", "", ""},
        {"Mute Sound", "actMute", ""}}},
      {"E&xport",
       {{"Export Project", "actExportProject", "Ctrl+E"},
        {"Export Timeline Selection", "actExportSelection", "Ctrl+Alt+E"},
        {"Export Frame", "actExportFrame", ""}}},
      {"&View",
       {{"Canvas Zoom In", "actCanvasZoomIn", "Ctrl++"},
        {"Canvas Zoom Out", "actCanvasZoomOut", "Ctrl+-"},
        {"Canvas Zoom to 100%", "actCanvasZoom100", "Ctrl+0"},
        {"-", "", ""},
        {"Timeline Zoom In", "actTimelineZoomIn", "Shift++"},
        {"Timeline Zoom Out", "actTimelineZoomOut", "Shift+-"},
        {"-", "", ""},
        {"Grouped Properties", "actGroupedProperties", ""}}},
      {"P&rojects", {}},
      {"&Help",
       {{"Online Help", "actOnlineHelp", ""},
        {"How-To", "actHowTo", ""},
        {"Live Chat", "actLiveChat", ""},
        {"-", "", ""},
        {"About", "actAbout", ""}}}};
  const std::map<QString, std::function<void()>> handlers = {
      {QStringLiteral("actNewBlank"), [this] { actNewBlankExecute(); }},
      {QStringLiteral("actOpenProject"), [this] { actOpenProjectExecute(); }},
      {QStringLiteral("actSaveProject"), [this] { actSaveProjectExecute(false); }},
      {QStringLiteral("actSaveAsProject"), [this] { actSaveProjectExecute(true); }},
      {QStringLiteral("actCloseProject"), [this] { CloseActiveProject(); }},
      {QStringLiteral("actCloseAll"), [this] { actCloseAllExecute(); }},
      {QStringLiteral("actExit"), [this] { close(); }},
  };
  for (size_t m = 0; m < menus.size(); ++m) {
    QMenu* menu = ActionMainMenuBar->addMenu(QString::fromLatin1(menus[m].first));
    menu->setObjectName(QStringLiteral("Menu%1").arg(m));
    Menus[m] = menu;
    const QString category = QString::fromLatin1(menus[m].first).remove(QLatin1Char('&'));
    QMenu* current = menu;
    for (const TItem& item : menus[m].second) {
      const QString caption = QString::fromLatin1(item.Caption);
      if (caption == QLatin1String("-")) {
        current->addSeparator();
      } else if (caption == QLatin1String("<")) {
        current = menu;
      } else if (caption.startsWith(QLatin1Char('>'))) {
        current = menu->addMenu(caption.mid(1));
        current->setObjectName(QLatin1String(item.Name));
        if (current->objectName() == QLatin1String("OpenRecent")) OpenRecentMenu = current;
      } else {
        const QString name = QLatin1String(item.Name);
        auto h = handlers.find(name);
        QAction* a = ActionManager.Add(this, name, caption, category, h != handlers.end() ? h->second : nullptr);
        if (*item.Shortcut) a->setShortcut(QKeySequence(QLatin1String(item.Shortcut)));
        // commands whose work comes with later parts stay disabled
        a->setEnabled(h != handlers.end());
        current->addAction(a);
      }
    }
  }
  const std::pair<const char*, const char*> hints[] = {
      {"actPreviousFrame", "Previous Frame\rPrevious Object ( Left-Click + Shift )"},
      {"actNextFrame", "Next Frame\rNext Object ( Left-Click + Shift )"},
      {"actSkipToBeginning", "Skip to Beginning\rSkip to Object's Front ( Left-Click + Shift )"},
      {"actSkipToEnd", "Skip to End\rSkip to Object's End ( Left-Click + Shift )"},
      {"actPlay", "Play/Stop\rPlay Timeline Selection ( Left-Click + Shift )"}};
  for (const auto& [name, hint] : hints)
    if (QAction* a = ActionManager.Find(QLatin1String(name)))
      a->setToolTip(QString::fromLatin1(hint).replace('\r', '\n'));
  auto* group = new QActionGroup(this);
  for (int i = 1; i <= MaxProjects; ++i) {
    const QString name = i == 1 ? QStringLiteral("actClickProject") : QStringLiteral("actClickProject%1").arg(i);
    QAction* a = ActionManager.Add(
        this, name, QString(), QStringLiteral("Projects"), [this, i] { actClickProjectExecute(i); }, i, 9876);
    a->setCheckable(true);
    a->setVisible(false);
    group->addAction(a);
    Menus[6]->addAction(a);
    actClickProject[size_t(i)] = a;
  }
  Menus[6]->setEnabled(false);
}

void TEditor::CreateStartPage() {
  panelIntro = new QWidget(centralWidget());
  panelIntro->setObjectName(QStringLiteral("panelIntro"));
  panelIntro->resize(880, 520);
  auto* v = new QVBoxLayout(panelIntro);
  auto* big = new QHBoxLayout;
  auto bigButton = [&](const QString& AName, const QString& ACaption, const QString& AHint) {
    auto* b = new QPushButton(ACaption, panelIntro);
    b->setObjectName(AName);
    b->setToolTip(AHint);
    b->setMinimumHeight(64);
    big->addWidget(b);
    return b;
  };
  bigButton(QStringLiteral("btnRecordEdit"), QStringLiteral("Record && Edit"),
            QStringLiteral("Start editing immediately after recording"))
      ->setEnabled(false);
  connect(
      bigButton(QStringLiteral("btnNewBlank"), QStringLiteral("New Blank Project"), QStringLiteral("Create a project")),
      &QPushButton::clicked, this, [this] { actNewBlankExecute(); });
  connect(bigButton(QStringLiteral("btnOpenProject"), QStringLiteral("Open Project / Video"),
                    QStringLiteral("Open project / video ")),
          &QPushButton::clicked, this, [this] { actOpenProjectExecute(); });
  bigButton(QStringLiteral("btnQuickRecord"), QStringLiteral("Quick Record"),
            QStringLiteral("Export instantly as mp4 / gif /m4a after recording"))
      ->setEnabled(false);
  v->addLayout(big);
  auto* pages = new QHBoxLayout;
  auto pageButton = [&](const QString& AName, const QString& ACaption, const QString& AHint, int APage) {
    auto* b = new QPushButton(ACaption, panelIntro);
    b->setObjectName(AName);
    b->setToolTip(AHint);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    pages->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, APage] {
      pageIntroViewer->setCurrentIndex(APage);
      pageIntroViewerChangePage();
    });
    return b;
  };
  btnRecordings = pageButton(QStringLiteral("btnRecordings"), QStringLiteral("Recordings"),
                             QStringLiteral("Recorded MP4 videos"), 0);
  btnProjects = pageButton(QStringLiteral("btnProjects"), QStringLiteral("Projects"),
                           QStringLiteral("Recent editing projects"), 1);
  btnVideos =
      pageButton(QStringLiteral("btnVideos"), QStringLiteral("Videos"), QStringLiteral("Exported project videos"), 2);
  btnImages = pageButton(QStringLiteral("btnImages"), QStringLiteral("Images"),
                         QStringLiteral("Exported project images / captured shots"), 3);
  pages->addStretch();
  v->addLayout(pages);
  pageIntroViewer = new QStackedWidget(panelIntro);
  pageIntroViewer->setObjectName(QStringLiteral("pageIntroViewer"));
  auto page = [&](const char* AName) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(AName));
    pageIntroViewer->addWidget(w);
    return w;
  };
  pageRecordings = page("pageRecordings");
  pageProjects = page("pageProjects");
  pageVideos = page("pageVideos");
  pageImages = page("pageImages");
  for (int k = 1; k <= 8; ++k) {
    auto* img = new QLabel(pageProjects);
    img->setObjectName(QStringLiteral("imgrecent%1").arg(k));
    img->setGeometry(8 + ((k - 1) % 4) * 208, 8 + ((k - 1) / 4) * 124, 192, 108);
    img->setScaledContents(true);
    img->setStyleSheet(QStringLiteral("border: 1px solid #5a6a80; border-radius: 3px; background: #2b3442;"));
    auto* btn = new QPushButton(pageProjects);
    btn->setObjectName(QStringLiteral("btnrecent%1").arg(k));
    btn->setGeometry(img->geometry());
    btn->setCursor(Qt::PointingHandCursor);
    btn->setFlat(true);
    btn->setStyleSheet(QStringLiteral("background: transparent; color: white; text-align: bottom;"));
    btn->setProperty("Tag", k);
    connect(btn, &QPushButton::clicked, this, [this, btn] {
      const int tag = btn->property("Tag").toInt();
      if (btn->property("Missing").toBool())
        RemoveProjectFromRecent(tag);
      else
        actRecentExecute(tag);
    });
    imgrecent[size_t(k)] = img;
    btnrecent[size_t(k)] = btn;
  }
  v->addWidget(pageIntroViewer, 1);
}

void TEditor::CreateEaseMenu() {
  pmEase = new QMenu(this);
  pmEase->setObjectName(QStringLiteral("pmEase"));
  auto item = [this](QMenu* AMenu, const QString& ACaption, int ATag) {
    QAction* a = AMenu->addAction(ACaption);
    a->setCheckable(true);
    a->setProperty("Tag", ATag);
    connect(a, &QAction::triggered, this, [this, a] { Linear1Click(a); });
    return a;
  };
  item(pmEase, QStringLiteral("Linear"), 0)->setObjectName(QStringLiteral("Linear1"));
  const std::pair<const char*, int> families[] = {{"Back", 3},    {"Bounce", 2}, {"Circ", 3}, {"Cubic", 3},
                                                  {"Elastic", 2}, {"Expo", 3},   {"Quad", 3}, {"Quart", 3},
                                                  {"Quint", 3},   {"Sine", 3}};
  int tag = 1;
  for (const auto& [name, n] : families) {
    QMenu* family = pmEase->addMenu(QLatin1String(name));
    family->menuAction()->setCheckable(true);
    const char* subs[3] = {"In", "Out", "InOut"};
    for (int i = 0; i < n; ++i) item(family, QLatin1String(subs[i]), tag++);
  }
}

// ---------------------------------------------------------------------------------------------
// The window

void TEditor::resizeEvent(QResizeEvent* AEvent) {
  QMainWindow::resizeEvent(AEvent);
  FormResize();
}

void TEditor::FormResize() {
  QWidget* c = centralWidget();
  if (!c) return;
  const int W = c->width(), H = c->height();
  const int M = ActionMainMenuBar->sizeHint().height();
  const int I = ObjectInspector->width(), O = panelObjects->width();
  ActionMainMenuBar->setGeometry(0, 0, W, M);
  panelBtnSaveExport->move(W - panelBtnSaveExport->width() - I, 0);
  ObjectInspector->setGeometry(W - I - 1, 0, I, H);
  panelObjects->setGeometry(1, M + 1, O, std::max(0, H - M - 2));
  btnChat->move(btnChat->x(), H - M - btnChat->height() - 12);
  const int left = O + 2, width = std::max(0, W - I - O - 4);
  panelTimeline->setGeometry(left, H - panelTimeline->height() - 1, width, panelTimeline->height());
  panelTimelineResize();
  panelsplitter->setGeometry(left, panelTimeline->y() - panelsplitter->height(), width, panelsplitter->height());
  panelPlayer->setGeometry(left, panelsplitter->y() - 2 - panelPlayer->height(), width, panelPlayer->height());
  sbScene->setGeometry(left, M + 2, width, std::max(0, panelPlayer->y() - M - 3));
  panelIntro->move((W - panelIntro->width()) / 2, (H - M - panelIntro->height()) / 2);
  lbnewversion->adjustSize();
  lbnewversion->move(W - lbnewversion->width() - 5, H - lbnewversion->height() - 5);
  // caption tabs share the menu bar's row at its right
  const int tabsWidth = scStyledFormTabs->sizeHint().width();
  btnCloseProject->setGeometry(W - I - panelBtnSaveExport->width() - 28, 2, 24, M - 4);
  scStyledFormTabs->setGeometry(btnCloseProject->x() - tabsWidth - 4, 0, tabsWidth, M);
  panelIntro->setVisible(ActiveProject == nullptr);
  // Only the layout follows the window: the zoom is re-applied without touching the project, so a
  // resize never marks it modified.
  SetPSceneSize();
}

void TEditor::panelTimelineResize() {
  // the timeline's own height rule comes with the timeline control; until then it fills the area
  const int w = panelTimeline->width(), h = panelTimeline->height();
  const int vw = sbVtimeline->sizeHint().width(), hh = sbhtimeline->sizeHint().height();
  pTimeline->setGeometry(0, 0, std::max(0, w - vw), std::max(0, h - hh));
  edZoomTimeline->move(0, h - edZoomTimeline->height());
  sbhtimeline->setGeometry(edZoomTimeline->width(), h - hh, std::max(0, w - vw - edZoomTimeline->width()), hh);
  edZoomTrack->move(0, edZoomTimeline->y() - edZoomTrack->height());
  sbVtimeline->setGeometry(w - vw, 0, vw, std::max(0, sbhtimeline->y()));
}

void TEditor::SetPSceneSize() {
  if (!ActiveProject) return;
  int32_t w = 0, h = 0;
  ActiveProject->GetProjectSize(w, h);
  const float s = Scene->GetDesignScale();
  // the canvas with a margin around it, never smaller than the scroll box
  const QSize view = sbScene->viewport()->size();
  const int pw = std::max(view.width(), int(std::lround(w * s)) + 80);
  const int ph = std::max(view.height(), int(std::lround(h * s)) + 80);
  pScene->resize(pw, ph);
}

void TEditor::UpdateCaption() {
  if (!ActiveProject) {
    setWindowTitle(QStringLiteral("Orlendra"));
    return;
  }
  const bool modified = ActiveProject->Modified();
  setWindowTitle(QStringLiteral("Orlendra - ") + ProjectDisplayName(ActiveProject) +
                 (modified ? QStringLiteral("*") : QString()));
  btnSave->setText(modified ? QStringLiteral("Save*") : QStringLiteral("Save"));
}

void TEditor::UpdateInterface() {
  const bool P = ActiveProject != nullptr;
  for (QWidget* w : {ObjectInspector, panelTimeline, panelPlayer, static_cast<QWidget*>(sbScene), panelObjects,
                     panelBtnSaveExport, panelsplitter})
    w->setVisible(P);
  for (int m = 2; m <= 5; ++m) Menus[m]->setEnabled(P);
  btnCloseProject->setVisible(P);
  int n = 0;
  for (int i = 1; i <= MaxProjects; ++i) n += Projects[size_t(i)] ? 1 : 0;
  scStyledFormTabs->setVisible(P && n > 1);
  panelIntro->setVisible(!P);
  // the file commands that need a project
  for (const char* name : {"actSaveProject", "actSaveAsProject", "actCloseProject", "actCloseAll"})
    if (QAction* a = ActionManager.Find(QLatin1String(name))) a->setEnabled(P);
  // new and open need a free slot
  for (const char* name : {"actNewBlank", "actOpenProject"})
    if (QAction* a = ActionManager.Find(QLatin1String(name))) a->setEnabled(FreeSlot() != 0);
  OpenRecentMenu->setEnabled(FreeSlot() != 0);
}

void TEditor::UpdateNewVersionLabel(const QString& AStored, const QString& AOwn) {
  // Versions are compared as numbers, so 10.0 is newer than 9.5; the text from the server only
  // ever shows as plain text.
  if (AStored.trimmed().isEmpty() || CompareVersions(AStored, AOwn) <= 0) {
    lbnewversion->hide();
    return;
  }
  lbnewversion->setText(QStringLiteral("Version ") + AStored.trimmed().toHtmlEscaped() +
                        QStringLiteral(" is now available! See the full list of new features on "
                                       "<a href=\"https://orlendra.app/changelog\">our website</a>."));
  lbnewversion->show();
}

// ---------------------------------------------------------------------------------------------
// Projects

int TEditor::FreeSlot() const {
  for (int i = 1; i <= MaxProjects; ++i)
    if (!Projects[size_t(i)]) return i;
  return 0;
}

int TEditor::SlotOf(const TKProject* AProject) const {
  for (int i = 1; i <= MaxProjects; ++i)
    if (AProject && Projects[size_t(i)].get() == AProject) return i;
  return 0;
}

void TEditor::SetActiveProject(TKProject* AProject) {
  if (AProject != ActiveProject) SetSelectedObject(nullptr, true);
  ActiveProject = AProject;
  Scene->SetProject(AProject);
  if (!AProject) return;
  SetSelectedObject(nullptr, true);
  SetPSceneSize();
  ++ShowPropertiesCount;
  RepaintScene();
}

void TEditor::actClickProjectExecute(int ASlot) {
  SaveLastStep(Settings, nullptr, QStringLiteral("Click Project Execute Start"));
  if (ASlot < 1 || ASlot > MaxProjects || !Projects[size_t(ASlot)]) return;
  QAction* a = actClickProject[size_t(ASlot)];
  a->setVisible(true);
  a->setChecked(true);
  SetActiveProject(Projects[size_t(ASlot)].get());
  UpdateInterface();
  UpdateCaption();
  UpdateTabs();
  SaveLastStep(Settings, nullptr, QStringLiteral("Click Project Execute End"));
  if (ActiveProject->FileName.isEmpty()) ActiveProject->AutoSave();
}

void TEditor::scStyledFormTabs0Click(int ASlot) {
  if (ASlot < 1 || ASlot > MaxProjects) return;
  Stop();
  Menus[6]->setEnabled(true);
  actClickProjectExecute(ASlot);
}

void TEditor::UpdateTabs() {
  int n = 0;
  for (int i = 1; i <= MaxProjects; ++i) n += Projects[size_t(i)] ? 1 : 0;
  if (n <= 1) {
    scStyledFormTabs->hide();
    return;
  }
  for (int t = 0; t < scStyledFormTabs->count(); ++t) {
    const int slot = scStyledFormTabs->tabData(t).toInt();
    TKProject* p = slot >= 1 && slot <= MaxProjects ? Projects[size_t(slot)].get() : nullptr;
    scStyledFormTabs->setTabVisible(t, p != nullptr);
    if (!p) continue;
    scStyledFormTabs->setTabText(t, ProjectDisplayName(p));
    scStyledFormTabs->setTabToolTip(t, p->FileName);
    if (p == ActiveProject) scStyledFormTabs->setCurrentIndex(t);
  }
  scStyledFormTabs->show();
  btnCloseProject->show();
  FormResize();
}

QString TEditor::GetNewProjectName() {
  const QString base = QStringLiteral("Untitled Project");
  int n = 0;
  auto consider = [&](const QString& ALowerName) {
    if (!ALowerName.startsWith(base.toLower())) return;
    bool ok = false;
    const int k = ALowerName.mid(base.size()).trimmed().toInt(&ok);
    if (ok)
      n = std::max(n, k + 1);
    else if (n == 0)
      n = 1;
  };
  const QDir folder(Settings.ProjectsFolder.Get());
  if (!Settings.ProjectsFolder.Get().isEmpty())
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
      if (f.suffix().compare(QLatin1String("orq"), Qt::CaseInsensitive) == 0) consider(f.completeBaseName().toLower());
  for (int i = 1; i <= MaxProjects; ++i)
    if (const TKProject* p = Projects[size_t(i)].get())
      consider(QFileInfo(ProjectDisplayName(p)).completeBaseName().toLower());
  return n == 0 ? base : base + QLatin1Char(' ') + QString::number(n);
}

TKProject* TEditor::actNewBlankExecute() {
  const int slot = FreeSlot();
  if (slot == 0) return nullptr;
  Stop();
  auto project = std::make_unique<TKProject>();
  project->SetObjectName(GetNewProjectName());
  Projects[size_t(slot)] = std::move(project);
  actClickProject[size_t(slot)]->setText(ProjectDisplayName(Projects[size_t(slot)].get()));
  Menus[6]->setEnabled(true);
  actClickProjectExecute(slot);
  return Projects[size_t(slot)].get();
}

void TEditor::actOpenProjectExecute() {
  if (FreeSlot() == 0) return;
  Stop();
  QString name;
  if (AskOpenFileName)
    name = AskOpenFileName();
  else
    name = QFileDialog::getOpenFileName(this, QString(), Settings.ProjectsFolder.Get(),
                                        QStringLiteral("Orlendra Project (*.orq)"));
  if (name.isEmpty()) return;
  ProjectToOpen = name;
  RunInProgress(QStringLiteral("Loading..."), [this] { OpenProject(); });
}

void TEditor::actRecentExecute(int ATag) {
  if (ATag < 1 || ATag > 10 || TimerOpenProject->isActive()) return;
  Stop();
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectRecent"));
  ProjectToOpen = Settings.RecentProjects[ATag].Get();
  RunInProgress(QStringLiteral("Loading..."), [this] { OpenProject(); });
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectRecent End"));
}

void TEditor::OpenProject() {
  const QString path = ProjectToOpen;
  if (path.trimmed().isEmpty()) return;
  const QFileInfo info(path);
  const bool isFolder = info.isDir();
  const QString folder =
      isFolder ? QDir(path).absolutePath() + QLatin1Char('/') : info.absolutePath() + QLatin1Char('/');
  const QString file = isFolder ? QString() : info.fileName();
  for (int i = 1; i <= MaxProjects; ++i) {
    const TKProject* p = Projects[size_t(i)].get();
    if (p && !p->FileName.isEmpty() && p->Path + p->FileName == path) {
      Ask(QStringLiteral("The project is already opened.\r") + folder + QStringLiteral("\r") + file +
              QStringLiteral("\r"),
          MB_OK, MB_ICONEXCLAMATION);
      if (!ActiveProject) ShowStartPage();
      return;
    }
  }
  const int slot = FreeSlot();
  if (slot == 0) return;
  if (!isFolder && !TempRootFolder.isEmpty()) {
    const QStorageInfo storage(TempRootFolder);
    const int64_t size = GetFileSize64(path);
    if (storage.isValid() && size > 0 && storage.bytesAvailable() < size) {
      Ask(QStringLiteral("The project cannot be opened.\r\r") +
              QStringLiteral("There is not enough space available on the disk %1.").arg(storage.rootPath()) +
              QStringLiteral("\r") + QStringLiteral("Please free up %1 KB of disk space.").arg(size / 1024) +
              QStringLiteral("\r"),
          MB_OK, MB_ICONEXCLAMATION);
      if (!ActiveProject) ShowStartPage();
      return;
    }
  }
  auto project = std::make_unique<TKProject>();
  QString error;
  try {
    error = project->OpenFromFile(path);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    if (error.isEmpty()) error = QStringLiteral("The file could not be read.");
  } catch (...) {
    error = QStringLiteral("The file could not be read.");
  }
  if (kProgressForm && kProgressForm->Canceled) {
    // freeing a half-loaded recovery must leave the leftover folder alone
    if (isFolder) project->TempFolder = NewTempProjectFolder();
    project.reset();
    if (!ActiveProject) ShowStartPage();
    return;
  }
  if (!error.isEmpty()) {
    if (isFolder) project->TempFolder = NewTempProjectFolder();
    project.reset();
    Ask(QStringLiteral("The project cannot be opened.\r") + folder + QStringLiteral("\r") + file +
            QStringLiteral("\r") + error,
        MB_OK, MB_ICONEXCLAMATION);
    if (!ActiveProject) ShowStartPage();
    return;
  }
  if (isFolder)
    Ask(QStringLiteral("It seems that one project has closed unexpectedly. Please save it in another folder."), MB_OK,
        MB_ICONEXCLAMATION);
  Projects[size_t(slot)] = std::move(project);
  actClickProject[size_t(slot)]->setText(ProjectDisplayName(Projects[size_t(slot)].get()));
  Menus[6]->setEnabled(true);
  actClickProjectExecute(slot);
  if (info.isFile()) {
    AddRecentProject(Settings, path);
    UpdateRecentProjects();
  }
}

int TEditor::CloseActiveProject() {
  if (!ActiveProject) return 1;
  Stop();
  SaveLastStep(Settings, nullptr, QStringLiteral("Close Active Project"));
  if (ActiveProject->Modified()) {
    const QString name =
        ActiveProject->FileName.trimmed().isEmpty() ? ProjectDisplayName(ActiveProject) : ActiveProject->FileName;
    QString text = QStringLiteral("Save changes to the project '%1' ?").arg(name);
    if (ActiveProject->FileName.trimmed().isEmpty())
      text += QStringLiteral("\r") + QStringLiteral("It will be completely deleted unless saved.");
    const int answer = Ask(text, MB_YESNOCANCEL, MB_ICONQUESTION);
    if (answer == mrYes) {
      if (!actSaveProjectExecute(false)) return 2;
    } else if (answer != mrNo) {
      return 2;
    }
  }
  const int slot = SlotOf(ActiveProject);
  SetSelectedObject(nullptr, true);
  if (AppClipboard.Project == ActiveProject) AppClipboard.Clear();
  TKProject* closing = ActiveProject;
  SetActiveProject(nullptr);
  if (slot) {
    Projects[size_t(slot)].reset();
    actClickProject[size_t(slot)]->setChecked(false);
    actClickProject[size_t(slot)]->setVisible(false);
  } else {
    (void)closing;
  }
  setWindowTitle(QStringLiteral("Orlendra"));
  for (int i = 1; i <= MaxProjects; ++i)
    if (Projects[size_t(i)]) {
      Menus[6]->setEnabled(true);
      actClickProjectExecute(i);
      return 1;
    }
  Menus[6]->setEnabled(false);
  UpdateInterface();
  UpdateTabs();
  ShowStartPage(true);
  return 1;
}

void TEditor::actCloseAllExecute() {
  while (ActiveProject)
    if (CloseActiveProject() == 2) return;
}

bool TEditor::actSaveProjectExecute(bool ASaveAs) {
  if (!ActiveProject) return false;
  Stop();
  QString target;
  if (ASaveAs || ActiveProject->FileName.isEmpty()) {
    const QString proposed =
        QDir(Settings.ProjectsFolder.Get()).filePath(ProjectDisplayName(ActiveProject) + QStringLiteral(".orq"));
    target = AskSaveFileName
                 ? AskSaveFileName(proposed)
                 : QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("Orlendra Project (*.orq)"));
    if (target.isEmpty()) {
      ErrorProjectSave = QStringLiteral("Canceled");
      return false;
    }
  }
  ProjectToSave = target;
  RunInProgress(QStringLiteral("Saving..."), [this] { SaveProject(); });
  if (!ErrorProjectSave.isEmpty()) {
    Ask(QStringLiteral("The project cannot be saved.\r") + ErrorProjectSave, MB_OK, MB_ICONEXCLAMATION);
    return false;
  }
  AddRecentProject(Settings, ActiveProject->Path + ActiveProject->FileName);
  actClickProject[size_t(SlotOf(ActiveProject))]->setText(ProjectDisplayName(ActiveProject));
  UpdateRecentProjects();
  UpdateCaption();
  UpdateTabs();
  return true;
}

void TEditor::SaveProject() {
  if (!ActiveProject) return;
  try {
    ErrorProjectSave = ActiveProject->SaveToFile(ProjectToSave);
  } catch (const std::exception& e) {
    ErrorProjectSave = QString::fromUtf8(e.what());
  } catch (...) {
    ErrorProjectSave = QStringLiteral("The project could not be written.");
  }
}

void TEditor::UpdateRecentProjects() {
  OpenRecentMenu->clear();
  for (int k = 1; k <= 10; ++k) {
    const QString path = Settings.RecentProjects[k].Get();
    if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
    QAction* a = OpenRecentMenu->addAction(QFileInfo(path).completeBaseName().toLower());
    a->setToolTip(path);
    a->setProperty("Tag", k);
    connect(a, &QAction::triggered, this, [this, k] { actRecentExecute(k); });
  }
  for (int k = 1; k <= 8; ++k) {
    QLabel* img = imgrecent[size_t(k)];
    QPushButton* btn = btnrecent[size_t(k)];
    const QString path = Settings.RecentProjects[k].Get();
    if (path.trimmed().isEmpty()) {
      img->hide();
      btn->hide();
      continue;
    }
    img->show();
    btn->show();
    btn->setToolTip(path);
    btn->setProperty("Tag", k);
    const QString base = QFileInfo(path).completeBaseName();
    QFont f = btn->font();
    f.setPointSize(10);
    f.setBold(true);
    if (QFileInfo(path).isFile()) {
      btn->setProperty("Missing", false);
      f.setUnderline(true);
      QString caption = base;
      const QString thumb = TempRootFolder + QStringLiteral("thumbnail") +
                            QString::number(QRandomGenerator::global()->bounded(123456789)) + QStringLiteral(".jpg");
      int32_t total = 0;
      if (!TempRootFolder.isEmpty() && ReadProjectThumbnail(path, thumb, total)) {
        const int s = total / 1000;
        if (s > 0)
          caption += QStringLiteral("\n") + QStringLiteral("%1:%2:%3")
                                                .arg(s / 3600, 2, 10, QLatin1Char('0'))
                                                .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                                .arg(s % 60, 2, 10, QLatin1Char('0'));
        QPixmap pm;
        if (QFileInfo::exists(thumb) && pm.load(thumb)) img->setPixmap(pm);
        QFile::remove(thumb);
      }
      btn->setText(caption);
    } else {
      btn->setProperty("Missing", true);
      btn->setText(base + QStringLiteral("\n") + QStringLiteral("The project was not found!") + QStringLiteral("\n") +
                   QStringLiteral("Click to remove it from this panel."));
    }
    btn->setFont(f);
  }
}

void TEditor::RemoveProjectFromRecent(int ATag) {
  if (ATag < 1 || ATag > 10) return;
  RemoveRecentProject(Settings, Settings.RecentProjects[ATag].Get());
  UpdateRecentProjects();
}

void TEditor::SetPageIntroViewerPage() {
  int page = 0;
  switch (Settings.StartPage) {
    case 1:
      page = 1;
      break;
    case 2:
      page = 2;
      break;
    case 3:
      page = 3;
      break;
    default:
      page = 0;
  }
  QPushButton* buttons[4] = {btnRecordings, btnProjects, btnVideos, btnImages};
  buttons[page]->setChecked(true);
  pageIntroViewer->setCurrentIndex(page);
  pageIntroViewerChangePage();
}

void TEditor::pageIntroViewerChangePage() {
  const int page = pageIntroViewer->currentIndex();
  Settings.StartPage = page;
}

void TEditor::ShowStartPage(bool AProjectsPage) {
  if (AProjectsPage) {
    btnProjects->setChecked(true);
    pageIntroViewer->setCurrentIndex(1);
    pageIntroViewerChangePage();
  }
  panelIntro->setVisible(ActiveProject == nullptr);
  panelIntro->raise();
}

void TEditor::TimerOpenProjectTimer() {
  TimerOpenProject->stop();
  QString path = FindLeftoverTempProject();
  const bool recovered = !path.isEmpty();
  // The path keeps its letter case: file names are case-sensitive here.
  if (!recovered) path = ProjectFileArgument(CommandLine);
  if (path.isEmpty()) {
    ShowStartPage();
    return;
  }
  if (kProgressForm && kProgressForm->Running()) {
    ShowStartPage();
    return;
  }
  panelIntro->hide();
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectTimer_") + path);
  if (OnOpenProject) OnOpenProject(path, recovered);
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectTimer End"));
}

// ---------------------------------------------------------------------------------------------
// Selection, hover, easing

void TEditor::RepaintScene() {
  ++SceneRepaints;
  Scene->Repaint();
}

void TEditor::SetSelectedObject(TKObject* AObject, bool AUnSelect) {
  if (!ActiveProject) {
    Scene->SelectionTool->SetObject(nullptr);
    return;
  }
  if (AObject && !ActiveProject->IsLiveObject(AObject)) AObject = nullptr;
  Scene->SelectionTool->SetObject(AObject);
  TKObject* before = ActiveProject->SelectedObject;
  ActiveProject->SelectedObject = AObject ? AObject : ActiveProject;
  bool cleared = false;
  if (AUnSelect) cleared = UnSelectAll(ActiveProject);
  if (before != ActiveProject->SelectedObject || cleared) {
    RepaintScene();
    ++ShowPropertiesCount;
  }
  ActiveProject->SelectedObject->SetMultiSelect(true);
}

void TEditor::SetMouseOverObject(TKObject* AObject) {
  if (!ActiveProject || ActiveProject->MouseOverObject == AObject) return;
  ActiveProject->MouseOverObject = AObject;
  RepaintScene();
}

void TEditor::Linear1Click(QAction* Sender) {
  if (!ActiveProject || !Sender) return;
  TKObject* o = ActiveProject->SelectedObject;
  if (!o || o == ActiveProject || !o->InAnimation()) return;
  const int tag = Sender->property("Tag").toInt();
  SetCheckMenuItemAnimation(tag);
  o->SetCurrentTransformationEase(tag);
  ActiveProject->History_AddModify(o, undoAnimationEase, undoIncrement);
}

void TEditor::SetCheckMenuItemAnimation(int Value) {
  if (Value < 0 || Value > 28) Value = 0;
  const QList<QAction*> items = pmEase->actions();
  for (QAction* item : items) {
    if (QMenu* family = item->menu()) {
      bool any = false;
      for (QAction* sub : family->actions()) {
        const bool on = sub->property("Tag").toInt() == Value;
        sub->setChecked(on);
        any = any || on;
      }
      item->setChecked(any);
    } else {
      item->setChecked(Value == 0);
    }
  }
}

void TEditor::DeleteCaptions() {
  if (!ActiveProject) return;
  Stop();
  if (!KMessageBox || KMessageBox->Execute(QStringLiteral("Are you sure you want to Delete all captions?"), MB_YESNO,
                                           MB_ICONEXCLAMATION, cmDelete) != mrYes)
    return;
  if (ActiveProject->SelectedObject && ActiveProject->SelectedObject->ObjectType() == otCaption)
    SetSelectedObject(nullptr, true);
  ActiveProject->DeleteCaptions();
  // no reference to a deleted caption may stay behind
  ActiveProject->MouseOverObject = nullptr;
  RepaintScene();
}

void TEditor::Stop() {}

// ---------------------------------------------------------------------------------------------
// Keys and the splitter

bool TEditor::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == panelsplitter && AEvent->type() == QEvent::MouseMove) {
    auto* e = static_cast<QMouseEvent*>(AEvent);
    panelsplitterMouseMove(e->buttons(), int(e->position().y()));
    return true;
  }
  if (AEvent->type() == QEvent::ShortcutOverride) {
    auto* w = qobject_cast<QWidget*>(AWatched);
    if (w && w->window() == this && w == QApplication::focusWidget())
      return FormShortCut(static_cast<QKeyEvent*>(AEvent));
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}

bool TEditor::FormShortCut(QKeyEvent* AEvent) {
  QWidget* focused = QApplication::focusWidget();
  if (focused && focused->objectName() == QLatin1String("edKeys")) {
    if (ForwardKeystrokeKey) ForwardKeystrokeKey(AEvent);
    AEvent->accept();
    return true;
  }
  const bool memo = qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused);
  const bool edit = qobject_cast<QLineEdit*>(focused);
  const bool spin =
      qobject_cast<QAbstractSpinBox*>(focused) || (focused && qobject_cast<QAbstractSpinBox*>(focused->parentWidget()));
  const bool chat = focused && focused->objectName() == QLatin1String("livechat");
  const int key = AEvent->key();
  const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
  if (QAction* play = ActionManager.Find(QStringLiteral("actPlay")))
    play->setShortcut(key == Qt::Key_Space && (memo || edit || chat) ? QKeySequence(Qt::ALT | Qt::Key_Space)
                                                                     : QKeySequence(Qt::Key_Space));
  if (QAction* del = ActionManager.Find(QStringLiteral("actDelete")))
    del->setShortcut(key == Qt::Key_Delete && (memo || spin) ? QKeySequence(Qt::ALT | Qt::Key_Delete)
                                                             : QKeySequence(Qt::Key_Delete));
  if (QAction* paste = ActionManager.Find(QStringLiteral("actPaste")))
    paste->setShortcut(key == Qt::Key_V && mods == Qt::ControlModifier && (memo || spin)
                           ? QKeySequence(Qt::CTRL | Qt::Key_Insert)
                           : QKeySequence(Qt::CTRL | Qt::Key_V));
  if (key == Qt::Key_D && mods == (Qt::ControlModifier | Qt::ShiftModifier) && WriteDeviceReport) WriteDeviceReport();
  return false;
}

void TEditor::panelsplitterMouseMove(Qt::MouseButtons AButtons, int Y) {
  if (!AButtons.testFlag(Qt::LeftButton)) return;
  const TKTimelineView defaults;
  const TKTimelineView& t = EditorView.Timeline ? *EditorView.Timeline : defaults;
  const float R = t.TrackHeight + t.TrackSpace;
  const int height = panelTimeline->height() - Y;
  if (height < 2 * R + t.TopSpace + t.TrackSpace || height > 11 * R + t.TopSpace + t.TrackSpace) return;
  panelTimeline->resize(panelTimeline->width(), height);
  FormResize();
  RepaintScene();
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TEditor::FormClose() {
  SaveLastStep(Settings, nullptr, QStringLiteral("Close Start"));
  while (ActiveProject)
    if (CloseActiveProject() == 2) return false;
  RemoveEmptyTempFolders();
  if (FirstInstance) {
    const uint32_t now = GetTickCount32();
    const uint32_t diff = now >= Settings.StartTick ? now - Settings.StartTick : Settings.StartTick - now;
    Settings.MinutesOfUse += diff / 60000;
    Settings.CloseCount += 1;
    if (Settings.CloseCount == 1) {
      auto minutes = [](uint32_t s) -> QString {
        if (s >= 60) return QLatin1Char('_') + QString::number(s / 60);
        return QLatin1Char('_') + QString::number(s) + QLatin1Char('s');
      };
      SendServerMessage(true, true,
                        QLatin1Char('_') + QString::number(Settings.MinutesOfUse) +
                            minutes(Settings.SecondsRecordedApp) + minutes(Settings.SecondsRecordedVideo) +
                            minutes(Settings.SecondsRecordedDirect));
    }
  }
  SaveLastStep(Settings, nullptr, QStringLiteral("Close"));
  return true;
}

void TEditor::closeEvent(QCloseEvent* AEvent) {
  if (FormClose()) {
    AEvent->accept();
    Q_EMIT Closed();
  } else
    AEvent->ignore();
}
