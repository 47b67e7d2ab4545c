/*
 * Builds the bar's brush from colour stops and adds brush settings, stops and thickness to what
 * the shape base already eases, saves, loads and copies. Each of those overrides calls the base
 * first and then handles its own fields, so shape name and roundness are dealt with before a type
 * or null check can end the method.
 */
#include "properties/UKPropProgressBar.h"

#include "foundation/UKDX12Base.h"

TKPropProgressBar::TKPropProgressBar() {
  FPropertyType = ptProgressBar;
  FUseCheckBox = true;
  FChecked = false;
  FExpanded = false;
  FShapeName = QStringLiteral("Bottom LR");
  // Arguments are colour, position and opacity: opaque white at the start running to opaque black
  // at the end.
  FColors.AddColor(0xFFFFFF, 0, 1);
  FColors.AddColor(0, 1, 1);
}

ID2D1Brush TKPropProgressBar::Brush(float AWidth, float AHeight, bool ATranslate) {
  // Dropping the old brush first means the early exit below leaves none behind.
  FBrush.reset();
  if (!D2DContext || FColors.NrColors() == 0) return nullptr;
  if (FBrushStyle == brsSolid) {
    TKColor first;
    FColors.GetColor(0, first);
    // Unlike a fill, the first stop's own opacity counts here too.
    FBrush = D2DContext->CreateSolidColorBrush(TColorToD2DColor(first.Color, first.Opacity * FOpacity));
  } else {
    FBrush = CreateGradientBrush(FBrushStyle, FColors, FRotation, FOpacity, AWidth, AHeight, ATranslate);
  }
  return FBrush;
}

void TKPropProgressBar::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  TKPropShape::EaseTo(APos, ATo, ADestination);
  auto* destination = dynamic_cast<TKPropProgressBar*>(ADestination);
  if (!ATo || !destination || destination == this) return;
  destination->FBrushStyle = FBrushStyle;
  destination->FRotation = FRotation;
  destination->FOpacity = FOpacity;
  destination->FThickness = FThickness;
  // Only stops 0 and 1 are taken over; a third stop of the destination stays. A start with one
  // stop replaces just the first.
  for (int i = 0; i < 2 && i < FColors.NrColors(); ++i) {
    TKColor c;
    FColors.GetColor(i, c);
    if (i < destination->FColors.NrColors())
      destination->FColors.SetColor(i, c.Color, c.Position, c.Opacity);
    else
      destination->FColors.AddColor(c.Color, c.Position, c.Opacity);
  }
}

TXmlNode TKPropProgressBar::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropShape::SaveToXML(AXMLNode);
  SaveBrushAttributes(node);
  node.SetAttribute(QStringLiteral("Thickness"), FThickness);
  FColors.SaveToXML(node);
  return node;
}

void TKPropProgressBar::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropShape::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  OpenBrushAttributes(AXMLNode);
  AXMLNode.ReadAttribute(QStringLiteral("Thickness"), FThickness);
  FColors.OpenFromXML(AXMLNode);
}

void TKPropProgressBar::CopyValuesFrom(const TKPropBase& ASource) {
  TKPropShape::CopyValuesFrom(ASource);
  const auto* source = dynamic_cast<const TKPropProgressBar*>(&ASource);
  if (!source) return;
  FBrushStyle = source->FBrushStyle;
  FRotation = source->FRotation;
  FOpacity = source->FOpacity;
  // FBrush is left out of the copy: Brush builds a new one on each call.
  FColors = source->FColors;
  FThickness = source->FThickness;
}
