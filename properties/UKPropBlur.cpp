/*
 * Blurs a picture with Direct2D's Gaussian blur; size and border mode are plain fields, handed to
 * the effect anew on each Draw, so a changed value shows from the next call on.
 */
#include "properties/UKPropBlur.h"

#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"

TKPropBlur::TKPropBlur() : blureffect(CLSID_D2D1GaussianBlur) { FPropertyType = ptBlur; }

TKPropBlur::~TKPropBlur() = default;

ID2D1Image TKPropBlur::Draw(const ID2D1Image& AInput) {
  // The checked switch is not looked at here; only a missing effect lets the picture through
  // unblurred.
  if (!blureffect) return AInput;
  blureffect->SetInput(0, AInput);
  blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE,
                       int32_t(FBorder ? D2D1_BORDER_MODE_SOFT : D2D1_BORDER_MODE_HARD));
  blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, FSize);
  return blureffect->GetOutput();
}

TXmlNode TKPropBlur::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Size"), FSize);
  node.SetAttribute(QStringLiteral("Border"), FBorder);
  return node;
}

void TKPropBlur::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Size"), FSize);
  AXMLNode.ReadAttribute(QStringLiteral("Border"), FBorder);
}

// A property of another kind changes nothing, and no base class state is copied here.
void TKPropBlur::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropBlur*>(&ASource);
  if (!source) return;
  FSize = source->FSize;
  FBorder = source->FBorder;
}
