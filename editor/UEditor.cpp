#include "editor/UEditor.h"

#include "foundation/UKServer.h"
#include "foundation/UKStartUp.h"
#include "foundation/UKUtils.h"
#include "platform/SystemInfo.h"

#include <QCloseEvent>
#include <QTimer>

TEditor* Editor = nullptr;

TEditor::TEditor(QWidget* AParent) : QMainWindow(AParent) {
  setObjectName(QStringLiteral("Editor"));
  setWindowTitle(QStringLiteral("Orlendra"));
  resize(1280, 800);
  TimerOpenProject = new QTimer(this);
  TimerOpenProject->setObjectName(QStringLiteral("TimerOpenProject"));
  TimerOpenProject->setInterval(100);
  connect(TimerOpenProject, &QTimer::timeout, this, &TEditor::TimerOpenProjectTimer);
  FormCreate();
}

TEditor::~TEditor() {
  if (Editor == this) Editor = nullptr;
}

void TEditor::FormCreate() {
  CopySamples();
  SaveLastStep(Settings, nullptr, QStringLiteral("End_EditorFormCreate"));
}

void TEditor::TimerOpenProjectTimer() {
  TimerOpenProject->stop();
  QString path = FindLeftoverTempProject();
  const bool recovered = !path.isEmpty();
  // The path keeps its letter case: file names are case-sensitive here.
  if (!recovered) path = ProjectFileArgument(CommandLine);
  if (path.isEmpty()) return;
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectTimer_") + path);
  if (OnOpenProject) OnOpenProject(path, recovered);
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectTimer End"));
}

bool TEditor::FormClose() {
  SaveLastStep(Settings, nullptr, QStringLiteral("Close Start"));
  RemoveEmptyTempFolders();
  if (FirstInstance) {
    const uint32_t now = GetTickCount32();
    const uint32_t diff = now >= Settings.StartTick ? now - Settings.StartTick : Settings.StartTick - now;
    Settings.MinutesOfUse += diff / 60000;
    Settings.CloseCount += 1;
    if (Settings.CloseCount == 1) {
      auto minutes = [](uint32_t s) -> QString {
        if (s >= 60) return QLatin1Char('_') + QString::number(s / 60);
        return QLatin1Char('_') + QString::number(s) + QLatin1Char('s');
      };
      SendServerMessage(true, true,
                        QLatin1Char('_') + QString::number(Settings.MinutesOfUse) +
                            minutes(Settings.SecondsRecordedApp) + minutes(Settings.SecondsRecordedVideo) +
                            minutes(Settings.SecondsRecordedDirect));
    }
  }
  SaveLastStep(Settings, nullptr, QStringLiteral("Close"));
  return true;
}

void TEditor::closeEvent(QCloseEvent* AEvent) {
  if (FormClose()) {
    AEvent->accept();
    Q_EMIT Closed();
  }
  else
    AEvent->ignore();
}
