// The caption commands: a SubRip file read into captions from the playhead on, and every caption
// of the active project written to a SubRip file.
#include <QFileInfo>

#include "editor/UEditor.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"

namespace {

const QString sSubRipFilter = QStringLiteral("SubRip file (*.srt)|*.srt");

}  // namespace

void TEditor::BindCaptionHandlers() {
  ActionManager.SetExecute(QStringLiteral("actImportCaptions"), [this] { ImportCaptions(); });
  ActionManager.SetExecute(QStringLiteral("actExportCaptions"), [this] { ExportCaptions(); });
}

void TEditor::ImportCaptions() {
  if (!ActiveProject) return;
  Stop();
  const QString file = FileDialogs().GetOpenFileName(this, GetVideosFolder(Settings), FileDialogFilter(sSubRipFilter));
  if (file.isEmpty()) return;
  // the blocks before a faulty line are added all the same
  const int line = ActiveProject->ImportCaptions(file);
  if (line != 0 && KMessageBox)
    KMessageBox->Execute(QStringLiteral("Cannot import ") + QFileInfo(file).fileName() + QStringLiteral(" file.\r") +
                             QStringLiteral("Parse error at line ") + QString::number(line) + QStringLiteral("."),
                         MB_OK, MB_ICONHAND);
  UpdateMAXTimelineHScrollbar();
}

void TEditor::ExportCaptions() {
  if (!ActiveProject) return;
  Stop();
  // the project's file name is proposed in lower case; a project never saved proposes none
  const QString name =
      ActiveProject->FileName.isEmpty() ? QString() : QFileInfo(ActiveProject->FileName).completeBaseName().toLower();
  const QString file = FileDialogs().GetSaveFileName(this, JoinPath(GetVideosFolder(Settings), name),
                                                     FileDialogFilter(sSubRipFilter), QStringLiteral("srt"));
  if (file.isEmpty()) return;
  // The file is written through a temporary one: a failure leaves the old file whole and is told.
  if (!ActiveProject->ExportCaptions(file) && KMessageBox)
    KMessageBox->Execute(QStringLiteral("The file cannot be written.\r") + file, MB_OK, MB_ICONEXCLAMATION);
}
