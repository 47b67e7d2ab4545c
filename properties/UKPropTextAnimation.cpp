#include "properties/UKPropTextAnimation.h"

TKPropTextAnimation::TKPropTextAnimation() {
  FPropertyType = ptTextAnimation;
}
