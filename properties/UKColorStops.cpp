#include "properties/UKColorStops.h"

void TKColorList::GetColor(int AIndex, TKColor& AColor) const {
  if (AIndex < 0 || AIndex >= NrColors()) {
    AColor = TKColor();
    return;
  }
  AColor = FColors[size_t(AIndex)];
}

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
  // Only elements are stops: a comment or stray text must not empty the list.
  const QList<TXmlNode> children = AXMLNode.ChildElements();
  if (children.isEmpty()) return;
  std::vector<TKColor> stops;
  stops.reserve(size_t(children.size()) + 1);
  TKColor stop{0, 0, 1};
  for (const TXmlNode& child : children) {
    child.ReadAttribute(QStringLiteral("Color"), stop.Color);
    child.ReadAttribute(QStringLiteral("Position"), stop.Position);
    child.ReadAttribute(QStringLiteral("Opacity"), stop.Opacity);
    stops.push_back(stop);
  }
  if (stops.size() < 2) stops.push_back(stops.back());
  FColors = std::move(stops);
}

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
