#pragma once
// The main window: the start page, up to five open projects in caption tabs, the scene view and
// the regions around it.

#include <QMainWindow>
#include <QProxyStyle>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class TKObject;
class TKProject;
class TKScene;

// Every action of the main window, with its category, tag and group; its handler runs behind one
// wrapper that stores the step marker and keeps exceptions inside.
class TKActionRegistry {
public:
  QAction* Add(QObject* AOwner, const QString& AName, const QString& ACaption, const QString& ACategory,
               std::function<void()> AHandler = {}, int ATag = 0, int AGroup = 0);
  QAction* Find(const QString& AName) const;
  const QList<QAction*>& Actions() const { return FActions; }

private:
  QList<QAction*> FActions;
};

// The look of the main menu bar's items: taller by Round((PPI / 96 - 1) × 12) pixels on screens
// above 96 dots per inch.
class TThemedMenuItemEx : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                         const QWidget* AWidget) const override;
};

// Compares dotted version numbers part by part as numbers: <0, 0, >0. A text that is not a
// version (digits and dots only) counts as lower than any version.
int CompareVersions(const QString& A, const QString& B);

class TEditor : public QMainWindow {
  Q_OBJECT
public:
  explicit TEditor(QWidget* AParent = nullptr);
  ~TEditor() override;

  static constexpr int MaxProjects = 5;

  // ---- regions ----
  QMenuBar* ActionMainMenuBar;
  QMenu* Menus[8];
  QWidget* panelObjects;
  QScrollArea* sbScene;
  QWidget* pScene;
  TKScene* Scene;
  QWidget* panelPlayer;
  QLabel* ltime;
  QWidget* panelsplitter;
  QWidget* panelTimeline;
  QWidget* pTimeline;
  QScrollBar* sbhtimeline;
  QScrollBar* sbVtimeline;
  QSlider* edZoomTimeline;
  QSlider* edZoomTrack;
  QToolButton* btnRecord;
  QToolButton* btnTTS;
  QToolButton* btnChat;
  QMenu* pmObject;
  QTimer* TimerEndPlay;
  QTimer* TimerMove;
  QWidget* ObjectInspector;
  QWidget* panelBtnSaveExport;
  QPushButton* btnSave;
  QPushButton* btnExport;
  QWidget* panelIntro;
  QLabel* lbnewversion;
  QTabBar* scStyledFormTabs;
  QToolButton* btnCloseProject;
  QMenu* pmEase;
  // start page
  QPushButton* btnRecordings;
  QPushButton* btnProjects;
  QPushButton* btnVideos;
  QPushButton* btnImages;
  QStackedWidget* pageIntroViewer;
  QWidget* pageRecordings;
  QWidget* pageProjects;
  QWidget* pageVideos;
  QWidget* pageImages;
  std::array<QLabel*, 9> imgrecent{};       // 1 … 8
  std::array<QPushButton*, 9> btnrecent{};  // 1 … 8
  QMenu* OpenRecentMenu;

  TKActionRegistry ActionManager;
  std::array<QAction*, MaxProjects + 1> actClickProject{};  // 1 … 5

  // Slots 1 … 5 hold the open projects; slot 0 is never used.
  std::array<std::unique_ptr<TKProject>, MaxProjects + 1> Projects;
  TKProject* ActiveProject = nullptr;
  QString LastError;

  // Disabled at first; the start-up enables it when there is a project to open.
  QTimer* TimerOpenProject;
  void TimerOpenProjectTimer();

  // Opens a project file or a leftover working folder; by default OpenProject. ARecovered is true
  // for a leftover working folder.
  std::function<void(const QString& APath, bool ARecovered)> OnOpenProject;
  // Where Save and Save As ask for a file name; tests replace it. Empty: cancelled.
  std::function<QString(const QString& AProposed)> AskSaveFileName;
  std::function<QString()> AskOpenFileName;

  // The command-line arguments of the run (without the program name).
  QStringList CommandLine;

  // ---- projects ----
  void SetActiveProject(TKProject* AProject);
  void actClickProjectExecute(int ASlot);
  void scStyledFormTabs0Click(int ASlot);
  void UpdateTabs();
  QString GetNewProjectName();
  void OpenProject();
  int CloseActiveProject();
  void SaveProject();
  void UpdateRecentProjects();
  void RemoveProjectFromRecent(int ATag);
  void actRecentExecute(int ATag);
  void SetPageIntroViewerPage();
  void pageIntroViewerChangePage();
  int FreeSlot() const;
  // A new blank project in the lowest free slot, made active; nil when all slots are taken.
  TKProject* actNewBlankExecute();
  void actOpenProjectExecute();
  bool actSaveProjectExecute(bool ASaveAs = false);
  void actCloseAllExecute();
  QString ProjectToOpen;
  QString ProjectToSave;
  QString ErrorProjectSave;

  // ---- the window ----
  void UpdateCaption();
  void UpdateInterface();
  void UpdateNewVersionLabel(const QString& AStored, const QString& AOwn);
  // The scene panel takes the project's size at the design scale.
  void SetPSceneSize();

  // ---- selection, hover, easing ----
  void SetSelectedObject(TKObject* AObject, bool AUnSelect);
  void SetMouseOverObject(TKObject* AObject);
  void Linear1Click(QAction* Sender);
  void SetCheckMenuItemAnimation(int Value);
  // Deletes every caption of the active project after the delete confirmation; one undo group.
  void DeleteCaptions();
  // Keyboard re-mapping before the actions see a key: text boxes keep Space, Delete and Ctrl+V.
  // True when the key was consumed.
  bool FormShortCut(QKeyEvent* AEvent);
  std::function<void(QKeyEvent* AEvent)> ForwardKeystrokeKey;  // the keystroke frame's key box
  std::function<void()> WriteDeviceReport;
  // Dragging the bar between the player and the timeline by Y pixels (mouse position in the bar).
  void panelsplitterMouseMove(Qt::MouseButtons AButtons, int Y);
  // Ends preview playback (the player comes with the playback work).
  void Stop();
  int SceneRepaints = 0;
  int ShowPropertiesCount = 0;

Q_SIGNALS:
  // The main window closed: the run ends.
  void Closed();

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void FormCreate();
  bool FormClose();
  void FormResize();
  void panelTimelineResize();
  void CreateMenus();
  void CreateStartPage();
  void CreateEaseMenu();
  void RepaintScene();
  void ShowStartPage(bool AProjectsPage = false);
  int SlotOf(const TKProject* AProject) const;
};

// The name shown for a project: its own name, else its file name without extension.
QString ProjectDisplayName(const TKProject* AProject);

extern TEditor* Editor;
