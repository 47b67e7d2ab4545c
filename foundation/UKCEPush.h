#pragma once
// The push (slide) transition: the picture moved a whole number of pixels in one of eight ways,
// blurred along the movement, and cut to the frame or half the frame. It has no kernel of its
// own: a graph of an offset transform, the built-in directional blur and its own node, which
// passes the pixels through and decides the output rectangle.

#include "foundation/UKCustomEffect.h"

constexpr TD2DGuid CLSID_CEPush = D2DGuid("{AB94B475-BC6E-49FA-A8B8-8769E50B3211}");

// Only stores the parameters; it is never handed to a kernel.
struct TCE_PUSH_Buffer {
  float WType;
  TKVector2 Size;
  float Masked;
  float Blursize;
  float Progress;
};
static_assert(sizeof(TCE_PUSH_Buffer) == 24);

class TKCEPush final : public TKCustomEffect {
public:
  TCE_PUSH_Buffer Fbuffer{};
  ID2D1DrawInfo FdrawInfo;
  ID2D1OffsetTransform offset_transform;
  ID2D1Effect blurr_effect;
  ID2D1TransformNode blurr_node;

  KCE_ACCESSORS(TKCEPush, WType, WType)
  KCE_ACCESSORS(TKCEPush, Size, Size)
  KCE_ACCESSORS(TKCEPush, Masked, Masked)
  KCE_ACCESSORS(TKCEPush, BlurSize, Blursize)
  KCE_ACCESSORS(TKCEPush, Progress, Progress)

  HRESULT Initialize(TD2DEffectContext* effectContext, TD2DTransformGraph* transformGraph) override;
  HRESULT PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT MapInputRectsToOutputRect(const D2D1_RECT_L* inputRects, const D2D1_RECT_L* inputOpaqueSubRects,
                                    uint32_t inputRectCount, D2D1_RECT_L* outputRect,
                                    D2D1_RECT_L* outputOpaqueSubRect) override;
  HRESULT SetDrawInfo(const ID2D1DrawInfo& drawInfo) override;

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);

  // The push type: the lowest 8 bits of Type rounded (halves to even); 255 for a Type that is
  // not a number.
  int PushType() const;
  // Rounding with halves to even after double-precision arithmetic; 0 for what is not finite.
  static int32_t R(double x);
};
