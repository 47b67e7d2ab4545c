#pragma once
// Squeezes the picture into a point at the bottom edge at the fraction Position of its width: in the first half of
// Progress the rows narrow towards that point, the lower ones more (the bottom row to the point at Progress 0.5); in
// the second half the squeezed picture slides down out of the frame. Progress 0 leaves the picture, 1 shows nothing.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEGenie = D2DGuid("{41ECB2F2-CDD4-4EBB-A1E7-F6534E1D8270}");
constexpr TD2DGuid GUID_CEGenieShader = D2DGuid("{AABD9592-1CFA-485D-BA7F-886B842B8455}");

struct TCE_Genie_Buffer {
  float Progress;
  float Position;
};
static_assert(sizeof(TCE_Genie_Buffer) == 8);

class TKCEGenie final : public TKShaderEffect<TCE_Genie_Buffer> {
public:
  KCE_ACCESSORS(TKCEGenie, Progress, Progress)
  KCE_ACCESSORS(TKCEGenie, Position, Position)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Genie_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CEGenieShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Genie"); }
};

// The kernel that stands for the compiled shader "CE_Genie".
const TD2DPixelShader& CE_GenieKernel();
