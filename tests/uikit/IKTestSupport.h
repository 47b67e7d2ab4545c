#pragma once
// Small pictures and pixel helpers for the image kit's tests.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/IKImage.h"

namespace iktest {

inline uint32_t Px(int B, int G, int R, int A) { return uint32_t(B) | uint32_t(G) << 8 | uint32_t(R) << 16 | uint32_t(A) << 24; }
inline int Ch(uint32_t P, int C) { return int((P >> (8 * C)) & 0xff); }  // 0 B, 1 G, 2 R, 3 A

template <class F>
std::string ErrorOf(F&& AAction) {
  try {
    AAction();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(none)";
}

// A premultiplied picture of W × H pixels from a function of (x, y).
inline std::vector<uint32_t> Picture(int W, int H, const std::function<uint32_t(int, int)>& F) {
  std::vector<uint32_t> p(size_t(W) * size_t(H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) p[size_t(y) * W + x] = F(x, y);
  return p;
}

// Premultiplied pixels of every kind: opaque, partly covered, transparent with nothing in it.
inline uint32_t Noise(int X, int Y, uint32_t ASeed = 1) {
  uint32_t h = uint32_t(X) * 73856093u ^ uint32_t(Y) * 19349663u ^ ASeed * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const uint32_t a = (h & 3) == 0 ? 255 : (h & 3) == 1 ? 0 : (h >> 24);
  auto c = [&](int s) { return ((h >> s) & 0xff) * a / 255; };
  return Px(int(c(2)), int(c(10)), int(c(18)), int(a));
}

inline std::unique_ptr<TIKImage> Image(const std::vector<uint32_t>& APixels, int W, int H) {
  return TIKImage::CreateWithBits(APixels.data(), TIKPixelFormat::pfBGRA, W, H);
}

inline std::unique_ptr<TIKImage> NoiseImage(int W, int H, uint32_t ASeed = 1) {
  return Image(Picture(W, H, [&](int x, int y) { return Noise(x, y, ASeed); }), W, H);
}

// The pixels of a render texture, packed.
inline std::vector<uint32_t> Pixels(TDXRenderTexture& T) {
  std::vector<uint32_t> p(size_t(T.Width()) * size_t(T.Height()));
  T.ReadPixels(p.data(), {0, 0, T.Width(), T.Height()}, false);
  return p;
}

// An image's pixels, read through its bitmap (a filter's output is rendered).
inline std::vector<uint32_t> Pixels(TIKImage& AImage, int* W = nullptr, int* H = nullptr) {
  const QImage& b = AImage.Bitmap();
  if (W) *W = b.width();
  if (H) *H = b.height();
  std::vector<uint32_t> p(size_t(b.width()) * size_t(b.height()));
  if (!p.empty()) AImage.ReadBits(p.data(), TIKPixelFormat::pfBGRA);
  return p;
}

inline bool SameRect(const TIKRect& A, const TIKRect& B) { return IKRectsEqual(A, B); }
inline std::string Str(const TIKRect& R) {
  // Built by appending: "(" + std::string&& makes GCC 12 warn of an unbounded copy.
  std::string s = "(";
  s += std::to_string(R.X);
  s += ", ";
  s += std::to_string(R.Y);
  s += ", ";
  s += std::to_string(R.Width);
  s += ", ";
  s += std::to_string(R.Height);
  s += ")";
  return s;
}

// A filter's output, rendered under a context of its own.
inline std::vector<uint32_t> Render(TIKFilter& AFilter, int* W = nullptr, int* H = nullptr) {
  return Pixels(*AFilter.OutputImage(), W, H);
}

// The largest difference of any channel.
inline int MaxDiff(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  if (A.size() != B.size()) return 1 << 20;
  int m = 0;
  for (size_t i = 0; i < A.size(); ++i)
    for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(Ch(A[i], c) - Ch(B[i], c)));
  return m;
}

}  // namespace iktest
