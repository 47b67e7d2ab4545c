#include "properties/UKPropProgressBar.h"

#include <vector>

#include "foundation/UKDX12Base.h"

namespace {

// Red in the low byte, then green, then blue.
D2D1_COLOR_F StopColor(TColor AColor, float AAlpha) {
  return ColorF((AColor & 0xFF) / 255.f, ((AColor >> 8) & 0xFF) / 255.f, ((AColor >> 16) & 0xFF) / 255.f, AAlpha);
}

// The stops in list order, framed by the first colour at 0 and the last at 1, so the colours
// before the first and after the last stop are theirs.
ID2D1GradientStopCollection StopCollection(const TKColorList& AColors) {
  const std::vector<TKColor>& list = AColors.Colors();
  std::vector<D2D1_GRADIENT_STOP> stops;
  stops.reserve(list.size() + 2);
  stops.push_back({0, StopColor(list.front().Color, list.front().Opacity)});
  for (const TKColor& c : list) stops.push_back({c.Position, StopColor(c.Color, c.Opacity)});
  stops.push_back({1, StopColor(list.back().Color, list.back().Opacity)});
  return D2DContext->CreateGradientStopCollection(stops.data(), uint32_t(stops.size()), D2D1_EXTEND_MODE_CLAMP);
}

}  // namespace

TKPropProgressBar::TKPropProgressBar() {
  FPropertyType = ptProgressBar;
  FUseCheckBox = true;
  FChecked = false;
  FExpanded = false;
  FShapeName = QStringLiteral("Bottom LR");
  FColors.AddColor(0xFFFFFF, 0, 1);
  FColors.AddColor(0, 1, 1);
}

ID2D1Brush TKPropProgressBar::Brush(float AWidth, float AHeight, bool ATranslate) {
  FBrush.reset();
  if (!D2DContext || FColors.NrColors() == 0) return nullptr;
  const float dx = ATranslate ? AWidth / 2 : 0, dy = ATranslate ? AHeight / 2 : 0;
  const D2D1_POINT_2F centre = Point2F(AWidth / 2 - dx, AHeight / 2 - dy);
  TKColor first;
  FColors.GetColor(0, first);
  switch (FBrushStyle) {
    case brsSolid:
      // Unlike a fill, the first stop's own opacity counts here too.
      FBrush = D2DContext->CreateSolidColorBrush(StopColor(first.Color, first.Opacity * FOpacity));
      break;
    case brsGradientLinear: {
      D2D1_BRUSH_PROPERTIES props;
      props.opacity = FOpacity;
      props.transform = D2D1_MATRIX_3X2_F::Rotation(90 - FRotation, centre);
      FBrush = D2DContext->CreateLinearGradientBrush({Point2F(-dx, -dy), Point2F(AWidth - dx, -dy)}, &props,
                                                     StopCollection(FColors));
      break;
    }
    case brsGradientRadial: {
      D2D1_BRUSH_PROPERTIES props;
      props.opacity = FOpacity;
      FBrush = D2DContext->CreateRadialGradientBrush({centre, Point2F(0, 0), AWidth, AHeight}, &props,
                                                     StopCollection(FColors));
      break;
    }
    default:
      break;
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
  node.SetAttribute(QStringLiteral("Style"), int32_t(FBrushStyle));
  node.SetAttribute(QStringLiteral("Rotation"), FRotation);
  node.SetAttribute(QStringLiteral("Opacity"), FOpacity);
  node.SetAttribute(QStringLiteral("Thickness"), FThickness);
  FColors.SaveToXML(node);
  return node;
}

void TKPropProgressBar::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropShape::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  int32_t style = 0;
  // A style number the program does not know is not taken over.
  if (AXMLNode.ReadAttribute(QStringLiteral("Style"), style) && style >= brsSolid && style <= brsEraseBackGround)
    FBrushStyle = TKBrushStyle(style);
  AXMLNode.ReadAttribute(QStringLiteral("Rotation"), FRotation);
  AXMLNode.ReadAttribute(QStringLiteral("Opacity"), FOpacity);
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
  FColors = source->FColors;
  FThickness = source->FThickness;
}
