// The Export commands: the project or the timeline's marked range through the export dialog into
// the export engine, which runs inside the progress form; and the scene at the playhead as one
// picture. Also where the recording and export commands join the action table.
#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <algorithm>
#include <memory>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKProgress.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "foundation/UKFolders.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKProject.h"

namespace {

void Marker(const QString& AText) { SaveLastStep(Settings, nullptr, AText); }

// The picture formats of Export Frame, in the order of the dialog's filters (index 1 first).
const char* const PictureFilters[] = {"Bitmap (.bmp) (*.bmp)",
                                      "Portable Network Graphics (.png) (*.png)",
                                      "GIF Image (.gif) (*.gif)",
                                      "JPEG Image (.jpg) (*.jpg)",
                                      "TIFF Image (.tif) (*.tif)",
                                      "High Efficiency Image File (.heif) (*.heif)"};
const char* const PictureExtensions[] = {".bmp", ".png", ".gif", ".jpg", ".tif", ".heif"};

QString PictureExtension(int AFilterIndex) {
  return QLatin1String(AFilterIndex >= 1 && AFilterIndex <= 6 ? PictureExtensions[AFilterIndex - 1] : ".bmp");
}

}  // namespace

QString TEditor::ExportFrameName(const QString& AProjectName, int APlayHead) {
  QString time = FormatTimeFrames(APlayHead);
  time.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
  return FileNameComponent(AProjectName) + QLatin1Char(' ') + time;
}

void TEditor::actExportSelectionExecute() { actExportProjectExecute(nullptr); }

void TEditor::actExportProjectExecute(QObject* Sender) {
  Stop();
  if (RecorderWorking() || !ActiveProject) return;
  ActiveProject->AutoSave();
  ShowClientInActiveEffect();
  // the dimming goes whatever the dialog or the export does
  const std::unique_ptr<TEditor, void (*)(TEditor*)> undim(this, [](TEditor* E) { E->HideClientInActiveEffect(); });
  Marker(QStringLiteral("Export Form"));
  IKExporter* exporter = Exporter();
  if (!exporter) return;
  bool go = false;
  if (Sender) {
    go = exporter->Execute(false, 0, 0);
  } else {
    // the range ends may have been marked in either order
    const int a = std::min(Timeline->SelectionStart, Timeline->SelectionEnd);
    const int b = std::max(Timeline->SelectionStart, Timeline->SelectionEnd);
    go = a < 0 ? exporter->Execute(false, 0, 0) : exporter->Execute(true, a, b);
  }
  if (!go) return;

  Marker(QStringLiteral("Exporting..."));
  FExportFailed = false;
  if (kProgressForm) {
    kProgressForm->Canceled = false;
    kProgressForm->Execute(QStringLiteral("Exporting..."), [this] { ExportProject(); });
  } else {
    ExportProject();
  }
  if (FExportFailed || (kProgressForm && kProgressForm->Error)) {
    // a failure the engine has told (a copy the user gave up) is not told again
    if (!exporter->ExportErrorTold()) {
      if (KMessageBox)
        KMessageBox->Execute(QStringLiteral("There was an error while exporting video!\r"
                                            "Please save your project and restart the application."),
                             MB_OK, MB_ICONEXCLAMATION);
      const QString error = exporter->ExportErrorText();
      if (!error.isEmpty() && SendStatus) SendStatus(error);
    }
    if (kProgressForm) kProgressForm->Error = false;
  }
}

void TEditor::ExportProject() {
  // Counts as failed until the engine has come back: an engine that throws before it reports
  // its failure has failed all the same.
  FExportFailed = true;
  if (kProgressForm) kProgressForm->Error = false;
  IKExporter* exporter = Exporter();
  if (!exporter || !ActiveProject) return;
  TKProject* project = ActiveProject;
  project->Exporting = true;
  try {
    exporter->ExportProject(project);
    FExportFailed = kProgressForm && kProgressForm->Error;
  } catch (...) {
    if (kProgressForm) kProgressForm->Error = true;
  }
  project->Exporting = false;
  // The export leaves the project at its last frame: the scene shows the playhead's frame again.
  if (ActiveProject == project) SetPlayHead(Timeline->PlayHead);
}

void TEditor::actExportFrameExecute() {
  if (!ActiveProject) return;
  Stop();
  QStringList filters;
  for (const char* f : PictureFilters) filters << QLatin1String(f);
  const QString proposed =
      JoinPath(GetImagesFolder(Settings), ExportFrameName(ActiveProject->ObjectName(), GetPlayHead()));
  int index = SavePictureDialogFilterIndex;
  QString name = FileDialogs().GetSaveFileNameIndexed(this, proposed, filters.join(QStringLiteral(";;")), index);
  if (name.isEmpty()) return;
  SavePictureDialogFilterIndex = index;

  const QString folder = QFileInfo(name).absolutePath();
  AddImagesFolder(Settings, folder);
  // the start page's images menu and list follow
  PopulateMenuListImages();
  SetListImagesFolder(folder);

  // Extensions compare without regard to case: "shot.PNG" is a PNG name already.
  const QString extension = PictureExtension(index);
  if (QFileInfo(name).suffix().compare(extension.mid(1), Qt::CaseInsensitive) != 0) name += extension;
  ActiveProject->ExportFrame(name, false);
}

void TEditor::BindRecordExportHandlers() {
  auto bind = [this](const char* AName, void (TEditor::*AHandler)()) {
    ActionManager.SetExecute(QLatin1String(AName), [this, AHandler] { (this->*AHandler)(); });
  };
  bind("actNewSR", &TEditor::actNewSRExecute);
  bind("actaddScreenRecording", &TEditor::actaddScreenRecordingExecute);
  bind("actNewVideo", &TEditor::actNewVideoExecute);
  bind("actAddMicRecord", &TEditor::actAddMicRecordExecute);
  ActionManager.SetExecute(QStringLiteral("actExport"),
                           [this] { actExportProjectExecute(ActionManager.Find(QStringLiteral("actExport"))); });
  bind("actExportSelection", &TEditor::actExportSelectionExecute);
  bind("actExportFrame", &TEditor::actExportFrameExecute);
}
