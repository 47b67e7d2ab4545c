#pragma once
// One timed caption.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKCaption : public TKObject {
public:
  TKCaption(TKProject* AProject, TKObjectType AObjectType);
};
