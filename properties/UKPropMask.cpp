/*
 * Tags the shape as a mask and starts without corner rounding.
 */
#include "properties/UKPropMask.h"

TKPropMask::TKPropMask() {
  FPropertyType = ptMask;
  FRoundness = 0;
}
