#pragma once
// One named image effect at an intensity.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropEffect : public TKPropBase {
public:
  TKPropEffect();
};
