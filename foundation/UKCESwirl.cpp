/*
 * Twists a picture around a centre, fully in an inner circle and fading out towards an outer one,
 * and registers the effect with its properties. Run checks the radii and gives KCEDistort a
 * callback that finds the source point for a pixel.
 */
#include "foundation/UKCESwirl.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCESwirl::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCESwirl>();
  return S_OK;
}

HRESULT TKCESwirl::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  // The property named Radius is stored in Radiusout.
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Size", SetSize, GetSize},
      {u"Center", SetCenter, GetCenter},
      {u"Radius", SetRadius, GetRadius},
      {u"Radiusin", SetRadiusin, GetRadiusin},
      {u"MaxWidth", SetMaxWidth, GetMaxWidth},
      {u"MaxHeight", SetMaxHeight, GetMaxHeight},
  };
  const QString xml = BuildEffectXml(QStringLiteral("Swirl"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                                     {{"Size", "float", "1"},
                                      {"Center", "vector2", nullptr},
                                      {"Radius", "float", "1"},
                                      {"Radiusin", "float", "1"},
                                      {"MaxWidth", "float", "1"},
                                      {"MaxHeight", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CESwirl, xml, bindings, 6, CreateEffect);
}

TCE_Swirl_Buffer TKCESwirl::InitialBuffer() const {
  TCE_Swirl_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Swirl_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float twist = KCEClamp(b.Size, -1000, 1000, 0);
  const float cx = KCEFinite(b.Center.x, 0), cy = KCEFinite(b.Center.y, 0);
  // The inner radius is held between 0 and the outer one. The inner max keeps the clamp's bounds
  // in order when the outer radius is negative.
  const float ro = KCEFinite(b.Radiusout, 0), ri = std::clamp(KCEFinite(b.Radiusin, 0), 0.f, std::max(ro, 0.f));
  if (twist == 0 || !(ro > 0)) return KCECopy(AIn[0], AOut);
  // Equal radii would divide by zero; the floor turns the fade into a hard edge instead.
  const float span = std::max(ro - ri, 1e-6f);
  KCEDistort(AIn[0], AOut, [=](float u, float v, float& x, float& y) -> bool {
    const float dx = u - cx, dy = v - cy, d = std::sqrt(dx * dx + dy * dy);
    // Needed before the square below, which would make the twist grow again outside the circle.
    if (d >= ro) return false;
    // With radii 100 and 20, a pixel at distance 60 has t = 40 / 80 = 0.5 and a quarter of the
    // twist; inside 20, t is capped at 1.
    const float t = std::min(1.f, (ro - d) / span), a = twist * t * t;
    const float c = std::cos(a), s = std::sin(a);
    // the pixel shows the point turned back by the angle
    x = cx + dx * c + dy * s;
    // Reading from the point turned back makes the picture appear turned forward: clockwise for a
    // positive Size, as y grows downwards.
    y = cy - dx * s + dy * c;
    return true;
  });
}

}  // namespace

const TD2DPixelShader& CE_SwirlKernel() {
  static const TD2DPixelShader k{"CE_Swirl", Run, 1u};
  return k;
}
