#pragma once
// A shape of the catalogue, filled and outlined.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKShape : public TKObject {
public:
  TKShape(TKProject* AProject, TKObjectType AObjectType);
};
