/*
 * Turns a stored effect name and intensity into a configured Direct2D effect and returns its
 * output image. Draw looks the name up in the catalogue, and the row found picks a branch that
 * sets the properties of a member effect and connects the input; a dissolve and a colour laid over
 * a picture join two effects. EaseTo fills a destination property with the state between two
 * keyframes, which can be drawn like any other. Saving, loading and copying carry the same five
 * values, so a new value has to be added to each of them.
 */
#include "properties/UKPropEffect.h"

#include <algorithm>
#include <cmath>

#include "foundation/UKCEDissolve.h"
#include "foundation/UKCEFisheyelens.h"
#include "foundation/UKCEGenie.h"
#include "foundation/UKCEGrayscale.h"
#include "foundation/UKCEMagnify.h"
#include "foundation/UKCEPixelate.h"
#include "foundation/UKCERadialblur.h"
#include "foundation/UKCESpinBlur.h"
#include "foundation/UKCESwirl.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

namespace {

// Starts with false for every kind and sets true at the index of each listed one, so
// Kinds({otText}) is true only at size_t(otText). Listing a kind twice changes nothing.
constexpr std::array<bool, ObjectTypeCount> Kinds(std::initializer_list<TKObjectType> AKinds) {
  std::array<bool, ObjectTypeCount> a{};
  for (const TKObjectType k : AKinds) a[size_t(k)] = true;
  return a;
}

constexpr auto AllEight = Kinds({otShape, otImage, otVideo, otScreenRecorder, otBlur, otText, otSketch, otZoomArea});
constexpr auto NoZoomArea = Kinds({otShape, otImage, otVideo, otScreenRecorder, otBlur, otText, otSketch});

// Rows of the catalogue, 0-based.
enum TEffectRow : int {
  // FindEffect casts a catalogue index straight to this enum, so the rows must keep the order of
  // EffectCatalogue: "Swirl" is at index 10 and erSwirl is 10. erNone stays last and equals
  // EffectCount, 12, which no catalogue index reaches.
  erGaussianBlur,
  erDirectionalBlur,
  erRadialBlur,
  erSpinBlur,
  erColorize,
  erGrayscale,
  erPixelate,
  erDissolve,
  erGenie,
  erMagnify,
  erSwirl,
  erFisheyeLens,
  erNone
};

// The row whose name equals AName exactly (letter case included), erNone for any other.
TEffectRow FindEffect(const QString& AName) {
  for (int i = 0; i < EffectCount; ++i)
    if (AName == EffectCatalogue[size_t(i)].Name) return TEffectRow(i);
  return erNone;
}

// Property indexes of the custom effects.
constexpr uint32_t SizeProp = 0, CenterProp = 1, RadiusProp = 2;  // magnify, swirl, fisheye, radial, spin
// SetValue addresses a custom effect's property by number, so these constants must equal the
// indexes under which the effects register their properties. Index 0 has a different meaning from
// effect to effect.
constexpr uint32_t RadiusInProp = 3;                              // swirl, fisheye lens
constexpr uint32_t GrayscaleProp = 0;
constexpr uint32_t GenieProgressProp = 0, GeniePositionProp = 1;

}  // namespace

// clang-format off
const std::array<TKEffectInfo, EffectCount> EffectCatalogue = {{
    {QLatin1String("Gaussian Blur"), AllEight},
    {QLatin1String("Directional Blur"), AllEight},
    {QLatin1String("Radial Blur"), AllEight},
    {QLatin1String("Spin Blur"), NoZoomArea},
    {QLatin1String("Colorize"), AllEight},
    {QLatin1String("Grayscale"), AllEight},
    {QLatin1String("Pixelate"), AllEight},
    {QLatin1String("Dissolve"), Kinds({otShape, otImage, otVideo, otScreenRecorder, otText, otSketch, otZoomArea})},
    {QLatin1String("Genie"), Kinds({otShape, otImage, otVideo, otScreenRecorder, otText, otSketch})},
    {QLatin1String("Magnify"), Kinds({otImage, otBlur, otText, otSketch})},
    {QLatin1String("Swirl"), NoZoomArea},
    {QLatin1String("Fisheye Lens"), NoZoomArea},
}};
// clang-format on

TKPropEffect::TKPropEffect()
    : blureffect(CLSID_D2D1GaussianBlur),
      dirblureffect(CLSID_D2D1DirectionalBlur),
      pixelateeffect(CLSID_CEPixelate),
      colorizeeffect(CLSID_D2D1Flood),
      grayscaleeffect(CLSID_CEGrayscale),
      magnifyeffect(CLSID_CEMagnify),
      swirleffect(CLSID_CESwirl),
      fisheyelensffect(CLSID_CEFisheyelens),
      radialblureffect(CLSID_CERadialblur),
      spinblureffect(CLSID_CESpinBlur),
      displacementmapeffect(CLSID_D2D1DisplacementMap),
      turbulenceeffect(CLSID_D2D1Turbulence),
      dissolveeffect(CLSID_CEDissolve),
      genieeffect(CLSID_CEGenie),
      compositeeffect(CLSID_D2D1Composite) {
  FPropertyType = ptEffect;
}

TKPropEffect::~TKPropEffect() = default;

// The image returned is the live output of a member effect, not a finished bitmap. Drawing again
// with the same effect changes the properties and input behind an image returned earlier, so that
// one should be drawn first.
ID2D1Image TKPropEffect::Draw(const ID2D1Image& AInput, float ACenterX, float ACenterY, bool AImage, float ARadiusout,
                              float ARadiusin) {
  const float I = FIntensity;
  // The picture's size from its bounds: earlier steps may hand in an effect's output, not a bitmap.
  float w = 0, h = 0;
  // Without an input both sizes stay 0, and an automatic radius then comes out as 0.
  if (AInput) {
    const D2D1_RECT_F b = AInput->GetImageLocalBounds();
    // Empty or reversed bounds count as no size, which keeps negative lengths out of the radius
    // and the noise size.
    if (b.right > b.left && b.bottom > b.top) {
      w = b.right - b.left;
      h = b.bottom - b.top;
    }
  }
  const float centreReach = 2 * std::max(ACenterX, ACenterY);
  auto radius = [&]() {
    // Only an exact 0 asks for the automatic radius; any other value is passed on unchanged.
    if (ARadiusout != 0) return ARadiusout;
    // Half the diagonal reaches from the middle of the picture to its corners: 1920 by 1080 gives
    // about 1101. At 3840 by 2160 it would be about 2203, above the limit, so twice the larger
    // centre coordinate is used instead.
    const float r = float(std::sqrt(double(w) * w + double(h) * h) / 2);
    // Very large pictures take the centre's reach, so the effect does not spread thin.
    return r > 1920 ? centreReach : r;
  };
  auto run = [&](const ID2D1Effect& AEffect) {
    AEffect->SetInput(0, AInput);
    return AEffect->GetOutput();
  };
  const D2D1_VECTOR_2F centre{ACenterX, ACenterY};

  switch (FindEffect(FEffectName)) {
    case erGaussianBlur: {
      if (!blureffect) return AInput;
      // The soft border lets the blur fade out beyond the picture's edges, so the output can be
      // larger than the input.
      blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_SOFT));
      // The default intensity of 0.1 gives a standard deviation of 2, and intensity 1 gives 20.
      blureffect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 20 * I);
      return run(blureffect);
    }
    case erDirectionalBlur: {
      if (!dirblureffect) return AInput;
      dirblureffect->SetValue(D2D1_DIRECTIONALBLUR_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_SOFT));
      dirblureffect->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, 20 * I);
      // Direct2D gets the angle measured from the other axis and turning the other way: the
      // default 90 becomes 0, and 0 becomes 90.
      dirblureffect->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, 90 - FAngle);
      return run(dirblureffect);
    }
    case erPixelate: {
      if (!pixelateeffect) return AInput;
      pixelateeffect->SetValue(SizeProp, 20 * I);
      return run(pixelateeffect);
    }
    case erGrayscale: {
      if (!grayscaleeffect) return AInput;
      grayscaleeffect->SetValue(GrayscaleProp, I);
      return run(grayscaleeffect);
    }
    case erGenie: {
      if (!genieeffect) return AInput;
      genieeffect->SetValue(GenieProgressProp, I);
      genieeffect->SetValue(GeniePositionProp, 0.9f);
      return run(genieeffect);
    }
    case erDissolve: {
      if (!dissolveeffect || !turbulenceeffect) return AInput;
      // Falls from 1 at intensity 0 to 0.35 at intensity 1.
      dissolveeffect->SetValue(SizeProp, 1 - 0.65f * I);
      float m = std::max(w, h);
      // Bounds can be far larger than a real picture, so beyond 3840 the noise is sized from the
      // centre instead.
      if (m > 3840) m = centreReach;
      // The noise is a square of twice the longer side: a picture of 1000 by 600 gets 2000 by
      // 2000, so it covers both directions.
      turbulenceeffect->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{2 * m, 2 * m});
      turbulenceeffect->SetValue(D2D1_TURBULENCE_PROP_BASE_FREQUENCY, D2D1_VECTOR_2F{0.6f, 0.6f});
      // The noise goes in as the second input; run then connects the picture as input 0. Both are
      // needed for a result.
      dissolveeffect->SetInputEffect(1, turbulenceeffect);
      return run(dissolveeffect);
    }
    case erColorize: {
      if (!colorizeeffect) return AInput;
      // Premultiplied by the intensity, so the colour lies over the picture with that weight.
      const D2D1_VECTOR_4F color{I * float(FColor & 0xFF) / 255, I * float((FColor >> 8) & 0xFF) / 255,
                                 I * float((FColor >> 16) & 0xFF) / 255, I};
      // The lowest byte of FColor is red, then green, then blue. Pure red, 0x0000FF, at intensity
      // 0.5 becomes (0.5, 0, 0, 0.5).
      colorizeeffect->SetValue(D2D1_FLOOD_PROP_COLOR, color);
      // The composite effect draws input 1 over input 0 by default, so the picture must be input 0
      // for the colour to lie on top. Without the composite effect the colour alone is returned.
      if (AImage && compositeeffect) {
        compositeeffect->SetInput(0, AInput);
        compositeeffect->SetInputEffect(1, colorizeeffect);
        return compositeeffect->GetOutput();
      }
      return colorizeeffect->GetOutput();
    }
    case erMagnify: {
      if (!magnifyeffect) return AInput;
      // The value shrinks as the intensity grows: 1 at intensity 0, 0.5 at 0.2 and one sixth at 1.
      // Adding 1 keeps the divisor from being 0 at intensity 0.
      magnifyeffect->SetValue(SizeProp, 1 / (5 * I + 1));
      magnifyeffect->SetValue(CenterProp, centre);
      // Fixed at 0, so neither ARadiusout nor the automatic radius has an effect here.
      magnifyeffect->SetValue(RadiusProp, 0.f);
      return run(magnifyeffect);
    }
    case erSwirl: {
      if (!swirleffect) return AInput;
      swirleffect->SetValue(SizeProp, 24 * I);
      swirleffect->SetValue(CenterProp, centre);
      swirleffect->SetValue(RadiusProp, radius());
      swirleffect->SetValue(RadiusInProp, ARadiusin);
      return run(swirleffect);
    }
    case erFisheyeLens: {
      if (!fisheyelensffect) return AInput;
      fisheyelensffect->SetValue(SizeProp, I);
      fisheyelensffect->SetValue(CenterProp, centre);
      fisheyelensffect->SetValue(RadiusProp, radius());
      fisheyelensffect->SetValue(RadiusInProp, ARadiusin);
      return run(fisheyelensffect);
    }
    case erRadialBlur: {
      if (!radialblureffect) return AInput;
      radialblureffect->SetValue(SizeProp, I);
      radialblureffect->SetValue(CenterProp, centre);
      radialblureffect->SetValue(RadiusProp, radius());
      return run(radialblureffect);
    }
    case erSpinBlur: {
      if (!spinblureffect) return AInput;
      spinblureffect->SetValue(SizeProp, 3.14f * I);  // 3.14, not pi
      spinblureffect->SetValue(CenterProp, centre);
      spinblureffect->SetValue(RadiusProp, radius());
      return run(spinblureffect);
    }
    // Listed instead of a default label, so that a compiler can warn when a new row has no branch.
    case erNone:
      break;
  }
  return AInput;
}

// Works out the state at APos, from 0 at this keyframe to 1 at ATo, and writes it to ADestination.
// The checked state decides how: two checked keyframes blend, a single one fades in or out, and
// with none the destination keeps its values. The checked flag itself is not written here.
void TKPropEffect::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropEffect*>(ATo);
  auto* dest = dynamic_cast<TKPropEffect*>(ADestination);
  // The casts give null for a null pointer as well as for another property type, and the
  // destination is then left untouched.
  if (!to || !dest) return;
  const bool from = GetChecked(), toChecked = to->GetChecked();
  if (from && toChecked) {
    // A change of effect shows the earlier keyframe's until the later keyframe.
    dest->FEffectName = FEffectName;
    dest->FColor = FColor;
    dest->FInvert = FInvert;
    dest->FIntensity = Lerp(APos, FIntensity, to->FIntensity);
    dest->FAngle = Lerp(APos, FAngle, to->FAngle);
  } else if (from || toChecked) {
    // The name, angle and colour come from the checked side, since the unchecked side's values are
    // not in use.
    const TKPropEffect& src = from ? *this : *to;
    dest->FEffectName = src.FEffectName;
    dest->FAngle = src.FAngle;
    dest->FColor = src.FColor;
    dest->FInvert = src.FInvert;
    // The unchecked side counts as intensity 0. With 0.8 on the checked side and APos 0.25, fading
    // out gives 0.6 and fading in gives 0.2.
    dest->FIntensity = from ? FIntensity * (1 - APos) : APos * to->FIntensity;
  }
}

// The attribute names must match those in OpenFromXML exactly, or a saved value is not found
// again.
TXmlNode TKPropEffect::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("EffectName"), FEffectName);
  node.SetAttribute(QStringLiteral("Intensity"), FIntensity);
  node.SetAttribute(QStringLiteral("Angle"), FAngle);
  node.SetAttribute(QStringLiteral("Color"), uint32_t(FColor));
  node.SetAttribute(QStringLiteral("Invert"), FInvert);
  return node;
}

void TKPropEffect::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  // The base class is given the node first, even a null one; only the reads below need a real
  // node.
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("EffectName"), FEffectName);
  AXMLNode.ReadAttribute(QStringLiteral("Intensity"), FIntensity);
  AXMLNode.ReadAttribute(QStringLiteral("Angle"), FAngle);
  AXMLNode.ReadAttribute(QStringLiteral("Color"), FColor);
  AXMLNode.ReadAttribute(QStringLiteral("Invert"), FInvert);
}

// A source of another type changes nothing. Only this class's own values are taken over, not base
// state such as the checked flag.
void TKPropEffect::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropEffect*>(&ASource);
  if (!source) return;
  FEffectName = source->FEffectName;
  FIntensity = source->FIntensity;
  FColor = source->FColor;
  FAngle = source->FAngle;
  FInvert = source->FInvert;
}
