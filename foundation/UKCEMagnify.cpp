/*
 * Scales the picture about a point, inside a circle or over the whole frame. Run multiplies each
 * pixel's offset from the centre by Size to find the source point, and KCEDistort samples there or
 * copies the pixels outside the circle. Size therefore scales the source offset, not the picture:
 * values below 1 enlarge and values above 1 shrink.
 */
#include "foundation/UKCEMagnify.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEMagnify::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEMagnify>();
  return S_OK;
}

HRESULT TKCEMagnify::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Size", SetSize, GetSize},
      {u"Center", SetCenter, GetCenter},
      {u"Radius", SetRadius, GetRadius},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Magnify"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Size", "float", "1"}, {"Center", "vector2", nullptr}, {"Radius", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CEMagnify, xml, bindings, 3, CreateEffect);
}

TCE_Magnify_Buffer TKCEMagnify::InitialBuffer() const {
  // The zero Size left here is read by Run as 1, so a new effect changes nothing.
  TCE_Magnify_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Magnify_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float k = b.Size > 0 && std::isfinite(b.Size) ? b.Size : 1.f;
  const float cx = KCEFinite(b.Center.x, 0), cy = KCEFinite(b.Center.y, 0), r = KCEFinite(b.Radius, 0);
  if (k == 1) return KCECopy(AIn[0], AOut);
  // Without a positive Radius the limit is infinite, and the test below lets every pixel through.
  const float r2 = r > 0 ? r * r : INFINITY;
  KCEDistort(AIn[0], AOut, [=](float u, float v, float& x, float& y) -> bool {
    const float dx = u - cx, dy = v - cy;
    if (dx * dx + dy * dy >= r2) return false;
    // With Size 0.5 a pixel 40 to the right of the centre shows the point 20 to the right, a
    // twofold enlargement. Nothing eases the scale towards the rim, so the picture jumps there.
    x = cx + dx * k;
    y = cy + dy * k;
    return true;
  });
}

}  // namespace

const TD2DPixelShader& CE_MagnifyKernel() {
  static const TD2DPixelShader k{"CE_Magnify", Run, 1u};
  return k;
}
