#pragma once
// Brightness, contrast and saturation of a picture.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropColorAdjust : public TKPropBase {
public:
  TKPropColorAdjust();
};
