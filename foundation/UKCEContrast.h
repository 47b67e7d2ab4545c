#pragma once
// Contrast and brightness on the straight colour: v' = (v - 0.5) × (1 + Contrast) + 0.5 + Brightness.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEContrast = D2DGuid("{FDE2F4DC-ABE6-4D94-A97D-7F293A0F29E9}");
constexpr TD2DGuid GUID_CEContrastShader = D2DGuid("{99505FFE-C730-439B-9B98-CD92EC8DFAC9}");

struct TCE_Contrast_Buffer {
  float Contrast;
  float Brightness;
};
static_assert(sizeof(TCE_Contrast_Buffer) == 8);

class TKCEContrast final : public TKShaderEffect<TCE_Contrast_Buffer> {
public:
  KCE_ACCESSORS(TKCEContrast, Contrast, Contrast)
  KCE_ACCESSORS(TKCEContrast, Brightness, Brightness)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Contrast_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEContrastShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Contrast"); }
};

// The kernel that stands for the compiled shader "CE_Contrast".
const TD2DPixelShader& CE_ContrastKernel();
