#pragma once
// Keeps the pixels of SourceOne where the noise of SourceTwo (its straight red, 0 to 1) lies below Size, and drops the
// others: Size 0 shows nothing, 1 everything.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEDissolve = D2DGuid("{D02F4CF1-6B4B-4968-A512-EC3ECBF48D42}");
constexpr TD2DGuid GUID_CEDissolveShader = D2DGuid("{F9D45B59-F601-402B-BA58-2DB7D36B1C90}");

struct TCE_Dissolve_Buffer {
  float Size;
};
static_assert(sizeof(TCE_Dissolve_Buffer) == 4);

class TKCEDissolve final : public TKShaderEffect<TCE_Dissolve_Buffer> {
public:
  KCE_ACCESSORS(TKCEDissolve, Size, Size)

  // the picture and the noise that decides which of its pixels stay
  uint32_t GetInputCount() const override { return 2; }

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Dissolve_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEDissolveShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Dissolve"); }
};

// The kernel that stands for the compiled shader "CE_Dissolve".
const TD2DPixelShader& CE_DissolveKernel();
