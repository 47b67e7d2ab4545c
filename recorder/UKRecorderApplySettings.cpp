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
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderSettings.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "uikit/UKLinkLabel.h"

namespace {

// A source button set by the panel itself, without the engine its click would start or stop.
void SetSource(QPushButton* AButton, bool AOn) {
  const QSignalBlocker block(AButton);
  AButton->setChecked(AOn);
}

}  // namespace

void TKRecorder::SettingsClick() {
  // the capture frame and its overlay stand below the dialog while it is up
  const TKFrameBelowDialog below(RecordToVideo ? static_cast<QWidget*>(KVideoRecorderSettings)
                                               : static_cast<QWidget*>(KRecorderSettings));
  if (!RecordToVideo) {
    if (KRecorderSettings && ExecuteRecorderSettings(false)) ApplyRecorderSettings(*KRecorderSettings);
    return;
  }
  if (KVideoRecorderSettings && ExecuteVideoRecorderSettings(false, QString())) {
    ApplyVideoRecorderSettings(*KVideoRecorderSettings);
  } else if (previewCamera && previewCamera->isVisible()) {
    // The live preview may show edits that were not kept.
    previewCamera->UpdateState();
    previewCamera->update();
  }
}

// The camera, microphone and system sound as the dialog left them: each engine stopped, and started
// again on the device saved when its box is on.
static void ApplySources(TKRecorder& APanel, bool AScreen, bool ACamera, bool AMic, bool ASound) {
  SetSource(APanel.btnScreen, AScreen);
  if (ACamera) {
    if (APanel.btnCamera->isChecked()) APanel.StopCamera();
    SetSource(APanel.btnCamera, APanel.StartCamera().isEmpty());
  } else {
    SetSource(APanel.btnCamera, false);
    APanel.StopCamera();
  }
  SetSource(APanel.btnMic, AMic);
  APanel.StopMic();
  if (AMic) APanel.StartMic();
  SetSource(APanel.btnSound, ASound);
  APanel.StopSC();
  if (ASound) APanel.StartSC();
}

void TKRecorder::ApplyRecorderSettings(TKRecorderSettings& F) {
  F.SaveToSettings(Settings);
  ApplySources(*this, F.edScreen->isChecked(), F.edCamera->isChecked(), F.edMic->isChecked(),
               F.edSound->isChecked());
}

void TKRecorder::ApplyVideoRecorderSettings(TKVideoRecorderSettings& F) {
  if (previewCamera) previewCamera->ScaleToFit = false;
  // Everything but the four sources, which are the panel's buttons here.
  F.SaveToSettings(Settings, false);

  const QString name = BareFileName(F.edFilename->text().trimmed()).trimmed();
  if (!name.isEmpty()) {
    // The next recording goes under that name into that folder, now the first of the list.
    FFileNameRecording = QFileInfo(name).completeBaseName();
    DirTempProject = IncludeTrailingPathDelimiter(F.edFolder->text().trimmed());
  }

  ApplySources(*this, F.edScreen->isChecked(), F.edCamera->isChecked(), F.edMic->isChecked(),
               F.edSound->isChecked());
}
