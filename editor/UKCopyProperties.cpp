/*
 * Defines a dialog with no content, told apart by its object name.
 */
#include "editor/UKCopyProperties.h"

TKCopyProperties* KCopyProperties = nullptr;

TKCopyProperties::TKCopyProperties(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KCopyProperties"));
}
