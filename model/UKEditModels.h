#pragma once
// What the timeline and scene edits of objects write into the property models above this folder
// (placement, transitions, zoom source). The models install the implementation; without it the
// edits that need a model change nothing.

#include <cstdint>

#include "model/UKPropBase.h"
#include "platform/d2d/D2DTypes.h"

// Every operation takes the property as the object holds it; a property of another kind is left
// as it is and reads as the neutral answer (false, 0).
class IKEditModels {
public:
  virtual ~IKEditModels() = default;
  // ptPlacement
  virtual void SetPosition(TKPropBase* APlacement, D2D1_POINT_2F AValue) = 0;
  virtual void SetScaledSize(TKPropBase* APlacement, D2D1_SIZE_F AValue) = 0;
  virtual bool AspectRatio(TKPropBase* APlacement) = 0;
  virtual D2D1_SIZE_F OriginalSize(TKPropBase* APlacement) = 0;
  // ptTrIn, ptTrOut
  virtual void SetTransitionDuration(TKPropBase* ATransition, int32_t AValue) = 0;
  // ptZoomSource: its zoom and its centre (-1 to 1 on each axis); false for another kind.
  virtual bool ZoomSource(TKPropBase* ASource, float& AZoom, D2D1_POINT_2F& ACenter) = 0;
  virtual void SetZoomSourceCenter(TKPropBase* ASource, D2D1_POINT_2F AValue) = 0;
};
void SetEditModels(IKEditModels* AModels);
IKEditModels* EditModels();
