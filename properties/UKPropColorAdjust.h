#pragma once
// Brightness, contrast and saturation of the media picture.

#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

class TKPropColorAdjust : public TKPropBase {
public:
  TKPropColorAdjust();
  ~TKPropColorAdjust() override;

  // 0 is neutral for brightness and contrast, 1 for saturation (0 makes the picture grey).
  float Brightness() const { return FBrightness; }
  void SetBrightness(float AValue) { FBrightness = AValue; }
  float Contrast() const { return FContrast; }
  void SetContrast(float AValue) { FContrast = AValue; }
  float Saturation() const { return FSaturation; }
  void SetSaturation(float AValue) { FSaturation = AValue; }

  // The picture through the contrast effect, then the saturation effect; a missing effect leaves
  // its step out.
  ID2D1Image Draw(const ID2D1Image& AInput);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  float FBrightness = 0;
  float FContrast = 0;
  float FSaturation = 1;

  TKLazyEffect saturationeffect;
  TKLazyEffect contrastEffect;
};
