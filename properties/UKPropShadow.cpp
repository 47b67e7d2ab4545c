/*
 * Builds a shadow image by chaining two effects: the first blurs and tints the input's silhouette,
 * the second shifts the result by ShadowOffset. ComputeShadow configures both from the current
 * fields on each call, so easing, loading and copying only have to change plain values.
 */
#include "properties/UKPropShadow.h"

#include <cmath>

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

TKPropShadow::TKPropShadow() : shadoweffect(CLSID_D2D1Shadow), affineTransform(CLSID_D2D12DAffineTransform) {
  FPropertyType = ptShadow;
  FChecked = true;
}

TKPropShadow::~TKPropShadow() = default;

// With the default angle -135 and no rotation, a is -90 + 135 = 45, so an offset of 10 moves the
// shadow about 7.07 right and 7.07 down. Angle 0 gives -90, raised to 270: straight up.
D2D1_POINT_2F TKPropShadow::ShadowOffset(float ARotation) const {
  // The shadow's direction in image coordinates, clockwise from the right (y points down).
  float a = -90 - (FAngle - ARotation);
  if (a < 0) a += 360;
  const double r = double(a) * M_PI / 180;
  return {float(FOffset * std::cos(r)), float(FOffset * std::sin(r))};
}

ID2D1Image TKPropShadow::ComputeShadow(const ID2D1Image& AInput, float ARotation, float AOpacity) {
  if (!shadoweffect || !affineTransform) return AInput;
  shadoweffect->SetInput(0, AInput);
  // TColor keeps red in its lowest byte, so 0x0000FF becomes (1, 0, 0); the fourth component is
  // alpha.
  const D2D1_VECTOR_4F color{float(FColor & 0xFF) / 255, float((FColor >> 8) & 0xFF) / 255,
                             float((FColor >> 16) & 0xFF) / 255, FOpacity * AOpacity};
  shadoweffect->SetValue(D2D1_SHADOW_PROP_COLOR, color);
  shadoweffect->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, FBlur);
  affineTransform->SetInputEffect(0, shadoweffect);
  const D2D1_POINT_2F d = ShadowOffset(ARotation);
  affineTransform->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F::Translation(d.x, d.y));
  return affineTransform->GetOutput();
}

void TKPropShadow::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropShadow*>(ATo);
  auto* dest = dynamic_cast<TKPropShadow*>(ADestination);
  if (!to || !dest) return;
  // When neither side is checked, the destination's values are left as they are.
  const bool from = GetChecked(), toChecked = to->GetChecked();
  if (from && toChecked) {
    dest->FColor = FColor;  // colours are not blended
    dest->FOffset = Lerp(APos, FOffset, to->FOffset);
    dest->FAngle = Lerp(APos, FAngle, to->FAngle);
    dest->FOpacity = Lerp(APos, FOpacity, to->FOpacity);
    dest->FBlur = Lerp(APos, FBlur, to->FBlur);
  } else if (from || toChecked) {
    // The checked side keeps its shadow and only fades it out or in.
    const TKPropShadow& src = from ? *this : *to;
    dest->FColor = src.FColor;
    dest->FOffset = src.FOffset;
    dest->FAngle = src.FAngle;
    dest->FBlur = src.FBlur;
    // At APos 0.25 and opacity 0.5, a shadow that fades out stands at 0.375 and one that fades in
    // at 0.125.
    dest->FOpacity = from ? FOpacity * (1 - APos) : APos * to->FOpacity;
  }
}

TXmlNode TKPropShadow::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Color"), uint32_t(FColor));
  node.SetAttribute(QStringLiteral("Offset"), FOffset);
  node.SetAttribute(QStringLiteral("Angle"), FAngle);
  node.SetAttribute(QStringLiteral("Opacity"), FOpacity);
  node.SetAttribute(QStringLiteral("Blur"), FBlur);
  return node;
}

void TKPropShadow::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Color"), FColor);
  AXMLNode.ReadAttribute(QStringLiteral("Offset"), FOffset);
  AXMLNode.ReadAttribute(QStringLiteral("Angle"), FAngle);
  AXMLNode.ReadAttribute(QStringLiteral("Opacity"), FOpacity);
  AXMLNode.ReadAttribute(QStringLiteral("Blur"), FBlur);
}

void TKPropShadow::CopyValuesFrom(const TKPropBase& ASource) {
  // The effects stay with their owner; only the values that configure them are copied.
  const auto* source = dynamic_cast<const TKPropShadow*>(&ASource);
  if (!source) return;
  FColor = source->FColor;
  FOffset = source->FOffset;
  FAngle = source->FAngle;
  FOpacity = source->FOpacity;
  FBlur = source->FBlur;
}
