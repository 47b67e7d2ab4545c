// The File commands of the main window (new, open, the recent projects, save, save as, close,
// close all, exit) and the item buttons of the start page's media lists (play, edit, delete).
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKOpenWithDesktop.h"
#include "editor/UKProgress.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "editor/UKWaiting.h"
#include "foundation/UKFolders.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKImage.h"
#include "uikit/UKWidgets.h"

namespace {

// Projects are built or loaded here and handed to numbered slots, and their files are written
// back. New, Open and Edit Item first ask for a free slot, where 0 means none is left, then fill a
// project owned by a local pointer and pass it to PutIntoSlot only once it is complete. Loading
// and saving project files run as callbacks inside a progress form, so the paths travel in
// ProjectToOpen and ProjectToSave instead of as arguments. ErrorProjectSave carries the outcome of
// a save to later code, and empty means success. Commands that leave no active project fall back
// to the start page.
const QString sOpenFilter = QStringLiteral(
    "All (*.orq;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov;*.mkv)|*.orq;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov;*.mkv|"
    "Orlendra Project (*.orq)|*.orq|Audio Visual Interleave (*.avi)|*.avi|Advanced Systems Format (*.asf)|*.asf|"
    "Windows Media Video (*.wmv,* .wm)|*.wmv;*.wm|Moving Pictures Experts Group (*.mp4;*.m4v;*.mov)|*.mp4;*.m4v;*.mov|"
    "Matroska Media Container (*.mkv)|*.mkv");
const QString sSaveFilter = QStringLiteral("Orlendra Project (*.orq)|*.orq");
// What a save that never ran leaves for its callers (the close prompt must not close then).
const QString sNotSaved = QStringLiteral("The project was not saved.");

void Marker(const QString& AText) { SaveLastStep(Settings, nullptr, AText); }

// The extension with its dot, in lower case, for comparing; the name itself is kept as given.
QString LowerExtension(const QString& AFileName) {
  // Only the part after the last dot counts: "Clip.final.MP4" gives ".mp4", and a name without a
  // dot gives an empty string, which matches none of the extensions compared below.
  const QString suffix = QFileInfo(AFileName).suffix();
  return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

// Without a message box a plain notice counts as acknowledged, but any question is answered with
// No, so a file is never deleted unless someone could confirm it.
int Ask(const QString& AText, uint32_t AType, uint32_t AIcon) {
  if (!KMessageBox) return AType == MB_OK ? mrOK : mrNo;
  return KMessageBox->Execute(AText, AType, AIcon);
}

// Each call needs a matching HideBusy on every way out; both do nothing while no waiting form
// exists.
void ShowBusy() {
  if (!KWaiting) return;
  KWaiting->Execute();
  KWaiting->UpdateInfo(QStringLiteral("Loading the file..."));
}

void HideBusy() {
  if (KWaiting) KWaiting->close();
}

}  // namespace

// The names must match those known to the action manager. Each callback holds a plain pointer to
// this editor, so it must not run after the editor is gone. actRecentExecute is not bound here
// because it needs the sender to find its entry.
void TEditor::BindFileHandlers() {
  auto bind = [this](const char* AName, void (TEditor::*AHandler)()) {
    ActionManager.SetExecute(QLatin1String(AName), [this, AHandler] { (this->*AHandler)(); });
  };
  bind("actNewProject", &TEditor::actNewProjectExecute);
  bind("actOpenProject", &TEditor::actOpenProjectExecute);
  bind("actSaveProject", &TEditor::actSaveProjectExecute);
  bind("actSaveAs", &TEditor::actSaveAsProjectExecute);
  bind("actClose", &TEditor::actCloseProjectExecute);
  bind("actCloseAll", &TEditor::actCloseAllExecute);
  bind("actExit", &TEditor::actExitexecute);
  bind("actPlayItem", &TEditor::actPlayItemExecute);
  bind("actEditItem", &TEditor::actEditItemExecute);
  bind("actDeleteItem", &TEditor::actDeleteItemExecute);
}

// ---- New Blank, Open, recent projects ------------------------------------------------------------

void TEditor::actNewProjectExecute() {
  // The slot is checked before playback stops or the intro panel is hidden, so with no room left
  // the command changes nothing.
  const int slot = FreeSlot();
  if (slot == 0) return;
  Stop();
  ShowClientInActiveEffect();
  panelIntro->hide();
  QString name = GetNewProjectName();
  int width = 1280, height = 720;
  // without the dialog (no forms made yet) the proposal counts as confirmed
  const bool confirmed = newblankproject ? newblankproject->Execute(name, width, height) : true;
  if (confirmed) {
    auto project = std::make_unique<TKProject>();
    project->SetProjectSize(width, height);
    project->SetProjectOriginalSize(width, height);
    project->SetObjectName(name);
    project->InterfaceOptions.DesignScale = ComputeDesignScale(width, height);
    project->SetModified(true);
    HideClientInActiveEffect();
    PutIntoSlot(slot, std::move(project));
  } else {
    HideClientInActiveEffect();
  }
  // The intro panel was hidden above, so a cancelled dialog with no other project open has to
  // bring the start page back.
  if (!ActiveProject) ShowStartPage();
}

// Returns true once the project is in ASlot. On failure the half-built project is discarded and
// the start page is shown. With AByKind, an extension outside the lists adds nothing and ends as a
// failure; without it, the extension is ignored.
bool TEditor::NewProjectFromFile(int ASlot, const QString& AFileName, bool AByKind) {
  ShowBusy();
  auto project = std::make_unique<TKProject>();
  project->SetObjectName(GetNewProjectName());
  int width = 0, height = 0;
  TKObject* added = nullptr;
  // Open takes any file as a video; Edit Item goes by the extension (compared without regard to case)
  const QString ext = LowerExtension(AFileName);
  const bool sound =
      AByKind && (ext == QLatin1String(".m4a") || ext == QLatin1String(".wav") || ext == QLatin1String(".mp3"));
  // Exceptions from the media code become a null result, so they take the same cleanup path as a
  // file that was refused. A GIF with exactly one frame becomes an image, and every other frame
  // count goes to AddVideo.
  try {
    if (!AByKind || ext == QLatin1String(".mp4") || ext == QLatin1String(".wmv"))
      added = project->AddVideo(AFileName, width, height);
    else if (ext == QLatin1String(".bmp") || ext == QLatin1String(".png") || ext == QLatin1String(".jpg") ||
             ext == QLatin1String(".tif") || ext == QLatin1String(".heif"))
      added = project->AddImage(AFileName, width, height);
    else if (ext == QLatin1String(".gif"))
      added = GetImageFrameCount(AFileName) == 1 ? project->AddImage(AFileName, width, height)
                                                 : project->AddVideo(AFileName, width, height);
    else if (sound)
      added = project->AddAudio(AFileName);
  } catch (...) {
    added = nullptr;
  }
  // Placed after the catch so that the busy note also closes when adding threw, and before any
  // message box is shown.
  HideBusy();
  // A picture or a video tells itself why it cannot be opened; a sound given by name does not.
  if (!added && sound)
    Ask(QStringLiteral("Cannot open ") + QFileInfo(AFileName).fileName() + QStringLiteral(" file."), MB_OK,
        MB_ICONHAND);
  if (!added) {
    project.reset();
    ShowStartPage();
    return false;
  }
  // A sound leaves both sizes at 0, and the project then keeps the size it was created with. A
  // 1920 by 1080 video sets the project and its original size to 1920 by 1080.
  if (width != 0 && height != 0) {
    project->SetProjectSize(width, height);
    project->SetProjectOriginalSize(width, height);
    project->InterfaceOptions.DesignScale = ComputeDesignScale(width, height);
  }
  project->ShrinkTimeEnd();
  // The local pointer is empty after this move, so every change to the project has to come before
  // it.
  PutIntoSlot(ASlot, std::move(project));
  return true;
}

void TEditor::actOpenProjectExecute() {
  Stop();
  const int slot = FreeSlot();
  if (slot == 0) return;
  ShowClientInActiveEffect();
  Marker(QStringLiteral("Open Dialog Execute"));
  const QString file = FileDialogs().GetOpenFileName(this, GetProjectsFolder(Settings), FileDialogFilter(sOpenFilter));
  Marker(QStringLiteral("Open Dialog End"));
  if (file.isEmpty()) {
    HideClientInActiveEffect();
  } else {
    panelIntro->hide();
    // The comparison uses the lower-case extension, so "Demo.ORQ" is loaded as a project too.
    // Anything else becomes the first object of a new project.
    if (LowerExtension(file) != QLatin1String(".orq")) {
      // the dimming goes before the new project shows
      HideClientInActiveEffect();
      NewProjectFromFile(slot, file, false);
    } else {
      Marker(QStringLiteral("OpenProject"));
      Settings.ProjectsFolder.Set(QFileInfo(file).absolutePath());
      // Must be set before the progress form runs, because the callback passes no path to
      // OpenProject.
      ProjectToOpen = file;
      RunInProgressForm(QStringLiteral("Loading..."), [this] { OpenProject(); });
      Marker(QStringLiteral("OpenProject End"));
      HideClientInActiveEffect();
    }
  }
  if (!ActiveProject) ShowStartPage();
}

void TEditor::actRecentExecute(QObject* Sender) {
  int n = 0;
  auto* tile = qobject_cast<TKRecentButton*>(Sender);
  if (tile)
    n = tile->Tag;
  else if (qobject_cast<QAction*>(Sender))
    n = TagOf(Sender);
  // Entries count from 1 to 10, so a sender of another kind, which leaves n at 0, is ignored. So
  // is a click while the open timer is still running, which keeps ProjectToOpen from being
  // replaced.
  if (n < 1 || n > 10 || TimerOpenProject->isActive()) return;
  if (tile) panelIntro->hide();
  Stop();
  Marker(QStringLiteral("OpenProjectRecent"));
  ProjectToOpen = Settings.RecentProjects[n].Get();
  RunInProgressForm(QStringLiteral("Loading..."), [this] { OpenProject(); });
  Marker(QStringLiteral("OpenProjectRecent End"));
  if (!ActiveProject) ShowStartPage();
}

// ---- Save, Save As --------------------------------------------------------------------------------

void TEditor::StoreTimelineView() {
  // The view is copied into the project before the save runs, so the playhead, start time and
  // scale written are those on screen.
  ActiveProject->InterfaceOptions.Timeline_PlayHead = Timeline->PlayHead;
  ActiveProject->InterfaceOptions.Timeline_StartTime = Timeline->StartTime;
  ActiveProject->InterfaceOptions.Timeline_PixelPF = Timeline->PixelPF;
}

void TEditor::RunSaveProject() {
  // A save that never got to write, or whose run was cut by an exception, is a failed save.
  ErrorProjectSave.clear();
  RunInProgressForm(QStringLiteral("Saving..."), [this] { SaveProject(); });
  // A more exact text already in ErrorProjectSave is kept; the general one is added only when the
  // form reports an error and no text was left.
  if (ErrorProjectSave.isEmpty() && kProgressForm && kProgressForm->Error)
    ErrorProjectSave = QStringLiteral("The project could not be written.");
}

// Callers learn the outcome from ErrorProjectSave, so the early return sets it as well; otherwise
// the empty text of an earlier good save would read as success.
void TEditor::actSaveProjectExecute() {
  if (!ActiveProject || RecorderWorking()) {
    ErrorProjectSave = sNotSaved;
    return;
  }
  Stop();
  Marker(QStringLiteral("Save Project Execute"));
  // A project without a file name has never been given a file, so Save As takes over and sets
  // ErrorProjectSave itself.
  if (ActiveProject->FileName.isEmpty()) {
    actSaveAsProjectExecute();
    return;
  }
  Marker(QStringLiteral("Save Start"));
  StoreTimelineView();
  Marker(QStringLiteral("Save Saving..."));
  // Save As leaves its chosen path here, so it is cleared to keep a plain save from using that
  // path again.
  ProjectToSave.clear();
  RunSaveProject();
  Marker(QStringLiteral("Save Saving End") + ErrorProjectSave);
  if (!ErrorProjectSave.isEmpty()) {
    Ask(QStringLiteral("The project cannot be saved.\r") + ErrorProjectSave, MB_OK, MB_ICONEXCLAMATION);
    return;
  }
  AddRecentProject(Settings, JoinPath(ActiveProject->Path, ActiveProject->FileName));
  UpdateRecentProjects();
  UpdateCaption();
}

void TEditor::actSaveAsProjectExecute() {
  if (!ActiveProject || RecorderWorking()) {
    ErrorProjectSave = sNotSaved;
    return;
  }
  Stop();
  // A project that has a file proposes that same path; one without proposes its object name in the
  // projects folder.
  const QString proposed = !ActiveProject->FileName.isEmpty()
                               ? JoinPath(ActiveProject->Path, ActiveProject->FileName)
                               : JoinPath(GetProjectsFolder(Settings), ActiveProject->ObjectName());
  ActiveProject->AutoSave();
  Marker(QStringLiteral("Save Dialog Execute"));
  const QString file = FileDialogs().GetSaveFileName(this, proposed, FileDialogFilter(sSaveFilter), QStringLiteral("orq"));
  Marker(QStringLiteral("Save Dialog Execute End"));
  if (file.isEmpty()) {
    ErrorProjectSave = sNotSaved;
    return;
  }
  // The folder is remembered before the save runs, so the next dialog starts there even if writing
  // fails.
  Settings.ProjectsFolder.Set(QFileInfo(file).absolutePath());
  Marker(QStringLiteral("SaveAs StartSave"));
  StoreTimelineView();
  Marker(QStringLiteral("SaveAs Saving..."));
  ProjectToSave = file;
  // A save that fails leaves the project under its old name and file.
  const QString oldPath = ActiveProject->Path, oldFile = ActiveProject->FileName, oldName = ActiveProject->ObjectName();
  RunSaveProject();
  Marker(QStringLiteral("SaveAs Saving End") + ErrorProjectSave);
  if (!ErrorProjectSave.isEmpty()) {
    ActiveProject->Path = oldPath;
    ActiveProject->FileName = oldFile;
    ActiveProject->SetObjectName(oldName);
    Ask(QStringLiteral("The project cannot be saved.\r") + ErrorProjectSave, MB_OK, MB_ICONEXCLAMATION);
    return;
  }
  // Only the last extension is dropped: "demo.v2.orq" names the project "demo.v2".
  ActiveProject->SetObjectName(QFileInfo(ActiveProject->FileName).completeBaseName());
  UpdateCaption();
  UpdateTabs();
  // When the project itself is selected, its properties are on show; the index is reset to -1
  // before they are shown again under the new name.
  if (ActiveProject->SelectedObject == ActiveProject) {
    ActiveProject->LastIndexShowProperties = -1;
    ShowSelectedProperties();
  }
  AddRecentProject(Settings, JoinPath(ActiveProject->Path, ActiveProject->FileName));
  UpdateRecentProjects();
  // Qt reads a single & in an action's text as a shortcut mark, so "R&D" is set as "R&&D" to show
  // as typed. A slot of 0 skips this.
  if (const int slot = SlotOf(ActiveProject))
    actClickProject[size_t(slot)]->setText(ActiveProject->ObjectName().replace(QLatin1Char('&'), QLatin1String("&&")));
}

// ---- Close, Close All, Exit -----------------------------------------------------------------------

void TEditor::actCloseProjectExecute() {
  if (!RecorderWorking()) CloseActiveProject();
}

void TEditor::actCloseAllExecute() {
  if (RecorderWorking() || !ActiveProject) return;
  // The loop relies on CloseActiveProject either changing ActiveProject until it is null or
  // returning 2, which stops here and keeps the remaining projects open.
  while (ActiveProject)
    if (CloseActiveProject() == 2) return;
}

void TEditor::actExitexecute() {
  while (ActiveProject)
    if (CloseActiveProject() == 2) return;
  // Reached only when no project is left; a result of 2 above keeps the window open.
  close();
}

// ---- the start page's items -----------------------------------------------------------------------

void TEditor::actPlayItemExecute() {
  const QString file = SelectedItemFile();
  if (file.isEmpty()) return;
  OpenWithDesktop(file);
}

void TEditor::actEditItemExecute() {
  const QString file = SelectedItemFile();
  if (file.isEmpty()) return;
  const int slot = FreeSlot();
  if (slot == 0) return;
  panelIntro->hide();
  NewProjectFromFile(slot, file, true);
}

void TEditor::actDeleteItemExecute() {
  const QString file = SelectedItemFile();
  // The list may be out of date, so the file must still exist as a regular file and not be locked
  // before the question is asked.
  if (file.isEmpty() || !QFileInfo(file).isFile() || IsFileLocked(file)) return;
  ShowClientInActiveEffect();
  // Always asked: the switch for the question before deleting objects does not reach files on disk.
  const int answer = Ask(QStringLiteral("Are you sure you want to permanently Delete the file?\r") +
                             QFileInfo(file).fileName() + QStringLiteral("\r"),
                         MB_YESNO, MB_ICONEXCLAMATION);
  if (answer == mrYes) {
    QFile::remove(file);
    // Runs the click handler of the list on the current page, without a sender, now that the file
    // was handled. Index 3 is the images page, as in btnImagesClick; pages not named here run
    // nothing.
    switch (panelIntro->pageIntroViewer->currentIndex()) {
      case 0:
        ListRecordingsClick(nullptr);
        break;
      case 2:
        ListVideosClick(nullptr);
        break;
      case 3:
        ListImagesClick(nullptr);
        break;
      default:
        break;
    }
  }
  HideClientInActiveEffect();
}

void TEditor::btnImagesClick() {
  // setChecked does not emit clicked, so the page index is set and the page change handler called
  // explicitly, in that order.
  panelIntro->btnImages->setChecked(true);
  panelIntro->pageIntroViewer->setCurrentIndex(3);
  pageIntroViewerChangePage();
}
