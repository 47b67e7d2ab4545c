#pragma once
// The source of a zoom area: magnification, centre and turn.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropZoomSource : public TKPropBase {
public:
  TKPropZoomSource();
};
