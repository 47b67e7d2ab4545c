#pragma once
// Makes transparent the pixels whose straight colour lies within Tolerance of the key colour (Red, Green, Blue, each 0
// to 255; the distance is the root mean square over the three channels, so Tolerance 255 takes every colour); a
// non-zero Invert takes the others instead.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEChromakey = D2DGuid("{19689703-6E29-4DD7-BD2A-EAE1ABE8BBCA}");
constexpr TD2DGuid GUID_CEChromakeyShader = D2DGuid("{DA917118-32F0-4A24-88A8-8046CE711CC6}");

struct TCE_Chromakey_Buffer {
  float Tolerance;
  float Red;
  float Green;
  float Blue;
  float Invert;
};
static_assert(sizeof(TCE_Chromakey_Buffer) == 20);

class TKCEChromakey final : public TKShaderEffect<TCE_Chromakey_Buffer> {
public:
  KCE_ACCESSORS(TKCEChromakey, Tolerance, Tolerance)
  KCE_ACCESSORS(TKCEChromakey, Red, Red)
  KCE_ACCESSORS(TKCEChromakey, Green, Green)
  KCE_ACCESSORS(TKCEChromakey, Blue, Blue)
  KCE_ACCESSORS(TKCEChromakey, Invert, Invert)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Chromakey_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEChromakeyShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Chromakey"); }
};

// The kernel that stands for the compiled shader "CE_Chromakey".
const TD2DPixelShader& CE_ChromakeyKernel();
