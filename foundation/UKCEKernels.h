#pragma once
// Shared pieces of the custom effects' kernels: reading the parameter record, parameters that
// are not finite, and the row loops of point operations and distortions (split over the kernel
// threads, sampling through the drawing layer's vector resampler).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DEffectKernels.h"

// The record the kernel was handed; false when the constant buffer is too short for it.
template <class T>
bool KCEConstants(const uint8_t* AData, uint32_t ASize, T& AOut) {
  if (!AData || ASize < sizeof(T)) return false;
  std::memcpy(static_cast<void*>(&AOut), AData, sizeof(T));
  return true;
}

// A parameter read from a project may be anything: not finite gives AFallback.
inline float KCEFinite(float AValue, float AFallback) { return std::isfinite(AValue) ? AValue : AFallback; }
inline float KCEClamp(float AValue, float ALo, float AHi, float AFallback) {
  return std::isfinite(AValue) ? std::clamp(AValue, ALo, AHi) : AFallback;
}
// Non-zero switches; NaN counts as off.
inline bool KCEOn(float AValue) { return AValue != 0 && !std::isnan(AValue); }

// AFn(y, const uint32_t* in, uint32_t* out, n) for every row of AOut; AIn covers AOut.
template <class F>
void KCEPointRows(const TD2DPixels& AIn, TD2DPixels& AOut, F&& AFn) {
  const int w = AOut.Width();
  D2DParallelFor(AOut.Height(), 16, [&](int y0, int y1) {
    for (int y = AOut.Rect.top + y0; y < AOut.Rect.top + y1; ++y)
      AFn(y, AIn.Line(y) + (AOut.Rect.left - AIn.Rect.left), AOut.Line(y), w);
  });
}

// Every output pixel sampled (bilinear, transparent outside the input) at the point that
// AMap(u, v, x, y) gives for its centre (u, v); AMap returns false where the pixel stays as it
// is (those are copied, not sampled: a small lens costs little on a large frame).
template <class F>
void KCEDistort(const TD2DPixels& AIn, TD2DPixels& AOut, F&& AMap) {
  const TD2DKernelTable& K = D2DKernels();
  TD2DSampleSpan span;
  span.Src = &AIn;
  span.Clip = AIn.Rect;
  const int w = AOut.Width();
  D2DParallelFor(AOut.Height(), 8, [&](int y0, int y1) {
    std::vector<float> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w));
    std::vector<int> at(static_cast<size_t>(w));
    std::vector<uint32_t> got(static_cast<size_t>(w));
    for (int y = AOut.Rect.top + y0; y < AOut.Rect.top + y1; ++y) {
      const float v = float(y) + 0.5f;
      uint32_t* out = AOut.Line(y);
      int n = 0;
      for (int i = 0; i < w; ++i) {
        const int x = AOut.Rect.left + i;
        float sx, sy;
        if (AMap(float(x) + 0.5f, v, sx, sy)) {
          xs[size_t(n)] = sx;
          ys[size_t(n)] = sy;
          at[size_t(n++)] = i;
        } else {
          out[i] = AIn.At(x, y);
        }
      }
      if (n == 0) continue;
      K.SampleLinear(span, xs.data(), ys.data(), n, got.data());
      for (int k = 0; k < n; ++k) out[at[size_t(k)]] = got[size_t(k)];
    }
  });
}

// One averaging pass: each output pixel is the mean of ACount samples, sample k of the pixel
// with centre (u, v) at AMap(u, v, k, x, y).
template <class F>
void KCEAveragePass(const TD2DPixels& AIn, TD2DPixels& AOut, int ACount, F&& AMap) {
  const TD2DKernelTable& K = D2DKernels();
  TD2DSampleSpan span;
  span.Src = &AIn;
  span.Clip = AIn.Rect;
  const int w = AOut.Width();
  const float weight = 1.f / float(ACount);
  D2DParallelFor(AOut.Height(), 4, [&](int y0, int y1) {
    std::vector<float> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w)), acc(static_cast<size_t>(w) * 4);
    for (int y = AOut.Rect.top + y0; y < AOut.Rect.top + y1; ++y) {
      std::fill(acc.begin(), acc.end(), 0.f);
      const float v = float(y) + 0.5f;
      for (int k = 0; k < ACount; ++k) {
        for (int i = 0; i < w; ++i) {
          const float u = float(AOut.Rect.left + i) + 0.5f;
          AMap(u, v, k, xs[size_t(i)], ys[size_t(i)]);
        }
        K.AccumulateLinear(span, xs.data(), ys.data(), w, weight, acc.data());
      }
      K.FloatToPixels(acc.data(), w, AOut.Line(y));
    }
  });
}

// Nothing: every pixel transparent (a record too short to read, say).
inline void KCEClear(TD2DPixels& AOut) {
  for (int y = AOut.Rect.top; y < AOut.Rect.bottom; ++y) std::memset(AOut.Line(y), 0, size_t(AOut.Width()) * 4);
}

// The input unchanged (the input covers the output, as the kernels get it).
inline void KCECopy(const TD2DPixels& AIn, TD2DPixels& AOut) {
  const D2D1_RECT_L c = D2DIntersect(AIn.Rect, AOut.Rect);
  if (!(c == AOut.Rect)) KCEClear(AOut);
  if (D2DIsEmpty(c) || AIn.Empty()) return;
  D2DParallelFor(c.bottom - c.top, 64, [&](int y0, int y1) {
    for (int y = c.top + y0; y < c.top + y1; ++y)
      std::memcpy(AOut.Line(y) + (c.left - AOut.Rect.left), AIn.Line(y) + (c.left - AIn.Rect.left),
                  size_t(c.right - c.left) * 4);
  });
}

// The blurs along rays and circles: three averaging passes, each finer than the one before
// (AMap(pass, u, v, k, count, x, y) gives sample k of count of pass 0, 1 or 2), over the whole
// input; then only pixels within ARadius of (ACx, ACy) keep the result (all of them when
// ARadius <= 0), with a one-pixel soft edge. The first two passes take 8 samples, the last
// AFinal (1 to 8: it spans little). With AHalf (a long blur, where detail is averaged away
// anyway) the first two passes run on a picture of half the size.
template <class F>
void KCEMultiPass(const TD2DPixels& AIn, TD2DPixels& AOut, float ARadius, float ACx, float ACy, bool AHalf, int AFinal,
                  F&& AMap) {
  const TD2DPixels src = AHalf ? D2DHalve(AIn) : AIn;
  const float k = AHalf ? 0.5f : 1.f;  // from full-size to working coordinates
  TD2DPixels a = TD2DPixels::Allocate(src.Rect, false), b = TD2DPixels::Allocate(src.Rect, false);
  if (src.Empty() || a.Empty() || b.Empty()) return KCEClear(AOut);
  auto pass = [&](int APass, int ACount, float u, float v, int s, float& x, float& y) {
    AMap(APass, u / k, v / k, s, ACount, x, y);
    x *= k;
    y *= k;
  };
  KCEAveragePass(src, a, 8, [&](float u, float v, int s, float& x, float& y) { pass(0, 8, u, v, s, x, y); });
  KCEAveragePass(a, b, 8, [&](float u, float v, int s, float& x, float& y) { pass(1, 8, u, v, s, x, y); });
  const int last = std::clamp(AFinal, 1, 8);
  KCEAveragePass(b, AOut, last, [&](float u, float v, int s, float& x, float& y) {
    AMap(2, u, v, s, last, x, y);
    x *= k;
    y *= k;
  });
  if (!(ARadius > 0)) return;
  D2DParallelFor(AOut.Height(), 16, [&](int y0, int y1) {
    for (int y = AOut.Rect.top + y0; y < AOut.Rect.top + y1; ++y) {
      uint32_t* row = AOut.Line(y);
      for (int x = AOut.Rect.left; x < AOut.Rect.right; ++x) {
        const float dx = float(x) + 0.5f - ACx, dy = float(y) + 0.5f - ACy;
        const float k = std::clamp(ARadius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.f, 1.f);
        if (k >= 1) continue;
        const uint32_t blurred = row[x - AOut.Rect.left], plain = AIn.At(x, y);
        uint32_t o = 0;
        for (int c = 0; c < 32; c += 8) {
          const float v = float((blurred >> c) & 0xff) * k + float((plain >> c) & 0xff) * (1 - k);
          o |= uint32_t(std::lround(v)) << c;
        }
        row[x - AOut.Rect.left] = o;
      }
    }
  });
}

// The ripple's move at offset (ADx, ADy) from its centre: the unit direction away from the
// centre and the distance the shown point lies towards it. False where nothing moves.
inline bool KCERippleMove(float ADx, float ADy, float AUnit, float AFrequency, float APhase, float AAmplitude,
                          float ASpread, float& AUx, float& AUy, float& AMove) {
  const float d = std::sqrt(ADx * ADx + ADy * ADy);
  const float u = d * AUnit;
  if (d == 0 || u >= 1) return false;
  const float fall = std::pow(1 - u, 1 / ASpread);
  if (fall < 1e-5f) return false;
  AUx = ADx / d;
  AUy = ADy / d;
  AMove = std::sin(AFrequency * u + APhase) * fall * AAmplitude / 10;
  return true;
}
