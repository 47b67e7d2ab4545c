#include "properties/UKPropProjectSize.h"

TKPropProjectSize::TKPropProjectSize() {
  FPropertyType = ptProjectSize;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}
