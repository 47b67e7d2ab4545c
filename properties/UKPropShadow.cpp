#include "properties/UKPropShadow.h"

TKPropShadow::TKPropShadow() {
  FPropertyType = ptShadow;
  FChecked = true;
}
