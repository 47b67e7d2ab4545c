// Closing the main window: the recorder session first, then every project with its save prompt,
// then the close report.
#include <QCloseEvent>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKWaiting.h"
#include "foundation/UKFolders.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKUtils.h"
#include "platform/SystemInfo.h"

// Closing is a two-stage gate: closeEvent runs FormClose only after FormCloseQuery has returned
// true, so no project is closed while a recorder works. A refusal at either stage ignores the
// event and keeps the window open. Closed is emitted only after both stages succeed.
bool TEditor::FormCloseQuery() {
  IKRecorderPanel* recorder = RecorderPanel();
  if (!recorder || !recorder->Working()) return true;
  // The session ends first and what it recorded goes into its project; the window closes after.
  recorder->PostClose();
  // Set because this close request is dropped; the flag carries it past the end of the session.
  CloseAfterSession = true;
  return false;
}

bool TEditor::FormClose() {
  SaveLastStep(Settings, nullptr, QStringLiteral("Close Start"));
  // Ends only when CloseActiveProject leaves ActiveProject null. A result of 2 is the user's
  // cancel; projects closed before it stay closed.
  while (ActiveProject)
    if (CloseActiveProject() == 2) return false;
  RemoveEmptyTempFolders();
  if (FirstInstance) {
    const uint32_t now = GetTickCount32();
    const uint32_t diff = now >= Settings.StartTick ? now - Settings.StartTick : Settings.StartTick - now;
    // Whole minutes only: 119,999 ms adds 1, 59,999 ms adds 0.
    Settings.MinutesOfUse += diff / 60000;
    Settings.CloseCount += 1;
    if (Settings.CloseCount == 1) {
      // 45 gives "_45s", 150 gives "_2".
      auto minutes = [](uint32_t s) -> QString {
        if (s >= 60) return QLatin1Char('_') + QString::number(s / 60);
        return QLatin1Char('_') + QString::number(s) + QLatin1Char('s');
      };
      if (KWaiting) {
        KWaiting->Execute();
        KWaiting->UpdateInfo(QStringLiteral("Closing the application..."));
      }
      SendServerMessage(true, true,
                        QLatin1Char('_') + QString::number(Settings.MinutesOfUse) +
                            minutes(Settings.SecondsRecordedApp) + minutes(Settings.SecondsRecordedVideo) +
                            minutes(Settings.SecondsRecordedDirect));
      if (KWaiting) KWaiting->close();
    }
  }
  SaveLastStep(Settings, nullptr, QStringLiteral("Close"));
  return true;
}

void TEditor::closeEvent(QCloseEvent* AEvent) {
  if (FormCloseQuery() && FormClose()) {
    AEvent->accept();
    Q_EMIT Closed();
  } else
    AEvent->ignore();
}
