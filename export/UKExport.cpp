#include "export/UKExport.h"

Tkexport* kexport = nullptr;

Tkexport::Tkexport(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("kexport"));
}

// Stands in until the dialog is built: nothing is exported.
bool Tkexport::Execute(bool, int, int) { return false; }
