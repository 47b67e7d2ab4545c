#pragma once
// A screen recording with its cursor track.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "objects/UKVideo.h"

class TKScreenRecorder : public TKVideo {
public:
  TKScreenRecorder(TKProject* AProject, TKObjectType AObjectType);
};
