/*
 * Blurs a picture along rays towards a centre and registers the effect with its parameters. Run
 * cleans the constants, measures the longest possible streak, and gives KCEMultiPass a callback
 * that places the samples.
 */
#include "foundation/UKCERadialblur.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCERadialblur::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCERadialblur>();
  return S_OK;
}

HRESULT TKCERadialblur::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Size", SetSize, GetSize},
      {u"Center", SetCenter, GetCenter},
      {u"Radius", SetRadius, GetRadius},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Radialblur"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Size", "float", "1"}, {"Center", "vector2", nullptr}, {"Radius", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CERadialblur, xml, bindings, 3, CreateEffect);
}

TCE_Radialblur_Buffer TKCERadialblur::InitialBuffer() const {
  // All zero, so Run copies the picture until a Size is set.
  TCE_Radialblur_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Radialblur_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float s = KCEClamp(b.Size, 0, 1, 0);
  const float cx = KCEFinite(b.Center.x, 0), cy = KCEFinite(b.Center.y, 0), r = KCEFinite(b.Radius, 0);
  if (s == 0) return KCECopy(AIn[0], AOut);
  // The reach depends on the picture, not on the output asked for. With s = 0.5 and the far corner
  // 1000 pixels away the streak is 500, and ceil(500 / 64) gives 8.
  const D2D1_RECT_L& pic = AIn[0].Rect;
  // the longest streak: from the corner of the picture farthest from the centre
  const float far = std::hypot(std::max(std::fabs(float(pic.left) - cx), std::fabs(float(pic.right) - cx)),
                               std::max(std::fabs(float(pic.top) - cy), std::fabs(float(pic.bottom) - cy)));
  // three passes, each filling the gaps of the one before: 8 × 8 × up to 8 samples in effect
  KCEMultiPass(AIn[0], AOut, r, cx, cy, s * far >= 16, int(std::ceil(s * far / 64)),
               [=](int pass, float u, float v, int k, int count, float& x, float& y) {
                 // Pass 0 with s = 0.8 and 8 samples puts t at 0.95, 0.85 and so on down to 0.25.
                 // Pass 1 spans 0.1, exactly the gap between those. As s is at most 1, t stays
                 // above 0 and no sample crosses the centre.
                 const float len = s / float(1 << (3 * pass)), t = 1 - len * (float(k) + 0.5f) / float(count);
                 x = cx + (u - cx) * t;
                 y = cy + (v - cy) * t;
               });
}

}  // namespace

const TD2DPixelShader& CE_RadialblurKernel() {
  static const TD2DPixelShader k{"CE_Radialblur", Run, 1u};
  return k;
}
