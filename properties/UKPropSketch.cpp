/*
 * Draws a catalogue outline as a stroke that shows only its beginning, by turning the visible
 * length into a single dash. DrawnFraction converts a timeline position into a linear share of the
 * stroke, DrawStroke eases that share and divides the resulting length among the outline's
 * segments, and StrokePart puts each piece on the target. Brushes and effects are made on the
 * shared D2DContext, and without it nothing is stroked. The rest eases, copies, saves and loads
 * the look and the timing.
 */
#include "properties/UKPropSketch.h"

#include <algorithm>
#include <cmath>

#include "foundation/UKDX12Base.h"
#include "foundation/UKEasing.h"
#include "foundation/UKMath.h"
#include "foundation/UKSettings.h"
#include "platform/d2d/D2DEffect.h"

namespace {

// Fills the slot on first use and hands back the same effect afterwards. A slot that stays empty
// is tried again on the next call, so callers must test the result.
const ID2D1Effect& Made(ID2D1Effect& ASlot, const CLSID& AClassId) {
  if (!ASlot && D2DContext) ASlot = D2DContext->CreateEffect(AClassId);
  return ASlot;
}

}  // namespace

TKPropSketch::TKPropSketch() {
  FPropertyType = ptSketch;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = false;
  FShapeName = QStringLiteral("Check");
  // Both times take the default duration from the settings, replacing the initial values in the
  // class.
  FDrawTime = float(Settings.DefaultAnimationDuration);
  FPauseTime = float(Settings.DefaultAnimationDuration);
  // White at position 0 and black at position 1, both opaque. The solid style reads the first stop
  // alone and so starts out white.
  FColors.AddColor(0xFFFFFF, 0, 1);
  FColors.AddColor(0, 1, 1);
}

TKPropSketch::~TKPropSketch() = default;

ID2D1Brush TKPropSketch::Brush(float AWidth, float AHeight, bool ATranslate) {
  // Dropped first, so that an early return leaves no brush of an earlier look behind.
  FBrush.reset();
  if (!D2DContext || FColors.NrColors() == 0) return nullptr;
  if (FBrushStyle == brsSolid) {
    TKColor first;
    FColors.GetColor(0, first);
    // The stop's opacity and the brush's multiply: 0.5 and 0.5 give 0.25.
    FBrush = D2DContext->CreateSolidColorBrush(TColorToD2DColor(first.Color, first.Opacity * FOpacity));
  } else {
    FBrush = CreateGradientBrush(FBrushStyle, FColors, FRotation, FOpacity, AWidth, AHeight, ATranslate);
  }
  return FBrush;
}

ID2D1Image TKPropSketch::DrawBlur(const ID2D1Image& AInput) {
  if (!AInput || FBlur == 0) return AInput;
  const ID2D1Effect& fx = Made(blureffect, CLSID_D2D1GaussianBlur);
  if (!fx) return AInput;
  fx->SetInput(0, AInput);
  // The soft border lets the blur fade out beyond the edges of the input, so the output is larger
  // than the input.
  fx->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_SOFT));
  fx->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, FBlur);
  return fx->GetOutput();
}

ID2D1Image TKPropSketch::DrawFlip(const ID2D1Image& AInput, float AWidth, float AHeight) {
  if (!AInput || (!FFlipH && !FFlipV)) return AInput;
  const ID2D1Effect& fx = Made(flipeffect, CLSID_D2D13DTransform);
  if (!fx) return AInput;
  // Half turns about the axes through the origin, moved back by the picture's size.
  D2D1_MATRIX_4X4_F v, h;
  if (FFlipV) {
    // The half turn maps y to -y and the translation in the last row adds the height: at height
    // 100, y = 30 goes to -30 and then to 70.
    v = D2D1_MATRIX_4X4_F::RotationX(-180);
    v.m[3][1] = AHeight;
  }
  if (FFlipH) {
    h = D2D1_MATRIX_4X4_F::RotationY(-180);
    h.m[3][0] = AWidth;
  }
  fx->SetInput(0, AInput);
  // The horizontal flip applies first, but neither matrix touches the other's axis or offset. With
  // one flip set, the other factor must be the identity, which the code expects of a
  // default-constructed matrix.
  fx->SetValue(D2D1_3DTRANSFORM_PROP_TRANSFORM_MATRIX, h * v);
  fx->SetValue(D2D1_3DTRANSFORM_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
  return fx->GetOutput();
}

float TKPropSketch::DrawnFraction(int32_t ATimePosition, int32_t ATimeStart, int32_t ATimeEnd) const {
  const double D = FDrawTime, P = FPauseTime;
  // A draw time of no length (only a damaged project has one) has nothing to divide by: the
  // stroke is simply there.
  if (!(D > 0)) return 1;
  // Widened to 64 bits before subtracting, so that distant 32-bit times cannot overflow.
  const int64_t now = ATimePosition, start = ATimeStart, end = ATimeEnd;
  const int64_t t = now - start, span = end - start;
  double p;
  if (FLoop && FRevert) {
    // Draw, hold, erase, hold empty; then the last, incomplete period draws in and out again.
    const int64_t m = Round(2 * D + 2 * P);
    // A tiny draw time can round the period to 0, for example 0.2 ms without a pause, and Mod and
    // Div need a divisor.
    if (m <= 0) return 1;
    // o is the place within the current period, n the number of whole periods that fit. With D = P
    // = 500 and a span of 5000, m is 2000 and n is 2, so the last 1000 ms go to the branch below.
    const int64_t o = Mod(t, m), n = Div(span, m);
    if (t < n * m) {
      if (o < D)
        p = double(o) / D;
      else if (o < D + P)
        p = 1;
      else if (o < 2 * D + P)
        p = (2 * D + P - double(o)) / D;
      else
        p = 0;
    } else {
      // In that example t = 4300 gives 300 / 500 = 0.6 and t = 4800 gives 200 / 500 = 0.4. A
      // remainder shorter than two draw times turns round at its middle, before the stroke is
      // complete: 600 ms peaks at 0.6.
      const int64_t s = start + n * m;
      const int64_t k = std::min(Div(end - s, int64_t(2)), Round(D));
      p = now < s + k ? double(now - s) / D : double(end - now) / D;
    }
  } else if (FLoop) {
    // Draw, then hold the whole stroke through the pause.
    const int64_t m = Round(D + P);
    if (m <= 0) return 1;
    // With D = P = 500, t = 1250 gives o = 250 and half the stroke; from o = 500 it stays whole
    // until the period restarts at nothing.
    const int64_t o = Mod(t, m);
    p = o < D ? double(o) / D : 1;
  } else if (FRevert) {
    // Drawn in at the start, drawn out so that it vanishes at the end.
    const int64_t k = std::min(Div(span, int64_t(2)), Round(D));
    // Between the two ramps the second quotient exceeds 1 and the final limit turns it into a
    // hold. With D = 500 and a span of 3000, t = 1000 gives 4, shown as 1, and t = 2750 gives 0.5.
    p = t < k ? double(t) / D : double(end - now) / D;
  } else {
    p = t < D ? double(t) / D : 1;
  }
  // Only the upper end is limited here. A negative value, as the revert branch gives past the end,
  // draws nothing in DrawStroke.
  return float(std::min(p, 1.0));
}

// Relies on DrawStroke having checked the thickness, the context and the factory. For thickness 5,
// length 100 and 40 visible the dashes are 8 and 13 widths: the gap covers 65 units where 60
// remain, so the pattern cannot start a second dash on the path.
void TKPropSketch::StrokePart(const ID2D1Geometry& AGeometry, const ID2D1Brush& ABrush, float AVisible, float ALength) {
  if (!AGeometry) return;
  const float visible = std::min(AVisible, ALength);
  if (!(visible > 0)) return;
  // One dash of the visible length, then a gap past the end of the path; in units of the width.
  const float dashes[2] = {visible / FThickness, (ALength - visible) / FThickness + 1};
  D2D1_STROKE_STYLE_PROPERTIES1 props;
  props.startCap = D2D1_CAP_STYLE_ROUND;
  props.endCap = D2D1_CAP_STYLE_ROUND;
  props.dashCap = D2D1_CAP_STYLE_ROUND;
  props.lineJoin = D2D1_LINE_JOIN_MITER;
  props.miterLimit = 10;
  props.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  props.dashOffset = 0;
  props.transformType = D2D1_STROKE_TRANSFORM_TYPE_NORMAL;
  // The dash lengths are part of the style, so each visible length needs a style of its own.
  if (const ID2D1StrokeStyle style = D2DFactory->CreateStrokeStyle(props, dashes, 2))
    D2DContext->DrawGeometry(AGeometry, ABrush, FThickness, style);
}

void TKPropSketch::DrawStroke(const TD2D_RECT_F& ARect, float AFraction) {
  if (!(AFraction > 0) || !(FThickness > 0) || !D2DContext || !D2DFactory) return;
  // Easing works on the share before it becomes a length, so it shapes the growth of the whole
  // outline, not of each segment.
  const double e = ApplyEasing(std::min(AFraction, 1.f), FEase, 0, 1);
  // Sized to the whole box, so a gradient stays in place while the stroke grows over it.
  const ID2D1Brush brush = Brush(ARect.right - ARect.left, ARect.bottom - ARect.top, false);
  if (!brush) return;
  // A missing or empty path counts as length 1, which keeps zero out of the dash arithmetic.
  auto lengthOf = [](const ID2D1Geometry& AGeometry) {
    const float len = AGeometry ? AGeometry->ComputeLength(nullptr, 0) : 0;
    return len > 0 ? len : 1.f;
  };
  const int n = GetNrSegments();
  if (n <= 1) {
    const float L = GetMaxSegmentLength(ARect);
    StrokePart(GetGeometry(ARect, -1), brush, float(e * L), L);
  } else if (FParallel) {
    // Every segment shows the same length from its own start; the shorter ones complete earlier.
    // Stroked one by one: the whole outline is one figure whose dashes would run on through the
    // unstroked gaps between the segments.
    const float visible = float(e * GetMaxSegmentLength(ARect));
    for (int i = 0; i < n; ++i) {
      const ID2D1Geometry g = GetGeometry(ARect, i);
      StrokePart(g, brush, visible, lengthOf(g));
    }
  } else {
    // One length spent on the segments in order.
    double budget = e * GetTotalLength(ARect);
    // With segments of 100 and 50 and e = 0.8 the budget is 120: the first is drawn whole and the
    // second gets 20. In parallel mode the same share shows 80 of the first and all of the second.
    for (int i = 0; i < n && budget > 0; ++i) {
      const ID2D1Geometry g = GetGeometry(ARect, i);
      const float len = lengthOf(g);
      StrokePart(g, brush, float(std::min<double>(len, budget)), len);
      budget -= len;
    }
  }
}

void TKPropSketch::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  TKPropShape::EaseTo(APos, ATo, ADestination);
  auto* destination = dynamic_cast<TKPropSketch*>(ADestination);
  if (!ATo || !destination || destination == this) return;
  destination->FBrushStyle = FBrushStyle;
  destination->FRotation = FRotation;
  destination->FOpacity = FOpacity;
  // At most the first two stops are carried over; further stops already in the destination stay.
  for (int i = 0; i < 2 && i < FColors.NrColors(); ++i) {
    TKColor c;
    FColors.GetColor(i, c);
    if (i < destination->FColors.NrColors())
      destination->FColors.SetColor(i, c.Color, c.Position, c.Opacity);
    else
      destination->FColors.AddColor(c.Color, c.Position, c.Opacity);
  }
  // These values do not blend: they hold the start keyframe's setting for the whole ease.
  destination->FThickness = FThickness;
  destination->FBlur = FBlur;
  destination->FFlipH = FFlipH;
  destination->FFlipV = FFlipV;
  destination->FDrawTime = FDrawTime;
  destination->FParallel = FParallel;
  destination->FLoop = FLoop;
  destination->FRevert = FRevert;
  destination->FEase = FEase;
  destination->FPauseTime = FPauseTime;
}

TXmlNode TKPropSketch::SaveToXML(TXmlNode AXMLNode) const {
  // The names written here must match those in OpenFromXML, which reads them from the node it is
  // given.
  TXmlNode node = TKPropShape::SaveToXML(AXMLNode);
  SaveBrushAttributes(node);
  node.SetAttribute(QStringLiteral("Thickness"), FThickness);
  node.SetAttribute(QStringLiteral("Blur"), FBlur);
  node.SetAttribute(QStringLiteral("FlipH"), FFlipH);
  node.SetAttribute(QStringLiteral("FlipV"), FFlipV);
  node.SetAttribute(QStringLiteral("DrawTime"), FDrawTime);
  node.SetAttribute(QStringLiteral("Parallel"), FParallel);
  node.SetAttribute(QStringLiteral("Loop"), FLoop);
  node.SetAttribute(QStringLiteral("Revert"), FRevert);
  node.SetAttribute(QStringLiteral("Ease"), FEase);
  node.SetAttribute(QStringLiteral("PauseTime"), FPauseTime);
  FColors.SaveToXML(node);
  return node;
}

void TKPropSketch::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropShape::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  OpenBrushAttributes(AXMLNode);
  AXMLNode.ReadAttribute(QStringLiteral("Thickness"), FThickness);
  AXMLNode.ReadAttribute(QStringLiteral("Blur"), FBlur);
  AXMLNode.ReadAttribute(QStringLiteral("FlipH"), FFlipH);
  AXMLNode.ReadAttribute(QStringLiteral("FlipV"), FFlipV);
  AXMLNode.ReadAttribute(QStringLiteral("DrawTime"), FDrawTime);
  AXMLNode.ReadAttribute(QStringLiteral("Parallel"), FParallel);
  AXMLNode.ReadAttribute(QStringLiteral("Loop"), FLoop);
  AXMLNode.ReadAttribute(QStringLiteral("Revert"), FRevert);
  AXMLNode.ReadAttribute(QStringLiteral("Ease"), FEase);
  AXMLNode.ReadAttribute(QStringLiteral("PauseTime"), FPauseTime);
  FColors.OpenFromXML(AXMLNode);
}

void TKPropSketch::CopyValuesFrom(const TKPropBase& ASource) {
  TKPropShape::CopyValuesFrom(ASource);
  const auto* source = dynamic_cast<const TKPropSketch*>(&ASource);
  // A source of another type still goes through the shape's copy above, but has no stroke settings
  // to give.
  if (!source) return;
  FBrushStyle = source->FBrushStyle;
  FRotation = source->FRotation;
  FOpacity = source->FOpacity;
  FColors = source->FColors;
  FThickness = source->FThickness;
  FBlur = source->FBlur;
  FFlipH = source->FFlipH;
  FFlipV = source->FFlipV;
  // The brush and the effects are left out: they are drawing resources, rebuilt or made on demand
  // by each object.
  FDrawTime = source->FDrawTime;
  FParallel = source->FParallel;
  FLoop = source->FLoop;
  FRevert = source->FRevert;
  FEase = source->FEase;
  FPauseTime = source->FPauseTime;
}
