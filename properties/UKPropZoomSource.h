#pragma once
// The source of a zoom area: how much it magnifies, which point of the canvas it centres on
// (normalised: -1 the left or top edge, 0 the centre, 1 the right or bottom edge) and how it is
// turned. Interpolated linearly between keyframes.

#include "model/UKPropBase.h"
#include "platform/d2d/D2DTypes.h"

class TKPropZoomSource : public TKPropBase {
public:
  TKPropZoomSource();

  float Zoom() const { return FZoom; }
  void SetZoom(float AValue) { FZoom = AValue; }
  float CenterX() const { return FCenterX; }
  void SetCenterX(float AValue) { FCenterX = AValue; }
  float CenterY() const { return FCenterY; }
  void SetCenterY(float AValue) { FCenterY = AValue; }
  D2D1_POINT_2F CenterPosition() const { return {FCenterX, FCenterY}; }
  void SetCenterPosition(D2D1_POINT_2F AValue) {
    FCenterX = AValue.x;
    FCenterY = AValue.y;
  }
  float Rotation() const { return FRotation; }
  void SetRotation(float AValue) { FRotation = AValue; }

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  // Also read when pasting.
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  float FZoom = 2.0f;
  float FCenterX = 0;
  float FCenterY = 0;
  float FRotation = 0;
};
