#pragma once
// Moves each colour towards its luminance (0.299 R + 0.587 G + 0.114 B) by Amount (0 to 1).

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEGrayscale = D2DGuid("{BD705559-A36E-4E18-A983-706C68B63C2B}");
constexpr TD2DGuid GUID_CEGrayscaleShader = D2DGuid("{5C1FDEDE-E291-4206-B638-9ABBB1771131}");

struct TCE_Grayscale_Buffer {
  float Amount;
};
static_assert(sizeof(TCE_Grayscale_Buffer) == 4);

class TKCEGrayscale final : public TKShaderEffect<TCE_Grayscale_Buffer> {
public:
  KCE_ACCESSORS(TKCEGrayscale, Grayscale, Amount)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Grayscale_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEGrayscaleShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Grayscale"); }
};

// The kernel that stands for the compiled shader "CE_Grayscale".
const TD2DPixelShader& CE_GrayscaleKernel();
