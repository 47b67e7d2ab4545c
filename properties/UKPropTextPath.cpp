#include "properties/UKPropTextPath.h"

TKPropTextPath::TKPropTextPath() {
  FPropertyType = ptTextPath;
  FUseCheckBox = false;
  FChecked = true;
}
