#pragma once
// An effect applied to what is painted below it, inside its shape.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKBlur : public TKObject {
public:
  TKBlur(TKProject* AProject, TKObjectType AObjectType);
};
