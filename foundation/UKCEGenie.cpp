/*
 * Bends and slides the picture by inverse mapping: Run finds, for each output pixel, the source
 * row and then the position within that narrowed row. Progress drives two stages in turn, first
 * the squeeze and then the slide. KCEDistort samples the points the mapping returns.
 */
#include "foundation/UKCEGenie.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEGenie::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEGenie>();
  return S_OK;
}

HRESULT TKCEGenie::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Progress", SetProgress, GetProgress},
      {u"Position", SetPosition, GetPosition},
  };
  const QString xml = BuildEffectXml(QStringLiteral("Genie"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                                     {{"Progress", "float", "1"}, {"Position", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CEGenie, xml, bindings, 2, CreateEffect);
}

TCE_Genie_Buffer TKCEGenie::InitialBuffer() const {
  TCE_Genie_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Genie_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float p = KCEClamp(b.Progress, 0, 1, 0), pos = KCEClamp(b.Position, 0, 1, 0.5f);
  if (p == 0) return KCECopy(AIn[0], AOut);
  const D2D1_RECT_L& pic = AIn[0].Rect;
  // Measured from the input's rectangle, so the shape doesn't depend on which part AOut covers.
  const float ox = float(pic.left), oy = float(pic.top), w = float(pic.right - pic.left),
              h = float(pic.bottom - pic.top);
  // Progress 0.25 gives squeeze 0.5 and no slide; 0.75 gives squeeze 1 and a slide of half the
  // height.
  const float squeeze = std::min(1.f, 2 * p), slide = std::max(0.f, 2 * p - 1) * h, target = ox + pos * w;
  KCEDistort(AIn[0], AOut, [=](float u, float v, float& x, float& y) -> bool {
    const float sv = v - slide;  // the row of the picture shown here
    const float t = std::clamp((sv - oy) / std::max(h, 1.f), 0.f, 1.f);
    // Smoothstep curve: q is 0 at the top row and reaches squeeze at the bottom, with no kink at
    // either end.
    const float q = squeeze * t * t * (3 - 2 * t);
    const float left = ox + q * (target - ox), right = ox + w + q * (target - ox - w);
    // Returning false would copy the input pixel, so empty places return true with NaN
    // coordinates. The width test also guards the division below.
    if (sv < oy || right - left < 1e-3f || u < left || u >= right) {
      x = y = NAN;
      return true;
    }
    // For a width of 200 narrowed to 50..150, u = 75 reads column 50.
    x = ox + (u - left) / (right - left) * w;
    y = sv;
    return true;
  });
}

}  // namespace

const TD2DPixelShader& CE_GenieKernel() {
  static const TD2DPixelShader k{"CE_Genie", Run, 1u};
  return k;
}
