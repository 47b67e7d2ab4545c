#pragma once
// How a screen recording shows its recorded mouse cursor and clicks.
// So far the kind and its base state; its values, XML and drawing come with the model itself.

#include "model/UKPropBase.h"

class TKPropCursor : public TKPropBase {
public:
  TKPropCursor();
};
