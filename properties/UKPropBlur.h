#pragma once
// A Gaussian blur with a size and a border switch; no object kind carries it.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropBlur : public TKPropBase {
public:
  TKPropBlur();
};
