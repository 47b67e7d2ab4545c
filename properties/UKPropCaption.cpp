/*
 * Keeps a caption's text and style, and turns bare LF breaks into CR LF when the caption is opened
 * from XML.
 */
#include "properties/UKPropCaption.h"

QString NormalizeLineBreaks(const QString& AText) {
  // One CR anywhere leaves the whole text alone, as "a\r\nb" would otherwise become "a\r\r\nb". A
  // text with mixed breaks therefore stays mixed.
  if (AText.contains(QLatin1Char('\r'))) return AText;
  QString text = AText;
  return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

TKPropCaption::TKPropCaption() {
  FPropertyType = ptCaption;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

TXmlNode TKPropCaption::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Caption"), FCaption);
  node.SetAttribute(QStringLiteral("Bold"), FBold);
  node.SetAttribute(QStringLiteral("Italic"), FItalic);
  return node;
}

void TKPropCaption::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  if (!APaste) AXMLNode.ReadAttribute(QStringLiteral("Caption"), FCaption);
  AXMLNode.ReadAttribute(QStringLiteral("Bold"), FBold);
  AXMLNode.ReadAttribute(QStringLiteral("Italic"), FItalic);
  // Runs on a paste too, then on the text that was kept.
  FCaption = NormalizeLineBreaks(FCaption);
}

// Unlike a paste, this takes over the source's text.
void TKPropCaption::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropCaption*>(&ASource);
  if (!source) return;
  FCaption = source->FCaption;
  FBold = source->FBold;
  FItalic = source->FItalic;
}
