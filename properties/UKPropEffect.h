#pragma once
// One named image effect (a blur, a distortion, a colour change or a dissolve) applied at an
// intensity to an object's picture, and the catalogue of the twelve names with the object kinds
// that offer each.

#include <QLatin1String>
#include <array>

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

struct TKEffectInfo {
  QLatin1String Name;                             // the value an effect property stores
  std::array<bool, ObjectTypeCount> Available{};  // per object kind, otBase .. otEnd
};
constexpr int EffectCount = 12;
// In the order the panel lists them.
extern const std::array<TKEffectInfo, EffectCount> EffectCatalogue;

class TKPropEffect : public TKPropBase {
public:
  TKPropEffect();
  ~TKPropEffect() override;

  // One of the catalogue's names, compared exactly; any other name is kept and draws nothing.
  const QString& EffectName() const { return FEffectName; }
  void SetEffectName(const QString& AValue) { FEffectName = AValue; }  // the panel's choice
  float Intensity() const { return FIntensity; }
  void SetIntensity(float AValue) { FIntensity = AValue; }
  TColor Color() const { return FColor; }  // of "Colorize"
  void SetColor(TColor AValue) { FColor = AValue; }
  float Angle() const { return FAngle; }  // of "Directional Blur"
  void SetAngle(float AValue) { FAngle = AValue; }
  bool Invert() const { return FInvert; }
  void SetInvert(bool AValue) { FInvert = AValue; }

  // AInput with the named effect at Intensity. (ACenterX, ACenterY) is the centre of the centred
  // effects in AInput's pixels; AImage (only "Colorize"): the colour over the picture, else the
  // colour alone; ARadiusout the outer radius of the centred effects (0: automatic), ARadiusin
  // their inner one. AInput itself for an unknown name or a missing effect.
  ID2D1Image Draw(const ID2D1Image& AInput, float ACenterX, float ACenterY, bool AImage, float ARadiusout,
                  float ARadiusin);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  QString FEffectName = QStringLiteral("Gaussian Blur");
  float FIntensity = 0.1f;
  TColor FColor = clBlack;
  float FAngle = 90;
  bool FInvert = false;

  // All made once on the shared drawing context, so drawing every frame makes no effects.
  TKLazyEffect blureffect;
  TKLazyEffect dirblureffect;
  TKLazyEffect pixelateeffect;
  TKLazyEffect colorizeeffect;
  TKLazyEffect grayscaleeffect;
  TKLazyEffect magnifyeffect;
  TKLazyEffect swirleffect;
  TKLazyEffect fisheyelensffect;
  TKLazyEffect radialblureffect;
  TKLazyEffect spinblureffect;
  TKLazyEffect displacementmapeffect;
  TKLazyEffect turbulenceeffect;
  TKLazyEffect dissolveeffect;
  TKLazyEffect genieeffect;
  TKLazyEffect compositeeffect;
};
