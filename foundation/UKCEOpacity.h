/*
 * Declares an effect whose parameters are a single float, together with its identifiers and its
 * kernel. The base template is given the buffer type, and the overrides supply its starting value
 * and the shader's id and name.
 */
#pragma once
// Multiplies the picture by Opacity (0 to 1).

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEOpacity = D2DGuid("{A18A152C-BCB4-4F86-A14D-2CF6970E9E4D}");
constexpr TD2DGuid GUID_CEOpacityShader = D2DGuid("{9E99E215-DCE6-4C77-A2E4-1BFFCE9464AB}");

struct TCE_OPACITY_Buffer {
  float Opacity;
};
// The kernel reads these constants from raw bytes, so the size must not drift.
static_assert(sizeof(TCE_OPACITY_Buffer) == 4);

class TKCEOpacity final : public TKShaderEffect<TCE_OPACITY_Buffer> {
public:
  KCE_ACCESSORS(TKCEOpacity, Opacity, Opacity)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_OPACITY_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEOpacityShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Opacity"); }
};

// The kernel that stands for the compiled shader "CE_Opacity".
const TD2DPixelShader& CE_OpacityKernel();
