#pragma once
// The progress bar drawn over the video, held by the project object: one of the progress-bar
// shapes of the catalogue, whose stroked part grows with Roundness (the project sets it to half the
// playback progress), painted with a brush from colour stops at a thickness.

#include "platform/d2d/D2DResources.h"
#include "properties/UKColorStops.h"
#include "properties/UKPropShape.h"

class TKPropProgressBar : public TKPropShape, public TKStopsBrush {
public:
  TKPropProgressBar();

  float Thickness() const { return FThickness; }
  void SetThickness(float AValue) { FThickness = AValue; }

  // The brush for a frame of AWidth x AHeight (centred on the origin when ATranslate), kept until
  // the next call. nullptr for a style other than solid and the two gradients, or without stops.
  ID2D1Brush Brush(float AWidth, float AHeight, bool ATranslate);

  // The shape's ease, then the start keyframe's brush, opacity, first two stops and thickness.
  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  float FThickness = 5;
  ID2D1Brush FBrush;
};
