// The main window's projects: the five slots, the active project with its view, the caption tabs,
// opening, closing with the save prompt, saving, and the project to open at start.
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTimer>

#include "editor/UEditor.h"
#include "editor/UKCaptionBar.h"
#include "editor/UKEditorServices.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKProgress.h"
#include "editor/UKScene.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKFolders.h"
#include "foundation/UKMath.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStartUp.h"
#include "model/UKProject.h"
#include "objects/UKIdleWorkers.h"
#include "uikit/KGPEditEx.h"

namespace {

int Ask(const QString& AText, uint32_t AType, uint32_t AIcon) {
  if (!KMessageBox) return AType == MB_OK ? mrOK : mrCancel;
  return KMessageBox->Execute(AText, AType, AIcon);
}

// A project's name as the caption of a menu item or a tab, where "&" marks an accelerator.
QString MenuCaption(const TKProject* AProject) {
  return ProjectDisplayName(AProject).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

int TEditor::FreeSlot() const {
  for (int i = 1; i <= MaxProjects; ++i)
    if (!Projects[size_t(i)]) return i;
  return 0;
}

int TEditor::SlotOf(const TKProject* AProject) const {
  for (int i = 1; i <= MaxProjects; ++i)
    if (AProject && Projects[size_t(i)].get() == AProject) return i;
  return 0;
}

void TEditor::PutIntoSlot(int ASlot, std::unique_ptr<TKProject> AProject) {
  Projects[size_t(ASlot)] = std::move(AProject);
  actClickProject[size_t(ASlot)]->setText(MenuCaption(Projects[size_t(ASlot)].get()));
  Menus[6]->setEnabled(true);
  actClickProjectExecute(ASlot);
}

void TEditor::SetActiveProject(TKProject* AProject) {
  // the preview belongs to the project it plays
  if (AProject != ActiveProject) Stop();
  // The leaving project keeps its timeline view.
  if (ActiveProject) {
    ActiveProject->InterfaceOptions.Timeline_PlayHead = Timeline->PlayHead;
    ActiveProject->InterfaceOptions.Timeline_StartTime = Timeline->StartTime;
    ActiveProject->InterfaceOptions.Timeline_PixelPF = Timeline->PixelPF;
  }
  if (AProject != ActiveProject) SetSelectedObject(nullptr, true);
  ActiveProject = AProject;
  Scene->SetProject(AProject);
  Timeline->SetProject(AProject);
  if (!AProject) return;
  SetSelectedObject(nullptr, true);
  // The arriving project's view: canvas zoom, timeline scroll and zoom, playhead. The values come
  // from its file and are kept within what the controls can show.
  const TKProjectInterfaceOptions& view = AProject->InterfaceOptions;
  panelPlayer->EdZoom->SetValue(double(Round(double(Scene->GetDesignScale()) * 100)));
  Timeline->StartTime = std::max(0, view.Timeline_StartTime);
  TKTrackBar* zoom = panelTimeline->edZoomTimeline;
  zoom->blockSignals(true);
  zoom->SetValue(view.Timeline_PixelPF);
  zoom->blockSignals(false);
  edZoomTimelineChange();
  // A shorter project's range would clamp the bar and scroll its view to where the last one was.
  QScrollBar* bar = panelTimeline->sbhtimeline;
  SetTag(bar, 1);
  UpdateMAXTimelineHScrollbar();
  bar->setValue(int(Round(double(Timeline->StartTime) * Timeline->FramePS / 1000)));
  SetTag(bar, 0);
  SetPlayHead(std::max(0, view.Timeline_PlayHead));
  SetPSceneSize();
  ShowSelectedProperties();
  RepaintScene();
  RepaintTimeline();
}

void TEditor::actClickProjectExecute(int ASlot) {
  SaveLastStep(Settings, nullptr, QStringLiteral("Click Project Execute Start"));
  if (ASlot < 1 || ASlot > MaxProjects || !Projects[size_t(ASlot)]) return;
  QAction* a = actClickProject[size_t(ASlot)];
  a->setVisible(true);
  a->setChecked(true);
  SetActiveProject(Projects[size_t(ASlot)].get());
  UpdateInterface();
  UpdateCaption();
  UpdateTabs();
  SaveLastStep(Settings, nullptr, QStringLiteral("Click Project Execute End"));
  if (ActiveProject->FileName.isEmpty()) ActiveProject->AutoSave();
}

void TEditor::scStyledFormTabs0Click(int ASlot) {
  if (ASlot < 1 || ASlot > MaxProjects) return;
  Stop();
  Menus[6]->setEnabled(true);
  actClickProjectExecute(ASlot);
}

void TEditor::UpdateTabs() {
  TKCaptionTabs* tabs = scStyledForm->scStyledFormTabs;
  int n = 0;
  for (int i = 1; i <= MaxProjects; ++i) n += Projects[size_t(i)] ? 1 : 0;
  if (n <= 1) {
    tabs->hide();
    scStyledForm->SetCaptionCentred(true);
    scStyledForm->Resize();
    return;
  }
  const QSignalBlocker quiet(tabs);
  for (int t = 0; t < tabs->count(); ++t) {
    const int slot = tabs->tabData(t).toInt();
    TKProject* p = slot >= 1 && slot <= MaxProjects ? Projects[size_t(slot)].get() : nullptr;
    tabs->setTabVisible(t, p != nullptr);
    if (!p) continue;
    tabs->setTabText(t, MenuCaption(p));
    // the file's name as hint; a project without a file shows its whole name, which the tab may cut
    tabs->setTabToolTip(t, p->FileName.isEmpty() ? ProjectDisplayName(p) : p->FileName);
    if (p == ActiveProject) tabs->setCurrentIndex(t);
  }
  scStyledForm->SetCaptionCentred(false);
  tabs->show();
  scStyledForm->btnCloseProject->show();
  scStyledForm->Resize();
}

QString TEditor::GetNewProjectName() {
  const QString base = QStringLiteral("Untitled Project");
  int n = 0;
  auto consider = [&](const QString& ALowerName) {
    if (!ALowerName.startsWith(base.toLower())) return;
    bool ok = false;
    const int k = ALowerName.mid(base.size()).trimmed().toInt(&ok);
    if (ok)
      n = std::max(n, k + 1);
    else if (n == 0)
      n = 1;
  };
  // where Save As will propose it
  const QDir folder(GetProjectsFolder(Settings));
  for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    if (f.suffix().compare(QLatin1String("orq"), Qt::CaseInsensitive) == 0) consider(f.completeBaseName().toLower());
  for (int i = 1; i <= MaxProjects; ++i)
    if (const TKProject* p = Projects[size_t(i)].get())
      consider(QFileInfo(ProjectDisplayName(p)).completeBaseName().toLower());
  return n == 0 ? base : base + QLatin1Char(' ') + QString::number(n);
}

void TEditor::OpenProject() {
  const QString path = ProjectToOpen;
  if (path.trimmed().isEmpty()) return;
  const QFileInfo info(path);
  const bool isFolder = info.isDir();
  const QString folder =
      isFolder ? QDir(path).absolutePath() + QLatin1Char('/') : info.absolutePath() + QLatin1Char('/');
  const QString file = isFolder ? QString() : info.fileName();
  for (int i = 1; i <= MaxProjects; ++i) {
    const TKProject* p = Projects[size_t(i)].get();
    if (p && !p->FileName.isEmpty() && JoinPath(p->Path, p->FileName) == path) {
      Ask(QStringLiteral("The project is already opened.\r") + folder + QStringLiteral("\r") + file +
              QStringLiteral("\r"),
          MB_OK, MB_ICONEXCLAMATION);
      if (!ActiveProject) ShowStartPage();
      return;
    }
  }
  const int slot = FreeSlot();
  if (slot == 0) return;
  if (!isFolder && !TempRootFolder.isEmpty()) {
    const QStorageInfo storage(TempRootFolder);
    const int64_t size = GetFileSize64(path);
    if (storage.isValid() && size > 0 && storage.bytesAvailable() < size) {
      Ask(QStringLiteral("The project cannot be opened.\r\r") +
              QStringLiteral("There is not enough space available on the disk %1.").arg(storage.rootPath()) +
              QStringLiteral("\r") + QStringLiteral("Please free up %1 KB of disk space.").arg(size / 1024) +
              QStringLiteral("\r"),
          MB_OK, MB_ICONEXCLAMATION);
      if (!ActiveProject) ShowStartPage();
      return;
    }
  }
  auto project = std::make_unique<TKProject>();
  QString error;
  try {
    error = project->OpenFromFile(path);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    if (error.isEmpty()) error = QStringLiteral("The file could not be read.");
  } catch (...) {
    error = QStringLiteral("The file could not be read.");
  }
  if (kProgressForm && kProgressForm->Canceled) {
    // freeing a half-loaded recovery must leave the leftover folder alone
    if (isFolder) project->TempFolder = NewTempProjectFolder();
    project.reset();
    if (!ActiveProject) ShowStartPage();
    return;
  }
  if (!error.isEmpty()) {
    if (isFolder) project->TempFolder = NewTempProjectFolder();
    project.reset();
    Ask(QStringLiteral("The project cannot be opened.\r") + folder + QStringLiteral("\r") + file +
            QStringLiteral("\r") + error,
        MB_OK, MB_ICONEXCLAMATION);
    if (!ActiveProject) ShowStartPage();
    return;
  }
  if (isFolder)
    Ask(QStringLiteral("It seems that one project has closed unexpectedly. Please save it in another folder."), MB_OK,
        MB_ICONEXCLAMATION);
  // the frames of every kind the project holds are made now, not at its first selection
  if (IKPropertyPages* pages = PropertyPages())
    for (const auto& o : project->Objects) pages->EnsurePropertyFrames(o->ObjectType());
  PutIntoSlot(slot, std::move(project));
  if (info.isFile()) {
    AddRecentProject(Settings, path);
    UpdateRecentProjects();
  }
}

int TEditor::CloseActiveProject() {
  if (!ActiveProject) return 1;
  Stop();
  SaveLastStep(Settings, nullptr, QStringLiteral("Close Active Project"));
  if (ActiveProject->Modified()) {
    const QString name = ActiveProject->FileName.trimmed().isEmpty() ? ProjectDisplayName(ActiveProject)
                                                                     : QFileInfo(ActiveProject->FileName).fileName();
    QString text = QStringLiteral("Save changes to the project '%1' ?").arg(name);
    if (ActiveProject->FileName.trimmed().isEmpty())
      text += QStringLiteral("\r") + QStringLiteral("It will be completely deleted unless saved.");
    ShowClientInActiveEffect();
    const int answer = Ask(text, MB_YESNOCANCEL, MB_ICONQUESTION);
    HideClientInActiveEffect();
    if (answer == mrYes) {
      actSaveProjectExecute();
      if (!ErrorProjectSave.isEmpty()) return 2;
    } else if (answer != mrNo) {
      return 2;
    }
  }
  const int slot = SlotOf(ActiveProject);
  SetSelectedObject(nullptr, true);
  if (AppClipboard.Project == ActiveProject) AppClipboard.Clear();
  SetActiveProject(nullptr);
  if (slot) {
    Projects[size_t(slot)].reset();
    // what the project's readers, pictures and the workers that drew and decoded them held goes
    // back to the system
    ReleaseIdleWorkers();
    actClickProject[size_t(slot)]->setChecked(false);
    actClickProject[size_t(slot)]->setVisible(false);
  }
  UpdateCaption();
  for (int i = 1; i <= MaxProjects; ++i)
    if (Projects[size_t(i)]) {
      Menus[6]->setEnabled(true);
      actClickProjectExecute(i);
      return 1;
    }
  Menus[6]->setEnabled(false);
  UpdateInterface();
  UpdateTabs();
  ShowStartPage(true);
  return 1;
}

void TEditor::SaveProject() {
  ErrorProjectSave.clear();
  if (!ActiveProject) return;
  // A folder the user may not write to is named as such, before anything is packed.
  const QString target =
      ProjectToSave.isEmpty() ? JoinPath(ActiveProject->Path, ActiveProject->FileName) : ProjectToSave;
  const QFileInfo folder(QFileInfo(target).absolutePath());
  // Tried with a file rather than read from the modes: the modes do not say what an owner with
  // more rights, or a read-only mount, allows.
  QTemporaryFile probe(JoinPath(folder.filePath(), QStringLiteral(".orlendra-XXXXXX")));
  if (folder.isDir() && !probe.open()) {
    ErrorProjectSave = QStringLiteral("The folder ") + folder.filePath() + QStringLiteral(" cannot be written.");
    return;
  }
  try {
    ErrorProjectSave = ActiveProject->SaveToFile(ProjectToSave);
  } catch (const std::exception& e) {
    ErrorProjectSave = QString::fromUtf8(e.what());
    if (ErrorProjectSave.isEmpty()) ErrorProjectSave = QStringLiteral("The project could not be written.");
  } catch (...) {
    ErrorProjectSave = QStringLiteral("The project could not be written.");
  }
}

void TEditor::TimerOpenProjectTimer() {
  TimerOpenProject->stop();
  QString path = FindLeftoverTempProject();
  // The path keeps its letter case: file names are case-sensitive here.
  if (path.isEmpty()) path = ProjectFileArgument(CommandLine);
  if (path.isEmpty()) {
    ShowStartPage();
    return;
  }
  if (kProgressForm && kProgressForm->Running()) {
    ShowStartPage();
    return;
  }
  panelIntro->hide();
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectTimer_") + path);
  ProjectToOpen = path;
  RunInProgressForm(QStringLiteral("Loading..."), [this] { OpenProject(); });
  SaveLastStep(Settings, nullptr, QStringLiteral("OpenProjectTimer End"));
}
