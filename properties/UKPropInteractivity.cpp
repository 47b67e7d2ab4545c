#include "properties/UKPropInteractivity.h"

TKPropInteractivity::TKPropInteractivity() {
  FPropertyType = ptInteractivity;
}
