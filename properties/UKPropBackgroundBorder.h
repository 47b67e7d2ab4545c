#pragma once
// The outline drawn around a placed object.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropBackgroundBorder : public TKPropBase {
public:
  TKPropBackgroundBorder();
};
