/*
 * Keeps the colour stops of a gradient, loads and saves them as XML, and turns them into Direct2D
 * brushes. CreateStopsBrush is the widest entry: it makes a solid brush from the first stop or
 * passes on to CreateGradientBrush, which gets its stops from CreateGradientStops. All brushes
 * come from the shared D2DContext, and without it the result is null. TKStopsBrush saves and loads
 * the style, rotation and opacity that go with such a list.
 */
#include "properties/UKColorStops.h"

#include "foundation/UKDX12Base.h"
#include "foundation/UKLimits.h"
#include "model/UKProjectLimits.h"

// An index out of range gives a default stop, which EaseFirstTwo relies on for lists with fewer
// than two stops.
void TKColorList::GetColor(int AIndex, TKColor& AColor) const {
  if (AIndex < 0 || AIndex >= NrColors()) {
    AColor = TKColor();
    return;
  }
  AColor = FColors[size_t(AIndex)];
}

// Never grows the list; an index out of range is ignored.
void TKColorList::SetColor(int AIndex, TColor AColor, float APosition, float AOpacity) {
  if (AIndex < 0 || AIndex >= NrColors()) return;
  FColors[size_t(AIndex)] = {AColor, APosition, AOpacity};
}

void TKColorList::SaveToXML(TXmlNode AXMLNode) const {
  for (const TKColor& stop : FColors) {
    TXmlNode node = AXMLNode.AddChild(QStringLiteral("Color"));
    node.SetAttribute(QStringLiteral("Color"), uint32_t(stop.Color));
    node.SetAttribute(QStringLiteral("Position"), stop.Position);
    node.SetAttribute(QStringLiteral("Opacity"), stop.Opacity);
  }
}

void TKColorList::OpenFromXML(TXmlNode AXMLNode) {
  // Counted before anything is made of them.
  int stopCount = 0;
  // Stops at the first element past the limit, so FColors still holds its earlier stops when the
  // error is thrown.
  for (QDomElement e = AXMLNode.Element().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    if (++stopCount > limits::kMaxColorStops)
      throw ELimitError(QStringLiteral("A gradient holds more than %1 colour stops.")
                            .arg(LimitNumber(limits::kMaxColorStops))
                            .toStdString());
  // Only elements are stops: a comment or stray text must not empty the list.
  const QList<TXmlNode> children = AXMLNode.ChildElements();
  // Without stops in the XML the list keeps what it had.
  if (children.isEmpty()) return;
  std::vector<TKColor> stops;
  stops.reserve(size_t(children.size()) + 1);
  // Declared outside the loop, so the reads for each child start from the values of the child
  // before it.
  TKColor stop{0, 0, 1};
  for (const TXmlNode& child : children) {
    child.ReadAttribute(QStringLiteral("Color"), stop.Color);
    child.ReadAttribute(QStringLiteral("Position"), stop.Position);
    child.ReadAttribute(QStringLiteral("Opacity"), stop.Opacity);
    stops.push_back(stop);
  }
  // A single stop is doubled, so a loaded list has at least two.
  if (stops.size() < 2) stops.push_back(stops.back());
  FColors = std::move(stops);
}

// Blends position and opacity of the first two stops, while colours come unblended from
// AColorsFrom. Positions 0.2 and 0.6 at APos 0.25 give 0.2 + 0.25 × 0.4 = 0.3. Stops of
// ADestination past the second stay as they are.
void TKColorList::EaseFirstTwo(float APos, const TKColorList& AFrom, const TKColorList& ATo,
                               const TKColorList& AColorsFrom, TKColorList& ADestination) {
  if (ADestination.FColors.size() < 2) ADestination.FColors.resize(2, TKColor{0, 0, 1});
  for (int i = 0; i < 2; ++i) {
    TKColor a, b, c;
    AFrom.GetColor(i, a);
    ATo.GetColor(i, b);
    AColorsFrom.GetColor(i, c);
    ADestination.FColors[size_t(i)] = {c.Color, a.Position + APos * (b.Position - a.Position),
                                       a.Opacity + APos * (b.Opacity - a.Opacity)};
  }
}

// Stops at 0.25 and 0.75 are handed over as four, at 0, 0.25, 0.75 and 1.
ID2D1GradientStopCollection CreateGradientStops(const TKColorList& AColors) {
  const std::vector<TKColor>& colors = AColors.Colors();
  if (colors.empty() || !D2DContext) return nullptr;
  std::vector<D2D1_GRADIENT_STOP> stops;
  stops.reserve(colors.size() + 2);
  // The extra ends make the first colour fill everything before the first stop and the last
  // colour everything after the last.
  stops.push_back({0, TColorToD2DColor(colors.front().Color, colors.front().Opacity)});
  for (const TKColor& c : colors) stops.push_back({c.Position, TColorToD2DColor(c.Color, c.Opacity)});
  stops.push_back({1, TColorToD2DColor(colors.back().Color, colors.back().Opacity)});
  return D2DContext->CreateGradientStopCollection(stops.data(), uint32_t(stops.size()), D2D1_EXTEND_MODE_CLAMP);
}

ID2D1Brush CreateGradientBrush(TKBrushStyle AStyle, const TKColorList& AColors, float ARotation, float AOpacity,
                               float AWidth, float AHeight, bool ATranslate) {
  if (AStyle != brsGradientLinear && AStyle != brsGradientRadial) return nullptr;
  const ID2D1GradientStopCollection stops = CreateGradientStops(AColors);
  if (!stops) return nullptr;
  // ATranslate puts the origin at the rectangle's centre. For 200 × 100 the line then runs from
  // (-100, -50) to (100, -50) around (0, 0); otherwise from (0, 0) to (200, 0) around (100, 50).
  const float tx = ATranslate ? AWidth / 2 : 0;
  const float ty = ATranslate ? AHeight / 2 : 0;
  const D2D1_POINT_2F centre{AWidth / 2 - tx, AHeight / 2 - ty};
  D2D1_BRUSH_PROPERTIES props;
  props.opacity = AOpacity;
  if (AStyle == brsGradientLinear) {
    // An ARotation of 90 leaves the line horizontal and 0 gives it a quarter turn. Its length
    // stays AWidth at every angle.
    props.transform = D2D1_MATRIX_3X2_F::Rotation(90 - ARotation, centre);
    return D2DContext->CreateLinearGradientBrush({{-tx, -ty}, {AWidth - tx, -ty}}, &props, stops);
  }
  // The radii are the full width and height, so the middle of each edge lies at 0.5 of the
  // gradient and the corners at about 0.71.
  return D2DContext->CreateRadialGradientBrush({centre, {0, 0}, AWidth, AHeight}, &props, stops);
}

ID2D1Brush CreateStopsBrush(TKBrushStyle AStyle, const TKColorList& AColors, float ARotation, float AOpacity,
                            float AWidth, float AHeight, bool ATranslate) {
  // A solid brush takes only AOpacity; a gradient applies it on top of each stop's own opacity.
  if (AStyle == brsSolid) {
    if (!D2DContext || AColors.NrColors() == 0) return nullptr;
    return D2DContext->CreateSolidColorBrush(TColorToD2DColor(AColors.Colors().front().Color, AOpacity));
  }
  return CreateGradientBrush(AStyle, AColors, ARotation, AOpacity, AWidth, AHeight, ATranslate);
}

// The style is saved as its enumerator's number, so renumbering TKBrushStyle would change what
// saved files mean.
void TKStopsBrush::SaveBrushAttributes(TXmlNode ANode) const {
  ANode.SetAttribute(QStringLiteral("Style"), int32_t(FBrushStyle));
  ANode.SetAttribute(QStringLiteral("Rotation"), FRotation);
  ANode.SetAttribute(QStringLiteral("Opacity"), FOpacity);
}

void TKStopsBrush::OpenBrushAttributes(TXmlNode ANode) {
  int32_t style = 0;
  // Read into a plain integer and checked before the cast; a number outside the range leaves
  // FBrushStyle unchanged.
  if (ANode.ReadAttribute(QStringLiteral("Style"), style) && style >= brsSolid && style <= brsEraseBackGround)
    FBrushStyle = TKBrushStyle(style);
  ANode.ReadAttribute(QStringLiteral("Rotation"), FRotation);
  ANode.ReadAttribute(QStringLiteral("Opacity"), FOpacity);
}
