/*
 * Masks one picture with another, pixel by pixel, with a hard edge: a pixel is either copied whole
 * or becomes transparent. Size passes from the bound property through the constant buffer to Run,
 * which turns it into an integer limit once, so the row loop only compares integers. The two
 * inputs are matched by their position in shared coordinates.
 */
#include "foundation/UKCEDissolve.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEDissolve::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEDissolve>();
  return S_OK;
}

HRESULT TKCEDissolve::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Size", SetSize, GetSize},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Dissolve"), QStringLiteral("Varnholt"),
                     {QStringLiteral("SourceOne"), QStringLiteral("SourceTwo")}, {{"Size", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CEDissolve, xml, bindings, 1, CreateEffect);
}

TCE_Dissolve_Buffer TKCEDissolve::InitialBuffer() const {
  TCE_Dissolve_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t ACount, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Dissolve_Buffer b;
  if (!KCEConstants(AC, ASize, b) || ACount < 2) return KCEClear(AOut);
  const float size = KCEFinite(b.Size, 0);
  // Needed for full visibility: at Size 1 the limit below would be 254 and would still drop noise
  // of 255.
  if (size >= 1) return KCECopy(AIn[0], AOut);
  // the noise below which a pixel stays, in steps of the straight red
  const int32_t limit = size <= 0 ? -1 : int32_t(std::ceil(size * 255.f)) - 1;
  const TD2DPixels& noise = AIn[1];
  KCEPointRows(AIn[0], AOut, [&](int y, const uint32_t* in, uint32_t* out, int n) {
    // Each picture has its own Rect, so the column offset is taken from the noise's own left edge.
    // The noise has to cover the output's rows and columns.
    const uint32_t* z = noise.Line(y) + (AOut.Rect.left - noise.Rect.left);
    for (int i = 0; i < n; ++i) {
      const uint32_t a = z[i] >> 24;
      const int32_t red = a == 0 ? 0 : int32_t(std::min<uint32_t>(255, (((z[i] >> 16) & 0xff) * 255 + a / 2) / a));
      // At Size 0.5 the limit is 127, so red 127 stays and 128 goes. Fully transparent noise
      // counts as red 0 and stays at any Size above 0.
      out[i] = red <= limit ? in[i] : 0;
    }
  });
}

}  // namespace

const TD2DPixelShader& CE_DissolveKernel() {
  static const TD2DPixelShader k{"CE_Dissolve", Run, 0u};
  return k;
}
