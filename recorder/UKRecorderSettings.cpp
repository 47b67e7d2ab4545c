/*
 * Builds the controls of the settings form once and moves values between them and the settings
 * record. The constructor creates the pages and then fills each one, while Load copies the record,
 * or the panel's button states, into the controls at each opening. Execute ties a run together:
 * Load, the modal loop, then Tag, which btnSaveClick raises to 1, as the answer. The click
 * handlers keep dependent controls enabled or paired, and Load calls several of them itself.
 * SaveToSettings makes the trip back from the controls to a record.
 */
#include "recorder/UKRecorderSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "media/UMFAudioApi.h"
#include "recorder/UKRecorder.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKLinkLabel.h"

// Null until the form is made; ExecuteRecorderSettings tests for that and answers false, as if the
// user had left without Save.
TKRecorderSettings* KRecorderSettings = nullptr;

namespace {

QCheckBox* Check(QWidget* AParent, const QString& AName, const QString& ACaption) {
  auto* c = new QCheckBox(ACaption, AParent);
  c->setObjectName(AName);
  return c;
}

QLabel* Label(QWidget* AParent, const QString& AName, const QString& ACaption) {
  auto* l = new QLabel(ACaption, AParent);
  l->setObjectName(AName);
  return l;
}

QComboBox* Combo(QWidget* AParent, const QString& AName) {
  auto* c = new QComboBox(AParent);
  c->setObjectName(AName);
  return c;
}

// The item whose caption is AText, else AFallback.
void SelectByCaption(QComboBox* ABox, const QString& AText, int AFallback) {
  // findText gives -1 when no caption matches, for instance for a stored rate the list does not
  // offer, and the box then takes AFallback, which is a position in the list and not a value.
  const int i = ABox->findText(AText, Qt::MatchExactly);
  ABox->setCurrentIndex(i >= 0 ? i : AFallback);
}

// Column 1 takes the spare width, so captions in column 0 stay as narrow as their text. The pages
// give an empty row below their last control the spare height, which keeps the rows together at
// the top.
QGridLayout* PageGrid(QWidget* APage) {
  auto* g = new QGridLayout(APage);
  g->setContentsMargins(ScalePPI(8), ScalePPI(8), ScalePPI(8), ScalePPI(8));
  g->setHorizontalSpacing(ScalePPI(10));
  g->setVerticalSpacing(ScalePPI(8));
  g->setColumnStretch(1, 1);
  return g;
}

}  // namespace

TKRecorderSettings::TKRecorderSettings(QWidget* AParent) : TKRecorderFieldsDialog(AParent) {
  setObjectName(QStringLiteral("KRecorderSettings"));
  setWindowTitle(QStringLiteral("Screen Recorder Settings"));
  // Above the capture window and the panel, which stay on top themselves.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setFixedSize(ScalePPI(620), ScalePPI(520));

  // AddPage comes first for each page: it yields the page widget that the builders below use as
  // parent, and the navigation button that the page click methods press.
  pageScreen = AddPage(QStringLiteral("Screen"), btnScreen);
  pageCamera = AddPage(QStringLiteral("Camera"), btnCamera);
  pageAudio = AddPage(QStringLiteral("Audio"), btnAudio);
  pageScreenshot = AddPage(QStringLiteral("Screenshot"), btnScreenshot);
  pageHotkeys = AddPage(QStringLiteral("Hotkeys"), btnHotkeys);

  BuildScreenPage();
  BuildCameraPage();
  BuildAudioPage();
  BuildScreenshotPage();
  BuildHotkeysPage(pageHotkeys, false);

  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  HideWizardControls();
}

void TKRecorderSettings::BuildScreenPage() {
  QGridLayout* g = PageGrid(pageScreen);
  QWidget* p = pageScreen;
  edScreen = Check(p, QStringLiteral("edScreen"), QStringLiteral("Record the Screen"));
  edFullScreen = Check(p, QStringLiteral("edFullScreen"), QStringLiteral("Full Screen Recording"));
  cbCMApplication = Check(p, QStringLiteral("cbCMApplication"), QStringLiteral("Capture Mode: Application"));
  lbCMApplication = Label(p, QStringLiteral("lbCMApplication"),
                          QStringLiteral("Record an application or a website with high quality. Preserve contrast "
                                         "and color variations."));
  cbCMVideo = Check(p, QStringLiteral("cbCMVideo"), QStringLiteral("Capture Mode: Video"));
  lbCMVideo = Label(p, QStringLiteral("lbCMVideo"),
                    QStringLiteral("Record dynamic content, such as games, videos, or webinars. Recommended for "
                                   "long recordings."));
  cbCMVideoHA = Check(p, QStringLiteral("cbCMVideoHA"), QStringLiteral("Use Hardware Acceleration"));
  lbFrameRate = Label(p, QStringLiteral("lbFrameRate"), QStringLiteral("Capture Rate"));
  cbCaptureRate = Combo(p, QStringLiteral("cbCaptureRate"));
  lbCaptureQuality = Label(p, QStringLiteral("lbCaptureQuality"), QStringLiteral("Capture Quality"));
  cbCaptureQuality = Combo(p, QStringLiteral("cbCaptureQuality"));
  // The captions double as lookup keys: Load rebuilds the same text, trailing space included, to
  // find the stored value, as in "30 fps " for 30. A caption changed here but not in Load would
  // send the selection to the fallback. Saving goes by position instead, so the order of the items
  // matters too.
  for (int rate : FrameRates) cbCaptureRate->addItem(QString::number(rate) + QStringLiteral(" fps "));
  for (int quality : CaptureQualities) cbCaptureQuality->addItem(QString::number(quality) + QStringLiteral(" %"));
  for (QLabel* l : {lbCMApplication, lbCMVideo}) {
    l->setWordWrap(true);
    // Disabled labels are drawn grey; edScreenClick disables them again, so the explanations stay
    // grey even with the screen source on.
    l->setEnabled(false);
    l->setContentsMargins(ScalePPI(24), 0, 0, 0);
  }
  cbCMVideoHA->setContentsMargins(ScalePPI(24), 0, 0, 0);
  g->addWidget(edScreen, 0, 0, 1, 2);
  g->addWidget(edFullScreen, 1, 0, 1, 2);
  g->addWidget(cbCMApplication, 2, 0, 1, 2);
  g->addWidget(lbCMApplication, 3, 0, 1, 2);
  g->addWidget(cbCMVideo, 4, 0, 1, 2);
  g->addWidget(lbCMVideo, 5, 0, 1, 2);
  g->addWidget(cbCMVideoHA, 6, 0, 1, 2);
  g->addWidget(lbFrameRate, 7, 0);
  g->addWidget(cbCaptureRate, 7, 1);
  g->addWidget(lbCaptureQuality, 8, 0);
  g->addWidget(cbCaptureQuality, 8, 1);
  g->setRowStretch(9, 1);
  // Connected to clicked and not to toggled, so only a user's action runs these handlers. The
  // setChecked calls in Load and in the two mode handlers set off no further calls.
  connect(edScreen, &QCheckBox::clicked, this, [this] { edScreenClick(); });
  connect(cbCMApplication, &QCheckBox::clicked, this, [this] { cbCMApplicationClick(); });
  connect(cbCMVideo, &QCheckBox::clicked, this, [this] { cbCMVideoClick(); });
}

void TKRecorderSettings::BuildCameraPage() {
  QGridLayout* g = PageGrid(pageCamera);
  QWidget* p = pageCamera;
  edCamera = Check(p, QStringLiteral("edCamera"), QStringLiteral("Record Camera"));
  lbCameraName = Label(p, QStringLiteral("lbCameraName"), QStringLiteral("Camera Name"));
  lbCameraFormat = Label(p, QStringLiteral("lbCameraFormat"), QStringLiteral("Camera Format"));
  // Makes the camera name and format boxes, so it has to run before the grid calls below place
  // them.
  BuildCameraLists(p);
  lbCameraQuality = Label(p, QStringLiteral("lbCameraQuality"), QStringLiteral("Capture Quality"));
  cbCameraQuality = Combo(p, QStringLiteral("cbCameraQuality"));
  for (int quality : CaptureQualities) cbCameraQuality->addItem(QString::number(quality) + QStringLiteral(" %"));
  cbCameraHA = Check(p, QStringLiteral("cbCameraHA"), QStringLiteral("Use Hardware Acceleration"));
  cbCameraShow = Check(p, QStringLiteral("cbCameraShow"), QStringLiteral("Preview Camera on screen"));
  g->addWidget(edCamera, 0, 0, 1, 2);
  g->addWidget(lbCameraName, 1, 0);
  g->addWidget(cbCameraName, 1, 1);
  g->addWidget(lbCameraFormat, 2, 0);
  g->addWidget(cbCameraFormat, 2, 1);
  g->addWidget(lbCameraQuality, 3, 0);
  g->addWidget(cbCameraQuality, 3, 1);
  g->addWidget(cbCameraHA, 4, 0, 1, 2);
  g->addWidget(cbCameraShow, 5, 0, 1, 2);
  g->setRowStretch(6, 1);
  connect(edCamera, &QCheckBox::clicked, this, [this] { edCameraClick(); });
}

void TKRecorderSettings::BuildAudioPage() {
  QGridLayout* g = PageGrid(pageAudio);
  QWidget* p = pageAudio;
  edMic = Check(p, QStringLiteral("edMic"), QStringLiteral("Record voice-over Narration"));
  edSound = Check(p, QStringLiteral("edSound"), QStringLiteral("Record System Sound"));
  BuildAudioLists(p);
  edVolume->setMinimumHeight(ScalePPI(30));
  g->addWidget(edMic, 0, 0, 1, 2);
  g->addWidget(cbMic, 1, 0, 1, 2);
  g->addWidget(edVolume, 2, 0, 1, 2);
  // A fixed gap between the microphone and the system sound controls; the layout takes ownership
  // of the spacer.
  g->addItem(new QSpacerItem(0, ScalePPI(12)), 3, 0);
  g->addWidget(edSound, 4, 0, 1, 2);
  g->addWidget(cbSound, 5, 0, 1, 2);
  g->setRowStretch(6, 1);
  connect(edMic, &QCheckBox::clicked, this, [this] { edMicClick(); });
  connect(edSound, &QCheckBox::clicked, this, [this] { edSoundClick(); });
}

void TKRecorderSettings::BuildScreenshotPage() {
  QGridLayout* g = PageGrid(pageScreenshot);
  QWidget* p = pageScreenshot;
  // Makes the format, name and folder controls, which have to exist before the grid calls below.
  BuildScreenshotFile(p);
  cbShowCursorSS = Check(p, QStringLiteral("cbShowCursorSS"), QStringLiteral("Show mouse cursor"));
  cbCameraShotSS =
      Check(p, QStringLiteral("cbCameraShotSS"), QStringLiteral("Take a second snapshot using the camera"));
  cbPlaySoundSS =
      Check(p, QStringLiteral("cbPlaySoundSS"), QStringLiteral("Play camera shutter sound while capturing"));
  g->addWidget(Label(p, QStringLiteral("lbFormatSS"), QStringLiteral("Format")), 0, 0);
  g->addWidget(cbFormatSS, 0, 1, 1, 2);
  g->addWidget(Label(p, QStringLiteral("lbFilenameSS"), QStringLiteral("Name")), 1, 0);
  g->addWidget(edFilenameSS, 1, 1, 1, 2);
  g->addWidget(Label(p, QStringLiteral("lbFolderSS"), QStringLiteral("Folder")), 2, 0);
  // The ignored width hint keeps a long path from pushing the column wider than the fixed form
  // allows. Load also puts the whole path into the tooltip, for when the text is cut.
  edFolderSS->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  g->addWidget(edFolderSS, 2, 1);
  g->addWidget(btnFolderSS, 2, 2);
  g->addWidget(cbShowCursorSS, 3, 0, 1, 3);
  g->addWidget(cbCameraShotSS, 4, 0, 1, 3);
  g->addWidget(cbPlaySoundSS, 5, 0, 1, 3);
  g->setRowStretch(6, 1);
}

// ---- pages ----------------------------------------------------------------------------------------

void TKRecorderSettings::btnScreenClick() { btnScreen->click(); }
void TKRecorderSettings::btnCameraClick() { btnCamera->click(); }
void TKRecorderSettings::btnAudioClick() { btnAudio->click(); }
void TKRecorderSettings::btnScreenshotClick() { btnScreenshot->click(); }
void TKRecorderSettings::btnHotkeysClick() { btnHotkeys->click(); }

// ---- enabling -------------------------------------------------------------------------------------

void TKRecorderSettings::edScreenClick() {
  // The rate, quality, full-screen and mode controls follow the source box. Hardware acceleration
  // needs three things at once: the source on, an H.264 encoder reported at the last Load, and
  // Video mode. With the source on and Application chosen it stays grey.
  const bool on = edScreen->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edFullScreen, lbFrameRate, lbCaptureQuality, cbCaptureRate,
                                                    cbCaptureQuality, cbCMApplication, cbCMVideo})
    w->setEnabled(on);
  cbCMVideoHA->setEnabled(cbCMVideo->isEnabled() && FHardwareH264 && cbCMVideo->isChecked());
  lbCMApplication->setEnabled(false);
  lbCMVideo->setEnabled(false);
}

void TKRecorderSettings::cbCMApplicationClick() {
  // The two mode boxes work as one either-or choice: ticking one clears the other, and clearing
  // one ticks the other. Clearing Application, for example, turns Video on, and with it the
  // hardware box if there is an encoder.
  cbCMVideo->setChecked(!cbCMApplication->isChecked());
  cbCMVideoHA->setEnabled(FHardwareH264 && cbCMVideo->isChecked());
}

void TKRecorderSettings::cbCMVideoClick() {
  cbCMApplication->setChecked(!cbCMVideo->isChecked());
  cbCMVideoHA->setEnabled(FHardwareH264 && cbCMVideo->isChecked());
}

void TKRecorderSettings::edCameraClick() {
  // The tick counts only while the box is enabled. Load disables the box when no camera is listed
  // but leaves its tick, and the controls that depend on it must be grey then too.
  const bool on = edCamera->isChecked() && edCamera->isEnabled();
  for (QWidget* w : std::initializer_list<QWidget*>{lbCameraName, cbCameraName, lbCameraFormat, cbCameraFormat,
                                                    lbCameraQuality, cbCameraQuality, cbCameraShow})
    w->setEnabled(on);
  cbCameraHA->setEnabled(on && FHardwareH264);
}

void TKRecorderSettings::edMicClick() {
  const bool on = edMic->isChecked() && edMic->isEnabled();
  cbMic->setEnabled(on);
  edVolume->setEnabled(on);
}

void TKRecorderSettings::edSoundClick() { cbSound->setEnabled(edSound->isChecked() && edSound->isEnabled()); }

// ---- running --------------------------------------------------------------------------------------

void TKRecorderSettings::Load(bool AWizard) {
  // Kept for btnSaveClick and SaveToSettings, which decide by it what to write. The encoder answer
  // has to be in place before the click handlers run below, because they enable the hardware boxes
  // from it.
  wizard = AWizard;
  FHardwareH264 = RecorderHardwareH264Available();
  const TKSettings& S = Settings;
  // In dialog mode the sources are the panel's buttons as they stand.
  const bool fromPanel = !AWizard && KRecorder;

  edScreen->setChecked(fromPanel ? KRecorder->btnScreen->isChecked() : bool(S.SourceScreen));
  edFullScreen->setChecked(S.FullScreen);
  cbCMApplication->setChecked(S.CaptureMode == 0);
  cbCMVideo->setChecked(S.CaptureMode == 1);
  cbCMVideoHA->setChecked(S.CaptureHardware);
  cbCMVideoHA->setEnabled(FHardwareH264 && cbCMVideo->isChecked());
  // 6 and 3 are list positions, taken when the stored rate or quality is not among the offered
  // ones.
  SelectByCaption(cbCaptureRate, QString::number(S.CaptureFPS) + QStringLiteral(" fps "), 6);
  SelectByCaption(cbCaptureQuality, QString::number(S.CaptureQuality) + QStringLiteral(" %"), 3);
  // Called by hand, since setChecked raises no clicked signal. It comes after the mode boxes are
  // set because it reads them for the hardware box.
  edScreenClick();

  edCamera->setChecked(fromPanel ? KRecorder->btnCamera->isChecked() : bool(S.SourceCamera));
  ListCameras(S);
  // The list has to be filled before it is counted, and the box enabled or disabled before
  // edCameraClick, which reads that state.
  edCamera->setEnabled(cbCameraName->count() > 0);
  edCameraClick();
  SelectByCaption(cbCameraQuality, QString::number(S.CameraQuality) + QStringLiteral(" %"), 3);
  cbCameraHA->setChecked(S.CameraHardware);
  cbCameraShow->setChecked(S.CameraPreview);

  edMic->setChecked(fromPanel ? KRecorder->btnMic->isChecked() : bool(S.SourceMic));
  // The result of filling the device list decides whether the source can be used at all. On false
  // the tick stays but the box is grey, and edMicClick then greys the list and the volume as well.
  edMic->setEnabled(ListAudioDevices(cbMic, AUDIO_FLOW_CAPTURE, S.MicName.Get()));
  edMicClick();
  edSound->setChecked(fromPanel ? KRecorder->btnSound->isChecked() : bool(S.SourceSound));
  edSound->setEnabled(ListAudioDevices(cbSound, AUDIO_FLOW_RENDER, S.SoundName.Get()));
  edSoundClick();

  // A stored format outside 0 to 5, such as 6 or -1, selects the first entry.
  cbFormatSS->setCurrentIndex(S.ScreenshotFormat >= 0 && S.ScreenshotFormat <= 5 ? S.ScreenshotFormat : 0);
  edFilenameSS->setText(S.ScreenshotPrefix.Get());
  const QString folder = GetImagesFolder(Settings);
  edFolderSS->setText(folder);
  edFolderSS->setToolTip(folder);
  cbShowCursorSS->setChecked(S.ScreenshotCursor);
  cbCameraShotSS->setChecked(S.ScreenshotCameraShot);
  cbPlaySoundSS->setChecked(S.ScreenshotSound);

  LoadHotkeys(S);

  // The first load opens the Screen page; on later ones no page button is pressed here.
  if (firsttime) {
    btnScreen->click();
    firsttime = false;
  }
  UpdateNavigationButtons();
  for (QWidget* w : {static_cast<QWidget*>(btnBack), static_cast<QWidget*>(btnNext),
                     static_cast<QWidget*>(cbDoNotShowConfigurator), static_cast<QWidget*>(pdivider)})
    w->setVisible(AWizard);
  // Starts unticked at each opening, so the quick setup is switched off only by a tick made in
  // this run.
  cbDoNotShowConfigurator->setChecked(false);
  setWindowTitle(AWizard ? QStringLiteral("Screen Recorder Quick Setup") : QStringLiteral("Screen Recorder Settings"));
  // Cleared so that a 1 left by an earlier Save is not taken for this run's answer when the user
  // cancels.
  Tag = 0;
}

// exec blocks until the form closes. Save has set Tag to 1 by then, while another way out leaves
// the 0 from Load and gives false. The wizard's own controls are hidden again afterwards in both
// modes.
bool TKRecorderSettings::Execute(bool AWizard) {
  Load(AWizard);
  exec();
  const bool saved = Tag == 1;
  for (QWidget* w : {static_cast<QWidget*>(btnBack), static_cast<QWidget*>(btnNext),
                     static_cast<QWidget*>(cbDoNotShowConfigurator), static_cast<QWidget*>(pdivider)})
    w->setVisible(false);
  return saved;
}

void TKRecorderSettings::btnSaveClick() {
  // Written before accept, so the record is up to date by the time Execute returns to its caller.
  if (wizard) SaveToSettings(Settings);
  Tag = 1;
  accept();
}

// A screen or camera that is off only has its flag cleared. Its mode, rate, quality and device
// stay in the record, so switching the source on later finds the earlier choices.
void TKRecorderSettings::SaveToSettings(TKSettings& S) {
  if (edScreen->isChecked()) {
    S.SourceScreen = true;
    S.FullScreen = edFullScreen->isChecked();
    S.CaptureMode = cbCMApplication->isChecked() ? 0 : 1;
    // In Application mode or without an encoder the hardware box is grey, so the stored preference
    // is kept and not overwritten from it. The test reads the mode written on the line before.
    if (S.CaptureMode == 1 && FHardwareH264) S.CaptureHardware = cbCMVideoHA->isChecked();
    S.CaptureFPS = FrameRateOfIndex(cbCaptureRate->currentIndex(), 30);
    S.CaptureQuality = CaptureQualityOfIndex(cbCaptureQuality->currentIndex(), 60);
  } else {
    S.SourceScreen = false;
  }

  if (edCamera->isChecked()) {
    S.SourceCamera = true;
    SaveCameraDevice(S);
    S.CameraQuality = CaptureQualityOfIndex(cbCameraQuality->currentIndex(), 60);
    if (FHardwareH264) S.CameraHardware = cbCameraHA->isChecked();
    S.CameraPreview = cbCameraShow->isChecked();
  } else {
    S.SourceCamera = false;
  }

  S.SourceMic = edMic->isChecked();
  // The flag is written either way, the device only with its source ticked, so turning narration
  // off does not lose the chosen microphone.
  if (edMic->isChecked()) SaveAudioDevice(cbMic, AUDIO_FLOW_CAPTURE, S.MicName);
  S.SourceSound = edSound->isChecked();
  if (edSound->isChecked()) SaveAudioDevice(cbSound, AUDIO_FLOW_RENDER, S.SoundName);

  SaveScreenshotFile(S);
  S.ScreenshotCursor = cbShowCursorSS->isChecked();
  S.ScreenshotCameraShot = cbCameraShotSS->isChecked();
  S.ScreenshotSound = cbPlaySoundSS->isChecked();

  SaveHotkeys(S);
  // Saving can only switch the quick setup off; an unticked box leaves the stored flag as it is.
  if (wizard && cbDoNotShowConfigurator->isChecked()) S.ShowSRConfigurator = false;
}

// The session's answer to the editor: the dialog of this form, in either mode.
bool TKRecorder::ExecuteRecorderSettings(bool AWizard) { return KRecorderSettings && KRecorderSettings->Execute(AWizard); }
