// The cheap paths beside the general ones: the bilinear shift against the general warp, and the
// vector forms of the colour matrix against the scalar one.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DEffectKernels.h"

namespace {

uint32_t RandomPremultiplied(QRandomGenerator& rng) {
  // some fully clear and fully opaque pixels among the rest
  const uint32_t pick = rng.bounded(8u);
  const int a = pick == 0 ? 0 : pick == 1 ? 255 : int(rng.bounded(256u));
  auto c = [&] { return uint32_t(rng.bounded(uint32_t(a) + 1)); };
  return c() | c() << 8 | c() << 16 | uint32_t(a) << 24;
}

TD2DPixels Noise(const D2D1_RECT_L& r, quint32 seed) {
  TD2DPixels p = TD2DPixels::Allocate(r, false);
  QRandomGenerator rng(seed);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) p.Line(y)[x - r.left] = RandomPremultiplied(rng);
  return p;
}

int Worst(const TD2DPixels& a, const TD2DPixels& b) {
  int worst = 0;
  for (int y = a.Rect.top; y < a.Rect.bottom; ++y)
    for (int x = a.Rect.left; x < a.Rect.right; ++x) {
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      for (int c = 0; c < 32; c += 8) worst = std::max(worst, std::abs(int((p >> c) & 0xff) - int((q >> c) & 0xff)));
    }
  return worst;
}

struct TLevelGuard {
  ~TLevelGuard() {
    D2DSetSimdLevel(D2DBestSimdLevel());
    D2DSetKernelThreads(0);
  }
};

}  // namespace

TEST(Shift, AgreesWithTheGeneralWarpForWholeHalfAndFractionalMoves) {
  TLevelGuard guard;
  // odd sizes leave lanes over at the ends of the vector rows
  const D2D1_RECT_L srcRect{-5, 3, 66, 44};
  const TD2DPixels src = Noise(srcRect, 11);
  // the picture's bounds: the whole of it, or less of it than was made ready
  const D2D1_RECT_L bounds[] = {srcRect, {-1, 6, 60, 40}};
  const double moves[][2] = {{0, 0},      {3, -2},         {0.5, 0.5},   {-1.5, 2.5}, {0.25, -0.75},
                             {-2.3, 0.7}, {7.001, -0.999}, {-0.5, 13.4}, {-40.2, 0.3}};
  for (TD2DSimdLevel level : {TD2DSimdLevel::Scalar, TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
    if (D2DSetSimdLevel(level) != level) continue;
    for (bool hard : {false, true})
      for (const D2D1_RECT_L& b : bounds)
        for (const auto& m : moves) {
          SCOPED_TRACE(testing::Message() << "level " << int(level) << (hard ? " hard" : " soft") << " bounds "
                                          << b.left << " move " << m[0] << "," << m[1]);
          // more than the moved picture, so that its edges and the space around show, and a part
          // inside it
          const D2D1_RECT_L outs[] = {
              {int32_t(std::floor(srcRect.left + m[0])) - 3, int32_t(std::floor(srcRect.top + m[1])) - 2,
               int32_t(std::ceil(srcRect.right + m[0])) + 4, int32_t(std::ceil(srcRect.bottom + m[1])) + 3},
              {int32_t(srcRect.left + m[0]) + 9, int32_t(srcRect.top + m[1]) + 8, int32_t(srcRect.right + m[0]) - 10,
               int32_t(srcRect.bottom + m[1]) - 7}};
          for (const D2D1_RECT_L& out : outs) {
            TD2DHomography map;
            map.M[0][2] = -m[0];
            map.M[1][2] = -m[1];
            TD2DPixels general = TD2DPixels::Allocate(out, true), shifted = TD2DPixels::Allocate(out, true);
            D2DSetKernelThreads(1);
            D2DWarp(src, b, map, TD2DFilter::Linear, hard, general);
            D2DShift(src, b, m[0], m[1], hard, shifted);
            EXPECT_LE(Worst(general, shifted), 1);
            // split over threads, the result is the same to the bit
            TD2DPixels split = TD2DPixels::Allocate(out, true);
            D2DSetKernelThreads(5);
            D2DShift(src, b, m[0], m[1], hard, split);
            EXPECT_EQ(Worst(shifted, split), 0);
            // a whole move is an exact copy
            if (m[0] == std::floor(m[0]) && m[1] == std::floor(m[1]) && !hard) {
              EXPECT_EQ(shifted.At(int(srcRect.left + m[0]) + 12, int(srcRect.top + m[1]) + 10),
                        src.At(srcRect.left + 12, srcRect.top + 10));
            }
          }
        }
  }
}

TEST(Shift, SourceAwayFromTheOutputGivesTransparency) {
  const TD2DPixels src = Noise({0, 0, 20, 20}, 3);
  TD2DPixels out = TD2DPixels::Allocate({100, 100, 130, 110}, false);
  for (bool hard : {false, true}) {
    for (int y = 100; y < 110; ++y) std::fill(out.Line(y), out.Line(y) + 30, 0xffffffffu);
    D2DShift(src, {0, 0, 20, 20}, 0.5, -0.5, hard, out);
    for (int y = 100; y < 110; ++y)
      for (int x = 100; x < 130; ++x) ASSERT_EQ(out.At(x, y), 0u) << hard;
  }
}

TEST(Saturate, VectorFormsMatchTheScalarFormToTheBit) {
  QRandomGenerator rng(21);
  std::vector<uint32_t> in(45), ref(45), out(45);
  for (auto& p : in) p = RandomPremultiplied(rng);
  in[0] = 0xffffffffu;
  in[1] = 0xff0000ffu;
  in[2] = 0x00000000u;
  in[44] = 0x80808080u;
  for (double s : {0.0, 0.3, 0.5, 0.77, 1.0}) {
    SCOPED_TRACE(s);
    const double m[3][3] = {{0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s},
                            {0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s},
                            {0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s}};
    int32_t w[9];
    for (int i = 0; i < 9; ++i) w[i] = int32_t(std::lround(m[i / 3][i % 3] * 65536));
    D2DKernelTableScalar().Saturate(in.data(), int(in.size()), w, ref.data());
    for (TD2DSimdLevel level : {TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
      if (D2DBestSimdLevel() < level) continue;
      std::fill(out.begin(), out.end(), 0x12345678u);
      D2DKernelsFor(level).Saturate(in.data(), int(in.size()), w, out.data());
      EXPECT_EQ(out, ref) << int(level);
    }
    // colour never above alpha, alpha kept; full saturation keeps the pixel
    for (size_t i = 0; i < in.size(); ++i) {
      const uint32_t a = ref[i] >> 24;
      EXPECT_EQ(a, in[i] >> 24);
      EXPECT_LE(std::max({ref[i] & 0xff, (ref[i] >> 8) & 0xff, (ref[i] >> 16) & 0xff}), a);
      if (s == 1.0) {
        EXPECT_EQ(ref[i], in[i]);
      }
    }
    // grey goes to its own luminance: white stays white
    EXPECT_EQ(ref[0], 0xffffffffu);
  }
}

TEST(BlurPlane, AgreesWithTheAlphaOfThePictureBlur) {
  TLevelGuard guard;
  // a plane with rows and columns beyond what the output needs, and rows of it that are empty
  const D2D1_RECT_L srcRect{-7, 2, 53, 39};
  const TD2DPixels pic = Noise(srcRect, 5);
  TD2DPlane plane;
  plane.Rect = srcRect;
  plane.Stride = srcRect.right - srcRect.left;
  plane.Data.resize(size_t(plane.Stride) * (srcRect.bottom - srcRect.top));
  for (int y = srcRect.top; y < srcRect.bottom; ++y)
    for (int x = srcRect.left; x < srcRect.right; ++x) plane.Line(y)[x - srcRect.left] = uint8_t(pic.At(x, y) >> 24);
  for (TD2DSimdLevel level : {TD2DSimdLevel::Scalar, TD2DSimdLevel::SSE41, TD2DSimdLevel::AVX2}) {
    if (D2DSetSimdLevel(level) != level) continue;
    for (float sigma : {0.f, 1.5f, 3.7f, 10.f})
      for (const D2D1_RECT_L& out : {D2D1_RECT_L{-20, -11, 61, 58}, D2D1_RECT_L{0, 5, 17, 6}}) {
        SCOPED_TRACE(testing::Message() << "level " << int(level) << " sigma " << sigma << " width " << out.right);
        TD2DPlane mask;
        mask.Rect = out;
        mask.Stride = out.right - out.left;
        mask.Data.assign(size_t(mask.Stride) * (out.bottom - out.top), 0x5a);
        D2DSetKernelThreads(3);
        D2DBlurPlane(plane, sigma, mask);
        TD2DPixels ref = TD2DPixels::Allocate(out, true);
        D2DBlur(pic, nullptr, sigma, sigma, ref);
        int worst = 0;
        for (int y = out.top; y < out.bottom; ++y)
          for (int x = out.left; x < out.right; ++x)
            worst = std::max(worst, std::abs(int(mask.Line(y)[x - out.left]) - int(ref.At(x, y) >> 24)));
        EXPECT_LE(worst, 1);
        // the same on copies half the size, for the shadows
        if (sigma < 3) continue;
        D2DBlurPlaneReduced(plane, sigma, mask);
        ref = TD2DPixels::Allocate(out, true);
        D2DBlurReduced(pic, nullptr, sigma, 2, ref);
        worst = 0;
        for (int y = out.top; y < out.bottom; ++y)
          for (int x = out.left; x < out.right; ++x)
            worst = std::max(worst, std::abs(int(mask.Line(y)[x - out.left]) - int(ref.At(x, y) >> 24)));
        EXPECT_LE(worst, 1);
      }
  }
}
