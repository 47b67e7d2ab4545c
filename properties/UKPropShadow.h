#pragma once
// The drop shadow of a placed object.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropShadow : public TKPropBase {
public:
  TKPropShadow();
};
