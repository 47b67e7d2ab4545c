/*
 * Scales the four bytes of a pixel by one opacity factor and registers the effect that carries it.
 * RegisterEffect hands the factory the property's accessors and CreateEffect as the maker of
 * instances. InitialBuffer supplies the starting constants, and Run reads such constants back from
 * raw bytes before it works through the rows.
 */
#include "foundation/UKCEOpacity.h"

#include "foundation/UKCEKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

HRESULT TKCEOpacity::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEOpacity>();
  return S_OK;
}

HRESULT TKCEOpacity::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Opacity", SetOpacity, GetOpacity},
  };
  const QString xml = BuildEffectXml(QStringLiteral("Opacity"), QStringLiteral("Varnholt"),
                                     {QStringLiteral("SourceOne")}, {{"Opacity", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CEOpacity, xml, bindings, 1, CreateEffect);
}

TCE_OPACITY_Buffer TKCEOpacity::InitialBuffer() const {
  TCE_OPACITY_Buffer b{};
  b.Opacity = 1;
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_OPACITY_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  // fixed point: 1 is exact, and colour never exceeds alpha after the same scaling
  const uint32_t m = uint32_t(std::lround(KCEClamp(b.Opacity, 0, 1, 1) * 65536));
  KCEPointRows(AIn[0], AOut, [m](int, const uint32_t* in, uint32_t* out, int n) {
    // Full opacity has to leave here: 65536 does not fit the 16-bit lanes below and would become 0
    // there.
    if (m >= 65536) {
      std::memcpy(out, in, size_t(n) * 4);
      return;
    }
    // Each byte on its own: (c · m + 32768) >> 16, the high half of the product plus the carry
    // of the rounding out of the low half.
    const auto* from = reinterpret_cast<const uint8_t*>(in);
    auto* to = reinterpret_cast<uint8_t*>(out);
    const int bytes = n * 4;
    int i = 0;
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128(), mm = _mm_set1_epi16(int16_t(uint16_t(m)));
    auto scale = [&](__m128i c) {
      // Bit 15 of the low half is the carry that adding 32768 would cause. With c = 255 and m =
      // 32768 the product is 127 × 65536 + 32768, so 127 + 1 gives 128.
      return _mm_add_epi16(_mm_mulhi_epu16(c, mm), _mm_srli_epi16(_mm_mullo_epi16(c, mm), 15));
    };
    for (; i + 16 <= bytes; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                       _mm_packus_epi16(scale(_mm_unpacklo_epi8(v, z)), scale(_mm_unpackhi_epi8(v, z))));
    }
#endif
    // Finishes the bytes that do not fill 16, or the whole run without SSE2, with the same
    // rounding as the vector loop.
    for (; i < bytes; ++i) to[i] = uint8_t((uint32_t(from[i]) * m + 32768) >> 16);
  });
}

}  // namespace

const TD2DPixelShader& CE_OpacityKernel() {
  static const TD2DPixelShader k{"CE_Opacity", Run, 0u};
  return k;
}
