#pragma once
// A transition between what the project shows before and after it.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKTransition : public TKObject {
public:
  TKTransition(TKProject* AProject, TKObjectType AObjectType);
};
