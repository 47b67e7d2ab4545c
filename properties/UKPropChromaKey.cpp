#include "properties/UKPropChromaKey.h"

TKPropChromaKey::TKPropChromaKey() {
  FPropertyType = ptChromaKey;
}
