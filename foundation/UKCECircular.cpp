/*
 * Cuts a picture to a circle or rectangle, with a hard edge or a border that fades or is coloured.
 * The effect's properties reach Run as a constant buffer, from which one shape object is built per
 * call. For each pixel the shape first works out a signed distance to its edge and then turns that
 * distance into coverage or border colour. Inverting only flips the sign of the distance, so the
 * border code serves both sides.
 */
#include "foundation/UKCECircular.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCECircular::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCECircular>();
  return S_OK;
}

HRESULT TKCECircular::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Type", SetWType, GetWType},
      {u"Size", SetSize, GetSize},
      {u"Center", SetCenter, GetCenter},
      {u"Radius", SetRadius, GetRadius},
      {u"BorderWidth", SetBorderWidth, GetBorderWidth},
      {u"Invert", SetInvert, GetInvert},
      {u"Rectangle", SetRectangle, GetRectangle},
      {u"BorderType", SetBorderType, GetBorderType},
      {u"Red", SetRed, GetRed},
      {u"Green", SetGreen, GetGreen},
      {u"Blue", SetBlue, GetBlue},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Circular"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Type", "float", nullptr},
                      {"Size", "vector2", nullptr},
                      {"Center", "vector2", nullptr},
                      {"Radius", "float", nullptr},
                      {"BorderWidth", "float", nullptr},
                      {"Invert", "float", nullptr},
                      {"Rectangle", "vector4", nullptr},
                      {"BorderType", "float", nullptr},
                      {"Red", "float", nullptr},
                      {"Green", "float", nullptr},
                      {"Blue", "float", nullptr}});
  // The 11 is the length of bindings and must change with it.
  return pfactory->RegisterEffectFromString(CLSID_CECircular, xml, bindings, 11, CreateEffect);
}

TCE_Circular_Buffer TKCECircular::InitialBuffer() const {
  TCE_Circular_Buffer b{};
  // The zeros mean a circle of radius 0, for which Distance gives minus infinity.
  b.Red = 1;
  return b;
}

namespace {

// The shape of the circular effect and what it does to one pixel.
class TKCircularShape {
public:
  // Replaces every number that is not finite by 0, so that the per-pixel code need not test for
  // it.
  explicit TKCircularShape(const TCE_Circular_Buffer& b) {
    const float t = KCEFinite(b.WType, 0);
    // The range test comes before the cast because converting a float too large for int is
    // undefined. The -1 matches no shape in Distance.
    FType = std::fabs(t) < 1e6f ? int(std::nearbyint(t)) : -1;
    FInvert = KCEOn(b.Invert);
    FCx = KCEFinite(b.Center.x, 0);
    FCy = KCEFinite(b.Center.y, 0);
    FRadius = KCEFinite(b.Radius, 0);
    FL = KCEFinite(b.Rectangle.x, 0);
    FT = KCEFinite(b.Rectangle.y, 0);
    FR = KCEFinite(b.Rectangle.z, 0);
    FB = KCEFinite(b.Rectangle.w, 0);
    // A negative width counts as 0, which selects the borderless path in Pixel.
    FBorder = std::max(0.f, KCEFinite(b.BorderWidh, 0));
    const float bt = KCEFinite(b.BorderType, 0);
    FBorderType = std::fabs(bt) < 1e6f ? int(std::nearbyint(bt)) : 0;
    auto ch = [](float v) { return uint32_t(std::lround(KCEClamp(v, 0, 1, 0) * 255)); };
    // The alpha is fixed at 255, so the border colour is opaque.
    FColour = 0xff000000u | ch(b.Red) << 16 | ch(b.Green) << 8 | ch(b.Blue);
  }

  // How far (u, v) lies inside the visible side of the edge (negative: hidden).
  float Distance(float u, float v) const {
    float s;
    if (FType == 0) {
      // With radius 50, a point 30 across and 40 down from the centre gives 0, exactly on the
      // edge. A radius of 0 or less hides everything, or shows everything once inverted.
      s = FRadius > 0 ? FRadius - std::sqrt((u - FCx) * (u - FCx) + (v - FCy) * (v - FCy)) : -INFINITY;
    } else if (FType >= 1 && FType <= 5) {
      if (!(FL < FR && FT < FB)) {
        s = -INFINITY;
      } else {
        const float left = u - FL, right = FR - u, top = v - FT, bottom = FB - v;
        switch (FType) {
          // Types 2 to 5 put the border along a single side, here the right one. The other three
          // count only when the point is on or beyond them: 5 from the left and 80 from the right
          // gives 80, where type 1 gives 5.
          case 2:
            s = std::min({top, bottom, left}) <= 0 ? std::min({top, bottom, left}) : right;
            break;
          case 3:
            s = std::min({top, bottom, right}) <= 0 ? std::min({top, bottom, right}) : left;
            break;
          case 4:
            s = std::min({left, right, top}) <= 0 ? std::min({left, right, top}) : bottom;
            break;
          case 5:
            s = std::min({left, right, bottom}) <= 0 ? std::min({left, right, bottom}) : top;
            break;
          default:
            s = std::min({left, right, top, bottom});
            break;
        }
      }
    } else {
      s = INFINITY;  // no shape of its own: the picture stays whole
    }
    return FInvert ? -s : s;
  }

  uint32_t Pixel(uint32_t p, float u, float v) const {
    const float s = Distance(u, v);
    // The edge is softened over one pixel: a centre on the edge keeps half, one 0.25 inside keeps
    // three quarters, and from 0.5 inside the pixel is whole.
    if (FBorder <= 0) return Scale(p, std::clamp(s + 0.5f, 0.f, 1.f));
    if (s <= 0) return 0;
    if (s >= FBorder) return p;
    // Runs from 0 at the edge to 1 at the border's inner end, so 5 pixels into a border of 20
    // gives 0.25. The width is above 0 here, so the division holds.
    const float f = s / FBorder;
    switch (FBorderType) {
      case 1:
        return FColour;
      case 2:
        return Mix(FColour, p, f);
      default:
        return Scale(p, f);
    }
  }

private:
  static uint32_t Scale(uint32_t p, float k) {
    if (k >= 1) return p;
    if (k <= 0) return 0;
    uint32_t o = 0;
    // Alpha is scaled along with the colours, which keeps their proportion: 0x80402010 at 0.5
    // becomes 0x40201008.
    for (int c = 0; c < 32; c += 8) o |= uint32_t(std::lround(float((p >> c) & 0xff) * k)) << c;
    return o;
  }
  // The weights add up to 1, so no channel can pass 255 and spill into the next: 255 and 55 at
  // 0.25 give 205.
  static uint32_t Mix(uint32_t a, uint32_t b, float f) {
    uint32_t o = 0;
    for (int c = 0; c < 32; c += 8)
      o |= uint32_t(std::lround(float((a >> c) & 0xff) * (1 - f) + float((b >> c) & 0xff) * f)) << c;
    return o;
  }
  int FType = 0, FBorderType = 0;
  bool FInvert = false;
  float FCx = 0, FCy = 0, FRadius = 0, FL = 0, FT = 0, FR = 0, FB = 0, FBorder = 0;
  uint32_t FColour = 0xff000000u;
};

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Circular_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const TKCircularShape shape(b);
  const int x0 = AOut.Rect.left;
  KCEPointRows(AIn[0], AOut, [&shape, x0](int y, const uint32_t* in, uint32_t* out, int n) {
    const float v = float(y) + 0.5f;
    // Measures at pixel centres and counts from the output's left edge, so the shape stays in
    // place when the rectangle starts elsewhere: left 40 and i = 2 give 42.5.
    for (int i = 0; i < n; ++i) out[i] = shape.Pixel(in[i], float(x0 + i) + 0.5f, v);
  });
}

}  // namespace

const TD2DPixelShader& CE_CircularKernel() {
  static const TD2DPixelShader k{"CE_Circular", Run, 0u};
  return k;
}
