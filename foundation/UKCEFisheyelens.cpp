/*
 * Warps a disc of the picture by working backwards: for each output pixel Run computes which
 * source point to show, and KCEDistort does the sampling. Pixels the mapping declines are copied
 * unchanged. The four properties reach Run through the constant buffer and are brought into range
 * there before the mapping uses them.
 */
#include "foundation/UKCEFisheyelens.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEFisheyelens::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEFisheyelens>();
  return S_OK;
}

HRESULT TKCEFisheyelens::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Size", SetSize, GetSize},
      {u"Center", SetCenter, GetCenter},
      {u"RadiusOut", SetRadiusOut, GetRadiusOut},
      {u"RadiusIn", SetRadiusIn, GetRadiusIn},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Fisheyelens"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Size", "float", "1"},
                      {"Center", "vector2", nullptr},
                      {"RadiusOut", "float", "1"},
                      {"RadiusIn", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CEFisheyelens, xml, bindings, 4, CreateEffect);
}

TCE_Fisheyelens_Buffer TKCEFisheyelens::InitialBuffer() const {
  TCE_Fisheyelens_Buffer b{};
  // Size stays 0 here, so a new effect copies its input until Size is set.
  b.RadiusOut = 100;
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Fisheyelens_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  // Staying above -1 keeps the source distance growing with d, so the picture doesn't fold over.
  // Negative values shrink the middle instead of enlarging it.
  const float s = KCEClamp(b.Size, -0.95f, 10, 0);
  const float cx = KCEFinite(b.Center.x, 0), cy = KCEFinite(b.Center.y, 0);
  const float ro = KCEFinite(b.RadiusOut, 0), ri = std::clamp(KCEFinite(b.RadiusIn, 0), 0.f, std::max(ro, 0.f));
  if (s == 0 || !(ro > 0)) return KCECopy(AIn[0], AOut);
  KCEDistort(AIn[0], AOut, [=](float u, float v, float& x, float& y) -> bool {
    const float dx = u - cx, dy = v - cy, d = std::sqrt(dx * dx + dy * dy);
    // At the centre a negative s with RadiusIn 0 would give infinity times 0, which is NaN.
    if (d >= ro || d == 0) return false;
    // With Size 1 and RadiusOut 100, a pixel at distance 50 reads from distance 25. Inside
    // RadiusIn the factor is constant, giving an even zoom.
    const float f = std::pow(std::max(d, ri) / ro, s);
    x = cx + dx * f;
    y = cy + dy * f;
    return true;
  });
}

}  // namespace

const TD2DPixelShader& CE_FisheyelensKernel() {
  static const TD2DPixelShader k{"CE_Fisheyelens", Run, 1u};
  return k;
}
