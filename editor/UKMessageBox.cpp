#include "editor/UKMessageBox.h"

TKMessageBox* KMessageBox = nullptr;

TKMessageBox::TKMessageBox(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KMessageBox"));
}
