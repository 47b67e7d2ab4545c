#pragma once
// A shape outline drawn as a growing stroke.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKSketch : public TKObject {
public:
  TKSketch(TKProject* AProject, TKObjectType AObjectType);
};
