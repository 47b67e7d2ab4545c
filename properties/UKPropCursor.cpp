/*
 * Draws the effects around a recorded mouse cursor and its clicks, and eases the cursor's scale
 * between keyframes. Each drawing routine serves two passes: given a picture, it may return that
 * picture run through a magnifier, fisheye or ripple effect; given nil, it may paint a highlight
 * or ring on the current target. Left and right clicks keep separate settings but share one
 * routine, which gets them packed in a struct. Effects are set up anew from the fields on each
 * call.
 */
#include "properties/UKPropCursor.h"

#include "foundation/UKCEFisheyelens.h"
#include "foundation/UKCEMagnify.h"
#include "foundation/UKCERipple.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKColorStops.h"

namespace {

// Property indexes of the custom effects.
constexpr uint32_t MagnifySize = 0, MagnifyCenter = 1, MagnifyRadius = 2;
constexpr uint32_t FisheyeSize = 0, FisheyeCenter = 1, FisheyeRadiusOut = 2, FisheyeRadiusIn = 3;
// Values are passed to an effect by index, so these numbers must match the order in which the
// effect declares its properties.
constexpr uint32_t RippleFrequency = 0, RipplePhase = 1, RippleAmplitude = 2, RippleSpread = 3, RippleCenterX = 4,
                   RippleCenterY = 5;

// A disc of radii (ARadiusX, ARadiusY) about ACentre filled with a radial gradient of the stops.
void FillRadial(D2D1_POINT_2F ACentre, float ARadiusX, float ARadiusY, const D2D1_GRADIENT_STOP* AStops,
                uint32_t ACount) {
  // The negated tests turn away NaN as well as zero and negative radii.
  if (!D2DContext || !(ARadiusX > 0) || !(ARadiusY > 0)) return;
  const ID2D1GradientStopCollection stops =
      D2DContext->CreateGradientStopCollection(AStops, ACount, D2D1_EXTEND_MODE_CLAMP);
  if (!stops) return;
  // Brush and ellipse share centre and radii, so stop position 1 falls exactly on the disc's edge.
  const ID2D1RadialGradientBrush brush =
      D2DContext->CreateRadialGradientBrush({ACentre, {0, 0}, ARadiusX, ARadiusY}, nullptr, stops);
  if (!brush) return;
  D2DContext->FillEllipse({ACentre, ARadiusX, ARadiusY}, brush);
}

}  // namespace

TKPropCursor::TKPropCursor()
    : magnifyeffect(CLSID_CEMagnify), fisheyelensffect(CLSID_CEFisheyelens), rippleeffect(CLSID_CERipple) {
  FPropertyType = ptCursor;
  FChecked = true;
  FExpanded = true;
}

TKPropCursor::~TKPropCursor() = default;

ID2D1Image TKPropCursor::DrawCursorEffect(const ID2D1Image& AInput, float AScaleX, float AScaleY, float APosCursorX,
                                          float APosCursorY) {
  // Both the cursor effect group and the property as a whole must be switched on.
  if (!FCEChecked || !GetChecked()) return AInput;
  const D2D1_VECTOR_2F centre{APosCursorX, APosCursorY};
  // Drawing pass: the highlight is the one cursor effect painted here, the others need a picture
  // to work on.
  if (!AInput) {
    if (FCEId == ceHighlight) {
      const D2D1_COLOR_F solid = TColorToD2DColor(FCEColor, FCEOpacity);
      // Full colour up to 80 per cent of the radius, then a fade to the edge: size 30 at scale 1
      // is solid to 24 and clear at 30. The last stop keeps the colour and drops only the opacity.
      const D2D1_GRADIENT_STOP stops[3] = {{0, solid}, {0.8f, solid}, {1, TColorToD2DColor(FCEColor, 0)}};
      FillRadial({APosCursorX, APosCursorY}, FCESize * AScaleX, FCESize * AScaleY, stops, 3);
    }
    return AInput;
  }
  // A zoom of 0 from a damaged project would divide by zero.
  if (FCEId == ceMagnify && magnifyeffect && FCEZoom != 0) {
    magnifyeffect->SetInput(0, AInput);
    // The effect takes the inverse of the zoom: a zoom of 2 is passed as 0.5.
    magnifyeffect->SetValue(MagnifySize, 1 / FCEZoom);
    magnifyeffect->SetValue(MagnifyCenter, centre);
    magnifyeffect->SetValue(MagnifyRadius, FCESize * AScaleX);
    return magnifyeffect->GetOutput();
  }
  if (FCEId == ceFisheyeLens && fisheyelensffect) {
    fisheyelensffect->SetInput(0, AInput);
    // Zoom 1 maps to 0 and the default 2 to 0.25.
    fisheyelensffect->SetValue(FisheyeSize, (FCEZoom - 1) / 4);
    fisheyelensffect->SetValue(FisheyeCenter, centre);
    fisheyelensffect->SetValue(FisheyeRadiusIn, 0.f);
    // The lens has a single radius, scaled by the horizontal scale alone, as for the magnifier.
    fisheyelensffect->SetValue(FisheyeRadiusOut, FCESize * AScaleX);
    return fisheyelensffect->GetOutput();
  }
  // Reached by the highlight, which belongs to the other pass, by an unknown id and by a missing
  // effect.
  return AInput;
}

ID2D1Image TKPropCursor::DrawLeftClickEffect(const ID2D1Image& AInput, float AScaleX, float, float APosCursorX,
                                             float APosCursorY, float ATime) {
  // Filled by position, so the order must follow the struct: the last four are all floats, and a
  // swap would still compile.
  const TClickEffect e{FLEChecked, FLEId, FLEColor, FLEOpacity, FLESize, FLEThickness, FLEDuration};
  return DrawClickEffect(e, AInput, AScaleX, APosCursorX, APosCursorY, ATime);
}

ID2D1Image TKPropCursor::DrawRightClickEffect(const ID2D1Image& AInput, float AScaleX, float, float APosCursorX,
                                              float APosCursorY, float ATime) {
  // The same order as for the left click, taken from the right click's fields.
  const TClickEffect e{FREChecked, FREId, FREColor, FREOpacity, FRESize, FREThickness, FREDuration};
  return DrawClickEffect(e, AInput, AScaleX, APosCursorX, APosCursorY, ATime);
}

ID2D1Image TKPropCursor::DrawClickEffect(const TClickEffect& AEffect, const ID2D1Image& AInput, float AScaleX,
                                         float APosCursorX, float APosCursorY, float ATime) {
  // The effect's progress divides by its duration: one of 0 or less has nothing to show. Nor has a
  // time before the click.
  const float D = AEffect.Duration;
  // The end of the duration itself still passes, so the progress p below runs from 0 to 1, both
  // included.
  if (!AEffect.Checked || !GetChecked() || !(D > 0) || !(ATime >= 0) || ATime > D) return AInput;
  const float p = ATime / D;
  if (!AInput) {
    // Rings are painted, so they belong to the pass without a picture; the ripple has to wait for
    // the one with it.
    if (AEffect.Id != ceRings) return AInput;
    // The ring grows from 0 to Size and fades out over the last fifth of the duration.
    const float t = AEffect.Thickness * AScaleX;
    const float r = AEffect.Size * AScaleX * ATime / D;
    // Half the thickness as a share of the ring's radius; the test avoids a division by zero at
    // the moment of the click.
    const float w = r > 0 ? (t / r) / 2 : 0;
    // The disc reaches two thicknesses beyond r. With size 30, thickness 2, scale 1 and half the
    // duration gone, r is 15, w about 0.067 and R 19.
    const float R = r + 2 * t;
    float a = AEffect.Opacity;
    // The factor is 1 at p = 0.8, so the fade starts without a jump; it is 0.5 at 0.9 and 0 at the
    // end.
    if (p > 0.8f) a = a * (5 - 5 * p);
    const D2D1_COLOR_F clear = TColorToD2DColor(AEffect.Color, 0), ring = TColorToD2DColor(AEffect.Color, a);
    // Clear, full, full, clear from the inside out. In the example above the stops lie at about
    // 0.73, 0.8, 0.93 and 1, so the ring is at full strength from radius 15.2 to 17.7.
    const D2D1_GRADIENT_STOP stops[4] = {{1 - 4 * w, clear}, {1 - 3 * w, ring}, {1 - w, ring}, {1, clear}};
    FillRadial({APosCursorX, APosCursorY}, R, R, stops, 4);
    return AInput;
  }
  // The ripple uses none of the click's colour, opacity, size or thickness; only the duration
  // shapes it, through p.
  if (AEffect.Id != ceRipple || !rippleeffect) return AInput;
  rippleeffect->SetInput(0, AInput);
  rippleeffect->SetValue(RippleFrequency, 140.f);
  rippleeffect->SetValue(RipplePhase, -20 * p);
  // Over the duration the amplitude sinks from 60 to 45, while the phase runs from 0 to -20 and
  // the spread grows from 0.01 to 0.11.
  rippleeffect->SetValue(RippleAmplitude, 60 - 15 * p);
  rippleeffect->SetValue(RippleSpread, p / 10 + 0.01f);
  rippleeffect->SetValue(RippleCenterX, APosCursorX);
  rippleeffect->SetValue(RippleCenterY, APosCursorY);
  return rippleeffect->GetOutput();
}

void TKPropCursor::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropCursor*>(ATo);
  auto* dest = dynamic_cast<TKPropCursor*>(ADestination);
  if (!to || !dest) return;
  const float from = FScaleCursor;
  // Done before the switches are tested, so the destination gets this side's values even when both
  // sides are off.
  dest->CopyValuesFrom(*this);
  if (GetChecked()) {
    // An unchecked target counts as scale 0: from 100, a quarter of the way gives 75.
    const float target = to->GetChecked() ? to->FScaleCursor : 0;
    dest->FScaleCursor = from + APos * (target - from);
  } else if (to->GetChecked()) {
    // The reverse case grows from 0: towards 100, a quarter of the way gives 25.
    dest->FScaleCursor = APos * to->FScaleCursor;
  }
}

// Saving, loading and copying each list the fields by hand; a new one must be added to all three,
// and EaseTo then gets it through the copy.
TXmlNode TKPropCursor::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("ScaleCursor"), FScaleCursor);
  node.SetAttribute(QStringLiteral("CEChecked"), FCEChecked);
  node.SetAttribute(QStringLiteral("CEExpanded"), FCEExpanded);
  node.SetAttribute(QStringLiteral("CEId"), FCEId);
  node.SetAttribute(QStringLiteral("CEColor"), uint32_t(FCEColor));
  node.SetAttribute(QStringLiteral("CEOpacity"), FCEOpacity);
  node.SetAttribute(QStringLiteral("CESize"), FCESize);
  node.SetAttribute(QStringLiteral("CEZoom"), FCEZoom);
  node.SetAttribute(QStringLiteral("LEChecked"), FLEChecked);
  node.SetAttribute(QStringLiteral("LEExpanded"), FLEExpanded);
  node.SetAttribute(QStringLiteral("LEId"), FLEId);
  node.SetAttribute(QStringLiteral("LEColor"), uint32_t(FLEColor));
  node.SetAttribute(QStringLiteral("LEOpacity"), FLEOpacity);
  node.SetAttribute(QStringLiteral("LESize"), FLESize);
  node.SetAttribute(QStringLiteral("LEThickness"), FLEThickness);
  node.SetAttribute(QStringLiteral("LEDuration"), FLEDuration);
  node.SetAttribute(QStringLiteral("LSChecked"), FLSChecked);
  node.SetAttribute(QStringLiteral("LSExpanded"), FLSExpanded);
  node.SetAttribute(QStringLiteral("LSVolume"), FLSVolume);
  node.SetAttribute(QStringLiteral("REChecked"), FREChecked);
  node.SetAttribute(QStringLiteral("REExpanded"), FREExpanded);
  node.SetAttribute(QStringLiteral("REId"), FREId);
  node.SetAttribute(QStringLiteral("REColor"), uint32_t(FREColor));
  node.SetAttribute(QStringLiteral("REOpacity"), FREOpacity);
  node.SetAttribute(QStringLiteral("RESize"), FRESize);
  node.SetAttribute(QStringLiteral("REThickness"), FREThickness);
  node.SetAttribute(QStringLiteral("REDuration"), FREDuration);
  node.SetAttribute(QStringLiteral("RSChecked"), FRSChecked);
  node.SetAttribute(QStringLiteral("RSExpanded"), FRSExpanded);
  node.SetAttribute(QStringLiteral("RSVolume"), FRSVolume);
  return node;
}

// Attribute names must stay the same as in SaveToXML, or stored values are not found again.
void TKPropCursor::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("ScaleCursor"), FScaleCursor);
  AXMLNode.ReadAttribute(QStringLiteral("CEChecked"), FCEChecked);
  AXMLNode.ReadAttribute(QStringLiteral("CEExpanded"), FCEExpanded);
  AXMLNode.ReadAttribute(QStringLiteral("CEId"), FCEId);
  AXMLNode.ReadAttribute(QStringLiteral("CEColor"), FCEColor);
  AXMLNode.ReadAttribute(QStringLiteral("CEOpacity"), FCEOpacity);
  AXMLNode.ReadAttribute(QStringLiteral("CESize"), FCESize);
  AXMLNode.ReadAttribute(QStringLiteral("CEZoom"), FCEZoom);
  AXMLNode.ReadAttribute(QStringLiteral("LEChecked"), FLEChecked);
  AXMLNode.ReadAttribute(QStringLiteral("LEExpanded"), FLEExpanded);
  AXMLNode.ReadAttribute(QStringLiteral("LEId"), FLEId);
  AXMLNode.ReadAttribute(QStringLiteral("LEColor"), FLEColor);
  AXMLNode.ReadAttribute(QStringLiteral("LEOpacity"), FLEOpacity);
  AXMLNode.ReadAttribute(QStringLiteral("LESize"), FLESize);
  AXMLNode.ReadAttribute(QStringLiteral("LEThickness"), FLEThickness);
  AXMLNode.ReadAttribute(QStringLiteral("LEDuration"), FLEDuration);
  AXMLNode.ReadAttribute(QStringLiteral("LSChecked"), FLSChecked);
  AXMLNode.ReadAttribute(QStringLiteral("LSExpanded"), FLSExpanded);
  AXMLNode.ReadAttribute(QStringLiteral("LSVolume"), FLSVolume);
  AXMLNode.ReadAttribute(QStringLiteral("REChecked"), FREChecked);
  AXMLNode.ReadAttribute(QStringLiteral("REExpanded"), FREExpanded);
  AXMLNode.ReadAttribute(QStringLiteral("REId"), FREId);
  AXMLNode.ReadAttribute(QStringLiteral("REColor"), FREColor);
  AXMLNode.ReadAttribute(QStringLiteral("REOpacity"), FREOpacity);
  AXMLNode.ReadAttribute(QStringLiteral("RESize"), FRESize);
  AXMLNode.ReadAttribute(QStringLiteral("REThickness"), FREThickness);
  AXMLNode.ReadAttribute(QStringLiteral("REDuration"), FREDuration);
  AXMLNode.ReadAttribute(QStringLiteral("RSChecked"), FRSChecked);
  AXMLNode.ReadAttribute(QStringLiteral("RSExpanded"), FRSExpanded);
  AXMLNode.ReadAttribute(QStringLiteral("RSVolume"), FRSVolume);
}

void TKPropCursor::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* s = dynamic_cast<const TKPropCursor*>(&ASource);
  // Copying onto itself is left out, which also covers an EaseTo whose destination is this
  // property.
  if (!s || s == this) return;
  FScaleCursor = s->FScaleCursor;
  FCEChecked = s->FCEChecked;
  FCEExpanded = s->FCEExpanded;
  FCEId = s->FCEId;
  FCEColor = s->FCEColor;
  FCEOpacity = s->FCEOpacity;
  FCESize = s->FCESize;
  FCEZoom = s->FCEZoom;
  FLEChecked = s->FLEChecked;
  FLEExpanded = s->FLEExpanded;
  FLEId = s->FLEId;
  FLEColor = s->FLEColor;
  FLEOpacity = s->FLEOpacity;
  FLESize = s->FLESize;
  FLEThickness = s->FLEThickness;
  FLEDuration = s->FLEDuration;
  FLSChecked = s->FLSChecked;
  FLSExpanded = s->FLSExpanded;
  FLSVolume = s->FLSVolume;
  FREChecked = s->FREChecked;
  FREExpanded = s->FREExpanded;
  FREId = s->FREId;
  FREColor = s->FREColor;
  FREOpacity = s->FREOpacity;
  FRESize = s->FRESize;
  FREThickness = s->FREThickness;
  FREDuration = s->FREDuration;
  FRSChecked = s->FRSChecked;
  FRSExpanded = s->FRSExpanded;
  FRSVolume = s->FRSVolume;
}
