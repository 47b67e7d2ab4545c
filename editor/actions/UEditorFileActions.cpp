// The File commands of the main window that exist so far: new, open, recent, save, save as,
// close, close all and exit.
#include <QFileInfo>
#include <QTimer>

#include "editor/UEditor.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKProgress.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"

void TEditor::actNewProjectExecute() {
  const int slot = FreeSlot();
  if (slot == 0) return;
  Stop();
  auto project = std::make_unique<TKProject>();
  project->SetObjectName(GetNewProjectName());
  PutIntoSlot(slot, std::move(project));
}

void TEditor::actOpenProjectExecute() {
  if (FreeSlot() == 0) return;
  Stop();
  const QString name =
      FileDialogs().GetOpenFileName(this, Settings.ProjectsFolder.Get(), QStringLiteral("Orlendra Project (*.orq)"));
  if (name.isEmpty()) return;
  ProjectToOpen = name;
  if (kProgressForm) {
    kProgressForm->Canceled = false;
    kProgressForm->Execute(QStringLiteral("Loading..."), [this] { OpenProject(); });
  } else {
    OpenProject();
  }
}

void TEditor::actRecentExecute(int ATag) {
  if (ATag < 1 || ATag > 10 || TimerOpenProject->isActive()) return;
  Stop();
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectRecent"));
  ProjectToOpen = Settings.RecentProjects[ATag].Get();
  if (kProgressForm) {
    kProgressForm->Canceled = false;
    kProgressForm->Execute(QStringLiteral("Loading..."), [this] { OpenProject(); });
  } else {
    OpenProject();
  }
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectRecent End"));
}

void TEditor::actSaveProjectExecute() { SaveActiveProject(false); }

void TEditor::actSaveAsExecute() { SaveActiveProject(true); }

void TEditor::actCloseExecute() { CloseActiveProject(); }

void TEditor::actCloseAllExecute() {
  while (ActiveProject)
    if (CloseActiveProject() == 2) return;
}

void TEditor::actExitExecute() { close(); }
