#include "editor/UKColorPicker.h"

TKColorPicker* KColorPicker = nullptr;

TKColorPicker::TKColorPicker(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KColorPicker"));
}
