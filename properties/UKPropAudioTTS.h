#pragma once
// The text and the voice settings of a text-to-speech object.

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"

class TKPropAudioTTS : public TKPropBase, public IKTextModel {
public:
  TKPropAudioTTS();

  const TKTTSRecord& TTSRecord() const { return FTTSRecord; }
  void SetTTSRecord(const TKTTSRecord& AValue) { FTTSRecord = AValue; }
  QString Text() const { return FText; }
  void SetText(const QString& AValue) { FText = AValue; }
  QString GetText() const override { return FText; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  // When pasting, the spoken text is kept.
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  TKTTSRecord FTTSRecord;
  QString FText = QStringLiteral("Sample text");
};
