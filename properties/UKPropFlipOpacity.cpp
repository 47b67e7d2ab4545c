#include "properties/UKPropFlipOpacity.h"

TKPropFlipOpacity::TKPropFlipOpacity() {
  FPropertyType = ptFlipOpacity;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}
