#pragma once
// The outline drawn around a placed object: a stroke of a thickness, dash and cap style along the
// object's shape, pushed outwards by an inflate distance, with a solid or gradient brush, and
// optionally blurred before it is laid over the object image.

#include <memory>

#include "model/UKPropBase.h"
#include "properties/UKColorStops.h"
#include "properties/UKLazyEffect.h"

class TD2DEffect;

class TKPropBackgroundBorder : public TKPropBase, public TKStopsBrush {
public:
  TKPropBackgroundBorder();
  ~TKPropBackgroundBorder() override;

  int32_t DashStyle() const { return FDashStyle; }
  void SetDashStyle(int32_t AValue) { FDashStyle = AValue; }
  int32_t CapStyle() const { return FCapStyle; }
  void SetCapStyle(int32_t AValue) { FCapStyle = AValue; }
  float Inflate() const { return FInflate; }
  void SetInflate(float AValue) { FInflate = AValue; }
  float Thickness() const { return FThickness; }
  void SetThickness(float AValue) { FThickness = AValue; }
  float Blur() const { return FBlur; }
  void SetBlur(float AValue) { FBlur = AValue; }

  // The stroke brush for a box of AWidth × AHeight, made as the fill's brush and kept until the next
  // call; nil for styles other than solid and the two gradients.
  ID2D1Brush Brush(float AWidth, float AHeight, bool ATranslate);
  // A new stroke style from the dash and cap values; nil for values the drawing layer does not take
  // (a custom dash style has no dash array here, so it draws no border either).
  ID2D1StrokeStyle GetStrokeStyle() const;
  // How far the border reaches beyond the object's box: 0 while unchecked or when the stroke lies
  // wholly inside.
  float GetDeltaBorder() const;
  // The border image (blurred when Blur is set) laid over AInput; the border alone without AInput.
  ID2D1Image DrawBlurAndComposite(const ID2D1Image& AInput, const ID2D1Image& ABorder);
  // AInput blurred by Blur; AInput itself at Blur 0 or without the blur effect.
  ID2D1Image DrawBlur(const ID2D1Image& AInput);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  int32_t FDashStyle = 0;
  int32_t FCapStyle = 0;
  float FInflate = 0;
  float FThickness = 5;
  float FBlur = 0;
  ID2D1Brush FBrush;
  TKLazyEffect m_blureffect;
  TKLazyEffect m_compositeeffect;
};
