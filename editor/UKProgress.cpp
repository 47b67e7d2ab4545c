#include "editor/UKProgress.h"

TkProgressForm* kProgressForm = nullptr;

TkProgressForm::TkProgressForm(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("kProgressForm"));
}
