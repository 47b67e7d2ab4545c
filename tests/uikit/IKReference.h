#pragma once
// Double-precision references of the filters' arithmetic, written from the formulas and not from
// the kernels: a bilinear sampler with a transparent border and the 8-bit store.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "IKTestSupport.h"

namespace iktest {

using TRef = std::array<double, 4>;  // B, G, R, A as byte values

struct TPicture {
  int W = 0, H = 0;
  std::vector<uint32_t> P;
  uint32_t At(int X, int Y) const { return X < 0 || Y < 0 || X >= W || Y >= H ? 0u : P[size_t(Y) * W + X]; }
};

inline TPicture NoisePicture(int W, int H, uint32_t ASeed = 1) {
  return {W, H, Picture(W, H, [&](int x, int y) { return Noise(x, y, ASeed); })};
}

// Bilinear at texel position (X, Y), texel centres at whole numbers.
inline TRef RefSample(const TPicture& A, double X, double Y) {
  const double x0 = std::floor(X), y0 = std::floor(Y), fx = X - x0, fy = Y - y0;
  const int ix = int(x0), iy = int(y0);
  TRef r{};
  for (int c = 0; c < 4; ++c) {
    auto t = [&](int dx, int dy) { return double(Ch(A.At(ix + dx, iy + dy), c)); };
    r[size_t(c)] = (t(0, 0) * (1 - fx) + t(1, 0) * fx) * (1 - fy) + (t(0, 1) * (1 - fx) + t(1, 1) * fx) * fy;
  }
  return r;
}

// Where output pixel (x, y) of a mapped pass reads its input (texel position): the pass covers a
// target of Wt × Ht with the texture rectangle that maps Source onto the texture.
inline std::array<double, 2> MappedTexel(const TIKRect& E, const TIKRect& S, int Wt, int Ht, int Wtex, int Htex, int x,
                                         int y) {
  const double u = (0 - double(S.X)) / S.Width + (x + 0.5) / Wt * (double(E.Width) / S.Width);
  const double v = (0 - double(S.Y)) / S.Height + (y + 0.5) / Ht * (double(E.Height) / S.Height);
  return {u * Wtex - 0.5, v * Htex - 0.5};
}

inline uint32_t RefPack(const TRef& V) {
  uint32_t p = 0;
  for (int c = 0; c < 4; ++c) p |= uint32_t(std::clamp(std::nearbyint(V[size_t(c)]), 0.0, 255.0)) << (8 * c);
  return p;
}

inline std::vector<uint32_t> RefImage(int W, int H, const std::function<uint32_t(int, int)>& F) { return Picture(W, H, F); }

inline std::unique_ptr<TIKImage> ImageOf(const TPicture& A) { return Image(A.P, A.W, A.H); }

// Whether two pictures differ by at most ATolerance in every channel; names the first pixel that does.
inline ::testing::AssertionResult Near(const std::vector<uint32_t>& AActual, const std::vector<uint32_t>& AExpected,
                                       int W, int ATolerance = 1) {
  if (AActual.size() != AExpected.size())
    return ::testing::AssertionFailure() << "size " << AActual.size() << " against " << AExpected.size();
  for (size_t i = 0; i < AActual.size(); ++i)
    for (int c = 0; c < 4; ++c)
      if (std::abs(Ch(AActual[i], c) - Ch(AExpected[i], c)) > ATolerance)
        return ::testing::AssertionFailure() << "pixel (" << i % size_t(W) << ", " << i / size_t(W) << ") channel " << c
                                             << ": " << Ch(AActual[i], c) << " against " << Ch(AExpected[i], c);
  return ::testing::AssertionSuccess();
}

}  // namespace iktest
