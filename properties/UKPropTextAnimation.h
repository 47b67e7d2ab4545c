#pragma once
// Animates the letters or lines of an object's text as they appear or disappear.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropTextAnimation : public TKPropBase {
public:
  TKPropTextAnimation();
};
