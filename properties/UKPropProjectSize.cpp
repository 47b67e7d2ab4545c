/*
 * Moves the canvas size and the original size between memory, XML and other properties as four
 * plain numbers, without relating one to another.
 */
#include "properties/UKPropProjectSize.h"

TKPropProjectSize::TKPropProjectSize() {
  FPropertyType = ptProjectSize;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

TXmlNode TKPropProjectSize::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Width"), FWidth);
  node.SetAttribute(QStringLiteral("Height"), FHeight);
  node.SetAttribute(QStringLiteral("OriginalWidth"), FOriginalWidth);
  node.SetAttribute(QStringLiteral("OriginalHeight"), FOriginalHeight);
  return node;
}

void TKPropProjectSize::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  // The base gets the node first, even a null one; with a null node the sizes then keep their
  // values.
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Width"), FWidth);
  AXMLNode.ReadAttribute(QStringLiteral("Height"), FHeight);
  AXMLNode.ReadAttribute(QStringLiteral("OriginalWidth"), FOriginalWidth);
  AXMLNode.ReadAttribute(QStringLiteral("OriginalHeight"), FOriginalHeight);
}

void TKPropProjectSize::CopyValuesFrom(const TKPropBase& ASource) {
  // A source of another type changes nothing, and base state such as FChecked is not copied.
  const auto* source = dynamic_cast<const TKPropProjectSize*>(&ASource);
  if (!source) return;
  FWidth = source->FWidth;
  FHeight = source->FHeight;
  FOriginalWidth = source->FOriginalWidth;
  FOriginalHeight = source->FOriginalHeight;
}
