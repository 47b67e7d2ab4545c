/*
 * Blends each pixel with its own grey value in integer arithmetic and leaves alpha as it is. The
 * amount is converted once into 16-bit fixed point, where 65536 stands for 1, and the row loop
 * then uses no floating point. It works directly on premultiplied channels: the grey is a weighted
 * mean of them, so it can't exceed alpha either.
 */
#include "foundation/UKCEGrayscale.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEGrayscale::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEGrayscale>();
  return S_OK;
}

HRESULT TKCEGrayscale::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  // The property is called Grayscale, but its accessors store into the field Amount.
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Grayscale", SetGrayscale, GetGrayscale},
  };
  const QString xml = BuildEffectXml(QStringLiteral("Grayscale"), QStringLiteral("Varnholt"),
                                     {QStringLiteral("SourceOne")}, {{"Grayscale", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CEGrayscale, xml, bindings, 1, CreateEffect);
}

TCE_Grayscale_Buffer TKCEGrayscale::InitialBuffer() const {
  TCE_Grayscale_Buffer b{};
  // A new effect turns the picture fully grey without any property being set.
  b.Amount = 1;
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Grayscale_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const int32_t t = int32_t(std::lround(KCEClamp(b.Amount, 0, 1, 0) * 65536));
  if (t == 0) return KCECopy(AIn[0], AOut);
  KCEPointRows(AIn[0], AOut, [t](int, const uint32_t* in, uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) {
      const uint32_t p = in[i];
      const int32_t B = int32_t(p & 0xff), G = int32_t((p >> 8) & 0xff), R = int32_t((p >> 16) & 0xff);
      // The weights add up to 65536, so white stays 255. R 200, G 100, B 50 gives 124.
      const int32_t grey = (19595 * R + 38470 * G + 7471 * B + 32768) >> 16;
      // With t at 32768, half way, R 200 moves to 162 and B 50 to 87.
      auto mix = [&](int32_t c) { return uint32_t((c * 65536 + (grey - c) * t + 32768) >> 16); };
      out[i] = (p & 0xff000000u) | mix(R) << 16 | mix(G) << 8 | mix(B);
    }
  });
}

}  // namespace

const TD2DPixelShader& CE_GrayscaleKernel() {
  static const TD2DPixelShader k{"CE_Grayscale", Run, 0u};
  return k;
}
