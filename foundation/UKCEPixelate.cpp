/*
 * Replaces square blocks of the picture by their mean colour and registers the effect with its
 * three parameters. Run first copies the picture, then works out which blocks touch the requested
 * output and overwrites their visible pixels. Rows of blocks are shared out in parallel.
 */
#include "foundation/UKCEPixelate.h"

#include "foundation/UKCEKernels.h"

HRESULT TKCEPixelate::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEPixelate>();
  return S_OK;
}

HRESULT TKCEPixelate::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  const D2D1_PROPERTY_BINDING bindings[] = {
      {u"Size", SetSize, GetSize},
      {u"MaxWidth", SetMaxWidth, GetMaxWidth},
      {u"MaxHeight", SetMaxHeight, GetMaxHeight},
  };
  const QString xml =
      BuildEffectXml(QStringLiteral("Pixelate"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                     {{"Size", "float", "1"}, {"MaxWidth", "float", "1"}, {"MaxHeight", "float", "1"}});
  return pfactory->RegisterEffectFromString(CLSID_CEPixelate, xml, bindings, 3, CreateEffect);
}

TCE_Pixelate_Buffer TKCEPixelate::InitialBuffer() const {
  TCE_Pixelate_Buffer b{};
  return b;
}

namespace {

void Run(const TD2DPixels* AIn, uint32_t, TD2DPixels& AOut, const uint8_t* AC, uint32_t ASize) {
  TCE_Pixelate_Buffer b;
  if (!KCEConstants(AC, ASize, b)) return KCEClear(AOut);
  const float size = KCEClamp(b.Size, 0, 4096, 0);
  const int blk = int(size);
  // The fraction is already cut off, so a Size of 1.9 counts as 1 and leaves the picture
  // unchanged.
  if (blk < 2) return KCECopy(AIn[0], AOut);
  const TD2DPixels& in = AIn[0];
  // the pixelated part: the picture, or less when a maximum size is given
  D2D1_RECT_L part = in.Rect;
  // Limits below 1 are ignored. The cap at 1e9 keeps the cast in range, and the 64-bit sum cannot
  // overflow before it is compared with the picture's edge.
  if (KCEFinite(b.MaxWidth, 0) >= 1)
    part.right = std::min<int64_t>(part.right, int64_t(part.left) + int64_t(std::min(b.MaxWidth, 1e9f)));
  if (KCEFinite(b.MaxHeight, 0) >= 1)
    part.bottom = std::min<int64_t>(part.bottom, int64_t(part.top) + int64_t(std::min(b.MaxHeight, 1e9f)));
  // Copied first because the loops below write only inside the pixelated part.
  KCECopy(in, AOut);
  const D2D1_RECT_L todo = D2DIntersect(part, AOut.Rect);
  if (D2DIsEmpty(todo)) return;
  // Block numbers count from the part's corner, and the end is exclusive. With blocks of 10,
  // part.top 0 and rows 25 to 40 wanted, by0 is 2 and by1 is 5.
  const int by0 = (todo.top - part.top) / blk, by1 = (todo.bottom - 1 - part.top) / blk + 1;
  const int bx0 = (todo.left - part.left) / blk, bx1 = (todo.right - 1 - part.left) / blk + 1;
  D2DParallelFor(by1 - by0, 1, [&](int j0, int j1) {
    for (int j = by0 + j0; j < by0 + j1; ++j) {
      const int y0 = part.top + j * blk, y1 = std::min(part.bottom, y0 + blk);
      for (int i = bx0; i < bx1; ++i) {
        const int x0 = part.left + i * blk, x1 = std::min(part.right, x0 + blk);
        uint64_t sum[4] = {0, 0, 0, 0};
        // The mean covers the whole block within the part, even where the output shows just a
        // piece of it, so the colour does not depend on how the output is cut.
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            const uint32_t p = in.Line(y)[x - in.Rect.left];
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xff;
          }
        const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
        uint32_t mean = 0;
        // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
        for (int c = 0; c < 4; ++c) mean |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
        for (int y = std::max(y0, int(todo.top)); y < std::min(y1, int(todo.bottom)); ++y)
          for (int x = std::max(x0, int(todo.left)); x < std::min(x1, int(todo.right)); ++x)
            AOut.Line(y)[x - AOut.Rect.left] = mean;
      }
    }
  });
}

}  // namespace

const TD2DPixelShader& CE_PixelateKernel() {
  static const TD2DPixelShader k{"CE_Pixelate", Run, 1u};
  return k;
}
