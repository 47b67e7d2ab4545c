/*
 * Registers a keying effect with five float properties and supplies the kernel that runs it on the
 * processor. The property accessors fill a constant buffer, which Run gets back as raw bytes,
 * checks, and turns into a key colour and a squared limit. The kernel table's ChromaKey then works
 * through the pixels row by row.
 */
#include "foundation/UKCEChromakey.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEChromakey::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEChromakey>();
  return S_OK;
}

HRESULT TKCEChromakey::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Tolerance", SetTolerance, GetTolerance},
      {u"Red", SetRed, GetRed},
      {u"Green", SetGreen, GetGreen},
      {u"Blue", SetBlue, GetBlue},
      {u"Invert", SetInvert, GetInvert},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Chroma-Key"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Tolerance", "float", "1"},
                      {"Red", "float", "1"},
                      {"Green", "float", "1"},
                      {"Blue", "float", "1"},
                      {"Invert", "float", "0"}});
  // The 5 is the length of bindings and must change with it.
  return pfactory->RegisterEffectFromString(CLSID_CEChromakey, xml, bindings, 5, CreateEffect);
}

TCE_Chromakey_Buffer TKCEChromakey::InitialBuffer() const {
  TCE_Chromakey_Buffer b{};
  b.Invert = 1;
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Chromakey_Buffer b;
  // Without usable constants the output is cleared rather than keyed with an unset buffer.
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float tol = KCEFinite(b.Tolerance, 0);
  // the key in the pixels' channel order (blue, green, red)
  const float key[3] = {KCEClamp(b.Blue, 0, 255, 0), KCEClamp(b.Green, 0, 255, 0), KCEClamp(b.Red, 0, 255, 0)};
  // Comparing squares saves a root and a division per pixel: Tolerance 10 gives 300, the sum for a
  // difference of 10 in each channel. A negative Tolerance would turn positive when squared, so it
  // becomes -1, below every sum of squares.
  const float limit2 = tol < 0 ? -1.f : 3 * tol * tol;
  const bool invert = KCEOn(b.Invert);
  const TD2DKernelTable& K = D2DKernels();
  KCEPointRows(AIn[0], AOut,
               [&](int, const uint32_t* in, uint32_t* out, int n) { K.ChromaKey(in, n, key, limit2, invert, out); });
}

}  // namespace

const TD2DPixelShader& CE_ChromakeyKernel() {
  static const TD2DPixelShader k{"CE_Chromakey", Run, 0u};
  return k;
}
