#pragma once
// A sound on the timeline.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKAudio : public TKObject {
public:
  TKAudio(TKProject* AProject, TKObjectType AObjectType);
};
