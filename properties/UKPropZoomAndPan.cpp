/*
 * Scales a media picture about a chosen point and then shifts it by chaining two Direct2D effects,
 * and eases, stores and copies the three numbers behind this. FZoomLeft and FZoomTop serve twice:
 * Draw derives both the zoom centre and the pan from them. A caller mapping points must keep the
 * same order, scale first and translate second.
 */
#include "properties/UKPropZoomAndPan.h"

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

TKPropZoomAndPan::TKPropZoomAndPan() : scaleEffect(CLSID_D2D1Scale), affineTransform(CLSID_D2D12DAffineTransform) {
  FPropertyType = ptZoomAndPan;
}

TKPropZoomAndPan::~TKPropZoomAndPan() = default;

ID2D1Image TKPropZoomAndPan::Draw(const ID2D1Image& AInput, float AWidth, float AHeight, float ABitmapWidth,
                                  float ABitmapHeight, float& cx, float& cy, float& dx, float& dy) {
  cx = cy = dx = dy = 0;
  // The outputs are cleared beforehand, so this return reports neither zoom nor pan along with the
  // untouched picture.
  if (!scaleEffect) return AInput;
  ID2D1Image picture = AInput;
  const bool fitted = AWidth == ABitmapWidth && AHeight == ABitmapHeight;
  if (FZoom != 1) {
    if (fitted) {
      cx = AWidth / 2 * (FZoomLeft + 1);
      cy = AHeight / 2 * (FZoomTop + 1);
    } else {
      // The media sits centred in the area, so the point is measured from the area's centre in
      // halves of the media size: area 800, media 1000 and FZoomLeft 0.5 give cx = 400 + 250 =
      // 650.
      cx = AWidth / 2 + ABitmapWidth / 2 * FZoomLeft;
      cy = AHeight / 2 + ABitmapHeight / 2 * FZoomTop;
    }
    scaleEffect->SetInput(0, picture);
    scaleEffect->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{FZoom, FZoom});
    scaleEffect->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
    scaleEffect->SetValue(D2D1_SCALE_PROP_CENTER_POINT, D2D1_VECTOR_2F{cx, cy});
    picture = scaleEffect->GetOutput();
  }
  // The same numbers give dx = (800 - 1000) / 2 * 0.5 = -50, sliding oversized media left to show
  // more of its right part.
  if (!fitted && affineTransform) {
    // Whole pixels, so the media stays sharp while it is panned.
    dx = float(Trunc((AWidth - ABitmapWidth) / 2 * FZoomLeft));
    dy = float(Trunc((AHeight - ABitmapHeight) / 2 * FZoomTop));
    affineTransform->SetInput(0, picture);
    affineTransform->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F::Translation(dx, dy));
    picture = affineTransform->GetOutput();
  }
  return picture;
}

// An unchecked side counts as zoom 1 and borrows the other side's point, so the centre does not
// drift while the magnification changes: from 3 to an unchecked keyframe gives 2 half-way. With
// neither side checked the destination stays as it is.
void TKPropZoomAndPan::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropZoomAndPan*>(ATo);
  auto* dest = dynamic_cast<TKPropZoomAndPan*>(ADestination);
  if (!to || !dest) return;
  const bool from = GetChecked(), toChecked = to->GetChecked();
  if (from && toChecked) {
    dest->FZoom = Lerp(APos, FZoom, to->FZoom);
    dest->FZoomLeft = Lerp(APos, FZoomLeft, to->FZoomLeft);
    dest->FZoomTop = Lerp(APos, FZoomTop, to->FZoomTop);
  } else if (from) {
    dest->FZoom = Lerp(APos, FZoom, 1);
    dest->FZoomLeft = FZoomLeft;
    dest->FZoomTop = FZoomTop;
  } else if (toChecked) {
    dest->FZoom = Lerp(APos, 1, to->FZoom);
    dest->FZoomLeft = to->FZoomLeft;
    dest->FZoomTop = to->FZoomTop;
  }
}

TXmlNode TKPropZoomAndPan::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Zoom"), FZoom);
  node.SetAttribute(QStringLiteral("ZoomLeft"), FZoomLeft);
  node.SetAttribute(QStringLiteral("ZoomTop"), FZoomTop);
  return node;
}

void TKPropZoomAndPan::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Zoom"), FZoom);
  AXMLNode.ReadAttribute(QStringLiteral("ZoomLeft"), FZoomLeft);
  AXMLNode.ReadAttribute(QStringLiteral("ZoomTop"), FZoomTop);
}

void TKPropZoomAndPan::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropZoomAndPan*>(&ASource);
  if (!source) return;
  FZoom = source->FZoom;
  FZoomLeft = source->FZoomLeft;
  FZoomTop = source->FZoomTop;
}
