#include "properties/UKPropShape.h"

TKPropShape::TKPropShape() {
  FPropertyType = ptShape;
  FUseCheckBox = false;
  FChecked = true;
}

TXmlNode TKPropShape::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("ShapeName"), FShapeName);
  node.SetAttribute(QStringLiteral("Roundness"), FRoundness);
  return node;
}

void TKPropShape::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("ShapeName"), FShapeName);
  AXMLNode.ReadAttribute(QStringLiteral("Roundness"), FRoundness);
}

void TKPropShape::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropShape*>(&ASource);
  if (!source) return;
  FShapeName = source->FShapeName;
  FRoundness = source->FRoundness;
}
