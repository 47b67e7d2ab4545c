#pragma once
// The look of all captions of a project and the switch that shows them; held by the project object.
// Opacities are in per cent, 0 drawing no box.

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"

class TKPropClosedCaptioning : public TKPropBase {
public:
  TKPropClosedCaptioning();

  QString FontName() const { return FFontName; }
  void SetFontName(const QString& AValue) { FFontName = AValue; }
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor AValue) { FFontColor = AValue; }
  float FontSize() const { return FFontSize; }
  void SetFontSize(float AValue) { FFontSize = AValue; }
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor AValue) { FBackColor = AValue; }
  float BackOpacity() const { return FBackOpacity; }
  void SetBackOpacity(float AValue) { FBackOpacity = AValue; }
  TColor WindowColor() const { return FWindowColor; }
  void SetWindowColor(TColor AValue) { FWindowColor = AValue; }
  float WindowOpacity() const { return FWindowOpacity; }
  void SetWindowOpacity(float AValue) { FWindowOpacity = AValue; }
  // The text alignment of the caption lines: 0 leading, 1 trailing, 2 centre, 3 justified.
  uint8_t AlignmentH() const { return FAlignmentH; }
  void SetAlignmentH(uint8_t AValue) { FAlignmentH = AValue; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  QString FFontName = QStringLiteral("Arial");
  TColor FFontColor = clWhite;
  float FFontSize = 32;
  TColor FBackColor = clBlack;
  float FBackOpacity = 75;
  TColor FWindowColor = clBlack;
  float FWindowOpacity = 0;
  uint8_t FAlignmentH = 2;
};
