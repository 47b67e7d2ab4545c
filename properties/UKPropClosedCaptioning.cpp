/*
 * Holds the font, colours, box opacities and alignment of closed captions and moves them to and
 * from XML. Nothing is drawn here; the values are only kept for whoever lays out the captions. The
 * saving, loading and copying methods name the same eight fields, so a new field has to be added
 * to all three or it is lost on one of the ways.
 */
#include "properties/UKPropClosedCaptioning.h"

TKPropClosedCaptioning::TKPropClosedCaptioning() {
  FPropertyType = ptClosedCaptioning;
  // Captions show until the user switches them off.
  SetChecked(true);
}

// The base class supplies the node that the attributes are written to.
TXmlNode TKPropClosedCaptioning::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("FontName"), FFontName);
  node.SetAttribute(QStringLiteral("FontColor"), int32_t(FFontColor));
  node.SetAttribute(QStringLiteral("FontSize"), FFontSize);
  node.SetAttribute(QStringLiteral("BackColor"), int32_t(FBackColor));
  node.SetAttribute(QStringLiteral("BackOpacity"), FBackOpacity);
  node.SetAttribute(QStringLiteral("WindowColor"), int32_t(FWindowColor));
  node.SetAttribute(QStringLiteral("WindowOpacity"), FWindowOpacity);
  node.SetAttribute(QStringLiteral("AlignmentH"), int32_t(FAlignmentH));
  return node;
}

void TKPropClosedCaptioning::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  // The base class is given the node before this test, a null one included.
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("FontName"), FFontName);
  AXMLNode.ReadAttribute(QStringLiteral("FontColor"), FFontColor);
  AXMLNode.ReadAttribute(QStringLiteral("FontSize"), FFontSize);
  AXMLNode.ReadAttribute(QStringLiteral("BackColor"), FBackColor);
  AXMLNode.ReadAttribute(QStringLiteral("BackOpacity"), FBackOpacity);
  AXMLNode.ReadAttribute(QStringLiteral("WindowColor"), FWindowColor);
  AXMLNode.ReadAttribute(QStringLiteral("WindowOpacity"), FWindowOpacity);
  // Read at full width and tested before narrowing: a stored 258 cast straight to a byte would
  // become 2 and pass for centre.
  int32_t alignment = 0;
  // A byte field: a stored value outside 0 to 3 would not be an alignment the text layout knows.
  if (AXMLNode.ReadAttribute(QStringLiteral("AlignmentH"), alignment) && alignment >= 0 && alignment <= 3)
    FAlignmentH = uint8_t(alignment);
}

void TKPropClosedCaptioning::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropClosedCaptioning*>(&ASource);
  if (!source) return;
  FFontName = source->FFontName;
  FFontColor = source->FFontColor;
  FFontSize = source->FFontSize;
  FBackColor = source->FBackColor;
  FBackOpacity = source->FBackOpacity;
  FWindowColor = source->FWindowColor;
  FWindowOpacity = source->FWindowOpacity;
  FAlignmentH = source->FAlignmentH;
}
