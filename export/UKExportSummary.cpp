#include "export/UKExportSummary.h"

TKExportSummary* KExportSummary = nullptr;

TKExportSummary::TKExportSummary(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KExportSummary"));
}
