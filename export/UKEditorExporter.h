#pragma once
// The export dialog and the export engine as the main window reaches them.

#include "editor/UKEditorServices.h"

class TKEditorExporter : public IKExporter {
public:
  bool Execute(bool ASelection, int AStart, int AEnd) override;
  void ExportProject(TKProject* AProject) override;
  QString ExportErrorText() const override;
  bool ExportErrorTold() const override;
  void ShowSummary(const QString& AFileName, const QStringList& ABeside) override;
};

// The one the program installs.
TKEditorExporter& ProgramExporter();
