#include "properties/UKPropProgressBar.h"

TKPropProgressBar::TKPropProgressBar() {
  FPropertyType = ptProgressBar;
  FUseCheckBox = true;
  FChecked = false;
  FShapeName = QStringLiteral("Bottom LR");
}
