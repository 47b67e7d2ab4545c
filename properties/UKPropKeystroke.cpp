#include "properties/UKPropKeystroke.h"

TKPropKeystroke::TKPropKeystroke() {
  FPropertyType = ptKeystroke;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}
