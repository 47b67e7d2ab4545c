// The panel's settings button in a direct session: the video recorder settings applied to the
// settings record and to the running session (sources, engines, output name).

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecorder.h"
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
  if (!RecordToVideo) {
    ExecuteRecorderSettings(false);
    return;
  }
  if (KVideoRecorderSettings && ExecuteVideoRecorderSettings(false, QString())) {
    ApplyVideoRecorderSettings(*KVideoRecorderSettings);
  } else if (previewCamera && previewCamera->isVisible()) {
    // The live preview may show edits that were not kept.
    previewCamera->update();
  }
}

void TKRecorder::ApplyVideoRecorderSettings(TKVideoRecorderSettings& F) {
  // Everything but the four sources, which are the panel's buttons here.
  F.SaveToSettings(Settings, false);

  const QString name = BareFileName(F.edFilename->text().trimmed()).trimmed();
  if (!name.isEmpty()) {
    // The next recording goes under that name into that folder, now the first of the list.
    FFileNameRecording = QFileInfo(name).completeBaseName();
    DirTempProject = IncludeTrailingPathDelimiter(F.edFolder->text().trimmed());
  }

  SetSource(btnScreen, F.edScreen->isChecked());

  if (F.edCamera->isChecked()) {
    if (btnCamera->isChecked()) StopCamera();
    SetSource(btnCamera, StartCamera().isEmpty());
  } else {
    SetSource(btnCamera, false);
    StopCamera();
  }

  SetSource(btnMic, F.edMic->isChecked());
  StopMic();
  if (F.edMic->isChecked()) StartMic();

  SetSource(btnSound, F.edSound->isChecked());
  StopSC();
  if (F.edSound->isChecked()) StartSC();
}
