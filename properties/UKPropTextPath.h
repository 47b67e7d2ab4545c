#pragma once
// How an object's text is laid out: the path its letters run along, how far along the path the
// text is shifted, how strongly the path bends, and the margins between the object's text box and
// the area that holds the text.

#include "model/UKPropBase.h"

class TKPropTextPath : public TKPropBase {
public:
  TKPropTextPath();

  float Offset() const { return FOffset; }
  void SetOffset(float AValue) { FOffset = AValue; }
  // 0 "Line", 1 "Bézier curve " (an arc), 2 "Circle", 3 "Ellipse", 4 "Spiral", 5 "Sinusoid"
  int32_t PathType() const { return FPathType; }
  void SetPathType(int32_t AValue) { FPathType = AValue; }
  float PathAdjust() const { return FAdjust; }
  void SetPathAdjust(float AValue) { FAdjust = AValue; }
  float MLeft() const { return FMLeft; }
  void SetMLeft(float AValue) { FMLeft = AValue; }
  float MTop() const { return FMTop; }
  void SetMTop(float AValue) { FMTop = AValue; }
  float MRight() const { return FMRight; }
  void SetMRight(float AValue) { FMRight = AValue; }
  float MBottom() const { return FMBottom; }
  void SetMBottom(float AValue) { FMBottom = AValue; }

  // The path kind holds; offset, bend and margins blend.
  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  float FOffset = 0;  // fraction of the path's length
  int32_t FPathType = 0;
  float FAdjust = 0;  // -0.5 to 0.5
  float FMLeft = 0;
  float FMTop = 0;
  float FMRight = 0;
  float FMBottom = 0;
};
