#pragma once
// How an object's text is laid out along a path.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropTextPath : public TKPropBase {
public:
  TKPropTextPath();
};
