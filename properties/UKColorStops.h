#pragma once
// Colour stops of a gradient and their XML form, shared by the fill, border, text, sketch and
// progress-bar models.

#include <vector>

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/Xml.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DTypes.h"

struct TKColor {
  TColor Color = 0;
  float Position = 0;  // on the gradient, 0 to 1
  float Opacity = 0;   // 0 to 1
  friend bool operator==(const TKColor&, const TKColor&) = default;
};

class TKColorList {
public:
  void BeginAddColors() { FColors.clear(); }
  void AddColor(TColor AColor, float APosition, float AOpacity) { FColors.push_back({AColor, APosition, AOpacity}); }
  void EndAddColors() {}
  // All zeros for an index outside the list.
  void GetColor(int AIndex, TKColor& AColor) const;
  // An index outside the list is ignored.
  void SetColor(int AIndex, TColor AColor, float APosition, float AOpacity);
  int NrColors() const { return int(FColors.size()); }
  const std::vector<TKColor>& Colors() const { return FColors; }

  // One child element "Color" per stop, with "Color", "Position" and "Opacity".
  void SaveToXML(TXmlNode AXMLNode) const;
  // One stop per child element in document order, whatever its name; a missing attribute keeps the
  // previous child's value (the first starts from colour 0, position 0, opacity 1). Without child
  // elements the list stays as it was. A list read with a single stop gets that stop twice, since
  // drawing and interpolation take the first two stops.
  void OpenFromXML(TXmlNode AXMLNode);

  // Writes the first two stops of ADestination (made when missing): the colours from AColorsFrom,
  // positions and opacities from AFrom to ATo at APos.
  static void EaseFirstTwo(float APos, const TKColorList& AFrom, const TKColorList& ATo, const TKColorList& AColorsFrom,
                           TKColorList& ADestination);

  friend bool operator==(const TKColorList&, const TKColorList&) = default;

private:
  std::vector<TKColor> FColors;
};

// A TColor (red in the low byte) with an alpha as a drawing colour.
inline D2D1_COLOR_F TColorToD2DColor(TColor AColor, float AAlpha) {
  return {float(AColor & 0xFF) / 255.f, float((AColor >> 8) & 0xFF) / 255.f, float((AColor >> 16) & 0xFF) / 255.f,
          AAlpha};
}

// The stop collection of a gradient on the shared drawing context: an entry at 0 with the first
// stop, the stops in list order, an entry at 1 with the last stop, each at its own opacity. Nil
// for an empty list or without a drawing context.
ID2D1GradientStopCollection CreateGradientStops(const TKColorList& AColors);
// The linear or radial gradient brush of a box of AWidth × AHeight (ATranslate: the box is
// centred on the origin, else its top-left corner is there): linear along the top edge turned by
// 90 − ARotation degrees about the centre, radial about the centre with the full width and height
// as radii. Nil for any other style.
ID2D1Brush CreateGradientBrush(TKBrushStyle AStyle, const TKColorList& AColors, float ARotation, float AOpacity,
                               float AWidth, float AHeight, bool ATranslate);
// The brush of a fill or border: solid in the first stop's colour (its own opacity plays no part),
// or the gradient above. Nil for any other style or without stops.
ID2D1Brush CreateStopsBrush(TKBrushStyle AStyle, const TKColorList& AColors, float ARotation, float AOpacity,
                            float AWidth, float AHeight, bool ATranslate);

// What a model painted from colour stops holds: the brush style, the gradient's angle, an opacity and
// the stops, with their XML attributes (the stops are written by the model, after its own attributes).
class TKStopsBrush {
public:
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

protected:
  // "Style", "Rotation" and "Opacity"; a style number the program does not know is not taken over.
  void SaveBrushAttributes(TXmlNode ANode) const;
  void OpenBrushAttributes(TXmlNode ANode);

  TKBrushStyle FBrushStyle = brsSolid;
  float FRotation = 0;
  float FOpacity = 1;
  TKColorList FColors;
};
