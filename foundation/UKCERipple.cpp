/*
 * Bends a picture into rings around a centre and registers the effect with its six properties. Run
 * replaces unusable constants by defaults, and KCEDistort then gets a callback that names the
 * source point for a pixel. The wave itself comes from KCERippleMove.
 */
#include "foundation/UKCERipple.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCERipple::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCERipple>();
  return S_OK;
}

HRESULT TKCERipple::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Frequency", SetFrequency, GetFrequency}, {u"Phase", SetPhase, GetPhase},
      {u"Amplitude", SetAmplitude, GetAmplitude}, {u"Spread", SetSpread, GetSpread},
      {u"CenterX", SetCenterX, GetCenterX},       {u"CenterY", SetCenterY, GetCenterY},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Ripple"), QStringLiteral("Corvessa"), {QStringLiteral("SourceOne")},
                     {{"Frequency", "float", "1"},
                      {"Phase", "float", "1"},
                      {"Amplitude", "float", "1"},
                      {"Spread", "float", "1"},
                      {"CenterX", "float", "1"},
                      {"CenterY", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CERipple, xml, bindings, 6, CreateEffect);
}

TCE_Ripple_Buffer TKCERipple::InitialBuffer() const {
  TCE_Ripple_Buffer b{};
  b.Frequency = 140;
  b.Amplitude = 60;
  b.Spread = 0.01f;
  // DPI is not among the registered properties, so it needs a usable starting value here.
  b.DPI = 96;
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Ripple_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float freq = KCEFinite(b.Frequency, 140), phase = KCEFinite(b.Phase, 0),
              amp = KCEClamp(b.Amplitude, -1e4f, 1e4f, 60);
  // The wave's fading uses 1 / Spread as an exponent; the floor rules out division by zero and
  // keeps it at or below 1000.
  const float spread = std::max(KCEFinite(b.Spread, 0.01f), 1e-3f), cx = KCEFinite(b.CenterX, 0),
              cy = KCEFinite(b.CenterY, 0);
  // The comparison turns away NaN, zero and negatives, and isfinite turns away infinity.
  const float dpi = b.DPI > 0 && std::isfinite(b.DPI) ? b.DPI : 96.f;
  if (amp == 0) return KCECopy(AIn[0], AOut);
  // Pixels to wave units: 0.001 at 96 DPI and 0.002 at 192, where the wave therefore ends after
  // 500 pixels instead of 1000.
  const float unit = dpi / 96.f / 1000.f;
  KCEDistort(AIn[0], AOut, [=](float u, float v, float& x, float& y) -> bool {
    float dx, dy, move;
    if (!KCERippleMove(u - cx, v - cy, unit, freq, phase, amp, spread, dx, dy, move)) return false;
    // Subtracting makes a positive move sample nearer the centre.
    x = u - dx * move;
    y = v - dy * move;
    return true;
  });
}

}  // namespace

const TD2DPixelShader& CE_RippleKernel() {
  static const TD2DPixelShader k{"CE_Ripple", Run, 1u};
  return k;
}
