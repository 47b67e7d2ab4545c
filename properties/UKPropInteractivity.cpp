/*
 * Holds the click settings of an object and moves them between memory, XML and other properties of
 * the same type. The values pass through as they are, with no range check and no link between
 * them: a URL is saved and copied even while the action is a different one, so it is still there
 * when the user switches back.
 */
#include "properties/UKPropInteractivity.h"

TKPropInteractivity::TKPropInteractivity() {
  FPropertyType = ptInteractivity;
  // A new object is no click area until the user checks the property.
  FUseCheckBox = true;
  FChecked = false;
  FExpanded = false;
}

TXmlNode TKPropInteractivity::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("HandCursor"), FHandCursor);
  node.SetAttribute(QStringLiteral("Event"), FEvent);
  // Event, action and window are saved as bare numbers, so renumbering them would change the
  // meaning of saved projects.
  node.SetAttribute(QStringLiteral("Action"), FAction);
  node.SetAttribute(QStringLiteral("URL"), FURL);
  node.SetAttribute(QStringLiteral("Window"), FWindow);
  node.SetAttribute(QStringLiteral("MarkerCode"), FMarkerCode);
  return node;
}

void TKPropInteractivity::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("HandCursor"), FHandCursor);
  AXMLNode.ReadAttribute(QStringLiteral("Event"), FEvent);
  AXMLNode.ReadAttribute(QStringLiteral("Action"), FAction);
  AXMLNode.ReadAttribute(QStringLiteral("URL"), FURL);
  AXMLNode.ReadAttribute(QStringLiteral("Window"), FWindow);
  AXMLNode.ReadAttribute(QStringLiteral("MarkerCode"), FMarkerCode);
}

// Does nothing for a source of another type, and leaves the checked flag as it is.
void TKPropInteractivity::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropInteractivity*>(&ASource);
  if (!source) return;
  FHandCursor = source->FHandCursor;
  FEvent = source->FEvent;
  FAction = source->FAction;
  FURL = source->FURL;
  FWindow = source->FWindow;
  FMarkerCode = source->FMarkerCode;
}
