#pragma once
// Blurs along the rays from Center: each pixel the mean of the picture from it towards Center over the fraction Size (0
// to 1) of its distance, within Radius (everywhere when Radius is 0 or less).

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CERadialblur = D2DGuid("{14B28826-57B8-4CEF-9B9B-5E58120D27D1}");
constexpr TD2DGuid GUID_CERadialblurShader = D2DGuid("{61EF09D8-6228-472C-947C-84B60184EFDA}");

struct TCE_Radialblur_Buffer {
  float Size;
  TKVector2 Center;
  float Radius;
};
static_assert(sizeof(TCE_Radialblur_Buffer) == 16);

class TKCERadialblur final : public TKShaderEffect<TCE_Radialblur_Buffer> {
public:
  KCE_ACCESSORS(TKCERadialblur, Size, Size)
  KCE_ACCESSORS(TKCERadialblur, Center, Center)
  KCE_ACCESSORS(TKCERadialblur, Radius, Radius)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Radialblur_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CERadialblurShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Radialblur"); }
};

// The kernel that stands for the compiled shader "CE_Radialblur".
const TD2DPixelShader& CE_RadialblurKernel();
