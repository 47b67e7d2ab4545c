#pragma once
// Turns the picture about Center by Size radians inside Radiusin, fading with the square of the distance to nothing at
// Radiusout. MaxWidth and MaxHeight are not needed: the coordinates are pixels.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CESwirl = D2DGuid("{5C5EFCAC-9482-49EB-83D0-2DF655985A8C}");
constexpr TD2DGuid GUID_CESwirlShader = D2DGuid("{001A9B82-27E4-49F0-BF49-02A0B9AE97B9}");

struct TCE_Swirl_Buffer {
  float Size;
  TKVector2 Center;
  float Radiusout;
  float Radiusin;
  float MaxWidth;
  float MaxHeight;
};
static_assert(sizeof(TCE_Swirl_Buffer) == 28);

class TKCESwirl final : public TKShaderEffect<TCE_Swirl_Buffer> {
public:
  KCE_ACCESSORS(TKCESwirl, Size, Size)
  KCE_ACCESSORS(TKCESwirl, Center, Center)
  KCE_ACCESSORS(TKCESwirl, Radius, Radiusout)
  KCE_ACCESSORS(TKCESwirl, Radiusin, Radiusin)
  KCE_ACCESSORS(TKCESwirl, MaxWidth, MaxWidth)
  KCE_ACCESSORS(TKCESwirl, MaxHeight, MaxHeight)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Swirl_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CESwirlShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Swirl"); }
};

// The kernel that stands for the compiled shader "CE_Swirl".
const TD2DPixelShader& CE_SwirlKernel();
