#pragma once
// The text object: a shape whose text is always on and shown expanded in the property panel.

#include "objects/UKShape.h"

class TKText : public TKShape {
public:
  TKText(TKProject* AProject, TKObjectType AObjectType);
};
