/*
 * Runs a recording panel as a modal dialog. Execute takes a named lock, resets the state of the
 * last session, names the output files and blocks in exec() until closeEvent calls done().
 * Meanwhile the panel moves between a source page, a countdown page and a recording page, driven
 * by button clicks, queued calls and timers. Tag equal to 1 marks a session that ended with a
 * result; the close paths and Execute both read it. Before asking whether to stop or delete, the
 * panel pauses a running recording, and it resumes half a second later if the answer is no.
 */
#include "recorder/UKRecorder.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "editor/UEditor.h"
#include "editor/UKMessageBox.h"
#include "editor/UKWaiting.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "foundation/UKTimeTexts.h"
#include "platform/DiskSpace.h"
#include "platform/NamedMutex.h"
#include "platform/SessionEnd.h"
#include "platform/SystemInfo.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKDrawer.h"
#include "recorder/UKFrameBelowDialog.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecorderEngines.h"
#include "recorder/UKRecorderShared.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecordingTime.h"
#include "recorder/UKScreenCapture.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UKRecordingSteps.h"
#include "foundation/UKScreen.h"
#include "uikit/UKIconSet.h"
#include "uikit/UKWidgets.h"

TKRecorder* KRecorder = nullptr;

namespace {

using recorder::Flag;
using recorder::Message;
using recorder::PrimaryScreenRect;

// Copies of the program exclude each other only while they ask for a lock of the same name, so
// changing this text would let an older and a newer copy record side by side.
const char* const kMutexName = "Orlendra_Recorder_Mutex";

}  // namespace

// BuildForm comes first because it creates the pages and source buttons. The window stays above
// others and is shown without activation, so it does not take the keyboard focus from the window
// being worked in.
TKRecorder::TKRecorder(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KRecorder"));
  setWindowTitle(QStringLiteral("Recorder"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  BuildForm();
  BuildLayout();
  BuildSources();
  BuildDrawButton();
  BuildScreenshotButton();
}

// The engines are reset here in the body, in a fixed order, while the panel's other members and
// child widgets still exist; left to member destruction, they would go later and in the order of
// declaration.
TKRecorder::~TKRecorder() {
  ForgetScreenshotButton();
  // the capture frame lives on; it only belonged to the panel during sessions
  for (TrecordWindow* frame : findChildren<TrecordWindow*>(Qt::FindDirectChildrenOnly))
    frame->setParent(nullptr, frame->windowFlags());
  // Qt deletes child widgets together with their parent, so the drawer is detached first, but only
  // if the panel is its parent at this moment. Passing its own window flags keeps it the same kind
  // of window.
  if (drawerbuttons && drawerbuttons->parentWidget() == this) drawerbuttons->setParent(nullptr, drawerbuttons->windowFlags());
  // a panel freed during a session still ends its engines' threads before it goes
  FScreenRecorder.reset();
  FCameraRecorder.reset();
  FAudioRecorderMic.reset();
  FAudioRecorderSC.reset();
  FVideoRecorder.reset();
}

void TKRecorder::BuildForm() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  pageViewer = new QStackedWidget(this);
  layout->addWidget(pageViewer);

  // NoFocus keeps a click on a button from moving the keyboard focus onto it.
  auto button = [](QWidget* AParent, const QString& AName, const QString& AText, bool ACheckable) {
    auto* b = new QPushButton(AText, AParent);
    b->setObjectName(AName);
    b->setCheckable(ACheckable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };

  pageStart = new QWidget(pageViewer);
  pageStart->setObjectName(QStringLiteral("pageStart"));
  auto* start = new QHBoxLayout(pageStart);
  // split toggle buttons: the face switches the source, the arrow opens its menu
  auto source = [](QWidget* AParent, const QString& AName, const QString& AText) {
    auto* b = new TKGlyphButton(AParent);
    b->setObjectName(AName);
    b->setText(AText);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    return b;
  };
  btnScreen = source(pageStart, QStringLiteral("btnScreen"), QStringLiteral("Screen"));
  btnCamera = source(pageStart, QStringLiteral("btnCamera"), QStringLiteral("Camera"));
  btnMic = source(pageStart, QStringLiteral("btnMic"), QStringLiteral("Voice"));
  btnSound = source(pageStart, QStringLiteral("btnSound"), QStringLiteral("Sound"));
  btnCountDown = button(pageStart, QStringLiteral("btnCountDown"), QString(), false);
  // The button owns the menu, so both go together. The actions are checkable but in no exclusive
  // group, so Qt does not clear one when another is checked.
  mnuCountDown = new QMenu(btnCountDown);
  mnuCountDown->setObjectName(QStringLiteral("PopupMenuTimer"));
  ctoff = mnuCountDown->addAction(QStringLiteral("Countdown Timer: Off"));
  ct3 = mnuCountDown->addAction(QStringLiteral("Countdown Timer: 3 sec"));
  ct5 = mnuCountDown->addAction(QStringLiteral("Countdown Timer: 5 sec"));
  ct10 = mnuCountDown->addAction(QStringLiteral("Countdown Timer: 10 sec"));
  mnuCountDown->addSeparator();
  rtUnlimited = mnuCountDown->addAction(QStringLiteral("Recording Time: Unlimited"));
  rtLimited = mnuCountDown->addAction(QStringLiteral("Recording Time: 00:01:00"));
  for (QAction* a : {ctoff, ct3, ct5, ct10, rtUnlimited, rtLimited}) a->setCheckable(true);
  btnCountDown->setMenu(mnuCountDown);
  btnCountDown->setToolTip(QStringLiteral("Countdown Timer"));
  btnCountDown->setIcon(OutlineIcon(QStringLiteral("timer"), palette().color(QPalette::ButtonText), 48));
  btnCountDown->setIconSize(QSize(ScalePPI(24), ScalePPI(24)));
  btnRec = button(pageStart, QStringLiteral("btnRec"), QStringLiteral("REC"), false);
  btnMic->setToolTip(QStringLiteral("Record voice-over narration"));
  btnSound->setToolTip(QStringLiteral("Record system sound"));
  btnCamera->setToolTip(QStringLiteral("Record camera"));
  for (QWidget* w : {static_cast<QWidget*>(btnScreen), static_cast<QWidget*>(btnCamera),
                     static_cast<QWidget*>(btnMic), static_cast<QWidget*>(btnSound),
                     static_cast<QWidget*>(btnCountDown), static_cast<QWidget*>(btnRec)})
    start->addWidget(w);

  pageRecord = new QWidget(pageViewer);
  pageRecord->setObjectName(QStringLiteral("pageRecord"));
  auto* record = new QHBoxLayout(pageRecord);
  ltime = new QLabel(QStringLiteral("00:00:00"), pageRecord);
  ltime->setObjectName(QStringLiteral("ltime"));
  lsize = new QLabel(pageRecord);
  lsize->setObjectName(QStringLiteral("lsize"));
  btnPause = button(pageRecord, QStringLiteral("btnPause"), QStringLiteral("Pause"), true);
  btnStop = button(pageRecord, QStringLiteral("btnStop"), QStringLiteral("Stop"), false);
  record->addWidget(ltime);
  record->addWidget(lsize);
  record->addWidget(btnPause);
  record->addWidget(btnStop);

  pageCountDown = new QWidget(pageViewer);
  pageCountDown->setObjectName(QStringLiteral("pageCountDown"));
  auto* countDown = new QHBoxLayout(pageCountDown);
  lbCounter = new QLabel(pageCountDown);
  lbCounter->setObjectName(QStringLiteral("lbCounter"));
  lbHotkeys = new QLabel(pageCountDown);
  lbHotkeys->setObjectName(QStringLiteral("lbHotkeys"));
  countDown->addWidget(lbCounter);
  countDown->addWidget(lbHotkeys);

  // The order of adding fixes the page numbers that the rest of the code compares with
  // ActivePage(): 0 is the start page, 1 recording, 2 the countdown. Inserting a page before these
  // would shift the checks.
  pageViewer->addWidget(pageStart);
  pageViewer->addWidget(pageRecord);
  pageViewer->addWidget(pageCountDown);

  TimerRec = new QTimer(this);
  TimerRec->setInterval(1000);
  TimercountDown = new QTimer(this);
  // TimercountDownTimer subtracts this same interval at each tick, so it can be changed without
  // touching the countdown's arithmetic.
  TimercountDown->setInterval(50);
  TimerButtons = new QTimer(this);
  TimerButtons->setInterval(100);
  // Single shot: it fires once for each start(). Execute starts it just before exec(), so its
  // handler runs when the dialog's event loop is already going.
  TimerButtons->setSingleShot(true);

  connect(btnRec, &QPushButton::clicked, this, [this] { btnRecordClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(); });
  connect(rtLimited, &QAction::triggered, this, [this] { rtLimitedClick(); });
  connect(rtUnlimited, &QAction::triggered, this, [this] { rtUnlimitedClick(); });
  connect(TimerRec, &QTimer::timeout, this, [this] { TimerRecTimer(); });
  connect(TimercountDown, &QTimer::timeout, this, [this] { TimercountDownTimer(); });
  connect(TimerButtons, &QTimer::timeout, this, [this] { TimerButtonsTimer(); });
}

int TKRecorder::ActivePage() const { return pageViewer->currentIndex(); }

void TKRecorder::Marker(const QString& AText) { RecordingSteps().SaveStep(AText); }

// With AEngine the recorded seconds are appended: step "Stop_", title "Recorder" and 75 seconds
// give "Stop_Recorder_75".
void TKRecorder::StopMarker(const QString& AStep, bool AEngine) {
  QString text = AStep + windowTitle();
  if (AEngine) text += QLatin1Char('_') + QString::number(TimerRecTag);
  Marker(text);
}

// The call is queued, so the close runs from the event loop after the caller has returned, and Qt
// drops it if the panel is destroyed first.
void TKRecorder::PostClose() {
  QMetaObject::invokeMethod(this, [this] { CloseForMainWindow(); }, Qt::QueuedConnection);
}

void TKRecorder::CloseForMainWindow() {
  // A hidden panel has nothing to close. The three flags mean that a question or a close is
  // already under way, and a second request must not start another.
  if (!isVisible() || FAskingToQuit || FWaitingForClose || FClosing) return;
  if (ActivePage() != 1 || Tag == 1) {
    // nothing recorded yet: the panel closes as the user would close it
    close();
    return;
  }
  // Quitting keeps the recording, as Stop does; deleting it is the panel's own close. At the end
  // of the desktop session nobody may be there to answer.
  if (!SessionEndRequested()) {
    // False when the user had already paused, so that a "no" does not resume a recording that was
    // paused on purpose.
    const bool pausedForQuestion = !btnPause->isChecked();
    if (pausedForQuestion) PauseRecording();
    FAskingToQuit = true;
    const int answer = Message(this, QStringLiteral("A recording is running. Stop it and quit?\rWhat was recorded "
                                                    "is kept."),
                               MB_YESNO, MB_ICONQUESTION);
    FAskingToQuit = false;
      if (answer != mrYes) {
      // the user goes on recording: the main window stays when the session ends
      if (Editor) Editor->CloseAfterSession = false;
      // once the box has gone from the screen, as after the panel's own question
      if (pausedForQuestion)
        AfterDelay([this] {
          // Checked again because half a second has passed: the recording may have ended or been
          // paused in the meantime.
          if (ActivePage() == 1 && Tag == 0 && !btnPause->isChecked()) ResumeRecording();
        });
      return;
    }
    // the recording may have ended meanwhile (the time limit, a full disk)
    if (ActivePage() != 1 || Tag == 1) return;
  }
  StopAndTell(QString());
}

bool TKRecorder::FolderExists(const QString& AFolder) const {
  return !AFolder.isEmpty() && QFileInfo(AFolder).isDir();
}

// Returns the folder with a closing slash, so that a file name can simply be appended: "/tmp/p"
// becomes "/tmp/p/". An empty folder stays empty, since adding a slash would point at the root.
QString TKRecorder::OutputFolder() const {
  QString folder = DirTempProject;
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// Lists the session's files that still exist, apart from the main recording. That one is
// recognised by comparing the full path as text, so entries in FSessionFiles must be built from
// the same folder, name and extension.
QStringList TKRecorder::FilesBeside() const {
  const QString own = OutputFolder() + FFileNameRecording + RecordingExtension();
  QStringList files;
  for (const QString& file : FSessionFiles)
    if (file != own && QFileInfo(file).isFile()) files << file;
  return files;
}

// Sound alone goes to .m4a. As soon as the screen or the camera is on, the format setting picks
// between .gif and .mp4. The result follows the buttons as they are now, so it changes if they are
// switched.
QString TKRecorder::RecordingExtension() const {
  if (!btnScreen->isChecked() && !btnCamera->isChecked()) return QStringLiteral(".m4a");
  return Settings.VideoFormat == 6 ? QStringLiteral(".gif") : QStringLiteral(".mp4");
}

// A base is taken if a file exists with any one of the extensions. With "Clip.mp4" present, "Clip"
// is passed over and "Clip (2)" is tried next; the first try carries no number. If all 99,999
// tries are taken, the plain base comes back.
QString TKRecorder::UniqueBase(const QString& AFolder, const QString& ABase, const QStringList& AExtensions) const {
  for (int n = 1; n < 100000; ++n) {
    const QString base = n == 1 ? ABase : ABase + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    bool taken = false;
    for (const QString& ext : AExtensions) taken = taken || QFileInfo::exists(AFolder + base + ext);
    if (!taken) return base;
  }
  return ABase;
}

void TKRecorder::MakeNamesUnique() {
  // One suffix for the four names, so that they keep sharing the session's stamp.
  const QString folder = OutputFolder();
  const QString m4a = QStringLiteral(".m4a");
  // A suffix is accepted only if it is free for all four names at once. If only "Voice X.m4a"
  // exists, the recording, camera and sound names get " (2)" as well. Should every suffix be
  // taken, the names stay as they were.
  for (int n = 1; n < 100000; ++n) {
    const QString suffix = n == 1 ? QString() : QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    const bool taken = QFileInfo::exists(folder + FFileNameRecording + suffix + QStringLiteral(".mp4")) ||
                       QFileInfo::exists(folder + FFileNameRecording + suffix + QStringLiteral(".gif")) ||
                       QFileInfo::exists(folder + FFileNameRecording + suffix + m4a) ||
                       QFileInfo::exists(folder + FFileNameCamera + suffix + QStringLiteral(".mp4")) ||
                       QFileInfo::exists(folder + FFileNameMic + suffix + m4a) ||
                       QFileInfo::exists(folder + FFileNameSound + suffix + m4a);
    if (taken) continue;
    FFileNameRecording += suffix;
    FFileNameCamera += suffix;
    FFileNameMic += suffix;
    FFileNameSound += suffix;
    return;
  }
}

// The panel is the timer's context object, so a pending call is dropped if the panel is destroyed.
// It may still run in a changed state, which is why the callers that resume check the page and Tag
// again.
void TKRecorder::AfterDelay(std::function<void()> AThen) { QTimer::singleShot(500, this, std::move(AThen)); }

// ---- the session ----

bool TKRecorder::Execute(bool ARecordToVideo, bool& AScreen, bool& ACamera, bool& AMic, bool& ASound,
                         const QString& AVR_FileName) {
  Marker(QStringLiteral("Recorder_Ex_Start"));
  FMutex = std::make_unique<TNamedMutex>(QLatin1String(kMutexName));
  // Taken before anything else is touched. On refusal the method returns with the previous
  // session's state intact and the four output flags as the caller passed them.
  if (!FMutex->Create()) {
    Message(this,
            QStringLiteral("The Screen Recorder is already running.\r") +
                QStringLiteral("Running two simultaneous instances is not possible.") + QStringLiteral("\r") +
                QStringLiteral("Please close all instances of Orlendra and restart the application."),
            MB_OK, MB_ICONHAND);
    FMutex.reset();
    return false;
  }
  Marker(QStringLiteral("Recorder_Ex_Go"));
  Marker(QStringLiteral("Recorder_Ex_Init"));

  RecordToVideo = ARecordToVideo;
  // Cleared up front and filled in only for a session with a result, so after a cancelled one all
  // four are false.
  AScreen = ACamera = AMic = ASound = false;
  ShowModeGlyph();

  pageViewer->setCurrentWidget(pageStart);
  FPausedTime = 0;
  FLastPauseTime = 0;

  PopulateScreenMenu();
  PopulateCameraMenu();
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{btnPause, btnScreen, btnCamera, btnMic, btnSound}) {
    // Blocks the toggled signals, so that clearing the buttons does not act like the user
    // switching the sources off.
    const QSignalBlocker block(b);
    b->setChecked(false);
  }
  if (previewCamera) previewCamera->hide();
  btnPause->setText(QStringLiteral("Pause"));
  gpmicvolume->hide();
  UpdateBtnTimerState();
  // Unregistering first means that registration starts from a clean state, even if an earlier
  // session left its hotkeys in place.
  UnregisterHotkeys();
  RegisterHotkeys();

  FScreenRecorder.reset();
  FCameraRecorder.reset();
  FAudioRecorderMic.reset();
  FAudioRecorderSC.reset();
  FVideoRecorder.reset();
  FSessionFiles.clear();
  FCameraBitmap = QImage();
  FCameraChanged = true;
  Tag = 0;
  TimerRecTag = 0;
  SizeHighlight = 0;
  FClosing = false;
  FWaitingForClose = false;
  FFailed = false;
  FStartPending = false;
  FHeld = false;
  FRecorded = false;
  FEndFailure = 0;

  const QString stamp = RecordingStamp(QDateTime::currentDateTime());
  FFileNameRecording = QStringLiteral("Recording ") + stamp;
  FFileNameCamera = QStringLiteral("Camera ") + stamp;
  FFileNameMic = QStringLiteral("Voice ") + stamp;
  FFileNameSound = QStringLiteral("Sound ") + stamp;
  if (RecordToVideo) {
    // the name may only name a file in the output folder
    const QString given = BareFileName(AVR_FileName);
    // A blank name keeps the time-stamped one. Only this mode checks the names against existing
    // files.
    if (!given.trimmed().isEmpty()) FFileNameRecording = given;
    MakeNamesUnique();
  }

  StartPlacement();
  ApplyPanelSize(false);
  if (recordWindow) {
    if (Settings.RecentCaptureRects[0].IsEmpty()) {
      const QScreen* screen = QGuiApplication::screenAt(frameGeometry().topLeft());
      const QRect g = screen ? screen->geometry() : QRect();
      // QRect's right and bottom are the last pixels inside, while TRect's lie one past them: a
      // screen 1920 wide starting at 0 has right() 1919, and the frame gets 1920.
      recordWindow->SetInitialBoundsRect(screen ? TRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}
                                                : PrimaryScreenRect());
    } else {
      recordWindow->SetCaptureBoundsRect(Settings.RecentCaptureRects[0]);
    }
    recordWindow->ForceVisibleOnScreen();
  }
  if (previewCamera) previewCamera->RestorePosition(Settings.CameraWindowBounds);
  BeginSessionDrawing();
  TryRePosition();
  UpdateCaption();

  btnScreen->setToolTip(
      RecordToVideo
          ? QStringLiteral("Record the Screen")
          : QStringLiteral("Record the Screen\r") +
                QStringLiteral("Set 'Capture Mode/Video' to record games/videos/webinars.") + QStringLiteral("\r") +
                QStringLiteral("Use 'Capture Mode/Application' for screen recordings with better image quality "
                               "(software/website presentations)."));

  Marker(QStringLiteral("Recorder_Ex_Show"));
  FScreenshots.clear();
  FRecording = false;
  TimerButtons->start();
  // Blocks here for the whole session, with clicks and timers handled by the dialog's own event
  // loop. The return value is not used; Tag decides the result below.
  exec();

  Marker(QStringLiteral("Recorder_Ex_UnShow"));
  TimerButtons->stop();
  UnregisterHotkeys();
  // a session that ended some other way still lets every engine go
  if (FScreenRecorder || FCameraRecorder || FAudioRecorderMic || FAudioRecorderSC || FVideoRecorder) StopRecording();
  FinishScreenshots();
  FCameraBitmap = QImage();
  FCameraChanged = true;
  if (previewCamera) {
    previewCamera->hide();
    previewCamera->CleanUpBackgroundMemory();
  }
  EndSessionDrawing();

  const bool result = Tag == 1;
  Marker(QStringLiteral("Recorder_Ex_Out_") + Flag(result));
  // The chosen sources are remembered after a cancelled session too, unlike the output flags and
  // the totals of recorded seconds.
  Settings.SourceScreen = btnScreen->isChecked();
  Settings.SourceCamera = btnCamera->isChecked();
  Settings.SourceMic = btnMic->isChecked();
  Settings.SourceSound = btnSound->isChecked();
  if (result) {
    AScreen = btnScreen->isChecked();
    ACamera = btnCamera->isChecked();
    AMic = btnMic->isChecked();
    ASound = btnSound->isChecked();
    // The clamp matters because a negative count cast to unsigned would add about four billion
    // seconds to the total.
    const uint32_t seconds = uint32_t(std::max(0, TimerRecTag));
    if (RecordToVideo)
      Settings.SecondsRecordedDirect += seconds;
    else if (Settings.CaptureMode != 0)
      Settings.SecondsRecordedVideo += seconds;
    else
      Settings.SecondsRecordedApp += seconds;
  }
  // Released last, after the engines and windows are done, so that no other copy can begin a
  // session while this one is still finishing.
  FMutex.reset();
  FRecording = false;
  Marker(QStringLiteral("Recorder_Ex_End_") + Flag(result));
  return result;
}

void TKRecorder::rtLimitedClick() {
  Settings.UnlimitedTime = false;
  // The dialog sets the limit; without it the mode still switches to limited and the stored limit
  // applies.
  if (KRecordingTime) {
    // like the settings dialogs, it stands above the capture frame while it is up
    const TKFrameBelowDialog below(KRecordingTime);
    KRecordingTime->Execute();
  }
  UpdateBtnTimerState();
}

void TKRecorder::rtUnlimitedClick() {
  Settings.UnlimitedTime = true;
  UpdateBtnTimerState();
}

// ---- REC, countdown, clock ----

void TKRecorder::btnRecordClick() {
  // Outside the start page the click does nothing, so a second REC during the countdown or a
  // recording cannot start another one.
  if (ActivePage() != 0) return;
  if (!btnScreen->isChecked() && !btnCamera->isChecked() && !btnMic->isChecked() && !btnSound->isChecked()) return;
  const QString folder = OutputFolder();
  if (!FolderExists(folder)) {
    if (RecordToVideo)
      Message(this,
              QStringLiteral("The output folder doesn't exist.\r") + folder + QStringLiteral("\r") +
                  QStringLiteral("Please enter a valid location."),
              MB_OK, MB_ICONHAND);
    else
      Message(this,
              QStringLiteral("The folder doesn't exist.\r") + folder + QStringLiteral("\r") +
                  QStringLiteral("Please restart the application."),
              MB_OK, MB_ICONHAND);
    return;
  }
  Marker(QStringLiteral("Click Start Record"));
  if (Settings.Countdown <= 0)
    StartRecording();
  else
    StartCounter();
}

void TKRecorder::StartCounter() {
  pageViewer->setCurrentWidget(pageCountDown);
  ApplyPanelSize(true);
  // one line each (a label breaks its lines at "\n")
  lbHotkeys->setText(QStringLiteral("%1   START/STOP recording.").arg(HotkeyToText(Settings.HotkeyStart)) +
                     QLatin1Char('\n') +
                     QStringLiteral("%1   PAUSE/RESUME recording.").arg(HotkeyToText(Settings.HotkeyPause)) +
                     QLatin1Char('\n') +
                     QStringLiteral("%1   START/STOP drawing.").arg(HotkeyToText(Settings.HotkeyDrawing)));
  // The tag holds the milliseconds left. It is shown at once, so the full number appears without
  // waiting for the first tick.
  TimercountDownTag = Settings.Countdown * 1000;
  TimercountDown->start();
  SetCounterValue(TimercountDownTag);
}

void TKRecorder::TimercountDownTimer() {
  TimercountDownTag -= TimercountDown->interval();
  if (TimercountDownTag > 0) {
    SetCounterValue(TimercountDownTag);
    return;
  }
  // Stopped before recording starts, as this timer repeats and a further tick would call
  // StartRecording again.
  TimercountDown->stop();
  StartRecording();
}

void TKRecorder::SetCounterValue(int AValue) {
  // Rounds up, so the label reaches 0 only at the very end. With a countdown of 3, 2950 ms left
  // shows "3 s" and an angle of 50 * 360 / 3000 = 6; 2000 ms left shows "2 s" and 120.
  const int seconds = AValue > 0 ? (AValue + 999) / 1000 : 0;
  lbCounter->setText(QString::number(seconds) + QStringLiteral(" s"));
  const int64_t c = int64_t(Settings.Countdown) * 1000;
  CounterAngle = c == 0 ? 360 : int((c - AValue) * 360 / c);
  lbCounter->repaint();
}

void TKRecorder::SetRecordingTime(int AValue) {
  // the hours wrap after a day
  ltime->setText(FormatTimeHMS(int((int64_t(AValue) % 86400) * 1000)));
  ltime->repaint();
}

void TKRecorder::TimerRecTimer() {
  // Time spent paused is taken out. Start 10000, 4000 paused and now 19600 give 5600 ms, which
  // rounds to 6 seconds. Rounding also absorbs small timer delays, so ticks at 1990 and 2010 ms
  // both read 2.
  const int64_t elapsed = MonotonicMs() - (FStartTime + FPausedTime);
  TimerRecTag = int(std::nearbyint(double(elapsed) / 1000.0));
  SetRecordingTime(TimerRecTag);

  if (!Settings.UnlimitedTime && Settings.TimeLimit > 0 && TimerRecTag >= Settings.TimeLimit) {
    btnStopClick();
    return;
  }

  // The free space of the folder's own file system; when it cannot be told the rule stays out of
  // the way rather than stopping every recording.
  const int64_t s = int64_t(FSizeScreen) + FSizeCamera + FSizeMic + FSizeSound + FSizeRecording;
  // What the files take before the next look and what the encoders still hold for their last
  // flush: three seconds at the rate so far or of the last look, whichever is higher.
  const int64_t since = elapsed - FRuleElapsed;
  // A size that shrank since the last look counts as no growth, and a zero interval gives a rate
  // of 0 rather than a division by zero.
  const int64_t lastRate = since > 0 ? std::max<int64_t>(s - FRuleSize, 0) * 1000 / since : 0;
  const int64_t meanRate = elapsed > 0 ? s * 1000 / elapsed : 0;
  const int64_t reserve = 3 * std::max(lastRate, meanRate);
  FRuleElapsed = elapsed;
  FRuleSize = s;
  const int64_t bytes = DiskSpace().VolumeOf(DirTempProject).BytesAvailable;
  if (bytes < 0) return;
  const int64_t f = bytes / 1024;
  // the rest of the free space is for the finishing of the files
  const int64_t k = RecordToVideo ? 2 : 4;
  if (s > 1048576) SizeHighlight = 200;
  // All sizes here are in units of 1024 bytes. Suppose s is 600000 after 100 seconds and grew by
  // 10000 in the last second: the mean rate is 6000, the last 10000, so the reserve is 30000. With
  // k = 4 recording stops once f falls below 2520000.
  if (s + reserve > f / k) {
    SizeHighlight = 200;
    UpdateSize();
    StopAndTell(QStringLiteral("There is not sufficient disk space to continue recording."));
    return;
  }
  if (TimerRecTag > 1) {
    const int64_t r = s / TimerRecTag;
    // Looks a minute ahead at the mean rate and blinks the size on odd seconds as a warning. With
    // r = 6000, s = 600000 and k = 4 it begins when f drops below 4200000, well before the stop
    // above.
    if (s + 60 * r > (f - 60 * r) / k) SizeHighlight = TimerRecTag % 2 != 0 ? 200 : 0;
  }
  UpdateSize();
}

// ---- pause, stop, close ----

void TKRecorder::btnPauseClick() {
  if (ActivePage() != 1) return;
  // The button is checkable, so by the time clicked arrives its state has already flipped: checked
  // means the user has just asked for a pause.
  if (btnPause->isChecked()) {
    PauseRecording();
    btnPause->setText(QStringLiteral("Resume"));
    showNormal();
    return;
  }
  btnPause->setText(QStringLiteral("Pause"));
  if (Settings.FullScreen && btnScreen->isChecked()) {
    // In full-screen recording the panel is minimised first, and recording resumes only after the
    // delay, which gives the window time to leave the screen.
    showMinimized();
    AfterDelay([this] {
      if (ActivePage() == 1 && !btnPause->isChecked() && Tag == 0) ResumeRecording();
    });
    return;
  }
  ResumeRecording();
}

void TKRecorder::btnStopClick() { StopAndTell(QString()); }

// QDialog calls this for the Escape key and would hide the panel directly. Going through close()
// sends Escape to closeEvent and its question as well.
void TKRecorder::reject() { close(); }

void TKRecorder::closeEvent(QCloseEvent* AEvent) {
  // Refused by default, so each early return below leaves the panel open; only the end of the
  // method accepts.
  AEvent->ignore();
  if (FWaitingForClose) return;
  if (!FClosing) {
    Marker(QStringLiteral("KRecorderFormClose_") + QString::number(ActivePage()));
    // Covers the start page and the countdown. The timer is stopped first so that it cannot start
    // a recording while the panel is closing.
    if (ActivePage() != 1) {
      TimercountDown->stop();
      StopRecording();
      DeleteTempFiles();
    } else if (Tag != 1) {
      const bool pausedForQuestion = !btnPause->isChecked();
      if (pausedForQuestion) PauseRecording();
      if (Message(this, QStringLiteral("Are you sure want to delete this recording and quit?"), MB_YESNO,
                  MB_ICONEXCLAMATION) != mrYes) {
        if (pausedForQuestion)
          AfterDelay([this] {
            if (ActivePage() == 1 && Tag == 0 && !btnPause->isChecked()) ResumeRecording();
          });
        return;
      }
      StopRecording();
      // During the half second before the files are deleted, this flag turns away further close
      // requests, including those from CloseForMainWindow.
      FWaitingForClose = true;
      AfterDelay([this] {
        DeleteTempFiles();
        FWaitingForClose = false;
        // Lets the second close() pass the question and go straight to accepting. The flag is
        // cleared there again, so it serves for one close only.
        FClosing = true;
        close();
      });
      return;
    }
  }
  FClosing = false;
  AEvent->accept();
  // Ends exec() in Execute, which then does the rest of the cleaning up.
  done(Tag == 1 ? Accepted : Rejected);
}
