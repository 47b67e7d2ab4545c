#pragma once
// A picture on the timeline.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKImage : public TKObject {
public:
  TKImage(TKProject* AProject, TKObjectType AObjectType);
};
