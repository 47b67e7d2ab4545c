// The kernels without vector instructions: the reference the vector forms must agree with, and
// the path of processors without SSE4.1.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/d2d/D2DEffectKernels.h"

namespace d2d_scalar {

// The same interface as the vector types on a plain array, so that the shared body compiles
// unchanged; FW is the same type here, and W therefore 4.
struct F4 {
  float v[4];
  static F4 load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
  void store(float* p) const {
    for (int i = 0; i < 4; ++i) p[i] = v[i];
  }
  static F4 set1(float a) { return {{a, a, a, a}}; }
  static F4 zero() { return set1(0); }
  F4 operator+(F4 b) const {
    F4 a = *this;
    return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
  }
  F4 operator-(F4 b) const {
    F4 a = *this;
    return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
  }
  F4 operator*(F4 b) const {
    F4 a = *this;
    return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
  }
  // Written as two operations, so it may round twice where a fused form rounds once.
  static F4 fma(F4 a, F4 b, F4 c) { return a * b + c; }
};
using FW = F4;
constexpr int W = 4;

// Halves go to the even neighbour in the default mode (2.5 gives 2, 3.5 gives 4), as the vector
// conversions do; std::round would differ.
inline float Round(float v) { return std::nearbyint(v); }
// Limits the value while it is still a float, so a large one never reaches the cast to int.
inline int Clamp255(float v) {
  const float r = Round(v);
  return r <= 0 ? 0 : r >= 255 ? 255 : int(r);
}

inline F4 PxToF4(uint32_t p) {
  return {{float(p & 0xff), float((p >> 8) & 0xff), float((p >> 16) & 0xff), float(p >> 24)}};
}
// Alpha is settled first because it caps the colours: (250.6, 20.5, 0, 180.2) gives alpha 180,
// blue 251 cut to 180, and green 20.
inline uint32_t F4ToPx(F4 v) {
  const int a = Clamp255(v.v[3]);
  const int b = std::min(Clamp255(v.v[0]), a), g = std::min(Clamp255(v.v[1]), a), r = std::min(Clamp255(v.v[2]), a);
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

#include "platform/d2d/D2DEffectKernelsBody.inc"

void PixelsToFloat(const uint32_t* AIn, int N, float* AOut) {
  for (int i = 0; i < N; ++i) PxToF4(AIn[i]).store(AOut + 4 * i);
}
void FloatToU16(const float* AIn, int N, uint16_t* AOut) {
  for (int i = 0; i < N; ++i) {
    const float r = Round(AIn[i] * 256.f);
    // Compared before the cast, so 300 * 256 = 76800 saturates to 65535 instead of wrapping.
    AOut[i] = uint16_t(r <= 0 ? 0 : r >= 65535 ? 65535 : int(r));
  }
}
void U16ToFloat(const uint16_t* AIn, int N, float* AOut) {
  for (int i = 0; i < N; ++i) AOut[i] = float(AIn[i]) * (1.f / 256.f);
}
void FloatToPixels(const float* AIn, int N, uint32_t* AOut) {
  for (int i = 0; i < N; ++i) AOut[i] = F4ToPx(F4::load(AIn + 4 * i));
}
void FloatToU8(const float* AIn, int N, uint8_t* AOut) {
  for (int i = 0; i < N; ++i) AOut[i] = uint8_t(Clamp255(AIn[i]));
}

void ChromaKey(const uint32_t* AIn, int N, const float* AKey, float ALimit2, bool AInvert, uint32_t* AOut) {
  for (int i = 0; i < N; ++i) {
    const uint32_t p = AIn[i];
    const uint32_t a = p >> 24;
    // Handled before the division by alpha below, and regardless of AInvert.
    if (a == 0) {
      AOut[i] = 0;
      continue;
    }
    const float k = 255.f / float(a);
    const float db = float(p & 0xff) * k - AKey[0], dg = float((p >> 8) & 0xff) * k - AKey[1],
                dr = float((p >> 16) & 0xff) * k - AKey[2];
    const bool keyed = db * db + dg * dg + dr * dr <= ALimit2;
    // Drops matches normally and everything else when AInvert is set.
    AOut[i] = keyed != AInvert ? 0 : p;
  }
}

void Saturate(const uint32_t* AIn, int N, const int32_t* AW, uint32_t* AOut) {
  for (int i = 0; i < N; ++i) {
    const uint32_t p = AIn[i];
    const int32_t B = int32_t(p & 0xff), G = int32_t((p >> 8) & 0xff), R = int32_t((p >> 16) & 0xff);
    const int32_t A = int32_t(p >> 24);
    // 32768 is one half in 16.16, so the shift rounds to nearest. Negative sums end at 0, and the
    // cap at A keeps the pixel premultiplied.
    auto ch = [&](const int32_t* w) { return std::clamp((w[0] * R + w[1] * G + w[2] * B + 32768) >> 16, 0, A); };
    // The rows of AW run R, G, B while the bytes run B, G, R, so row AW + 6 goes into the lowest
    // byte.
    AOut[i] = uint32_t(ch(AW + 6)) | uint32_t(ch(AW + 3)) << 8 | uint32_t(ch(AW)) << 16 | uint32_t(A) << 24;
  }
}

}  // namespace d2d_scalar

// The AVX2 forms of ChromaKey and Saturate also come here for the last pixels of a row, so a
// change to either scalar form must be made there too.
const TD2DKernelTable& D2DKernelTableScalar() {
  using namespace d2d_scalar;
  // Entries are matched to the fields by position alone.
  static const TD2DKernelTable t = {BoxH4,        BoxV,        ConvH4,           ConvV,     PixelsToFloat,
                                    FloatToU16,   U16ToFloat,  FloatToPixels,    FloatToU8, SampleNearest,
                                    SampleLinear, SampleCubic, AccumulateLinear, ChromaKey, ShiftLinear,
                                    Saturate,     Lookup};
  return t;
}
