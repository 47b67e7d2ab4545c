#pragma once
// The clipping shape of image, video and screen-recording objects: their painter draws the picture
// through a layer whose mask is this shape's whole outline. A new mask is a plain rectangle, so
// the picture shows unmasked.

#include "properties/UKPropShape.h"

class TKPropMask : public TKPropShape {
public:
  TKPropMask();
};
