#include "properties/UKPropPlacement.h"

namespace {
float Lerp(float APos, float a, float b) { return a + APos * (b - a); }

// A text child that exists and holds a value.
template <class T>
void ReadText(const TXmlNode& AParent, const QString& AName, T& AValue) {
  const TXmlNode child = AParent.ChildNode(AName);
  if (child.IsNull()) return;
  const QString text = child.Text();
  if (text.isEmpty()) return;
  if constexpr (std::is_same_v<T, bool>)
    AValue = XmlStrToBool(text, child.DecimalSeparator());
  else
    AValue = child.TextToSingle(text);
}

void WriteSize(TXmlNode AParent, const QString& AName, D2D1_SIZE_F ASize) {
  TXmlNode node = AParent.AddChild(AName);
  node.SetAttribute(QStringLiteral("Width"), ASize.width);
  node.SetAttribute(QStringLiteral("Height"), ASize.height);
}

void ReadSize(const TXmlNode& AParent, const QString& AName, D2D1_SIZE_F& ASize) {
  const TXmlNode node = AParent.ChildNode(AName);
  if (node.IsNull()) return;
  node.ReadAttribute(QStringLiteral("Width"), ASize.width);
  node.ReadAttribute(QStringLiteral("Height"), ASize.height);
}
}  // namespace

TKPropPlacement::TKPropPlacement() {
  FPropertyType = ptPlacement;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

void TKPropPlacement::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropPlacement*>(ATo);
  auto* dest = dynamic_cast<TKPropPlacement*>(ADestination);
  if (!to || !dest) return;
  dest->FPosition = {Lerp(APos, FPosition.x, to->FPosition.x), Lerp(APos, FPosition.y, to->FPosition.y)};
  dest->FSize = {Lerp(APos, FSize.width, to->FSize.width), Lerp(APos, FSize.height, to->FSize.height)};
  dest->FRotationX = Lerp(APos, FRotationX, to->FRotationX);
  dest->FRotationY = Lerp(APos, FRotationY, to->FRotationY);
  dest->FRotationZ = Lerp(APos, FRotationZ, to->FRotationZ);
  dest->FOpacity = Lerp(APos, FOpacity, to->FOpacity);
  dest->FScale = Lerp(APos, FScale, to->FScale);
  dest->FIntrinsicRotations = FIntrinsicRotations;
  dest->FAspectRatio = FAspectRatio;
  dest->FOriginalSize = FOriginalSize;
  // Between keyframes the object cannot be dragged.
  dest->FLocked = true;
}

TXmlNode TKPropPlacement::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  TXmlNode position = node.AddChild(QStringLiteral("Position"));
  position.SetAttribute(QStringLiteral("X"), FPosition.x);
  position.SetAttribute(QStringLiteral("Y"), FPosition.y);
  WriteSize(node, QStringLiteral("Size"), FSize);
  node.AddChild(QStringLiteral("RotationX")).SetText(FRotationX);
  node.AddChild(QStringLiteral("RotationY")).SetText(FRotationY);
  node.AddChild(QStringLiteral("RotationZ")).SetText(FRotationZ);
  node.AddChild(QStringLiteral("IntrinsicRotations")).SetText(FIntrinsicRotations);
  node.AddChild(QStringLiteral("Opacity")).SetText(FOpacity);
  node.AddChild(QStringLiteral("Scale")).SetText(FScale);
  node.AddChild(QStringLiteral("AspectRatio")).SetText(FAspectRatio);
  WriteSize(node, QStringLiteral("OriginalSize"), FOriginalSize);
  node.AddChild(QStringLiteral("Locked")).SetText(FLocked);
  return node;
}

void TKPropPlacement::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  const TXmlNode position = AXMLNode.ChildNode(QStringLiteral("Position"));
  if (!position.IsNull()) {
    position.ReadAttribute(QStringLiteral("X"), FPosition.x);
    position.ReadAttribute(QStringLiteral("Y"), FPosition.y);
  }
  ReadSize(AXMLNode, QStringLiteral("Size"), FSize);
  ReadSize(AXMLNode, QStringLiteral("OriginalSize"), FOriginalSize);
  ReadText(AXMLNode, QStringLiteral("RotationX"), FRotationX);
  ReadText(AXMLNode, QStringLiteral("RotationY"), FRotationY);
  ReadText(AXMLNode, QStringLiteral("Rotation"), FRotationZ);  // the older name
  ReadText(AXMLNode, QStringLiteral("RotationZ"), FRotationZ);
  ReadText(AXMLNode, QStringLiteral("IntrinsicRotations"), FIntrinsicRotations);
  ReadText(AXMLNode, QStringLiteral("Opacity"), FOpacity);
  ReadText(AXMLNode, QStringLiteral("Scale"), FScale);
  ReadText(AXMLNode, QStringLiteral("AspectRatio"), FAspectRatio);
  ReadText(AXMLNode, QStringLiteral("Locked"), FLocked);
}

void TKPropPlacement::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropPlacement*>(&ASource);
  if (!source) return;
  FPosition = source->FPosition;
  FSize = source->FSize;
  FRotationX = source->FRotationX;
  FRotationY = source->FRotationY;
  FRotationZ = source->FRotationZ;
  FIntrinsicRotations = source->FIntrinsicRotations;
  FOpacity = source->FOpacity;
  FScale = source->FScale;
  FAspectRatio = source->FAspectRatio;
  FOriginalSize = source->FOriginalSize;
  FLocked = source->FLocked;
}
