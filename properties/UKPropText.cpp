#include "properties/UKPropText.h"

#include "properties/UKPropCaption.h"

TKPropText::TKPropText() { FPropertyType = ptText; }

TXmlNode TKPropText::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Text"), FText);
  return node;
}

void TKPropText::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  if (!APaste) AXMLNode.ReadAttribute(QStringLiteral("Text"), FText);
  FText = NormalizeLineBreaks(FText);
}

void TKPropText::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropText*>(&ASource);
  if (!source) return;
  FText = source->FText;
}
