#include "properties/UKPropEffect.h"

TKPropEffect::TKPropEffect() {
  FPropertyType = ptEffect;
}
