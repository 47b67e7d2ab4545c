/*
 * Holds a key combination with its display style and sound, and saves, loads and copies them.
 * Pasting and copying differ: a paste from XML leaves the keys alone, while CopyValuesFrom takes
 * them too.
 */
#include "properties/UKPropKeystroke.h"

TKPropKeystroke::TKPropKeystroke() {
  FPropertyType = ptKeystroke;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

TXmlNode TKPropKeystroke::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  // The combination is stored as two attributes, modifiers and key code, which only make sense
  // together.
  node.SetAttribute(QStringLiteral("KeysM"), FKeys.fsModifiers);
  node.SetAttribute(QStringLiteral("KeysK"), FKeys.vk);
  node.SetAttribute(QStringLiteral("Style"), FStyle);
  node.SetAttribute(QStringLiteral("SoundEffect"), FSoundEffect);
  node.SetAttribute(QStringLiteral("SoundVolume"), FSoundVolume);
  return node;
}

void TKPropKeystroke::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  // On a paste the target keeps its own key combination and takes over just the style and sound.
  if (!APaste) {
    AXMLNode.ReadAttribute(QStringLiteral("KeysM"), FKeys.fsModifiers);
    AXMLNode.ReadAttribute(QStringLiteral("KeysK"), FKeys.vk);
  }
  AXMLNode.ReadAttribute(QStringLiteral("Style"), FStyle);
  AXMLNode.ReadAttribute(QStringLiteral("SoundEffect"), FSoundEffect);
  AXMLNode.ReadAttribute(QStringLiteral("SoundVolume"), FSoundVolume);
}

void TKPropKeystroke::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropKeystroke*>(&ASource);
  if (!source) return;
  FKeys = source->FKeys;
  FStyle = source->FStyle;
  FSoundEffect = source->FSoundEffect;
  FSoundVolume = source->FSoundVolume;
}
