#pragma once
// A video clip on the timeline.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "objects/UKImage.h"

class TKVideo : public TKImage {
public:
  TKVideo(TKProject* AProject, TKObjectType AObjectType);
};
