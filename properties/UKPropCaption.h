#pragma once
// The text of one caption object, bold or italic.

#include "model/UKProjectCaptions.h"
#include "model/UKPropBase.h"

class TKPropCaption : public TKPropBase, public IKTextModel, public IKCaptionModel {
public:
  TKPropCaption();

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& AValue) { FCaption = AValue; }
  bool Bold() const { return FBold; }
  void SetBold(bool AValue) { FBold = AValue; }
  bool Italic() const { return FItalic; }
  void SetItalic(bool AValue) { FItalic = AValue; }
  QString GetText() const override { return FCaption; }
  void SetCaptionText(const QString& AText) override { FCaption = AText; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  // When pasting, the caption's text is kept. A text with LF line breaks only gets CR LF.
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  QString FCaption = QStringLiteral("Caption");  // lines separated by CR LF
  bool FBold = false;
  bool FItalic = false;
};

// Line breaks as CR LF for a text that holds LF alone.
QString NormalizeLineBreaks(const QString& AText);
