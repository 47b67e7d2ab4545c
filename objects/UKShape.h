#pragma once
// A shape of the catalogue on the timeline: its outline filled with the background fill, its text
// inside (or cut out of the fill), its border along the outline, composed on the scene like a
// picture. The base of the text object.

#include "model/UKObject.h"

class TKShape : public TKObject {
public:
  TKShape(TKProject* AProject, TKObjectType AObjectType);

  void UpdateBitmap() override;
  void PaintOnScene(bool AMouseOver, bool APaintAll) override;
  // Kept until a change, or a new time while the text or a keyframe animation moves.
  TKBitmapReuse BitmapReuse() override;
};
