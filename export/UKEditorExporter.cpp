#include "export/UKEditorExporter.h"

#include "export/UKExport.h"
#include "export/UKExportEngine.h"

bool TKEditorExporter::Execute(bool ASelection, int AStart, int AEnd) {
  return kexport && kexport->Execute(ASelection, AStart, AEnd);
}

void TKEditorExporter::ExportProject(TKProject* AProject) { ExportProjectToFile(AProject); }

QString TKEditorExporter::ExportErrorText() const { return ::ExportErrorText; }

bool TKEditorExporter::ExportErrorTold() const { return ::ExportErrorTold; }

void TKEditorExporter::ShowSummary(const QString& AFileName) {
  if (ExportHooks().ShowSummary) ExportHooks().ShowSummary(AFileName);
}

TKEditorExporter& ProgramExporter() {
  static TKEditorExporter exporter;
  return exporter;
}
