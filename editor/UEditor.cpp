// The main window's creation and destruction, its caption and interface state, the new-version
// label, the dimming behind modal questions and the device report.
#include "editor/UEditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringEncoder>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/UKCaptionBar.h"
#include "editor/UKEditorServices.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "editor/UKWaiting.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStartUp.h"
#include "foundation/USplashScreen.h"
#include "media/UTimelinePlayer.h"
#include "model/UKEditorHooks.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "model/UKProjectCaptions.h"
#include "platform/GuardedApplication.h"
#include "platform/Opener.h"
#include "platform/SafeFile.h"
#include "properties/UKPropShape.h"
#include "recording/UMFAudioRecorder.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKIcons.h"
#include "uikit/UKPageViewer.h"

// Set by the constructor of a TEditor that finds it null, and cleared again by that same
// instance's destructor. A further editor made meanwhile leaves it alone, which is why hook code
// tests Editor == this before touching application-wide state.
TEditor* Editor = nullptr;

// Returns a negative number, 0 or a positive number as A is older than, equal to or newer than B.
// Text that is not digits separated by dots ranks below text that is, so "beta" against "9.5"
// gives -1, and two such texts count as equal.
int CompareVersions(const QString& A, const QString& B) {
  static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+)*$"));
  const bool va = version.match(A.trimmed()).hasMatch(), vb = version.match(B.trimmed()).hasMatch();
  if (!va || !vb) return int(va) - int(vb);
  const QStringList pa = A.trimmed().split(QLatin1Char('.')), pb = B.trimmed().split(QLatin1Char('.'));
  // The longer list sets the number of rounds and a missing part counts as 0, so "10" and "10.0"
  // compare equal.
  for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    // parts are compared as numbers; a part too long for a number compares by length first
    QString x = i < pa.size() ? pa[i] : QStringLiteral("0"), y = i < pb.size() ? pb[i] : QStringLiteral("0");
    while (x.size() > 1 && x.startsWith(QLatin1Char('0'))) x.remove(0, 1);
    while (y.size() > 1 && y.startsWith(QLatin1Char('0'))) y.remove(0, 1);
    // With leading zeros gone, the part with more digits is the larger number, and parts of equal
    // length order correctly as text. No conversion to an integer takes place, so a part of any
    // length cannot overflow. For "10.0" against "9.5" the first parts have 2 digits and 1, which
    // gives 1 at once.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

// The project's own name wins over its file name. The file name loses its folder and its last
// suffix, so "tour.v2.abc" shows as "tour.v2". A null project gives an empty string.
QString ProjectDisplayName(const TKProject* AProject) {
  if (!AProject) return {};
  if (!AProject->ObjectName().isEmpty()) return AProject->ObjectName();
  return QFileInfo(AProject->FileName).completeBaseName();
}

namespace {

// A free function, since SetUpdateCaptionHandler is handed its address. It looks the window up at
// each call and does nothing while no editor is registered.
void UpdateCaptionHandler() {
  if (Editor) Editor->UpdateCaption();
}

// Does nothing without a splash screen, so FormCreate can report its progress unconditionally.
void Splash(const QString& AInfo, int AValue) {
  if (splashScreen) splashScreen->SetProgress(AInfo, AValue);
}

// The translucent cover of the client area behind a modal question.
class TKDimmer final : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // Black at 120 of 255 covers a little under half, so the window stays readable underneath. The
  // cover has no size of its own; ShowClientInActiveEffect sets it.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 120)); }
};

}  // namespace

TEditor::TEditor(QWidget* AParent) : QMainWindow(AParent) {
  setObjectName(QStringLiteral("Editor"));
  // Must come before FormCreate, which installs the editor hooks and the application events for
  // the registered instance alone.
  if (!Editor) Editor = this;
  FormCreate();
  setMinimumSize(ScalePPI(960), ScalePPI(600));
  // The minimum size is already set, so where the scaled minimum is larger than 1280 by 800 Qt
  // holds the window to that minimum.
  resize(1280, 800);
}

// FormDestroy runs while Editor and the hooks are still in place, because stopping the player and
// releasing the views may call back through them. The child widgets are still alive here too; the
// base class deletes them after this body.
TEditor::~TEditor() {
  FormDestroy();
  // These globals outlive the window, so the registered editor puts them back to empty before it
  // gives up Editor itself. A hook added to EditorView for this window needs its reset here as
  // well.
  if (Editor == this) {
    SetUpdateCaptionHandler(nullptr);
    SetApplicationExceptionHandler(nullptr);
    EditorHooks = TKEditorHooks{};
    CaptionHooks = TKCaptionHooks{};
    EditorView.Timeline = nullptr;
    EditorView.PlayerRunning = nullptr;
    EditorView.OpenPictureDialog = nullptr;
    EditorView.EnsurePropertyFrames = nullptr;
    EditorView.RepaintTimeline = nullptr;
    Editor = nullptr;
  }
}

// Builds the window in dependency order: caption bar and client area, timers, actions before the
// menus, panels, canvas, playback, property pages, then the start page and the button bindings.
// Hooks and the application's event filter follow once the widgets exist, and the first interface
// update comes near the end because it touches nearly all of them.
void TEditor::FormCreate() {
  SaveLastStep(Settings, nullptr, QStringLiteral("Start_EditorFormCreate"));
  LastError.clear();
  setWindowTitle(QStringLiteral("Orlendra"));
  // The caption bar is a row of its own above the client area, which the layout rules fill.
  scStyledForm = new TKCaptionBar(this);
  setMenuWidget(scStyledForm);
  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("Client"));
  setCentralWidget(FClient);
  FClient->installEventFilter(this);
  // The three timers are created stopped. TimerOpenProject fires once per start, the other two
  // repeat until they are stopped.
  TimerEndPlay = new QTimer(this);
  TimerEndPlay->setObjectName(QStringLiteral("TimerEndPlay"));
  TimerEndPlay->setInterval(100);
  TimerOpenProject = new QTimer(this);
  TimerOpenProject->setObjectName(QStringLiteral("TimerOpenProject"));
  TimerOpenProject->setInterval(1000);
  TimerOpenProject->setSingleShot(true);
  connect(TimerOpenProject, &QTimer::timeout, this, &TEditor::TimerOpenProjectTimer);
  TimerMove = new QTimer(this);
  TimerMove->setObjectName(QStringLiteral("TimerMove"));
  TimerMove->setInterval(2000);

  FWebSite = !WebSitePageAddress(QStringLiteral("/")).isEmpty();
  CreateActions();
  CreateMenus();
  // The caption bar occupies the main window's menu slot, so the menu bar becomes a child of the
  // client area like the panels.
  ActionMainMenuBar->setParent(FClient);

  panelObjects = new TKObjectColumn(FClient);
  sbScene = new QScrollArea(FClient);
  sbScene->setObjectName(QStringLiteral("sbScene"));
  sbScene->setAlignment(Qt::AlignCenter);
  sbScene->setFrameShape(QFrame::NoFrame);
  // Created without a parent because setWidget below hands its ownership to the scroll area.
  pScene = new QWidget;
  pScene->setObjectName(QStringLiteral("pScene"));
  sbScene->setWidget(pScene);
  panelPlayer = new TKPlayerBar(FClient);
  panelsplitter = new QWidget(FClient);
  panelsplitter->setObjectName(QStringLiteral("panelsplitter"));
  panelsplitter->resize(600, 3);
  panelsplitter->setCursor(Qt::SizeVerCursor);
  // The splitter is a plain widget three pixels high; its mouse events reach the window through
  // this filter instead of a class of its own.
  panelsplitter->installEventFilter(this);
  panelTimeline = new TKTimelineArea(FClient);
  ObjectInspector = new TKPageViewer(FClient);
  ObjectInspector->setObjectName(QStringLiteral("ObjectInspector"));
  ObjectInspector->SetFrameLeft(true);
  ObjectInspector->FillColor = clWindow;
  ObjectInspector->resize(ScalePPI(300), 600);
  ObjectInspector->OnResize = [this](QObject*) { ObjectInspectorResize(); };
  panelBtnSaveExport = new TKPanel(FClient);
  panelBtnSaveExport->setObjectName(QStringLiteral("panelBtnSaveExport"));
  panelBtnSaveExport->FrameSides = 0;
  panelBtnSaveExport->Transparent = true;
  auto* saveExport = new QHBoxLayout(panelBtnSaveExport);
  saveExport->setContentsMargins(2, 1, 2, 1);
  saveExport->setSpacing(ScalePPI(4));
  // Each tuple carries the address of a member pointer, so the loop both creates the button and
  // stores it in btnSave or btnExport.
  for (auto [button, name, text, hint, glyph] :
       {std::tuple{&btnSave, "btnSave", "Save", "Save Project", giSave},
        std::tuple{&btnExport, "btnExport", "Export", "Export Project", giExport}}) {
    *button = new TKGlyphButton(panelBtnSaveExport);
    (*button)->setObjectName(QLatin1String(name));
    (*button)->setText(QLatin1String(text));
    (*button)->setToolTip(QLatin1String(hint));
    (*button)->SetGlyphIndex(glyph);
    (*button)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    (*button)->setAutoRaise(false);
    (*button)->setIconSize(QSize(ScalePPI(16), ScalePPI(16)));
    (*button)->setMinimumWidth(ScalePPI(84));
    saveExport->addWidget(*button);
  }
  panelBtnSaveExport->resize(ScalePPI(180), ScalePPI(28));

  // the canvas and the timeline
  Splash(QStringLiteral("Creating the canvas"), 20);
  Scene = new TKScene(pScene);
  (new QVBoxLayout(pScene))->setContentsMargins(0, 0, 0, 0);
  pScene->layout()->addWidget(Scene);
  // The canvas reports to the window through these callbacks. They capture this, so they must not
  // be called once the window is gone.
  Scene->OnSelectObject = [this](TKObject* o, bool u) { SetSelectedObject(o, u); };
  Scene->OnMouseOverObject = [this](TKObject* o) { SetMouseOverObject(o); };
  Scene->OnStop = [this] { Stop(); };
  Timeline = panelTimeline->Timeline;

  // the preview clock
  Splash(QStringLiteral("Creating the video player"), 30);
  CreatePlayback();
  CreateZoom();

  // the shape glyphs
  Splash(QStringLiteral("Creating icons"), 40);
  BuildShapeImageList(ShapeIconImageList, 20, 14, true, clBtnFace);
  BuildShapeImageList(ShapeSketchImageList, 20, 14, false, clBtnFace);
  BuildShapeImageList(ShapeIconLargeList, 24, 20, true, clWindow);
  BuildShapeImageList(ShapeSketchLargeList, 24, 20, false, clWindow);

  // the property pages
  Splash(QStringLiteral("Creating the object inspector"), 50);
  // PropertyPages may give null, and the inspector then stays without pages. FormDestroy frees
  // what is created here.
  if (IKPropertyPages* pages = PropertyPages()) pages->CreatePropertyPages(ObjectInspector);
  // CreateActions must have registered both names by now, since the result of Find is used without
  // a test, unlike in the hint loop further down.
  ActionManager.Find(QStringLiteral("actFloatingInspector"))->setChecked(Settings.FloatingInspector);
  ActionManager.Find(QStringLiteral("actGroupedProperties"))->setChecked(Settings.PropertiesLayout == 1);

  // no project yet
  for (auto& p : Projects) p.reset();
  ActiveProject = nullptr;
  SetActiveProject(nullptr);

  panelIntro = new TKStartPage(FClient);
  lbnewversion = new QLabel(FClient);
  lbnewversion->setObjectName(QStringLiteral("lbnewversion"));
  lbnewversion->setTextFormat(Qt::RichText);
  // Qt must not open links by itself, so that a click arrives at linkActivated and goes through
  // Opener.
  lbnewversion->setOpenExternalLinks(false);
  connect(lbnewversion, &QLabel::linkActivated, this, [](const QString& AURL) { Opener().OpenURL(AURL); });
  lbnewversion->hide();
  CreateEaseMenu();
  CreatePopupMenus();
  // the record button's own hint, kept when it is bound to its action
  panelObjects->btnRecord->setToolTip(QStringLiteral("Record or Take Screenshots"));
  BindButtons();

  // the chat button waits for the live chat
  panelObjects->btnChat->hide();
  ObjectInspector->setAutoFillBackground(true);

  // the hints of the frame and play commands, with what a shift-click does
  const std::pair<const char*, const char*> hints[] = {
      {"actGoToPreviousFrame", "Previous Frame\rPrevious Object ( Left-Click + Shift )"},
      {"actGoToNextFrame", "Next Frame\rNext Object ( Left-Click + Shift )"},
      {"actGoToFirstFrame", "Skip to Beginning\rSkip to Object's Front ( Left-Click + Shift )"},
      {"actGoToLastFrame", "Skip to End\rSkip to Object's End ( Left-Click + Shift )"},
      {"actPlay", "Play/Stop\rPlay Timeline Selection ( Left-Click + Shift )"}};
  // The \r in the table marks the line break and becomes \n for the tool tip. A name without an
  // action is skipped.
  for (const auto& [name, hint] : hints)
    if (QAction* a = ActionManager.Find(QLatin1String(name)))
      a->setToolTip(QString::fromLatin1(hint).replace('\r', '\n'));

  SetUpdateCaptionHandler(&UpdateCaptionHandler);
  if (Editor == this) {
    InstallEditorHooks();
    InstallApplicationEvents();
  }
  // From here on the events of the whole application pass through eventFilter. Those of the client
  // area and the splitter can arrive there twice, once through this filter and once through their
  // own.
  qApp->installEventFilter(this);

  // the start page
  UpdateRecentProjects();
  SetPageIntroViewerPage();
  // the new-version label
  UpdateNewVersionLabel(ReadServerVersion(), GetVersionText());
  // the window as it is without a project, its commands kept up to date while idle, and the sample
  // projects copied into the projects folder once
  UpdateInterface();
  UpdateActions();
  ActionManager.StartIdleUpdates();
  CopySamples();
  SaveLastStep(Settings, nullptr, QStringLiteral("End_EditorFormCreate"));
}

// Takes the window apart while its widgets still exist. Idle updates and the event filter stop
// first, so that neither runs against a half-released state.
void TEditor::FormDestroy() {
  ActionManager.StopIdleUpdates();
  qApp->removeEventFilter(this);
  // the views hold the active project and let it go first
  StopMic();
  Stop();
  ActiveProject = nullptr;
  if (Scene) Scene->SetProject(nullptr);
  if (Timeline) Timeline->SetProject(nullptr);
  if (IKPropertyPages* pages = PropertyPages()) pages->FreePropertyPages();
  // The projects go last, after the active pointer is cleared, the canvas and the timeline have
  // let go and the property pages are freed; resetting them earlier could leave those with a
  // dangling project.
  for (auto& p : Projects) p.reset();
}

// ---------------------------------------------------------------------------------------------

void TEditor::UpdateCaption() {
  // A changed project named Demo gives "Orlendra - Demo*", and the Save button gets the same star.
  // Without a project the button keeps its old text, which does not show because UpdateInterface
  // hides its panel.
  QString caption = QStringLiteral("Orlendra");
  if (ActiveProject) {
    const bool modified = ActiveProject->Modified();
    caption += QStringLiteral(" - ") + ProjectDisplayName(ActiveProject) + (modified ? QStringLiteral("*") : QString());
    btnSave->setText(modified ? QStringLiteral("Save*") : QStringLiteral("Save"));
  }
  setWindowTitle(caption);
  scStyledForm->SetCaption(caption);
}

// Brings the whole window in line with whether a project is open. It reads ActiveProject and
// Projects afresh, so it can be called again after either changes.
void TEditor::UpdateInterface() {
  const bool P = ActiveProject != nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{ObjectInspector, panelTimeline, panelPlayer, sbScene, panelObjects,
                                                    panelBtnSaveExport, panelsplitter})
    w->setVisible(P);
  for (int m = 2; m <= 5; ++m) Menus[m]->setEnabled(P);
  scStyledForm->btnCloseProject->setVisible(P);
  // Slots are counted from 1 to MaxProjects; entry 0 is left out. With one project the tabs are
  // hidden and the caption is centred, with two the tabs show and the caption moves aside for
  // them.
  int n = 0;
  for (int i = 1; i <= MaxProjects; ++i) n += Projects[size_t(i)] ? 1 : 0;
  scStyledForm->scStyledFormTabs->setVisible(P && n > 1);
  scStyledForm->SetCaptionCentred(!(P && n > 1));
  // the caption bar is a row of its own only while a project is open
  scStyledForm->setVisible(P);
  scStyledForm->Resize();
  panelIntro->setVisible(!P);
  UpdateActions();
  // Comes last, when the visibility of the panels is settled.
  FormResize();
}

void TEditor::UpdateActions() { ActionManager.UpdateActions(); }

void TEditor::UpdateNewVersionLabel(const QString& AStored, const QString& AOwn) {
  // Versions are compared as numbers, so 10.0 is newer than 9.5; the text from the server only
  // ever shows as plain text.
  if (AStored.trimmed().isEmpty() || CompareVersions(AStored, AOwn) <= 0) {
    // A stored text that is not a dotted number never gets past this test, since CompareVersions
    // then gives -1 or 0. If the own version is not a number, a numeric stored one counts as
    // newer.
    lbnewversion->hide();
    return;
  }
  // The change log is a page of the maker's site; without a site there is nothing to link to.
  const QString changes = WebSitePageAddress(QStringLiteral("/changelog/"));
  const QString site =
      changes.isEmpty() ? QStringLiteral("our website")
                        : QStringLiteral("<a href=\"") + changes.toHtmlEscaped() + QStringLiteral("\">our website</a>");
  lbnewversion->setText(QStringLiteral("Version ") + AStored.trimmed().toHtmlEscaped() +
                        QStringLiteral(" is now available! See the full list of new features on ") + site +
                        QStringLiteral("."));
  // The label takes the size of its new text before FormResize lays out the window.
  lbnewversion->adjustSize();
  lbnewversion->show();
  FormResize();
}

// Calls nest: two shows need two hides, the count going 1, 2, 1, 0. The cover appears at the first
// show, and nested calls change nothing but the count.
void TEditor::ShowClientInActiveEffect() {
  if (FDimCount++ > 0) return;
  if (!FDimmer) {
    // Created at the first use as a child of the window, then kept and reused.
    FDimmer = new TKDimmer(this);
    FDimmer->setObjectName(QStringLiteral("ClientInActiveEffect"));
    // The cover only darkens; mouse events pass through it, so holding back input is left to the
    // modal question.
    FDimmer->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // the caption bar and the client area both
  FDimmer->setGeometry(rect());
  FDimmer->show();
  // Without this, child widgets stacked above the cover would stay undimmed.
  FDimmer->raise();
}

void TEditor::HideClientInActiveEffect() {
  // A hide without a matching show is ignored, so the count cannot fall below 0 and swallow a
  // later show.
  if (FDimCount == 0 || --FDimCount > 0) return;
  if (FDimmer) FDimmer->hide();
}

// Also false while the window itself is hidden, even if the count is above 0.
bool TEditor::ClientInActive() const { return FDimmer && FDimmer->isVisible(); }

// Collects the system version, webcams, audio devices and screens as lines of text, then asks
// where to save them. The waiting window is closed before the file dialog opens.
void TEditor::WriteDeviceReport() {
  if (KWaiting) {
    KWaiting->Execute();
    KWaiting->UpdateInfo(QStringLiteral("Scanning..."));
  }
  // The system's version as major.minor: here the kernel's.
  const QStringList kernel = QSysInfo::kernelVersion().split(QLatin1Char('.'));
  // A kernel version "6.8.0-45-generic" is written as "6.8"; a text without a dot is taken whole.
  QStringList report{kernel.size() >= 2 ? kernel[0] + QLatin1Char('.') + kernel[1] : QSysInfo::kernelVersion()};
  if (IKDeviceLists* devices = DeviceLists()) {
    report << devices->DescribeWebCam();
    report << devices->ListAudioDevices();
    report << devices->ListScreens();
  }
  if (KWaiting) KWaiting->close();
  // proposed in the user's documents rather than wherever the program was started from
  const QString name = QStringLiteral("ORQ_Devices.txt");
  const QString proposed = DocumentsFolder.isEmpty() ? name : JoinPath(DocumentsFolder, name);
  const QString file =
      FileDialogs().GetSaveFileName(this, proposed, QStringLiteral("Text (*.txt)"), QStringLiteral("txt"));
  // An empty name means that the dialog was cancelled, and nothing is written.
  if (file.isEmpty()) return;
  QStringEncoder encode(QStringConverter::System);
  const QByteArray bytes = encode(report.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  QString error;
  if (!WriteFileSafely(file, bytes, &error))
    if (KMessageBox)
      KMessageBox->Execute(QStringLiteral("The file cannot be written.\r") + file, MB_OK, MB_ICONEXCLAMATION);
}
