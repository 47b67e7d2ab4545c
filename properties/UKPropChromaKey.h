#pragma once
// Makes one colour of the media picture transparent.

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

class TKPropChromaKey : public TKPropBase {
public:
  TKPropChromaKey();
  ~TKPropChromaKey() override;

  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }
  // Per cent, 0 to 100.
  float Tolerance() const { return FTolerance; }
  void SetTolerance(float AValue) { FTolerance = AValue; }
  bool Invert() const { return FInvert; }
  void SetInvert(bool AValue) { FInvert = AValue; }

  // The picture with the key colour taken out; AInput itself when the effect is missing.
  ID2D1Image Draw(const ID2D1Image& AInput);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  TColor FColor = 0x00FF00;
  float FTolerance = 10;
  bool FInvert = false;

  TKLazyEffect chromekeyeffect;
};
