#include "properties/UKPropBlur.h"

TKPropBlur::TKPropBlur() {
  FPropertyType = ptBlur;
}
