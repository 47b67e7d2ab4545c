#pragma once
// Shows the picture inside a shape, or outside it when Invert is not 0: WType 0 a circle (Center, Radius), 1 the
// rectangle Rectangle (left, top, right, bottom), 2 to 5 the same rectangle with its moving edge on the right, left,
// bottom or top (the wipes and reveals). A border of width BorderWidh runs inside the visible side of the edge:
// BorderType 0 fades the picture in across it, 1 paints it in the colour Red, Green, Blue (0 to 1), 2 blends from that
// colour into the picture. Without a border the edge is smoothed over one pixel.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CECircular = D2DGuid("{FD3B30E0-11EE-435F-8007-4953741636B8}");
constexpr TD2DGuid GUID_CECircularShader = D2DGuid("{E612A9A5-5961-4A66-B04D-8E3392BD3CB4}");

struct TCE_Circular_Buffer {
  float WType;
  TKVector2 Size;
  float Invert;
  TKVector2 Center;
  float Radius;
  float BorderWidh;
  TKVector4 Rectangle;
  float BorderType;
  float Red;
  float Green;
  float Blue;
};
static_assert(sizeof(TCE_Circular_Buffer) == 64);

class TKCECircular final : public TKShaderEffect<TCE_Circular_Buffer> {
public:
  KCE_ACCESSORS(TKCECircular, WType, WType)
  KCE_ACCESSORS(TKCECircular, Size, Size)
  KCE_ACCESSORS(TKCECircular, Center, Center)
  KCE_ACCESSORS(TKCECircular, Radius, Radius)
  KCE_ACCESSORS(TKCECircular, BorderWidth, BorderWidh)
  KCE_ACCESSORS(TKCECircular, Invert, Invert)
  KCE_ACCESSORS(TKCECircular, Rectangle, Rectangle)
  KCE_ACCESSORS(TKCECircular, BorderType, BorderType)
  KCE_ACCESSORS(TKCECircular, Red, Red)
  KCE_ACCESSORS(TKCECircular, Green, Green)
  KCE_ACCESSORS(TKCECircular, Blue, Blue)

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

protected:
  TCE_Circular_Buffer InitialBuffer() const override;
  const TD2DGuid& ShaderId() const override { return GUID_CECircularShader; }
  QString ShaderName() const override { return QStringLiteral("CE_Circular"); }
};

// The kernel that stands for the compiled shader "CE_Circular".
const TD2DPixelShader& CE_CircularKernel();
