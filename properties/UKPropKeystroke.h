#pragma once
// The key combination, key-cap style and key sound of a keystroke object.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropKeystroke : public TKPropBase {
public:
  TKPropKeystroke();
};
