#include "editor/UKPasteProperties.h"

TKPasteProperties* KPasteProperties = nullptr;

TKPasteProperties::TKPasteProperties(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KPasteProperties"));
}
