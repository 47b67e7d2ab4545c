#pragma once
// A Gaussian blur with a size and a border switch. No object kind carries it; it is creatable,
// readable and writable like every kind.

#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

class TKPropBlur : public TKPropBase {
public:
  TKPropBlur();
  ~TKPropBlur() override;

  float Size() const { return FSize; }
  void SetSize(float AValue) { FSize = AValue; }
  bool Border() const { return FBorder; }
  void SetBorder(bool AValue) { FBorder = AValue; }

  // AInput blurred with the standard deviation Size, soft edges when Border is set, hard
  // otherwise; AInput itself when the effect is missing.
  ID2D1Image Draw(const ID2D1Image& AInput);

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  float FSize = 10;
  bool FBorder = true;

  TKLazyEffect blureffect;
};
