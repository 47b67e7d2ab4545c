/*
 * Holds the defaults of a text-to-speech property and moves its text and voice record to and from
 * XML and between models. The settings of both speech interfaces are kept side by side, whichever
 * one API selects.
 */
#include "properties/UKPropAudioTTS.h"

TKPropAudioTTS::TKPropAudioTTS() {
  FPropertyType = ptAudioTTS;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
  FTTSRecord.API = 0;
  FTTSRecord.SAPI_Rate = 0;
  FTTSRecord.SAPI_Volume = 100;
  FTTSRecord.Google_Lang = 12;
  FTTSRecord.Google_Voice = 80;
  FTTSRecord.Google_Rate = 100;
  FTTSRecord.Google_Volume = 0;
}

// Writes the SAPI and Google settings regardless of API, so the unselected set survives saving and
// loading.
TXmlNode TKPropAudioTTS::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Text"), FText);
  node.SetAttribute(QStringLiteral("API"), FTTSRecord.API);
  node.SetAttribute(QStringLiteral("SAPI_Voice"), FTTSRecord.SAPI_Voice.Get());
  node.SetAttribute(QStringLiteral("SAPI_Rate"), FTTSRecord.SAPI_Rate);
  node.SetAttribute(QStringLiteral("SAPI_Volume"), FTTSRecord.SAPI_Volume);
  node.SetAttribute(QStringLiteral("Google_Lang"), FTTSRecord.Google_Lang);
  node.SetAttribute(QStringLiteral("Google_Voice"), FTTSRecord.Google_Voice);
  node.SetAttribute(QStringLiteral("Google_Rate"), FTTSRecord.Google_Rate);
  node.SetAttribute(QStringLiteral("Google_Volume"), FTTSRecord.Google_Volume);
  return node;
}

void TKPropAudioTTS::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  // Pasting spares only the text; API and the voice settings below are still read.
  if (!APaste) AXMLNode.ReadAttribute(QStringLiteral("Text"), FText);
  AXMLNode.ReadAttribute(QStringLiteral("API"), FTTSRecord.API);
  QString voice;
  // The voice goes through a local string because the record exposes it by Get and Set. Set runs
  // only when the read succeeds, otherwise the empty local would replace the current voice.
  if (AXMLNode.ReadAttribute(QStringLiteral("SAPI_Voice"), voice)) FTTSRecord.SAPI_Voice.Set(voice);
  AXMLNode.ReadAttribute(QStringLiteral("SAPI_Rate"), FTTSRecord.SAPI_Rate);
  AXMLNode.ReadAttribute(QStringLiteral("SAPI_Volume"), FTTSRecord.SAPI_Volume);
  AXMLNode.ReadAttribute(QStringLiteral("Google_Lang"), FTTSRecord.Google_Lang);
  AXMLNode.ReadAttribute(QStringLiteral("Google_Voice"), FTTSRecord.Google_Voice);
  AXMLNode.ReadAttribute(QStringLiteral("Google_Rate"), FTTSRecord.Google_Rate);
  AXMLNode.ReadAttribute(QStringLiteral("Google_Volume"), FTTSRecord.Google_Volume);
}

// Unlike a paste, this takes over the text as well. A source of another type changes nothing.
void TKPropAudioTTS::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropAudioTTS*>(&ASource);
  if (!source) return;
  FTTSRecord = source->FTTSRecord;
  FText = source->FText;
}
