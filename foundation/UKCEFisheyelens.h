#pragma once
// Bulges the picture inside RadiusOut about Center: a pixel at distance d shows the point at distance d × (max(d,
// RadiusIn) / RadiusOut)^Size, so the middle is enlarged and the edge of the lens meets the picture around it.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEFisheyelens = D2DGuid("{4C0CA57E-15C7-4261-806E-3AFCFFDBE3F6}");
constexpr TD2DGuid GUID_CEFisheyelensShader = D2DGuid("{BA96FCEE-66C4-4D62-B2DF-9EFEE2D89EB2}");

struct TCE_Fisheyelens_Buffer {
  float Size;
  TKVector2 Center;
  float RadiusOut;
  float RadiusIn;
};
static_assert(sizeof(TCE_Fisheyelens_Buffer) == 20);

class TKCEFisheyelens final : public TKShaderEffect<TCE_Fisheyelens_Buffer> {
public:
  KCE_ACCESSORS(TKCEFisheyelens, Size, Size)
  KCE_ACCESSORS(TKCEFisheyelens, Center, Center)
  KCE_ACCESSORS(TKCEFisheyelens, RadiusOut, RadiusOut)
  KCE_ACCESSORS(TKCEFisheyelens, RadiusIn, RadiusIn)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Fisheyelens_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEFisheyelensShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Fisheyelens"); }
};

// The kernel that stands for the compiled shader "CE_Fisheyelens".
const TD2DPixelShader& CE_FisheyelensKernel();
