#include "properties/UKPropTransition.h"

#include "foundation/UKSettings.h"

TKPropTransition::TKPropTransition() {
  FPropertyType = ptTrIn;
  FChecked = true;
  FDuration = Settings.DefaultTransitionDuration;
  // A default too short to see starts switched off, with a usable length for when it is switched on.
  if (FDuration < 100) {
    FChecked = false;
    FDuration = 500;
  }
}

TKPropTransitionIn::TKPropTransitionIn() { FPropertyType = ptTrIn; }

TKPropTransitionOut::TKPropTransitionOut() { FPropertyType = ptTrOut; }

TKPropTransitionObj::TKPropTransitionObj() {
  FPropertyType = ptTransitionObj;
  FName = QStringLiteral("Custom In");
  FUseCheckBox = false;
  FExpanded = true;
}

TXmlNode TKPropTransition::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("TType"), FType);
  node.SetAttribute(QStringLiteral("Name"), FName);
  node.SetAttribute(QStringLiteral("Duration"), FDuration);
  node.SetAttribute(QStringLiteral("Ease"), FEase);
  node.SetAttribute(QStringLiteral("CenterX"), FCenterX);
  node.SetAttribute(QStringLiteral("CenterY"), FCenterY);
  node.SetAttribute(QStringLiteral("BorderSize"), FBorderSize);
  node.SetAttribute(QStringLiteral("BorderType"), FBorderType);
  node.SetAttribute(QStringLiteral("Background"), FIncludeBack);
  node.SetAttribute(QStringLiteral("Color"), uint32_t(FColor));
  node.SetAttribute(QStringLiteral("Direction"), FDirection);
  node.SetAttribute(QStringLiteral("MoveDirection"), FMoveDirection);
  node.SetAttribute(QStringLiteral("Scale"), FScale);
  node.SetAttribute(QStringLiteral("Fade"), FFade);
  node.SetAttribute(QStringLiteral("Spin"), FSpin);
  return node;
}

void TKPropTransition::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("TType"), FType);
  AXMLNode.ReadAttribute(QStringLiteral("Name"), FName);
  AXMLNode.ReadAttribute(QStringLiteral("Duration"), FDuration);
  AXMLNode.ReadAttribute(QStringLiteral("Ease"), FEase);
  AXMLNode.ReadAttribute(QStringLiteral("CenterX"), FCenterX);
  AXMLNode.ReadAttribute(QStringLiteral("CenterY"), FCenterY);
  AXMLNode.ReadAttribute(QStringLiteral("BorderSize"), FBorderSize);
  AXMLNode.ReadAttribute(QStringLiteral("BorderType"), FBorderType);
  AXMLNode.ReadAttribute(QStringLiteral("Background"), FIncludeBack);
  AXMLNode.ReadAttribute(QStringLiteral("Color"), FColor);
  AXMLNode.ReadAttribute(QStringLiteral("Direction"), FDirection);
  AXMLNode.ReadAttribute(QStringLiteral("MoveDirection"), FMoveDirection);
  AXMLNode.ReadAttribute(QStringLiteral("Scale"), FScale);
  AXMLNode.ReadAttribute(QStringLiteral("Fade"), FFade);
  AXMLNode.ReadAttribute(QStringLiteral("Spin"), FSpin);
}

void TKPropTransition::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropTransition*>(&ASource);
  if (!source) return;
  FType = source->FType;
  FName = source->FName;
  FDuration = source->FDuration;
  FEase = source->FEase;
  FCenterX = source->FCenterX;
  FCenterY = source->FCenterY;
  FBorderSize = source->FBorderSize;
  FBorderType = source->FBorderType;
  FColor = source->FColor;
  FDirection = source->FDirection;
  FMoveDirection = source->FMoveDirection;
  FScale = source->FScale;
  FFade = source->FFade;
  FSpin = source->FSpin;
  FIncludeBack = source->FIncludeBack;
}
