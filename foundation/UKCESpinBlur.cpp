/*
 * Blurs a picture along arcs around a centre and registers the effect with its parameters. Run
 * sizes the last pass by the longest arc and tabulates the sines and cosines for three passes. The
 * callback given to KCEMultiPass then just looks up a turn and applies it to the pixel's position.
 */
#include "foundation/UKCESpinBlur.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCESpinBlur::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCESpinBlur>();
  return S_OK;
}

HRESULT TKCESpinBlur::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Size", SetSize, GetSize},
      {u"Center", SetCenter, GetCenter},
      {u"Radius", SetRadius, GetRadius},
      {u"MaxWidth", SetMaxWidth, GetMaxWidth},
      {u"MaxHeight", SetMaxHeight, GetMaxHeight},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("SpinBlur"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Size", "float", "1"},
                      {"Center", "vector2", nullptr},
                      {"Radius", "float", "1"},
                      {"MaxWidth", "float", "1"},
                      {"MaxHeight", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CESpinBlur, xml, bindings, 5, CreateEffect);
}

TCE_SpinBlur_Buffer TKCESpinBlur::InitialBuffer() const {
  TCE_SpinBlur_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_SpinBlur_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  // Limited to one full turn either way. The angles lie evenly about 0, so a negative Size gives
  // the same set in reverse order.
  const float s = KCEClamp(b.Size, -6.2831853f, 6.2831853f, 0);
  const float cx = KCEFinite(b.Center.x, 0), cy = KCEFinite(b.Center.y, 0), r = KCEFinite(b.Radius, 0);
  if (s == 0) return KCECopy(AIn[0], AOut);
  const D2D1_RECT_L& pic = AIn[0].Rect;
  // the longest arc: at the corner of the picture farthest from the centre
  const float far = std::hypot(std::max(std::fabs(float(pic.left) - cx), std::fabs(float(pic.right) - cx)),
                               std::max(std::fabs(float(pic.top) - cy), std::fabs(float(pic.bottom) - cy)));
  // At least 1, as it is a divisor below, and at most 8, the width of the tables. An angle of 1
  // with the far corner at 400 pixels gives ceil(6.25) = 7.
  const int final = std::clamp(int(std::ceil(std::fabs(s) * far / 64)), 1, 8);
  // the turns of every sample, ahead: sample k of pass j turns by s / 8^j × ((k + ½) / count − ½)
  float cs[3][8], sn[3][8];
  for (int pass = 0; pass < 3; ++pass) {
    const int count = pass < 2 ? 8 : final;
    for (int k = 0; k < count; ++k) {
      // For s = 0.8, pass 0 runs from -0.35 to 0.35 in steps of 0.1. Pass 1 spans 0.1 in all and
      // so fills one such step.
      const float a = s / float(1 << (3 * pass)) * ((float(k) + 0.5f) / float(count) - 0.5f);
      cs[pass][k] = std::cos(a);
      sn[pass][k] = std::sin(a);
    }
  }
  // The callback borrows the tables from this stack frame, so it must not be kept after the call.
  KCEMultiPass(AIn[0], AOut, r, cx, cy, std::fabs(s) * far >= 16, final,
               [&](int pass, float u, float v, int k, int, float& x, float& y) {
                 const float dx = u - cx, dy = v - cy;
                 // A plain rotation: the distance from the centre is unchanged, so the sample
                 // stays on the pixel's circle.
                 x = cx + dx * cs[pass][k] - dy * sn[pass][k];
                 y = cy + dx * sn[pass][k] + dy * cs[pass][k];
               });
}

}  // namespace

const TD2DPixelShader& CE_SpinBlurKernel() {
  static const TD2DPixelShader k{"CE_SpinBlur", Run, 1u};
  return k;
}
