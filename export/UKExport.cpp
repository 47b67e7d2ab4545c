#include "export/UKExport.h"

Tkexport* kexport = nullptr;

Tkexport::Tkexport(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("kexport"));
}
