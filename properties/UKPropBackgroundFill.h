#pragma once
// The fill of a shape, text or keystroke box, the background behind a picture and the canvas
// background: a brush style, an angle, an opacity and colour stops, and the brush painters fill
// with.

#include "model/UKPropBase.h"
#include "properties/UKColorStops.h"

class TKPropBackgroundFill : public TKPropBase {
public:
  TKPropBackgroundFill();

  TKBrushStyle BrushStyle() const { return FBrushStyle; }
  void SetBrushStyle(TKBrushStyle AValue) { FBrushStyle = AValue; }
  float Rotation() const { return FRotation; }
  void SetRotation(float AValue) { FRotation = AValue; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }

  void BeginAddColors() { FColors.BeginAddColors(); }
  void AddColor(TColor AColor, float APosition, float AOpacity) { FColors.AddColor(AColor, APosition, AOpacity); }
  void EndAddColors() { FColors.EndAddColors(); }
  void GetColor(int AIndex, TKColor& AColor) const { FColors.GetColor(AIndex, AColor); }
  void SetColor(int AIndex, TColor AColor, float APosition, float AOpacity) {
    FColors.SetColor(AIndex, AColor, APosition, AOpacity);
  }
  int NrColors() const { return FColors.NrColors(); }
  const TKColorList& Colors() const { return FColors; }

  // Makes the brush for a box of AWidth × AHeight (ATranslate: the box is centred on the origin,
  // else its top-left corner is there) and keeps it until the next call. Solid: the first stop's
  // colour at Opacity; gradients: from the stops. Nil for the other styles and without stops, and
  // a caller that gets nil fills nothing.
  ID2D1Brush Brush(float AWidth, float AHeight, bool ATranslate);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  TKBrushStyle FBrushStyle = brsSolid;
  float FRotation = 0;
  float FOpacity = 1;
  TKColorList FColors;
  ID2D1Brush FBrush;
};
