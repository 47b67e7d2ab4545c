#include "properties/UKPropColorAdjust.h"

TKPropColorAdjust::TKPropColorAdjust() {
  FPropertyType = ptColorAdjust;
}
