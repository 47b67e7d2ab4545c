#include "foundation/UKCEOpacity.h"

#include "foundation/UKCEKernels.h"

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
    for (int i = 0; i < n; ++i) {
      const uint32_t p = in[i];
      uint32_t o = 0;
      for (int c = 0; c < 32; c += 8) o |= ((((p >> c) & 0xff) * m + 32768) >> 16) << c;
      out[i] = o;
    }
  });
}

}  // namespace

const TD2DPixelShader& CE_OpacityKernel() {
  static const TD2DPixelShader k{"CE_Opacity", Run, 0u};
  return k;
}
