#pragma once
// A text in a shape.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "objects/UKShape.h"

class TKText : public TKShape {
public:
  TKText(TKProject* AProject, TKObjectType AObjectType);
};
