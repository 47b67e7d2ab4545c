#pragma once
// Enlarges the media picture about a chosen point and moves it within the object's area.

#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

class TKPropZoomAndPan : public TKPropBase {
public:
  TKPropZoomAndPan();
  ~TKPropZoomAndPan() override;

  float Zoom() const { return FZoom; }
  void SetZoom(float AValue) { FZoom = AValue; }
  // The zoom point: -1 the left (top) edge, 0 the centre, 1 the right (bottom) edge.
  float ZoomLeft() const { return FZoomLeft; }
  void SetZoomLeft(float AValue) { FZoomLeft = AValue; }
  float ZoomTop() const { return FZoomTop; }
  void SetZoomTop(float AValue) { FZoomTop = AValue; }

  // The picture zoomed and panned. AWidth × AHeight is the area the object shows, ABitmapWidth ×
  // ABitmapHeight the media picture inside it (equal when the media is fitted). Gives back the
  // zoom centre (cx, cy) and the pan (dx, dy) it used, so points of the media can be mapped alike;
  // all four are 0 where a step did not apply.
  ID2D1Image Draw(const ID2D1Image& AInput, float AWidth, float AHeight, float ABitmapWidth, float ABitmapHeight,
                  float& cx, float& cy, float& dx, float& dy);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  float FZoom = 1;
  float FZoomLeft = 0;
  float FZoomTop = 0;

  TKLazyEffect scaleEffect;
  TKLazyEffect affineTransform;
};
