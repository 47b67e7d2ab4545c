/*
 * Turns a border's settings into what drawing needs: a brush, a stroke style, the reach beyond the
 * box and a blurred, composited image. The values come from the constructor, XML, another border
 * or EaseTo, which writes an in-between state into a separate destination model. Brushes and
 * stroke styles are built from the current values on each call, so a setter needs no invalidation
 * step.
 */
#include "properties/UKPropBackgroundBorder.h"

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

TKPropBackgroundBorder::TKPropBackgroundBorder()
    : m_blureffect(CLSID_D2D1GaussianBlur), m_compositeeffect(CLSID_D2D1Composite) {
  FPropertyType = ptBackgroundBorder;
  // TColor has red in the low byte, so this is red 0, green 161, blue 161. The default solid style
  // shows this stop; the white one counts only for gradients.
  FColors.AddColor(0xA1A100, 0, 1);
  FColors.AddColor(0xFFFFFF, 1, 1);
}

TKPropBackgroundBorder::~TKPropBackgroundBorder() = default;

ID2D1Brush TKPropBackgroundBorder::Brush(float AWidth, float AHeight, bool ATranslate) {
  FBrush = CreateStopsBrush(FBrushStyle, FColors, FRotation, FOpacity, AWidth, AHeight, ATranslate);
  return FBrush;
}

ID2D1StrokeStyle TKPropBackgroundBorder::GetStrokeStyle() const {
  if (!D2DFactory) return nullptr;
  // FCapStyle and FDashStyle are plain integers read from XML without a range check, so both are
  // tested here before the casts to the enums below.
  if (FCapStyle < D2D1_CAP_STYLE_FLAT || FCapStyle > D2D1_CAP_STYLE_TRIANGLE) return nullptr;
  if (FDashStyle < D2D1_DASH_STYLE_SOLID || FDashStyle > D2D1_DASH_STYLE_DASH_DOT_DOT) return nullptr;
  D2D1_STROKE_STYLE_PROPERTIES1 props;
  props.startCap = props.endCap = props.dashCap = D2D1_CAP_STYLE(FCapStyle);
  props.lineJoin = D2D1_LINE_JOIN_MITER;
  props.miterLimit = 10;
  props.dashStyle = D2D1_DASH_STYLE(FDashStyle);
  props.dashOffset = 0;
  props.transformType = D2D1_STROKE_TRANSFORM_TYPE_NORMAL;
  return D2DFactory->CreateStrokeStyle(props);
}

float TKPropBackgroundBorder::GetDeltaBorder() const {
  if (!FChecked) return 0;
  // A stroke is centred on its outline, so half its thickness lies outside. Thickness 5 with
  // inflate 0 gives 2.5; with inflate -4 it gives -1.5, which becomes 0.
  const float d = FThickness / 2 + FInflate;
  return d < 0 ? 0 : d;
}

ID2D1Image TKPropBackgroundBorder::DrawBlurAndComposite(const ID2D1Image& AInput, const ID2D1Image& ABorder) {
  ID2D1Image b = ABorder;
  if (m_blureffect && FBlur != 0 && ABorder) {
    m_blureffect->SetInput(0, ABorder);
    // The soft border mode lets the blur fade out past the image's edges instead of cutting it off
    // there.
    m_blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_SOFT));
    m_blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, FBlur);
    b = m_blureffect->GetOutput();
  }
  if (!AInput) return b;
  // If the two images cannot be combined, the object's image is kept and the border dropped.
  if (!m_compositeeffect || !b) return AInput;
  // Input 0 is the lower layer and input 1 is drawn over it; swapping them would put the border
  // under the object.
  m_compositeeffect->SetInput(0, AInput);
  m_compositeeffect->SetInput(1, b);
  return m_compositeeffect->GetOutput();
}

ID2D1Image TKPropBackgroundBorder::DrawBlur(const ID2D1Image& AInput) {
  // Blur is tested first, so a border without blur never causes the lazy effect to be made here.
  if (FBlur == 0 || !m_blureffect || !AInput) return AInput;
  m_blureffect->SetInput(0, AInput);
  m_blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_SOFT));
  m_blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, FBlur);
  return m_blureffect->GetOutput();
}

// Only ADestination is written, and its checked state is not among the values set. With both ends
// unchecked it stays as it was.
void TKPropBackgroundBorder::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropBackgroundBorder*>(ATo);
  auto* dest = dynamic_cast<TKPropBackgroundBorder*>(ADestination);
  if (!to || !dest) return;
  const bool fromOn = GetChecked();
  const bool toOn = to->GetChecked();
  if (fromOn && toOn) {
    // Styles have no in-between values, so the start's hold for the whole transition.
    dest->FBrushStyle = FBrushStyle;
    dest->FDashStyle = FDashStyle;
    dest->FCapStyle = FCapStyle;
    dest->FRotation = Lerp(APos, FRotation, to->FRotation);
    dest->FOpacity = Lerp(APos, FOpacity, to->FOpacity);
    dest->FInflate = Lerp(APos, FInflate, to->FInflate);
    dest->FThickness = Lerp(APos, FThickness, to->FThickness);
    dest->FBlur = Lerp(APos, FBlur, to->FBlur);
    TKColorList::EaseFirstTwo(APos, FColors, to->FColors, FColors, dest->FColors);
  } else if (fromOn || toOn) {
    const TKPropBackgroundBorder* src = fromOn ? this : to;
    dest->FBrushStyle = src->FBrushStyle;
    dest->FRotation = src->FRotation;
    dest->FDashStyle = src->FDashStyle;
    dest->FCapStyle = src->FCapStyle;
    dest->FInflate = src->FInflate;
    dest->FThickness = src->FThickness;
    dest->FBlur = src->FBlur;
    // With one end unchecked the border keeps the checked end's look and only its opacity moves.
    // For opacity 0.8 at APos 0.25, fading out gives 0.6 and fading in gives 0.2.
    dest->FOpacity = fromOn ? FOpacity * (1 - APos) : APos * to->FOpacity;
    TKColorList::EaseFirstTwo(0, src->FColors, src->FColors, src->FColors, dest->FColors);
  }
}

TXmlNode TKPropBackgroundBorder::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  SaveBrushAttributes(node);
  node.SetAttribute(QStringLiteral("Thickness"), FThickness);
  node.SetAttribute(QStringLiteral("Inflate"), FInflate);
  node.SetAttribute(QStringLiteral("Dash"), FDashStyle);
  node.SetAttribute(QStringLiteral("Cap"), FCapStyle);
  node.SetAttribute(QStringLiteral("Blur"), FBlur);
  FColors.SaveToXML(node);
  return node;
}

void TKPropBackgroundBorder::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  OpenBrushAttributes(AXMLNode);
  AXMLNode.ReadAttribute(QStringLiteral("Thickness"), FThickness);
  AXMLNode.ReadAttribute(QStringLiteral("Inflate"), FInflate);
  AXMLNode.ReadAttribute(QStringLiteral("Dash"), FDashStyle);
  AXMLNode.ReadAttribute(QStringLiteral("Cap"), FCapStyle);
  AXMLNode.ReadAttribute(QStringLiteral("Blur"), FBlur);
  FColors.OpenFromXML(AXMLNode);
}

// A new value field must be added here by hand: the effect holders cannot be copied, which rules
// out assigning the whole object. FBrush is left out because Brush makes it anew.
void TKPropBackgroundBorder::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropBackgroundBorder*>(&ASource);
  if (!source) return;
  FBrushStyle = source->FBrushStyle;
  FRotation = source->FRotation;
  FOpacity = source->FOpacity;
  FColors = source->FColors;
  FDashStyle = source->FDashStyle;
  FCapStyle = source->FCapStyle;
  FInflate = source->FInflate;
  FThickness = source->FThickness;
  FBlur = source->FBlur;
}
