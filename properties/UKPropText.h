#pragma once
// The text of a text object, or the text laid over a picture, with its look.
// So far the kind, its base state and the text itself; the look, the rest of the XML, the
// interpolation and the layout come with the model.

#include "model/UKPropBase.h"

class TKPropText : public TKPropBase, public IKTextModel {
public:
  TKPropText();

  QString Text() const { return FText; }
  void SetText(const QString& AValue) { FText = AValue; }
  QString GetText() const override { return FText; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  // When pasting, the text is kept. A text with LF line breaks only gets CR LF.
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  QString FText = QStringLiteral("Sample text");  // lines separated by CR LF
};
