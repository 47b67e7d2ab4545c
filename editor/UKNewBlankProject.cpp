#include "editor/UKNewBlankProject.h"

Tnewblankproject* newblankproject = nullptr;

Tnewblankproject::Tnewblankproject(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("newblankproject"));
}
