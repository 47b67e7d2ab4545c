#include "properties/UKPropClosedCaptioning.h"

TKPropClosedCaptioning::TKPropClosedCaptioning() {
  FPropertyType = ptClosedCaptioning;
  SetChecked(true);
}
