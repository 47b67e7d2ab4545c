/*
 * Blends, saves, loads and copies the settings that lay text along a path. EaseTo writes the state
 * between two keyframes into a third object, while the XML pair and CopyValuesFrom carry the same
 * seven values unblended.
 */
#include "properties/UKPropTextPath.h"

#include "foundation/UKMath.h"

TKPropTextPath::TKPropTextPath() {
  FPropertyType = ptTextPath;
  // This property works without a check box, so it is switched on from the start.
  FUseCheckBox = false;
  FChecked = true;
}

void TKPropTextPath::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropTextPath*>(ATo);
  auto* dest = dynamic_cast<TKPropTextPath*>(ADestination);
  // The casts turn null and foreign types alike into null, and the destination then stays
  // untouched.
  if (!to || !dest) return;
  // The kinds are labels, not amounts: halfway between 1 and 3 would come 2, an unrelated path.
  dest->FPathType = FPathType;
  // From 0.2 to 0.6 at APos 0.25 gives 0.3.
  dest->FOffset = Lerp(APos, FOffset, to->FOffset);
  dest->FAdjust = Lerp(APos, FAdjust, to->FAdjust);
  dest->FMLeft = Lerp(APos, FMLeft, to->FMLeft);
  dest->FMTop = Lerp(APos, FMTop, to->FMTop);
  dest->FMRight = Lerp(APos, FMRight, to->FMRight);
  dest->FMBottom = Lerp(APos, FMBottom, to->FMBottom);
}

TXmlNode TKPropTextPath::SaveToXML(TXmlNode AXMLNode) const {
  // OpenFromXML reads these same attribute names, so change both together.
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Offset"), FOffset);
  node.SetAttribute(QStringLiteral("PathType"), FPathType);
  node.SetAttribute(QStringLiteral("Adjust"), FAdjust);
  node.SetAttribute(QStringLiteral("MLeft"), FMLeft);
  node.SetAttribute(QStringLiteral("MTop"), FMTop);
  node.SetAttribute(QStringLiteral("MRight"), FMRight);
  node.SetAttribute(QStringLiteral("MBottom"), FMBottom);
  return node;
}

void TKPropTextPath::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("Offset"), FOffset);
  AXMLNode.ReadAttribute(QStringLiteral("PathType"), FPathType);
  AXMLNode.ReadAttribute(QStringLiteral("Adjust"), FAdjust);
  AXMLNode.ReadAttribute(QStringLiteral("MLeft"), FMLeft);
  AXMLNode.ReadAttribute(QStringLiteral("MTop"), FMTop);
  AXMLNode.ReadAttribute(QStringLiteral("MRight"), FMRight);
  AXMLNode.ReadAttribute(QStringLiteral("MBottom"), FMBottom);
}

void TKPropTextPath::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropTextPath*>(&ASource);
  // A source of another type leaves the settings as they are.
  if (!source) return;
  FOffset = source->FOffset;
  FPathType = source->FPathType;
  FAdjust = source->FAdjust;
  FMLeft = source->FMLeft;
  FMTop = source->FMTop;
  FMRight = source->FMRight;
  FMBottom = source->FMBottom;
}
