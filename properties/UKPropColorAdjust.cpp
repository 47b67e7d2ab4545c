/*
 * Changes contrast, brightness and saturation of a picture by chaining two Direct2D effects, a
 * custom one for the first two and the built-in one for saturation. Draw passes the current field
 * values on each call. EaseTo mixes two properties into a destination, treating a side that is
 * switched off as one that changes nothing, so an adjustment fades in or out.
 */
#include "properties/UKPropColorAdjust.h"

#include "foundation/UKCEContrast.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

namespace {
// Properties of the custom contrast effect.
constexpr uint32_t ContrastProp = 0, BrightnessProp = 1;
}  // namespace

TKPropColorAdjust::TKPropColorAdjust() : saturationeffect(CLSID_D2D1Saturation), contrastEffect(CLSID_CEContrast) {
  FPropertyType = ptColorAdjust;
}

TKPropColorAdjust::~TKPropColorAdjust() = default;

ID2D1Image TKPropColorAdjust::Draw(const ID2D1Image& AInput) {
  // Holds the result so far; each effect that exists takes it as input and replaces it. The
  // checked switch is not tested here.
  ID2D1Image picture = AInput;
  if (contrastEffect) {
    contrastEffect->SetInput(0, picture);
    contrastEffect->SetValue(ContrastProp, FContrast);
    contrastEffect->SetValue(BrightnessProp, FBrightness);
    picture = contrastEffect->GetOutput();
  }
  if (saturationeffect) {
    saturationeffect->SetInput(0, picture);
    saturationeffect->SetValue(D2D1_SATURATION_PROP_SATURATION, FSaturation);
    picture = saturationeffect->GetOutput();
  }
  return picture;
}

void TKPropColorAdjust::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropColorAdjust*>(ATo);
  auto* dest = dynamic_cast<TKPropColorAdjust*>(ADestination);
  if (!to || !dest) return;
  const bool from = GetChecked(), toChecked = to->GetChecked();
  // Nothing to mix: the destination keeps what it had.
  if (!from && !toChecked) return;
  // An unchecked side counts as the neutral adjustment.
  const float b0 = from ? FBrightness : 0, c0 = from ? FContrast : 0, s0 = from ? FSaturation : 1;
  // Neutral saturation is 1, not 0; with 0 a fade to an unchecked side would end in a grey
  // picture.
  const float b1 = toChecked ? to->FBrightness : 0, c1 = toChecked ? to->FContrast : 0,
              s1 = toChecked ? to->FSaturation : 1;
  dest->FBrightness = Lerp(APos, b0, b1);
  dest->FContrast = Lerp(APos, c0, c1);
  // From saturation 0 to an unchecked side, a quarter of the way gives 0.25.
  dest->FSaturation = Lerp(APos, s0, s1);
}

TXmlNode TKPropColorAdjust::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Brightness"), FBrightness);
  node.SetAttribute(QStringLiteral("Contrast"), FContrast);
  node.SetAttribute(QStringLiteral("Saturation"), FSaturation);
  return node;
}

void TKPropColorAdjust::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Brightness"), FBrightness);
  AXMLNode.ReadAttribute(QStringLiteral("Contrast"), FContrast);
  AXMLNode.ReadAttribute(QStringLiteral("Saturation"), FSaturation);
}

// Takes the three amounts only; the base class state, and so the switch, is not copied here.
void TKPropColorAdjust::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropColorAdjust*>(&ASource);
  if (!source) return;
  FBrightness = source->FBrightness;
  FContrast = source->FContrast;
  FSaturation = source->FSaturation;
}
