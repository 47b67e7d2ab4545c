// The panel's settings button: the dialog of the session's mode (the screen recorder's into a
// project, the video recorder's for a direct recording) applied to the settings record and to the
// running session (sources, engines, output name).

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "recorder/UKFrameBelowDialog.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderSettings.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "uikit/UKLinkLabel.h"

namespace {

// A source button set by the panel itself, without the engine its click would start or stop.
void SetSource(QAbstractButton* AButton, bool AOn) {
  const QSignalBlocker block(AButton);
  AButton->setChecked(AOn);
}

}  // namespace

void TKRecorder::SettingsClick() {
  // the keys are free while the dialog runs, so that it can take new combinations
  UnregisterHotkeys();
  // the capture frame and its overlay stand below the dialog while it is up
  const TKFrameBelowDialog below(RecordToVideo ? static_cast<QWidget*>(KVideoRecorderSettings)
                                               : static_cast<QWidget*>(KRecorderSettings));
  if (!RecordToVideo) {
    if (KRecorderSettings && ExecuteRecorderSettings(false)) ApplyRecorderSettings(*KRecorderSettings);
  } else if (KVideoRecorderSettings && ExecuteVideoRecorderSettings(false, QString())) {
    ApplyVideoRecorderSettings(*KVideoRecorderSettings);
  } else if (previewCamera && previewCamera->isVisible()) {
    // The live preview may show edits that were not kept.
    previewCamera->UpdateState();
    previewCamera->update();
  }
  RegisterHotkeys();
}

// The Screen source as the dialog left it, full screen included; AWasFull: the mode before the
// dialog. A frame that keeps its mode stays where the user left it (its remembered rectangle may be
// older than the last drag), and a frame already on the whole monitor keeps the rectangle it
// returns to.
static void ApplyScreen(TKRecorder& APanel, bool AOn, bool AWasFull) {
  const bool wasDown = APanel.btnScreen->isChecked();
  SetSource(APanel.btnScreen, AOn);
  if (!AOn) {
    APanel.ShowRecordWindow(false);
    if (wasDown && Settings.FullScreen && recordWindow) recordWindow->RestoreFullScreen();
    return;
  }
  if (!recordWindow) return;
  if (!wasDown) {
    // shown as the panel's own first, then grown at once
    APanel.ShowRecordWindow(true);
    if (Settings.FullScreen) recordWindow->SetFullScreen(false);
  } else if (Settings.FullScreen && !AWasFull) {
    recordWindow->SetFullScreen(true);
  } else if (!Settings.FullScreen && AWasFull) {
    recordWindow->RestoreFullScreen();
  }
}

// The camera, microphone and system sound as the dialog left them: each engine stopped, and started
// again on the device saved when its box is on. The preview shows exactly while the camera runs.
static void ApplySources(TKRecorder& APanel, bool ACamera, bool AMic, bool ASound) {
  // the devices may have changed: the menus first, so that a vanished one is replaced before it starts
  APanel.RefillSourceMenus();
  if (ACamera) {
    if (APanel.btnCamera->isChecked()) APanel.StopCamera();
    const bool started = APanel.StartCamera().isEmpty();
    SetSource(APanel.btnCamera, started);
    if (previewCamera) started ? previewCamera->ShowAnimate(false) : previewCamera->hide();
  } else {
    SetSource(APanel.btnCamera, false);
    APanel.StopCamera();
    if (previewCamera) previewCamera->hide();
  }
  SetSource(APanel.btnMic, AMic);
  APanel.StopMic();
  if (AMic) APanel.StartMic();
  SetSource(APanel.btnSound, ASound);
  APanel.StopSC();
  if (ASound) APanel.StartSC();
}

void TKRecorder::ApplyRecorderSettings(TKRecorderSettings& F) {
  const bool wasFull = Settings.FullScreen;
  F.SaveToSettings(Settings);
  ApplyScreen(*this, F.edScreen->isChecked(), wasFull);
  UpdateBtnDrawState();
  ApplySources(*this, F.edCamera->isChecked(), F.edMic->isChecked(), F.edSound->isChecked());
  UpdateCaption();
}

void TKRecorder::ApplyVideoRecorderSettings(TKVideoRecorderSettings& F) {
  if (previewCamera) previewCamera->ScaleToFit = false;
  const bool wasFull = Settings.FullScreen;
  // Everything but the four sources, which are the panel's buttons here.
  F.SaveToSettings(Settings, false);

  const QString name = BareFileName(F.edFilename->text().trimmed()).trimmed();
  if (!name.isEmpty()) {
    // The next recording goes under that name into that folder, now the first of the list.
    FFileNameRecording = QFileInfo(name).completeBaseName();
    DirTempProject = IncludeTrailingPathDelimiter(F.edFolder->text().trimmed());
  }

  ApplyScreen(*this, F.edScreen->isChecked(), wasFull);
  UpdateBtnDrawState();
  ApplySources(*this, F.edCamera->isChecked(), F.edMic->isChecked(), F.edSound->isChecked());
  UpdateCaption();
}
