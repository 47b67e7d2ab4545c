#pragma once
// Inside the circle of Radius about Center (the whole picture when Radius is 0 or less) each pixel shows the point
// Center + (pixel - Center) × Size: a Size below 1 enlarges.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEMagnify = D2DGuid("{AF322B8A-F46C-4599-9F0B-8A98951917C6}");
constexpr TD2DGuid GUID_CEMagnifyShader = D2DGuid("{9178B704-901C-4F9C-A308-D748A9FE6EFE}");

struct TCE_Magnify_Buffer {
  float Size;
  TKVector2 Center;
  float Radius;
};
static_assert(sizeof(TCE_Magnify_Buffer) == 16);

class TKCEMagnify final : public TKShaderEffect<TCE_Magnify_Buffer> {
public:
  KCE_ACCESSORS(TKCEMagnify, Size, Size)
  KCE_ACCESSORS(TKCEMagnify, Center, Center)
  KCE_ACCESSORS(TKCEMagnify, Radius, Radius)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Magnify_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEMagnifyShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Magnify"); }
};

// The kernel that stands for the compiled shader "CE_Magnify".
const TD2DPixelShader& CE_MagnifyKernel();
