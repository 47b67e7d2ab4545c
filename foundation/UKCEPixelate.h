#pragma once
// Shows the picture as blocks of Size × Size pixels (the whole part of Size; below 2 the picture is unchanged), each
// the mean of its pixels, counted from the picture's top left corner. MaxWidth × MaxHeight limit the part that is
// pixelated; 0 means the whole picture.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEPixelate = D2DGuid("{BC6352E7-A06F-4892-AFA8-5AC5F1F42F7D}");
constexpr TD2DGuid GUID_CEPixelateShader = D2DGuid("{A55F392A-1589-4AEA-A4E6-7F9261EEC356}");

struct TCE_Pixelate_Buffer {
  float Size;
  float MaxWidth;
  float MaxHeight;
};
static_assert(sizeof(TCE_Pixelate_Buffer) == 12);

class TKCEPixelate final : public TKShaderEffect<TCE_Pixelate_Buffer> {
public:
  KCE_ACCESSORS(TKCEPixelate, Size, Size)
  KCE_ACCESSORS(TKCEPixelate, MaxWidth, MaxWidth)
  KCE_ACCESSORS(TKCEPixelate, MaxHeight, MaxHeight)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Pixelate_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEPixelateShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Pixelate"); }
};

// The kernel that stands for the compiled shader "CE_Pixelate".
const TD2DPixelShader& CE_PixelateKernel();
