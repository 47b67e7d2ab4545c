#pragma once
// The clipping shape of image, video and screen-recording objects.

#include "properties/UKPropShape.h"

class TKPropMask : public TKPropShape {
public:
  TKPropMask();
};
