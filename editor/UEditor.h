#pragma once
// The main window: a host for the start page, up to five open projects in caption tabs, the scene
// view, the player bar, the timeline area, the object column and the property pages. Its members
// are defined by concern: UEditor.cpp (creation, caption, interface state, device report),
// UEditorProjects.cpp (projects and tabs), UEditorStartPage.cpp (start page), UEditorMenus.cpp
// (menus and the action table), UEditorLayout.cpp (layout), UEditorSelection.cpp (selection,
// hover, easing and captions), UEditorPlayback.cpp (playhead and preview playback),
// UEditorVoiceOver.cpp (voice-over), UEditorZoom.cpp (canvas and timeline zoom, scrolling, wheel),
// UEditorClosing.cpp (closing); the commands' handlers are in actions/.

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QProxyStyle>
#include <array>
#include <functional>
#include <memory>

#include "editor/actions/UKActionList.h"
#include "uikit/UKColorButton.h"

class QAction;
class QDateTime;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QTimer;
class TKCaptionBar;
class TKGlyphButton;
class TKObject;
class TKObjectColumn;
class TKPageViewer;
class TKPanel;
class TKPlayerBar;
class TKProject;
class TKScene;
class TKStartPage;
class TKTimeline;
class TKTimelineArea;
class TMFAudioRecorder;
class TTimelinePlayer;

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
  TKCaptionBar* scStyledForm;
  QMenuBar* ActionMainMenuBar;
  QMenu* Menus[8];
  QMenu* OpenRecentMenu;
  TKObjectColumn* panelObjects;
  QScrollArea* sbScene;
  QWidget* pScene;
  TKScene* Scene;
  TKPlayerBar* panelPlayer;
  QWidget* panelsplitter = nullptr;  // the event filter sees events before it exists
  TKTimelineArea* panelTimeline;
  TKTimeline* Timeline;
  // The property pages (the property panel builds them).
  TKPageViewer* ObjectInspector;
  TKPanel* panelBtnSaveExport;
  TKGlyphButton* btnSave;
  TKGlyphButton* btnExport;
  TKStartPage* panelIntro;
  QLabel* lbnewversion;
  QMenu* pmObject;
  QMenu* pmPlayHead;
  QMenu* pmEase;
  QTimer* TimerEndPlay;
  QTimer* TimerOpenProject;
  QTimer* TimerMove;
  // Shape glyphs for the property panel and the object buttons: small ones on the button face,
  // large ones on the window colour, filled and outlined.
  QList<QImage> ShapeIconImageList;
  QList<QImage> ShapeSketchImageList;
  QList<QImage> ShapeIconLargeList;
  QList<QImage> ShapeSketchLargeList;

  TKActionList ActionManager;
  std::array<QAction*, MaxProjects + 1> actClickProject{};  // 1 … 5

  // Slots 1 … 5 hold the open projects; slot 0 is never used.
  std::array<std::unique_ptr<TKProject>, MaxProjects + 1> Projects;
  TKProject* ActiveProject = nullptr;
  QString LastError;
  // The command-line arguments of the run (without the program name).
  QStringList CommandLine;
  // The window was asked to close while a recorder session ran: it closes once the session's
  // command is over (the end of the desktop session, say).
  bool CloseAfterSession = false;

  // ---- projects and tabs ----
  void SetActiveProject(TKProject* AProject);
  void actClickProjectExecute(int ASlot);
  void scStyledFormTabs0Click(int ASlot);
  void UpdateTabs();
  QString GetNewProjectName();
  void OpenProject();
  int CloseActiveProject();
  void SaveProject();
  void TimerOpenProjectTimer();
  int FreeSlot() const;
  QString ProjectToOpen;
  QString ProjectToSave;
  QString ErrorProjectSave;

  // ---- start page ----
  void UpdateRecentProjects();
  void RemoveProjectFromRecent(int ATag);
  void SetPageIntroViewerPage();
  void pageIntroViewerChangePage();
  void ShowStartPage(bool AProjectsPage = false);

  // ---- commands (actions/) ----
  // Edit: clipboard, deletion and history (actions/UEditorEditActions.cpp).
  void actCutExecute();
  void actCopyExecute();
  void actPasteExecute();
  void actCopyPropertiesExecute();
  void actPastePropertiesExecute();
  void actDeleteExecute();
  void actSelectAllExecute();
  void actUndoExecute();
  void actRedoExecute();
  // Insert (actions/UEditorInsertActions.cpp).
  void actAddShapeExecute();
  void actAddTextExecute();
  void actAddSketchExecute();
  void actaddKeystrokeExecute();
  void actaddBlurExecute();
  void actAddZoomAreaExecute();
  void actaddTransitionExecute();
  void actAddVideoActionExecute();
  void actAddClosedCaptionExecute();
  void actAddAudioExecute();
  void actAddVideoExecute();
  void actAddImageExecute();
  void actAddTTSExecute();
  // Help and Preferences, and the application's events (actions/UEditorApplicationEvents.cpp).
  void actPreferencesExecute();
  void actOnlineHelpExecute();
  void acthowtoExecute();
  // The about box, made for this use; the live-chat window, made on first use.
  void actAboutExecute();
  void actLiveChatExecute();
  // Stores the command's caption as the last step before it runs.
  void ApplicationEventsActionExecute(QAction* AAction);
  // An exception that reached the application: reported once per distinct message, with an autosave.
  void ApplicationEventsException(const QString& AMessage);
  // The program lost the focus: a running recorder keeps its windows in front.
  void ApplicationEventsDeactivate();
  // Where the exception handler's status report goes (the report server by default).
  std::function<void(const QString& AStatus)> SendStatus;
  // Routes the application's exceptions and its deactivation here; undone when the window goes.
  void InstallApplicationEvents();
  // A recorder session is open (a command that changes a project waits for its end).
  bool RecorderWorking() const;
  // Enables and checks every action now (the idle updater does it by itself).
  void UpdateActions();

  // ---- project files and start-page items (actions/UEditorFileActions.cpp) ----
  void actNewProjectExecute();
  void actOpenProjectExecute();
  // The recent project whose number (1 to 10) is the Tag of Sender: an Open Recent item or a
  // start-page tile.
  void actRecentExecute(QObject* Sender);
  // Leaves ErrorProjectSave empty exactly when the project was written.
  void actSaveProjectExecute();
  void actSaveAsProjectExecute();
  void actCloseProjectExecute();
  void actCloseAllExecute();
  void actExitexecute();
  void actPlayItemExecute();
  void actEditItemExecute();
  void actDeleteItemExecute();
  void btnImagesClick();
  // ---- start-page media lists (UEditorStartPage.cpp) ----
  void PopulateMenuListRecordings();
  void PopulateMenuListVideos();
  void PopulateMenuListImages();
  void SetListRecordingsFolder(const QString& AFolder);
  void SetListVideosFolder(const QString& AFolder);
  void SetListImagesFolder(const QString& AFolder);
  void ItemMenuRecordingsClick(QAction* Sender);
  void ItemMenuVideosClick(QAction* Sender);
  void ItemMenuImagesClick(QAction* Sender);
  void ListRecordingsClick(QObject* Sender);
  void ListVideosClick(QObject* Sender);
  void ListImagesClick(QObject* Sender);
  void btnOpenItemLocationClick(QObject* Sender);
  // The file selected in the list of the page shown (empty on the Projects page or without one).
  QString SelectedItemFile() const;

  // ---- the window ----
  void UpdateCaption();
  void UpdateInterface();
  void UpdateNewVersionLabel(const QString& AStored, const QString& AOwn);
  // Dims the client area while a modal question runs; calls nest.
  void ShowClientInActiveEffect();
  void HideClientInActiveEffect();
  bool ClientInActive() const;
  // Writes the device report (Ctrl+Shift+D) to a file the user chooses.
  void WriteDeviceReport();

  // ---- layout ----
  // Sizes the scene panel for the active project at its zoom (a zoom outside 0.1 to 2 becomes 1).
  void SetPSceneSize();
  // Dragging the bar between the player and the timeline by Y pixels (mouse position in the bar).
  void panelsplitterMouseMove(Qt::MouseButtons AButtons, int Y);

  // ---- the property pages ----
  // The name frames fill the inspector's height.
  void ObjectInspectorResize();
  // One notch of the wheel over a property page; true when it was taken (scrolls 8 pixels).
  bool PagePropertiesMouseWheelDown();
  bool PagePropertiesMouseWheelUp();

  // ---- playhead and preview playback ----
  // The preview clock; it calls PlayerProcedure and PlayerEndPlay on this thread.
  std::unique_ptr<TTimelinePlayer> Player;
  // The preview frame rates of the play button ("30 fps" … "1 fps", the rate in "Tag").
  QMenu* pmPlay = nullptr;
  void SetPlayHead(int ATime);
  int GetPlayHead() const;
  void UpdateLabelTime();
  void Play();
  // Ends preview playback (and a voice-over); waits for the clock.
  void Stop();
  bool PlayerRunning() const;
  void PlayerProcedure(int Value);
  void PlayerEndPlay(int Value);
  void TimerEndPlayTimer();
  void ltimeClick();
  void pmPlayClick(QAction* Sender);
  void btnMuteSoundClick();
  // The mute button is down.
  bool SoundMuted() const;

  // ---- voice-over ----
  void StartMic();
  void StopMic();
  bool VoiceOverRecording() const { return FAudioRecorderMic != nullptr; }
  int FStartRecordPlayHead = 0;
  int FAudioMicLevel = 0;

  // ---- zoom and scrolling ----
  // The zoom that fits a project of that size into the scene area: 1 when it fits, else the
  // fitting factor truncated to a tenth, never below 0.1.
  float ComputeDesignScale(int AProjWidth, int AProjHeight) const;
  // The zoom edit changed: the project's zoom follows; a view setting, it marks nothing modified.
  void EdZoomChange();
  void edZoomTimelineChange();
  void edZoomTrackChange();
  void UpdateMAXTimelineHScrollbar();
  void sbhtimelineScroll();
  void sbVtimelineScroll();
  // One notch of the wheel; the modifiers held decide what moves.
  void SceneMouseWheel(bool ADown, Qt::KeyboardModifiers AShift);
  void TimelineMouseWheel(bool ADown, Qt::KeyboardModifiers AShift);
  void TimerMoveTimer();

  // ---- selection, hover, easing, captions ----
  void SetSelectedObject(TKObject* AObject, bool AUnSelect);
  void SetMouseOverObject(TKObject* AObject);
  // Lets the projects reach the window's selection, playhead and refreshes, the scene's and the
  // timeline's guides and the timeline's range (EditorHooks), their caption commands the playback,
  // the views and the export summary (CaptionHooks), and the objects the media open dialog and the
  // property frames (EditorView); undone when the window goes.
  void InstallEditorHooks();
  // The open dialog of a media file with AFilter ("Text|*.a;*.b|…"), starting in the folder of the
  // file chosen last: the chosen file, or empty when the user cancelled.
  QString OpenMediaFile(const QString& AFilter);
  void Linear1Click(QAction* Sender);
  void SetCheckMenuItemAnimation(int Value);
  // Deletes every caption of the active project after the delete confirmation; one undo group.
  void DeleteCaptions();
  // Import Captions and Export Captions (actions/UEditorCaptionActions.cpp): a SubRip file chosen
  // in the videos folder becomes captions from the playhead on; every caption is written to one.
  void ImportCaptions();
  void ExportCaptions();
  // Keyboard re-mapping before the actions see a key: text boxes keep Space, Delete and Ctrl+V;
  // the keystroke frame's key box gets every key. True when the key was consumed.
  bool FormShortCut(QKeyEvent* AEvent);

  // ---- the shared colour dialog ----
  // Behind "More colors..." of every colour button, so the custom colours stay in one place.
  QColorDialog* AppColorDialog = NewAppColorDialog(this);

  // ---- closing ----
  // False while a recorder session is open (the recorder panel is asked to close first).
  bool FormCloseQuery();
  // Closes every project (false when the user cancels a save prompt) and sends the close report.
  bool FormClose();

  // ---- timeline editing commands (actions/UEditorEditingActions.cpp) ----
  void ActSplitExecute();
  void actSplitAndFreezeExecute();
  void actSplitAllExecute();
  void actTrimFrontExecute();
  void actTrimEndExecute();
  void actTrimFrontProjectExecute();
  void actTrimEndProjectExecute();
  void actSeparateExecute();
  void actTimingExecute();
  void actSelectionStartExecute();
  void actSelectionEndExecute();
  void actSelectionDeselectExecute();
  void actDeleteSelectionExecute();
  void actRippleDeleteSelectionExecute();
  void actAddAnimationExecute();
  void actDeleteAnimationExecute();
  // ---- playback, navigation and view commands (actions/UEditorNavigationActions.cpp) ----
  // AShift: the keys held; Shift picks the second meaning (the range, the selected object).
  void actPlayExecute(Qt::KeyboardModifiers AShift);
  void actPlaySelectionExecute();
  void actReplayExecute();
  void actMuteSoundExecute();
  void actGoToFirstFrameExecute(Qt::KeyboardModifiers AShift);
  void actGoToPreviousFrameExecute(Qt::KeyboardModifiers AShift);
  void actGoToNextFrameExecute(Qt::KeyboardModifiers AShift);
  void actGoToLastFrameExecute(Qt::KeyboardModifiers AShift);
  void actCanvasZoomInExecute();
  void actCanvasZoomoutExecute();
  void actCanvasZoom100Execute();
  void actTimelineZoomInExecute();
  void actTimelineZoomOutExecute();
  void actGroupedPropertiesExecute();
  void actFloatingInspectorExecute();

private:
  void BindEditingHandlers();
  void BindNavigationHandlers();
  void SplitSelected(bool AFreeze);
  void TrimSelected(bool AEnd);
  void TrimActiveProject(bool AEnd);
  void DeleteTimelineSelection(bool ARipple);
  // The name frame, the scene and the timeline after a cut in time.
  void RefreshAfterTimeEdit();
  // The play button shows Stop while a range plays.
  void ShowPlayingButton();
  // A canvas zoom given to the zoom edit as if typed.
  void SetCanvasZoomAsUser(int AValue);

Q_SIGNALS:
  // The main window closed: the run ends.
  void Closed();

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void FormCreate();
  void FormDestroy();
  void FormResize();
  void CreateActions();
  // The execute handlers and the update rules of the action table (actions/).
  void BindActionHandlers();
  void SetActionUpdates();
  // Adds an object through AAdd (nil: nothing added) and selects it; ARepaint repaints the scene
  // and the timeline in every case.
  void InsertObject(const std::function<TKObject*()>& AAdd, bool ARepaint);
  // After Undo and Redo: nothing hovered, the scroll range, the views and the panel refreshed.
  void AfterHistoryStep();
  void CreateMenus();
  void CreatePopupMenus();
  void CreateEaseMenu();
  // The preview clock, the frame-rate menu, the timeline's callbacks and the zoom and scroll wiring.
  void CreatePlayback();
  void CreateZoom();
  void BindButtons();
  void ConnectStartPage();
  void RepaintScene();
  void RepaintTimeline();
  void ShowSelectedProperties();
  bool PagePropertiesMouseWheel(int ADelta);
  int SlotOf(const TKProject* AProject) const;
  // Puts a new or opened project into ASlot and makes it active.
  void PutIntoSlot(int ASlot, std::unique_ptr<TKProject> AProject);
  // The file commands' own (actions/UEditorFileActions.cpp, UEditorStartPage.cpp).
  void BindFileHandlers();
  void BindCaptionHandlers();
  void ConnectMediaLists();
  void StoreTimelineView();
  void RunSaveProject();
  // A new project of the file's size from one media file in ASlot, added as a video or, AByKind,
  // as what its extension names; false (and the start page back) when the file gave no object.
  bool NewProjectFromFile(int ASlot, const QString& AFileName, bool AByKind);

  // A web site of the maker is set (read again whenever the Help menu opens).
  bool FWebSite = false;
  // Where the media open dialog starts: the folder of the file chosen last.
  QString FMediaFolder;
  QWidget* FClient = nullptr;
  QWidget* FDimmer = nullptr;
  int FDimCount = 0;
  std::unique_ptr<TMFAudioRecorder> FAudioRecorderMic;

  // ---- recording and export commands (actions/UEditorRecordActions.cpp, UEditorExportActions.cpp) ----
public:
  void actNewSRExecute();
  void actaddScreenRecordingExecute();
  void actNewVideoExecute();
  void actAddMicRecordExecute();
  // Export Project with a sender (menu, button, shortcut); Export Timeline Selection without one.
  void actExportProjectExecute(QObject* Sender);
  void actExportSelectionExecute();
  void actExportFrameExecute();
  // The work the progress form runs for an export: the engine on the active project.
  void ExportProject();
  // The filter of the picture save dialog (1-based), kept from one Export Frame to the next.
  int SavePictureDialogFilterIndex = 2;
  // The name the video recorder's wizard proposes for a direct recording started at ATime.
  static QString ProposedRecordingName(const QDateTime& ATime);
  // Export Frame's proposal: the project's name and the playhead time (mm-ss-ff, h-mm-ss-ff).
  static QString ExportFrameName(const QString& AProjectName, int APlayHead);
  // A name typed or given by the user reduced to one file-name component (BareFileName).
  static QString FileNameComponent(const QString& AName);

private:
  void BindRecordExportHandlers();
  // The finished direct recording selected on the start page's recordings page.
  void ShowRecordingOnStartPage(const QString& AFolder, const QString& AFileName);
  bool FExportFailed = false;
  // ---- alignment, nudge and arrangement (actions/UEditorAlignActions.cpp) ----
public:
  // Align: one object to the canvas's edge or centre line, a multi-selection to the canvas or to
  // its bounds (Align to Selection). The placement frame's buttons call them too.
  void actAlignLeftExecute();
  void actAlignCenterExecute();
  void actAlignRightExecute();
  void actAlignTopExecute();
  void actAlignMiddleExecute();
  void actAlignBotttomExecute();
  // The action has toggled itself; the setting keeps the state.
  void actAlignToSelectionExecute();
  // One unit in the direction of the Sender's Tag (0 left, 1 right, 2 up, 3 down).
  void actMoveLeftExecute(QObject* Sender);
  void actBringToFrontExecute();
  void actBringForwardExecute();
  void actSendBackwardExecute();
  void actSendToBackExecute();
  // Where an align code (1 … 6) puts the edge or centre on a canvas of AWidth × AHeight.
  static float AlignTarget(int ACode, int AWidth, int AHeight);
  // The guide timer's tick with the keys held given.
  void TimerMoveTimer(Qt::KeyboardModifiers AKeys);

private:
  void AlignSelection(int ACode);
  void ArrangeSelection(int AKind);
  void BindAlignHandlers();
};

// The name shown for a project: its own name, else its file name without extension.
QString ProjectDisplayName(const TKProject* AProject);

extern TEditor* Editor;
