#pragma once
// Concentric waves about (CenterX, CenterY). With u the distance in thousands of pixels at 96 dots per inch (d × DPI /
// 96 / 1000), a pixel shows the point moved towards the centre by sin(Frequency × u + Phase) × (1 - u)^(1 / Spread) ×
// Amplitude / 10 pixels (nothing beyond u = 1).

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CERipple = D2DGuid("{17F58E1C-C845-4BAF-8A24-E9D4B003B93D}");
constexpr TD2DGuid GUID_CERippleShader = D2DGuid("{08534544-35B6-4558-81C3-5D32EE2AA2DD}");

struct TCE_Ripple_Buffer {
  float Frequency;
  float Phase;
  float Amplitude;
  float Spread;
  float CenterX;
  float CenterY;
  float DPI;
};
static_assert(sizeof(TCE_Ripple_Buffer) == 28);

class TKCERipple final : public TKShaderEffect<TCE_Ripple_Buffer> {
public:
  KCE_ACCESSORS(TKCERipple, Frequency, Frequency)
  KCE_ACCESSORS(TKCERipple, Phase, Phase)
  KCE_ACCESSORS(TKCERipple, Amplitude, Amplitude)
  KCE_ACCESSORS(TKCERipple, Spread, Spread)
  KCE_ACCESSORS(TKCERipple, CenterX, CenterX)
  KCE_ACCESSORS(TKCERipple, CenterY, CenterY)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Ripple_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CERippleShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Ripple"); }
};

// The kernel that stands for the compiled shader "CE_Ripple".
const TD2DPixelShader& CE_RippleKernel();
