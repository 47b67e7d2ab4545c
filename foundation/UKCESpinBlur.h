#pragma once
// Blurs along the circles about Center: each pixel the mean of the picture turned by angles from -Size/2 to Size/2
// radians, within Radius (everywhere when Radius is 0 or less). MaxWidth and MaxHeight are not needed: the coordinates
// are pixels.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CESpinBlur = D2DGuid("{FCA3A239-AE59-4CB2-9033-0A26D2E82F24}");
constexpr TD2DGuid GUID_CESpinBlurShader = D2DGuid("{5F144F4F-0450-42C3-9965-7FDD68FEB651}");

struct TCE_SpinBlur_Buffer {
  float Size;
  TKVector2 Center;
  float Radius;
  float MaxWidth;
  float MaxHeight;
};
static_assert(sizeof(TCE_SpinBlur_Buffer) == 24);

class TKCESpinBlur final : public TKShaderEffect<TCE_SpinBlur_Buffer> {
public:
  KCE_ACCESSORS(TKCESpinBlur, Size, Size)
  KCE_ACCESSORS(TKCESpinBlur, Center, Center)
  KCE_ACCESSORS(TKCESpinBlur, Radius, Radius)
  KCE_ACCESSORS(TKCESpinBlur, MaxWidth, MaxWidth)
  KCE_ACCESSORS(TKCESpinBlur, MaxHeight, MaxHeight)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_SpinBlur_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CESpinBlurShader; }
  QString ShaderName() const override { return QStringLiteral("CE_SpinBlur"); }
};

// The kernel that stands for the compiled shader "CE_SpinBlur".
const TD2DPixelShader& CE_SpinBlurKernel();
