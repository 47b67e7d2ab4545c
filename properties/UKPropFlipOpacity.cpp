/*
 * Mirrors a picture and sets its opacity through two member effects, each skipped when it would
 * change nothing. DrawFlip and DrawOpacity both take and return an image, so the output of one can
 * be the input of the other. EaseTo blends the opacity and reports a change of fitting through
 * ScaleProcAnimation, which is left out of saving and copying.
 */
#include "properties/UKPropFlipOpacity.h"

#include "foundation/UKCEOpacity.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

namespace {
constexpr uint32_t OpacityProp = 0;  // "Opacity" of the custom opacity effect
}  // namespace

TKPropFlipOpacity::TKPropFlipOpacity() : opacityeffect(CLSID_CEOpacity), flipeffect(CLSID_D2D13DTransform) {
  FPropertyType = ptFlipOpacity;
  // There is no check box to switch this property on, so it starts checked.
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

TKPropFlipOpacity::~TKPropFlipOpacity() = default;

D2D1_MATRIX_4X4_F TKPropFlipOpacity::GetFlipMatrix(float AWidth, float AHeight) const {
  // Half turns about the axes through the origin, moved back by the picture's size: (x, y) goes
  // to (AWidth - x, y) and (x, AHeight - y).
  D2D1_MATRIX_4X4_F v, h;
  // The half turn alone takes y to -y, outside the picture, and the last matrix row moves it back:
  // at height 100, y = 30 goes to -30 and then to 70.
  if (FFlipV) {
    v = D2D1_MATRIX_4X4_F::RotationX(-180);
    v.m[3][1] = AHeight;
  }
  if (FFlipH) {
    h = D2D1_MATRIX_4X4_F::RotationY(-180);
    h.m[3][0] = AWidth;
  }
  // A direction that is not flipped leaves its matrix as constructed, so this product needs that
  // to be the identity.
  return h * v;
}

ID2D1Image TKPropFlipOpacity::DrawFlip(const ID2D1Image& AInput, float AWidth, float AHeight) {
  if ((!FFlipH && !FFlipV) || !flipeffect) return AInput;
  flipeffect->SetInput(0, AInput);
  flipeffect->SetValue(D2D1_3DTRANSFORM_PROP_TRANSFORM_MATRIX, GetFlipMatrix(AWidth, AHeight));
  flipeffect->SetValue(D2D1_3DTRANSFORM_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
  return flipeffect->GetOutput();
}

ID2D1Image TKPropFlipOpacity::DrawOpacity(const ID2D1Image& AInput) {
  // Only exactly 1 skips the effect; 0.999 during an ease still goes through it.
  if (FOpacity == 1 || !opacityeffect) return AInput;
  opacityeffect->SetInput(0, AInput);
  opacityeffect->SetValue(OpacityProp, FOpacity);
  return opacityeffect->GetOutput();
}

void TKPropFlipOpacity::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropFlipOpacity*>(ATo);
  auto* dest = dynamic_cast<TKPropFlipOpacity*>(ADestination);
  if (!to || !dest) return;
  // A flip cannot be blended, so the earlier keyframe's holds until the next one.
  dest->FFlipH = FFlipH;
  dest->FFlipV = FFlipV;
  dest->FOpacity = Lerp(APos, FOpacity, to->FOpacity);
  // The destination may still carry the progress of an earlier frame, so it is cleared before the
  // cases below.
  dest->ScaleProcAnimation = 0;
  if (FScale == to->FScale) {
    dest->FScale = FScale;
  } else if (FScale) {
    dest->FScale = true;
    // Going from fitted to own size, APos 0.25 gives 0.25. At APos 0 the value is 0, which needs
    // no mark because the media is simply fitted there.
    dest->ScaleProcAnimation = APos;
  } else {
    // Scale is set although this keyframe has it off; the negative progress tells the painter that
    // the media starts at its own size. APos 0.25 gives -0.25.
    dest->FScale = true;
    // Negative marks the way back to fitted; at its very start -0.01, so it differs from none.
    dest->ScaleProcAnimation = APos == 0 ? -0.01f : -APos;
  }
}

TXmlNode TKPropFlipOpacity::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("FlipH"), FFlipH);
  node.SetAttribute(QStringLiteral("FlipV"), FFlipV);
  node.SetAttribute(QStringLiteral("Opacity"), FOpacity);
  node.SetAttribute(QStringLiteral("Scale"), FScale);
  return node;
}

void TKPropFlipOpacity::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("FlipH"), FFlipH);
  AXMLNode.ReadAttribute(QStringLiteral("FlipV"), FFlipV);
  AXMLNode.ReadAttribute(QStringLiteral("Opacity"), FOpacity);
  AXMLNode.ReadAttribute(QStringLiteral("Scale"), FScale);
}

// A source of another type is ignored, and the progress of a running ease is not taken over.
void TKPropFlipOpacity::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropFlipOpacity*>(&ASource);
  if (!source) return;
  FFlipH = source->FFlipH;
  FFlipV = source->FFlipV;
  FOpacity = source->FOpacity;
  FScale = source->FScale;
}
