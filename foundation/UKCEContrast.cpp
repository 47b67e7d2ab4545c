/*
 * Applies a tone curve to every colour channel through a 256-entry table. RegisterEffect gives the
 * factory the property bindings and CreateEffect, which makes the effect objects. The property
 * values travel in a TCE_Contrast_Buffer, which Run reads back from raw bytes, so the struct
 * layout is the contract between both sides.
 */
#include "foundation/UKCEContrast.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEContrast::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEContrast>();
  return S_OK;
}

HRESULT TKCEContrast::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Contrast", SetContrast, GetContrast},
      {u"Brightness", SetBrightness, GetBrightness},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Contrast"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Contrast", "float", "1"}, {"Brightness", "float", "1"}});
  // The count 2 must match the rows of bindings, whose names repeat those declared in the XML.
  return pfactory->RegisterEffectFromString(CLSID_CEContrast, xml, bindings, 2, CreateEffect);
}

TCE_Contrast_Buffer TKCEContrast::InitialBuffer() const {
  TCE_Contrast_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Contrast_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float contrast = KCEFinite(b.Contrast, 0), bright = KCEFinite(b.Brightness, 0);
  if (contrast == 0 && bright == 0) return KCECopy(AIn[0], AOut);
  uint8_t lut[256];
  // The floor at 0 stops a Contrast below -1 from inverting the picture; everything then becomes
  // one flat grey. With Contrast 0.5, k is 1.5: 200 becomes 236, and 40 would become about -4 and
  // is clamped to 0.
  const float k = std::max(0.f, 1 + contrast);
  for (int v = 0; v < 256; ++v)
    lut[v] = uint8_t(std::clamp(std::lround(((v / 255.f - 0.5f) * k + 0.5f + bright) * 255.f), 0l, 255l));
  KCEPointRows(AIn[0], AOut, [&lut](int, const uint32_t* in, uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) {
      const uint32_t p = in[i], a = p >> 24;
      // Leaves before the division by a below, and keeps Brightness from lighting up transparent
      // pixels.
      if (a == 0) {
        out[i] = 0;
        continue;
      }
      uint32_t o = a << 24;
      for (int c = 0; c < 24; c += 8) {
        const uint32_t v = (p >> c) & 0xff;
        if (a == 255) {
          o |= uint32_t(lut[v]) << c;
          continue;
        }
        // straight colour, changed, premultiplied again
        const uint32_t s = std::min<uint32_t>(255, (v * 255 + a / 2) / a);
        // Since lut[s] is at most 255, the result never exceeds a, as premultiplied colour
        // requires. At alpha 128 a stored 64 is looked up as 128.
        o |= ((uint32_t(lut[s]) * a + 127) / 255) << c;
      }
      out[i] = o;
    }
  });
}

}  // namespace

const TD2DPixelShader& CE_ContrastKernel() {
  static const TD2DPixelShader k{"CE_Contrast", Run, 0u};
  return k;
}
