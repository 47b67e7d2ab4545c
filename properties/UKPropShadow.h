#pragma once
// The drop shadow of a placed object: the painter draws the shadow of the finished object image
// first and the image over it.

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

class TKPropShadow : public TKPropBase {
public:
  TKPropShadow();
  ~TKPropShadow() override;

  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }
  float Offset() const { return FOffset; }
  void SetOffset(float AValue) { FOffset = AValue; }
  float Angle() const { return FAngle; }
  void SetAngle(float AValue) { FAngle = AValue; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }
  float Blur() const { return FBlur; }
  void SetBlur(float AValue) { FBlur = AValue; }

  // The shadow of AInput, already moved by the offset, in AInput's coordinates. ARotation is
  // added to the direction in image coordinates (a painter that turns the image by r passes -r,
  // so the shadow keeps its direction on screen); AOpacity is a factor on the shadow's opacity.
  // AInput itself when an effect is missing.
  ID2D1Image ComputeShadow(const ID2D1Image& AInput, float ARotation, float AOpacity);
  // The offset ComputeShadow moves the shadow by.
  D2D1_POINT_2F ShadowOffset(float ARotation) const;

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  TColor FColor = clBlack;
  float FOffset = 10;
  float FAngle = -135;
  float FOpacity = 0.5f;
  float FBlur = 10;

  // Made once on the shared drawing context, reconfigured for every call; nil when missing.
  TKLazyEffect shadoweffect;
  TKLazyEffect affineTransform;
};
