/*
 * Keeps the four settings of a video action and moves them to and from XML and between property
 * objects. The constructor starts it checked and without a check box, and saving and loading each
 * let the base class do its share first.
 */
#include "properties/UKPropVideoAction.h"

TKPropVideoAction::TKPropVideoAction() {
  FPropertyType = ptVideoAction;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

TXmlNode TKPropVideoAction::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Action"), FAction);
  node.SetAttribute(QStringLiteral("URL"), FURL);
  node.SetAttribute(QStringLiteral("Window"), FWindow);
  node.SetAttribute(QStringLiteral("MarkerCode"), FMarkerCode);
  return node;
}

void TKPropVideoAction::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Action"), FAction);
  AXMLNode.ReadAttribute(QStringLiteral("URL"), FURL);
  AXMLNode.ReadAttribute(QStringLiteral("Window"), FWindow);
  AXMLNode.ReadAttribute(QStringLiteral("MarkerCode"), FMarkerCode);
}

// A source of another type leaves this object unchanged, and the base class's own state is not
// copied here.
void TKPropVideoAction::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropVideoAction*>(&ASource);
  if (!source) return;
  FAction = source->FAction;
  FURL = source->FURL;
  FWindow = source->FWindow;
  FMarkerCode = source->FMarkerCode;
}
