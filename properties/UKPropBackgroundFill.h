#pragma once
// The fill of a shape, text or keystroke box, the background behind a picture and the canvas
// background: a brush style, an angle, an opacity and colour stops, and the brush painters fill
// with.

#include "model/UKPropBase.h"
#include "properties/UKColorStops.h"

class TKPropBackgroundFill : public TKPropBase, public TKStopsBrush {
public:
  TKPropBackgroundFill();

  // Makes the brush for a box of AWidth × AHeight (ATranslate: the box is centred on the origin,
  // else its top-left corner is there) and keeps it until the next call. Solid: the first stop's
  // colour at Opacity; gradients: from the stops. Nil for the other styles and without stops, and
  // a caller that gets nil fills nothing.
  ID2D1Brush Brush(float AWidth, float AHeight, bool ATranslate);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  ID2D1Brush FBrush;
};
