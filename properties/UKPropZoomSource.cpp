/*
 * Holds the magnification, centre and rotation of a zoom source, blends them between two keyframes
 * and carries them through XML and copying. The constructor starts it checked and without a check
 * box, and EaseTo accordingly blends without asking for the checked state.
 */
#include "properties/UKPropZoomSource.h"

TKPropZoomSource::TKPropZoomSource() {
  FPropertyType = ptZoomSource;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = false;
}

// Rotation is blended as a plain number: from 350 to 10 it runs down through 180 at half-way and
// does not look for a shorter way round. If either argument is null or of another type, nothing is
// written.
void TKPropZoomSource::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropZoomSource*>(ATo);
  auto* dest = dynamic_cast<TKPropZoomSource*>(ADestination);
  if (!to || !dest) return;
  dest->FZoom = FZoom + APos * (to->FZoom - FZoom);
  dest->FCenterX = FCenterX + APos * (to->FCenterX - FCenterX);
  dest->FCenterY = FCenterY + APos * (to->FCenterY - FCenterY);
  dest->FRotation = FRotation + APos * (to->FRotation - FRotation);
}

TXmlNode TKPropZoomSource::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Zoom"), FZoom);
  node.SetAttribute(QStringLiteral("CenterX"), FCenterX);
  node.SetAttribute(QStringLiteral("CenterY"), FCenterY);
  node.SetAttribute(QStringLiteral("Rotation"), FRotation);
  return node;
}

void TKPropZoomSource::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Zoom"), FZoom);
  AXMLNode.ReadAttribute(QStringLiteral("CenterX"), FCenterX);
  AXMLNode.ReadAttribute(QStringLiteral("CenterY"), FCenterY);
  AXMLNode.ReadAttribute(QStringLiteral("Rotation"), FRotation);
}

void TKPropZoomSource::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropZoomSource*>(&ASource);
  if (!source) return;
  FZoom = source->FZoom;
  FCenterX = source->FCenterX;
  FCenterY = source->FCenterY;
  FRotation = source->FRotation;
}
