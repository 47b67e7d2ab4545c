#pragma once
// A video clip on the timeline.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "objects/UKImage.h"

class TKVideo : public TKImage {
public:
  TKVideo(TKProject* AProject, TKObjectType AObjectType);

  // Until the clip reads its frames it takes its media as the base object does: the picture
  // import would refuse a video file.
  bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString& AAudioFileName) override {
    return TKObject::LoadMedia(AFileName, AWidth, AHeight, AAudioFileName);
  }
  bool OpenMedia() override { return TKObject::OpenMedia(); }
};
