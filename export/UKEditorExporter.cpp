/*
 * Passes the export calls of the editor on to the export dialog, the engine and the summary
 * windows, and keeps no state of its own.
 */
#include "export/UKEditorExporter.h"

#include "export/UKExport.h"
#include "export/UKExportEngine.h"
#include "export/UKExportSummary.h"

bool TKEditorExporter::Execute(bool ASelection, int AStart, int AEnd) {
  // Without a dialog the answer is false, as after a cancelled one.
  return kexport && kexport->Execute(ASelection, AStart, AEnd);
}

void TKEditorExporter::ExportProject(TKProject* AProject) { ExportProjectToFile(AProject); }

QString TKEditorExporter::ExportErrorText() const { return ::ExportErrorText; }

bool TKEditorExporter::ExportErrorTold() const { return ::ExportErrorTold; }

void TKEditorExporter::ShowSummary(const QString& AFileName, const QStringList& ABeside) {
  // A lone file goes to the hook, if one is set.
  if (ABeside.isEmpty()) {
    if (ExportHooks().ShowSummary) ExportHooks().ShowSummary(AFileName);
  } else if (KExportSummary) {
    KExportSummary->Execute(AFileName, ABeside);
  }
}

TKEditorExporter& ProgramExporter() {
  static TKEditorExporter exporter;
  return exporter;
}
