#pragma once
// The recorder panel: a small always-on-top window that runs one recording session at a time for
// the editor. It lets the user pick the sources, counts down, records through the engines
// (UKRecorderEngines), shows the elapsed time and the size written, pauses, resumes and stops, and
// tells the editor whether a recording was made and with which sources.
//
// Two modes: into a project (the engines write the recording files into the project's working
// folder) and direct (the live recorder writes one finished video into the output folder).

#include <QDialog>
#include <QImage>
#include <memory>
#include <vector>

#include "editor/UKEditorServices.h"
#include "foundation/UKTypes.h"
#include "platform/HResult.h"
#include "recording/UKVideoRecorderOptions.h"
#include "uikit/UKWidgets.h"

class QAction;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;
class IKSessionEngine;
class TNamedMutex;
class TKProject;
class TKVideoRecorderSettings;
class TKRecorderSettings;
class TKDrawer;
class TKHotkeyGrabber;

class TKScreenshotWriter;
class TKShutterSound;
class TXScreenGrabber;

class TKRecorder : public QDialog, public IKRecorderSession {
  Q_OBJECT
public:
  explicit TKRecorder(QWidget* AParent = nullptr);
  ~TKRecorder() override;

  // ---- the session as the editor sees it ----
  bool Working() const override { return FWorking; }
  // The main window's close: a running recording stops and is kept as Stop keeps it, once the user
  // said Yes (at the end of the desktop session without asking); No leaves it running.
  void PostClose() override;
  void KeepWindowsTopMost() override;
  void SetWorking(bool AWorking) override { FWorking = AWorking; }
  void SetDirTempProject(const QString& AFolder) override { DirTempProject = AFolder; }
  void SetActiveProject(TKProject* AProject) override { ActiveProject = AProject; }
  void SetProjectInd(int ASlot) override { ProjectInd = ASlot; }
  // Runs one session modally; true only when it ended through Stop, and then the four flags are the
  // sources recorded. In direct mode a non-blank AVR_FileName names the recording (as a bare file
  // name, blanks kept).
  bool Execute(bool ARecordToVideo, bool& AScreen, bool& ACamera, bool& AMic, bool& ASound,
               const QString& AVR_FileName) override;
  QString filename_recording() const override { return FFileNameRecording; }
  QStringList FilesBeside() const override;
  TKScreenShotsArray screenshotslist() const override { return FScreenshots; }
  void ClearScreenshots() override { FScreenshots.clear(); }
  // The screen recorder settings (recorder/UKRecorderSettings) and the video recorder's
  // (recorder/UKVideoRecorderSettings, whose name field edFilename reads).
  bool ExecuteRecorderSettings(bool AWizard) override;
  bool ExecuteVideoRecorderSettings(bool AWizard, const QString& AVR_FileName) override;
  QString edFilename() const override;

  // ---- the settings button: the dialog of the session's mode, applied at once when saved ----
  void SettingsClick();
  void ApplyVideoRecorderSettings(TKVideoRecorderSettings& AForm);
  void ApplyRecorderSettings(TKRecorderSettings& AForm);

  // ---- buttons, timers and engines ----
  void btnRecordClick();
  void btnStopClick();
  void btnPauseClick();
  void StartCounter();
  void SetCounterValue(int AValue);
  void TimercountDownTimer();
  void TimerRecTimer();
  void SetRecordingTime(int AValue);
  void rtLimitedClick();
  void rtUnlimitedClick();

  QString StartCamera();
  void StopCamera();
  void StartMic();
  void StopMic();
  void StartSC();
  void StopSC();
  void StartRecording();
  void PauseRecording();
  void ResumeRecording();
  void StopRecording();
  void DeleteTempFiles();

  // The base names of a direct recording's files (no folder, no extension).
  QString filename_camera() const { return FFileNameCamera; }
  QString filename_mic() const { return FFileNameMic; }
  QString filename_sound() const { return FFileNameSound; }
  // The extension the direct recording is written with: ".m4a" without picture, ".gif", ".mp4".
  QString RecordingExtension() const;
  // The output folder of a direct recording, with a trailing separator.
  QString OutputFolder() const;
  bool Recording() const { return FRecording; }

  // ---- layout and placement (UKRecorderPlacement.cpp) ----
  // Places the panel beside the capture rectangle (or the camera preview when only the camera
  // records), unless the user moved it off that rectangle.
  void TryRePosition();
  // A session's first placement: the panel the program placed in the last session still follows
  // the frame; one the user dragged away stays where the user put it.
  void StartPlacement();
  // The caption from the sources and settings; enables REC and the screenshot button.
  void UpdateCaption();
  // The written size and the free space of the recording folder's file system.
  void UpdateSize();
  // One step of the pulsing screen and camera dots.
  void UpdatepScreenRec();
  void UpdatepCameraRec();
  void pageViewerChangePage();
  // Shows or hides the capture-region window with its dimming overlay.
  void ShowRecordWindow(bool AShow);
  // The panel's size at the screen's scale, at session start and for the countdown and recording.
  void ApplyPanelSize(bool ARecording);
  bool reposition = false;   // the last move was the system's placement
  int lastreposition = 0;    // 0 below, 1 above, 2 left, 3 right, 4 inside
  float dpiX = 1, dpiY = 1;
  QWidget* titleBar = nullptr;
  QLabel* lbCaption = nullptr;
  QPushButton* btnSettings = nullptr;
  QPushButton* btnMinimize = nullptr;
  QWidget* pScreenRec = nullptr;
  QWidget* pCameraRec = nullptr;
  // The mode glyph of the title strip (project or direct), and the record page's source glyphs,
  // enabled for the sources being recorded; imgMic shows the muted microphone while it is muted.
  // Each glyph's "Glyph" property names its icon.
  QWidget* imgMode = nullptr;
  QWidget* imgScreen = nullptr;
  QWidget* imgCamera = nullptr;
  QWidget* imgMic = nullptr;
  QWidget* imgsound = nullptr;
  void ShowModeGlyph();
  void UpdateSourceGlyphs();
  int ActivePage() const;
  const QImage& CameraBitmap() const { return FCameraBitmap; }
  // The last peak levels 0..100 of the voice and the system sound; 0 while the engine is off.
  int AudioMicLevel() const { return FAudioMicLevel; }
  int AudioSCLevel() const { return FAudioSCLevel; }

  bool RecordToVideo = false;
  QString DirTempProject;
  TKProject* ActiveProject = nullptr;
  int ProjectInd = 0;
  int Tag = 0;  // 1 when the session ended through Stop

  QStackedWidget* pageViewer;
  QWidget* pageStart;
  QWidget* pageRecord;
  QWidget* pageCountDown;
  TKGlyphButton* btnScreen;
  TKGlyphButton* btnCamera;
  TKGlyphButton* btnMic;
  TKGlyphButton* btnSound;
  QPushButton* btnCountDown;
  QMenu* mnuCountDown;
  QAction* rtLimited;
  QAction* rtUnlimited;
  QPushButton* btnRec;
  QPushButton* btnPause;
  QPushButton* btnStop;
  QLabel* ltime;
  QLabel* lsize;
  QLabel* lbCounter;
  QLabel* lbHotkeys;
  QTimer* TimerRec;
  QTimer* TimercountDown;
  QTimer* TimerButtons;
  int TimerRecTag = 0;        // elapsed recording seconds
  int TimercountDownTag = 0;  // remaining countdown ms
  int CounterAngle = 0;       // the countdown's progress, 0 to 360
  int SizeHighlight = 0;      // the size label's red highlight, alpha 0 or 200

  // ---- source buttons and device menus (UKRecorderSources.cpp) ----
  // Each of the four menus is the drop-down and the context menu of its button. Items keep their
  // value (a number, or a device's real name) as the action's data. A menu's Tag is 1 while the panel
  // itself picks a default item: the handler then stores the choice without restarting the device.
  QMenu* PopupMenuScreen;
  QMenu* PopupMenuCamera;
  QMenu* PopupMenuMic;
  QMenu* PopupMenuSC;
  QAction* ctoff;
  QAction* ct3;
  QAction* ct5;
  QAction* ct10;
  QSlider* gpmicvolume;  // hidden; the microphone volume event writes it with its Tag 1
  QWidget* pbmic;        // vertical level meters of the recording page
  QWidget* pbsound;
  void TimerButtonsTimer();
  void btnScreenMouseUp();
  void btnCameraMouseUp();
  void btnMicMouseUp();
  void btnSoundMouseUp();
  void PopulateScreenMenu();
  void PopulateCameraMenu();
  void PopulateMicMenu();
  void PopulateSCMenu();
  // The Camera button's hint without a running camera: what it does, or that there is no camera.
  QString CameraHint() const;
  // The four menus again, after the settings dialog changed devices.
  void RefillSourceMenus();
  void PopupMenuScreenPopup();
  void PopupMenuCameraPopup();
  void itemfullScreenClick(QObject* Sender);
  void subitemPresetsClick(QObject* Sender);
  void subitemRecentClick(QObject* Sender);
  void subitemFitToClick(QObject* Sender);
  void subitemFitAppToClick(QObject* Sender);
  void subitemCaptureModeClick(QObject* Sender);
  void subitemCaptureRateClick(QObject* Sender);
  void subitemCaptureQualityClick(QObject* Sender);
  void pmCameraClick(QObject* Sender);
  void subitemCaptureWebQualityClick(QObject* Sender);
  void PreviewCameraonscreen1Click(QObject* Sender);
  void pmMicClick(QObject* Sender);
  void pmSCClick(QObject* Sender);
  void ct3Click(QObject* Sender);
  void UpdateBtnTimerState();
  void gpmicvolumeChange();

  // ---- level meters (UKRecorderMeters.cpp) ----
  void DrawMeterMic(QPainter& ACanvas, const QRect& ARect);
  void DrawMeterSound(QPainter& ACanvas, const QRect& ARect);
  void pbmicPaint(QPainter& ACanvas);
  void pbsoundPaint(QPainter& ACanvas);
  int AudioMicVolume() const { return FAudioMicVolume; }
  // ---- global hot keys (UKHotkeys.cpp) ----
  // Grabs the 19 keys of the settings and writes the hints; reports the keys refused. True when all
  // were grabbed.
  bool RegisterHotkeys();
  void UnregisterHotkeys();
  // The action of the key AId (a TKHotkeyId) by the panel's page and buttons.
  void HotkeyPressed(int AId);

  // ---- the drawing button (UKRecorderDrawing.cpp) ----
  void btnDrawClick();
  // The palette was closed: drawing mode ends.
  void CancelDrawMode();
  // The drawing button follows the screen source.
  void UpdateBtnDrawState();
  QPushButton* btnDraw = nullptr;
  // The session's annotations; none between sessions.
  TKDrawer* Drawer() const { return FDrawer.get(); }
  // ---- screenshots (UKRecorderScreenshot.cpp) ----
  // Takes a still picture of the capture rectangle (or of the camera preview), and one of the
  // camera frame when that is set; the screenshot button and hot key call it.
  void btnScreenshotMouseUp();
  QPushButton* btnScreenshot = nullptr;

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void reject() override;
  void moveEvent(QMoveEvent* AEvent) override;

private:
  void BuildForm();
  // The fixed geometry of the pages and the panel's own title strip.
  void BuildLayout();
  // The engines, from the moment the panel keeps out of the recording.
  void StartEngines(const QString& ASources);
  // What the live recorder of a direct recording is given, from the settings and the sources.
  TKVideoRecorderOptions VideoRecorderOptions(const TRect& AInput) const;
  // The desktop rectangle to record.
  TRect InputRect() const;
  void Marker(const QString& AText);
  // The marker of a stop step: the step, the panel's caption, and the elapsed seconds for an engine.
  void StopMarker(const QString& AStep, bool AEngine);
  void BuildSources();
  void ShowCaptureFrame();
  void PickDefault(QMenu* AMenu, QAction* AItem, void (TKRecorder::*AClick)(QObject*));
  void AudioItemClick(QObject* Sender, QMenu* AMenu, TShortString& AName, bool AMic);
  void EngineFailed(HRESULT ACode);
  void BusyText(const QString& AText);
  // Wires an engine's reports into the panel.
  void Listen(IKSessionEngine* AEngine, int* ASize);
  bool FolderExists(const QString& AFolder) const;
  // Each direct-mode file name that would meet a file already in the output folder gets " (2)",
  // " (3)" … so that no user's file is overwritten or later deleted.
  void MakeNamesUnique();
  QString UniqueBase(const QString& AFolder, const QString& ABase, const QStringList& AExtensions) const;
  void AfterDelay(std::function<void()> AThen);

  bool FWorking = false;
  bool FRecording = false;
  bool FClosing = false;  // a close that was answered Yes is under way
  bool FWaitingForClose = false;
  std::unique_ptr<TNamedMutex> FMutex;
  QString FFileNameRecording;
  QString FFileNameCamera;
  QString FFileNameMic;
  QString FFileNameSound;
  TKScreenShotsArray FScreenshots;
  int64_t FStartTime = 0;
  int64_t FPausedTime = 0;
  int64_t FLastPauseTime = 0;
  std::unique_ptr<IKSessionEngine> FScreenRecorder;
  std::unique_ptr<IKSessionEngine> FCameraRecorder;
  std::unique_ptr<IKSessionEngine> FAudioRecorderMic;
  std::unique_ptr<IKSessionEngine> FAudioRecorderSC;
  std::unique_ptr<IKSessionEngine> FVideoRecorder;
  // The files this session's engines were given, so that a discarded session deletes only them.
  QStringList FSessionFiles;
  int FAudioMicLevel = 0;
  int FAudioSCLevel = 0;
  int FAudioMicVolume = 0;
  int FSizeScreen = 0;
  int FSizeCamera = 0;
  int FSizeMic = 0;
  int FSizeSound = 0;
  int FSizeRecording = 0;
  QImage FCameraBitmap;
  bool FCameraChanged = false;
  bool FFailed = false;  // an engine's failure already ended the recording
  bool FStartPending = false;  // REC was pressed; the engines start once the panel has made way
  bool FHeld = false;          // the engines are paused
  bool FRecorded = false;      // an engine was switched on to record in this session
  HRESULT FEndFailure = 0;     // the first failure an engine reported at its stop
  // The disk rule's last look: recorded time in ms and the files' size in KB.
  int64_t FRuleElapsed = 0;
  int64_t FRuleSize = 0;
  // Stops the recording and keeps it, then tells AWhy (may be empty) and a failure of the end of a
  // file that no message reported yet.
  void StopAndTell(const QString& AWhy);
  // Stop before any engine recorded: the session ends as one that recorded nothing.
  void EndWithNothingRecorded();
  void CloseForMainWindow();
  bool FAskingToQuit = false;  // the main window's close is being asked about
  void NoteEndFailure(const IKSessionEngine* AEngine);
  bool FUserMove = false;  // the user moved the panel since the last placement
  // The program's last placements of the panel (frame positions): the window system may report
  // them late, and a move to none of them is the user's, whatever started it (the title strip, the
  // window manager's keyboard move).
  std::vector<QPoint> FPlaced;
  bool FAudioMicMute = false;  // the microphone's device is muted
  // drawing
  void BuildDrawButton();
  void PlaceDrawButton(bool ARecordPage);
  void ShowPalette();
  void BeginSessionDrawing();
  void EndSessionDrawing();
  TKHotkeyGrabber* FHotkeys = nullptr;
  std::unique_ptr<TKDrawer> FDrawer;
  bool FLastBtnDrawDown = false;

  // ---- screenshots ----
  void BuildScreenshotButton();
  // Where the button stands: on the start page, or on the recording page from the countdown on.
  void PlaceScreenshotButton(bool ARecordPage);
  // The button goes before the pages, whose removal would move it.
  void ForgetScreenshotButton();
  void ScreenshotWritten(uint32_t ATime, const QString& AFileName, const QString& AError);
  // Waits for pictures still being written, so that the list is whole.
  void FinishScreenshots();
  std::unique_ptr<TKScreenshotWriter> FShotWriter;
  std::unique_ptr<TKShutterSound> FShutter;
  // the screen read of the session's screenshots, kept open between them
  std::unique_ptr<TXScreenGrabber> FShotGrabber;
};

// Created once at start, kept for the whole run.
extern TKRecorder* KRecorder;
