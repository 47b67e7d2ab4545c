/*
 * Sets up audio properties and moves fade-in, volume and fade-out to and from XML and between
 * models. The base class handles its own part of the XML first.
 */
#include "properties/UKPropAudio.h"

TKPropAudio::TKPropAudio() {
  FPropertyType = ptAudio;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

// Runs after the TKPropAudio constructor, so it replaces ptAudio and keeps the other settings made
// there.
TKPropAudioV::TKPropAudioV() { FPropertyType = ptAudioV; }

TXmlNode TKPropAudio::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("FadeIn"), FFadeIN);
  node.SetAttribute(QStringLiteral("Volume"), FVolume);
  node.SetAttribute(QStringLiteral("FadeOut"), FFadeOUT);
  return node;
}

void TKPropAudio::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("FadeIn"), FFadeIN);
  AXMLNode.ReadAttribute(QStringLiteral("Volume"), FVolume);
  AXMLNode.ReadAttribute(QStringLiteral("FadeOut"), FFadeOUT);
}

// Accepts a TKPropAudioV too, since it derives from TKPropAudio. The property type and checked
// state are not copied.
void TKPropAudio::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropAudio*>(&ASource);
  if (!source) return;
  FFadeIN = source->FFadeIN;
  FVolume = source->FVolume;
  FFadeOUT = source->FFadeOUT;
}
