#pragma once
// The text of a text object, or the text laid over a picture, with its look: the words, the font,
// the alignment, the fill brush (a colour, a gradient, another object's picture, or the erase
// style that cuts the text out of the object's fill), underline, strikethrough and outline. The
// text painter lays it out and asks it for the brushes.

#include "model/UKPropBase.h"
#include "properties/UKColorStops.h"

class TKProject;

class TKPropText : public TKPropBase, public IKTextModel, public TKStopsBrush {
public:
  TKPropText();

  int32_t BitmapCode() const { return FBitmapCode; }
  void SetBitmapCode(int32_t AValue) { FBitmapCode = AValue; }
  QString FontName() const { return FFontName; }
  void SetFontName(const QString& AValue) { FFontName = AValue; }
  float FontSize() const { return FFontSize; }
  void SetFontSize(float AValue) { FFontSize = AValue; }
  bool Bold() const { return FBold; }
  void SetBold(bool AValue) { FBold = AValue; }
  bool Italic() const { return FItalic; }
  void SetItalic(bool AValue) { FItalic = AValue; }
  bool Underline() const { return FUnderline; }
  void SetUnderline(bool AValue) { FUnderline = AValue; }
  bool UnderlineTC() const { return FUnderlineTC; }
  void SetUnderlineTC(bool AValue) { FUnderlineTC = AValue; }
  TColor UnderlineColor() const { return FUnderlineColor; }
  void SetUnderlineColor(TColor AValue) { FUnderlineColor = AValue; }
  bool Strike() const { return FStrike; }
  void SetStrike(bool AValue) { FStrike = AValue; }
  bool StrikeTC() const { return FStrikeTC; }
  void SetStrikeTC(bool AValue) { FStrikeTC = AValue; }
  TColor StrikeColor() const { return FStrikeColor; }
  void SetStrikeColor(TColor AValue) { FStrikeColor = AValue; }
  TColor OutlineColor() const { return FOutlineColor; }
  void SetOutlineColor(TColor AValue) { FOutlineColor = AValue; }
  float OutlineSize() const { return FOutlineSize; }
  void SetOutlineSize(float AValue) { FOutlineSize = AValue; }
  QString Text() const { return FText; }
  void SetText(const QString& AValue) { FText = AValue; }
  QString GetText() const override { return FText; }
  uint8_t AlignmentH() const { return FAlignmentH; }
  void SetAlignmentH(uint8_t AValue) { FAlignmentH = AValue; }
  uint8_t AlignmentV() const { return FAlignmentV; }
  void SetAlignmentV(uint8_t AValue) { FAlignmentV = AValue; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue) { FWordWrap = AValue; }

  // The fill brush for a text area of AWidth × AHeight (ATranslate: the area is centred on the
  // origin), kept until the next call: a solid colour (also for the erase style), a gradient, or
  // the picture of the project's media object BitmapCode (the solid colour when it has none).
  ID2D1Brush Brush(float AWidth, float AHeight, bool ATranslate, TKProject* AProject);
  // Solid brushes of the outline, underline and strikethrough colours, each kept until the next call.
  ID2D1Brush OutlineBrush();
  ID2D1Brush UnderlineBrush();
  ID2D1Brush StrikeBrush();

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  // When pasting, the words are kept. A text with LF line breaks only gets CR LF.
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  int32_t FBitmapCode = 0;
  QString FFontName = QStringLiteral("Segoe UI");
  float FFontSize = 32;
  bool FBold = false;
  bool FItalic = false;
  bool FUnderline = false;
  bool FUnderlineTC = true;
  TColor FUnderlineColor = 0;
  bool FStrike = false;
  bool FStrikeTC = true;
  TColor FStrikeColor = 255;  // red
  TColor FOutlineColor = 0;
  float FOutlineSize = 0;
  QString FText = QStringLiteral("Sample text");  // lines separated by CR LF
  uint8_t FAlignmentH = 2;                        // 0 leading, 1 trailing, 2 centre, 3 justified
  uint8_t FAlignmentV = 2;                        // 0 top, 1 bottom, 2 centre
  bool FWordWrap = true;
  ID2D1Brush FBrush, FOutlineBrush, FUnderlineBrush, FStrikeBrush;
};
