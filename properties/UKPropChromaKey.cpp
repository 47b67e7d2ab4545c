/*
 * Removes a key colour from a picture by feeding a custom Direct2D effect with the colour,
 * tolerance and invert switch held here. Draw sends all values on each call, so setters, loading
 * and easing only have to change the fields. EaseTo writes an in-between state into a destination
 * property, which can then be drawn in its turn.
 */
#include "properties/UKPropChromaKey.h"

#include "foundation/UKCEChromakey.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

namespace {
// Properties of the custom chroma-key effect.
constexpr uint32_t ToleranceProp = 0, RedProp = 1, GreenProp = 2, BlueProp = 3, InvertProp = 4;
}  // namespace

TKPropChromaKey::TKPropChromaKey() : chromekeyeffect(CLSID_CEChromakey) { FPropertyType = ptChromaKey; }

TKPropChromaKey::~TKPropChromaKey() = default;

ID2D1Image TKPropChromaKey::Draw(const ID2D1Image& AInput) {
  if (!chromekeyeffect) return AInput;
  chromekeyeffect->SetInput(0, AInput);
  // Per cent to the 0 to 255 scale of a colour channel: the default 10 becomes 25.5.
  chromekeyeffect->SetValue(ToleranceProp, FTolerance * 255 / 100);
  // Red sits in the lowest byte, so the default 0x00FF00 gives red 0, green 255, blue 0.
  chromekeyeffect->SetValue(RedProp, float(FColor & 0xFF));
  chromekeyeffect->SetValue(GreenProp, float((FColor >> 8) & 0xFF));
  chromekeyeffect->SetValue(BlueProp, float((FColor >> 16) & 0xFF));
  chromekeyeffect->SetValue(InvertProp, FInvert ? 1.f : 0.f);
  return chromekeyeffect->GetOutput();
}

void TKPropChromaKey::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropChromaKey*>(ATo);
  auto* dest = dynamic_cast<TKPropChromaKey*>(ADestination);
  if (!to || !dest) return;
  const bool from = GetChecked(), toChecked = to->GetChecked();
  // With both sides off the destination keeps its old values.
  if (!from && !toChecked) return;
  // The key colour and the switch come from the checked side (this one when both are).
  const TKPropChromaKey& src = from ? *this : *to;
  dest->FColor = src.FColor;
  dest->FInvert = src.FInvert;
  // An unchecked side counts as tolerance 0: from 20 towards an unchecked side, a quarter of the
  // way gives 15.
  dest->FTolerance = Lerp(APos, from ? FTolerance : 0, toChecked ? to->FTolerance : 0);
}

TXmlNode TKPropChromaKey::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Color"), uint32_t(FColor));
  node.SetAttribute(QStringLiteral("Tolerance"), FTolerance);
  node.SetAttribute(QStringLiteral("Invert"), FInvert);
  return node;
}

void TKPropChromaKey::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Color"), FColor);
  AXMLNode.ReadAttribute(QStringLiteral("Tolerance"), FTolerance);
  AXMLNode.ReadAttribute(QStringLiteral("Invert"), FInvert);
}

void TKPropChromaKey::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropChromaKey*>(&ASource);
  if (!source) return;
  FColor = source->FColor;
  FTolerance = source->FTolerance;
  FInvert = source->FInvert;
}
