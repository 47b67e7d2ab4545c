/*
 * Keeps the solid or gradient fill behind an object and builds its brush from the current style,
 * stops, angle and opacity. EaseTo writes the state between two fills into a third model, fading
 * when only one end is checked.
 */
#include "properties/UKPropBackgroundFill.h"

#include "foundation/UKDX12Base.h"

TKPropBackgroundFill::TKPropBackgroundFill() {
  FPropertyType = ptBackgroundFill;
  FExpanded = true;
  // In the default solid style the fill shows this white; the second stop matters only for
  // gradients.
  FColors.AddColor(clWhite, 0, 1);
  FColors.AddColor(0x0000FF, 1, 1);  // red
}

ID2D1Brush TKPropBackgroundFill::Brush(float AWidth, float AHeight, bool ATranslate) {
  FBrush = CreateStopsBrush(FBrushStyle, FColors, FRotation, FOpacity, AWidth, AHeight, ATranslate);
  return FBrush;
}

// Writes nothing when either argument is not a fill or when both ends are unchecked.
void TKPropBackgroundFill::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropBackgroundFill*>(ATo);
  auto* dest = dynamic_cast<TKPropBackgroundFill*>(ADestination);
  if (!to || !dest) return;
  const bool fromOn = GetChecked();
  const bool toOn = to->GetChecked();
  if (fromOn && toOn) {
    dest->FBrushStyle = FBrushStyle;
    // Angles are interpolated as plain numbers: 0 to 90 at APos 0.5 gives 45, and 350 to 10 gives
    // 180.
    dest->FRotation = FRotation + APos * (to->FRotation - FRotation);
    dest->FOpacity = FOpacity + APos * (to->FOpacity - FOpacity);
    TKColorList::EaseFirstTwo(APos, FColors, to->FColors, FColors, dest->FColors);
  } else if (fromOn) {
    dest->FBrushStyle = FBrushStyle;
    dest->FRotation = FRotation;
    dest->FOpacity = FOpacity * (1 - APos);
    // The same list at both ends with position 0 carries the first two stops over unchanged, so
    // only the opacity fades.
    TKColorList::EaseFirstTwo(0, FColors, FColors, FColors, dest->FColors);
  } else if (toOn) {
    dest->FBrushStyle = to->FBrushStyle;
    dest->FRotation = to->FRotation;
    dest->FOpacity = APos * to->FOpacity;
    TKColorList::EaseFirstTwo(0, to->FColors, to->FColors, to->FColors, dest->FColors);
  }
}

TXmlNode TKPropBackgroundFill::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  SaveBrushAttributes(node);
  FColors.SaveToXML(node);
  return node;
}

void TKPropBackgroundFill::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  OpenBrushAttributes(AXMLNode);
  FColors.OpenFromXML(AXMLNode);
}

// FBrush is not copied, since Brush rebuilds it on each call.
void TKPropBackgroundFill::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropBackgroundFill*>(&ASource);
  if (!source) return;
  FBrushStyle = source->FBrushStyle;
  FRotation = source->FRotation;
  FOpacity = source->FOpacity;
  FColors = source->FColors;
}
