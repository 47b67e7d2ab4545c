#pragma once
// A shape outline drawn as a stroke that grows while the timeline plays, is scrubbed or exports;
// the idle editor shows the whole stroke. The stroke's look and timing are its sketch property's.

#include "model/UKObject.h"

class TKSketch : public TKObject {
public:
  TKSketch(TKProject* AProject, TKObjectType AObjectType);

  void UpdateBitmap() override;
  void PaintOnScene(bool AMouseOver, bool APaintAll) override;
};
