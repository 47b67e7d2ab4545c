#pragma once
// Enlarges a picture about a chosen point and moves it.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropZoomAndPan : public TKPropBase {
public:
  TKPropZoomAndPan();
};
