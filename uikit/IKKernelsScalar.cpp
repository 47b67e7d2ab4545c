// The kit's kernels without vector instructions: the reference the vector forms agree with, and
// the path of processors without SSE4.1.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "uikit/IKKernels.h"

namespace ik_scalar {

inline int Clamp255(float v) {
  // the comparisons of the vector min and max: NaN goes to 0
  v = v > 0.f ? v : 0.f;
  v = v < 255.f ? v : 255.f;
  return int(std::nearbyint(v));
}

struct F4 {
  float v[4];
  static F4 set1(float a) { return {{a, a, a, a}}; }
  static F4 set4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static F4 FromPx(uint32_t p) {
    return {{float(p & 0xff), float((p >> 8) & 0xff), float((p >> 16) & 0xff), float(p >> 24)}};
  }
  F4 operator+(F4 b) const { return {{v[0] + b.v[0], v[1] + b.v[1], v[2] + b.v[2], v[3] + b.v[3]}}; }
  F4 operator-(F4 b) const { return {{v[0] - b.v[0], v[1] - b.v[1], v[2] - b.v[2], v[3] - b.v[3]}}; }
  F4 operator*(F4 b) const { return {{v[0] * b.v[0], v[1] * b.v[1], v[2] * b.v[2], v[3] * b.v[3]}}; }
  uint32_t Pack() const {
    return uint32_t(Clamp255(v[0])) | uint32_t(Clamp255(v[1])) << 8 | uint32_t(Clamp255(v[2])) << 16 |
           uint32_t(Clamp255(v[3])) << 24;
  }
};

struct FP : F4 {
  FP() = default;
  FP(F4 a) : F4(a) {}
  static FP Weight(const float* p) { return F4::set4(p); }
  static FP LoadPx(const uint8_t* p) {
    uint32_t q;
    std::memcpy(&q, p, 4);
    return F4::FromPx(q);
  }
  FP operator+(FP b) const { return F4::operator+(b); }
  FP operator*(FP b) const { return F4::operator*(b); }
  void Pack(uint32_t* AOut) const { *AOut = F4::Pack(); }
};
constexpr int kP = 1;

struct VF {
  float v;
  static VF set1(float a) { return {a}; }
  VF operator+(VF b) const { return {v + b.v}; }
  VF operator-(VF b) const { return {v - b.v}; }
  VF operator*(VF b) const { return {v * b.v}; }
  VF operator/(VF b) const { return {v / b.v}; }
  static VF load(const float* p) { return {*p}; }
  void store(float* p) const { *p = v; }
};
inline VF Min(VF a, VF b) { return {a.v < b.v ? a.v : b.v}; }
inline VF Max(VF a, VF b) { return {a.v > b.v ? a.v : b.v}; }
inline VF Abs(VF a) { return {std::fabs(a.v)}; }
inline VF Floor(VF a) { return {std::floor(a.v)}; }
inline bool Lt(VF a, VF b) { return a.v < b.v; }
inline VF Select(bool m, VF a, VF b) { return m ? a : b; }
constexpr int kL = 1;

inline VF LoadU8(const uint8_t* p) { return {float(*p)}; }
// Two 16-bit lanes, wrapping. Loaded and stored by copying, as the vector forms'
// registers are, since the rings lie in a buffer of words.
struct VU {
  uint16_t v[2];
  static VU zero() { return {{0, 0}}; }
  static VU set1(uint16_t a) { return {{a, a}}; }
  static VU LoadU8(const uint8_t* p) { return {{p[0], p[1]}}; }
  static VU load(const uint16_t* p) {
    VU u;
    std::memcpy(u.v, p, sizeof u.v);
    return u;
  }
  void store(uint16_t* p) const { std::memcpy(p, v, sizeof v); }
  // The 4 bytes at AP less those at AQ, in order (the vector forms interleave theirs).
  static void LoadDiffPaired(const uint8_t* AP, const uint8_t* AQ, VU& ALo, VU& AHi) {
    ALo = {{uint16_t(AP[0] - AQ[0]), uint16_t(AP[1] - AQ[1])}};
    AHi = {{uint16_t(AP[2] - AQ[2]), uint16_t(AP[3] - AQ[3])}};
  }
  VU operator+(VU b) const { return {{uint16_t(v[0] + b.v[0]), uint16_t(v[1] + b.v[1])}}; }
  VU operator-(VU b) const { return {{uint16_t(v[0] - b.v[0]), uint16_t(v[1] - b.v[1])}}; }
  // the high halves of the unsigned products
  VU MulHi(VU b) const {
    return {{uint16_t((uint32_t(v[0]) * b.v[0]) >> 16), uint16_t((uint32_t(v[1]) * b.v[1]) >> 16)}};
  }
  // shifted down by AShift, zeros shifted in
  VU Shr(int AShift) const { return {{uint16_t(v[0] >> AShift), uint16_t(v[1] >> AShift)}}; }
};
// Two VUs of sums (one pixel, B G R A) to a pixel: the levels above the lift, clamped to 0..255 and
// the colours to their alpha.
inline void StoreLevels(VU A, VU B, uint32_t* AOut) {
  auto level = [](uint16_t s) {
    const int lift = kIKSplineLift << kIKSplineFraction;
    return std::min((s > lift ? s - lift : 0) >> kIKSplineFraction, 255);
  };
  const int a = level(B.v[1]);
  *AOut = uint32_t(std::min(level(A.v[0]), a)) | uint32_t(std::min(level(A.v[1]), a)) << 8 |
          uint32_t(std::min(level(B.v[0]), a)) << 16 | uint32_t(a) << 24;
}
inline void StoreLevelsPaired(VU A, VU B, uint32_t* AOut) { StoreLevels(A, B, AOut); }
inline void LoadSoA(const uint32_t* p, VF& b, VF& g, VF& r, VF& a) {
  b.v = float(*p & 0xff);
  g.v = float((*p >> 8) & 0xff);
  r.v = float((*p >> 16) & 0xff);
  a.v = float(*p >> 24);
}
inline void StoreSoA(uint32_t* p, VF b, VF g, VF r, VF a) {
  *p = uint32_t(Clamp255(b.v)) | uint32_t(Clamp255(g.v)) << 8 | uint32_t(Clamp255(r.v)) << 16 |
       uint32_t(Clamp255(a.v)) << 24;
}

// Never reached with one lane; the vector forms send their last pixels to these.
static void MonochromeTail(const uint32_t*, int, const float*, uint32_t*) {}
static void SepiaTail(const uint32_t*, int, float, uint32_t*) {}

#include "uikit/IKKernelsBody.inc"

void SymmetricSum(const uint8_t* ACentre, const uint8_t* const* ALeft, const uint8_t* const* ARight, const int16_t* AW,
                  int ATaps, int AShift, int ABytes, uint8_t* AOut) {
  const int32_t half = AShift > 0 ? int32_t(1) << (AShift - 1) : 0;
  constexpr int kChunk = 256;
  int32_t acc[kChunk];
  for (int j0 = 0; j0 < ABytes; j0 += kChunk) {
    const int n = std::min(kChunk, ABytes - j0);
    for (int j = 0; j < n; ++j) acc[j] = int32_t(AW[0]) * ACentre[j0 + j];
    for (int i = 1; i < ATaps; ++i) {
      const uint8_t* l = ALeft[i] + j0;
      const uint8_t* r = ARight[i] + j0;
      const int32_t w = AW[i];
      for (int j = 0; j < n; ++j) acc[j] += w * (int32_t(l[j]) + int32_t(r[j]));
    }
    for (int j = 0; j < n; ++j) AOut[j0 + j] = uint8_t(std::min((acc[j] + half) >> AShift, 255));
  }
}

void AverageRows(const uint8_t* const* ASrc, int ARows, int AShift, int ABytes, uint8_t* AOut) {
  const uint32_t bias = AShift > 0 ? (1u << (AShift - 1)) - 1 : 0;
  for (int j = 0; j < ABytes; ++j) {
    uint32_t s = 0;
    for (int k = 0; k < ARows; ++k) s += ASrc[k][j];
    // half to even: a tie goes up only from an odd quotient
    AOut[j] = uint8_t(std::min<uint32_t>(AShift > 0 ? (s + bias + ((s >> AShift) & 1)) >> AShift : s, 255));
  }
}

void SourceOver(const uint32_t* AFore, const uint32_t* ABack, int N, uint32_t* AOut) {
  for (int i = 0; i < N; ++i) {
    const uint32_t f = AFore[i], b = ABack[i];
    const uint32_t inv = 255 - (f >> 24);
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
      const uint32_t t = ((b >> c) & 0xff) * inv + 128;
      const uint32_t v = ((f >> c) & 0xff) + ((t + (t >> 8)) >> 8);
      out |= std::min(v, 255u) << c;
    }
    AOut[i] = out;
  }
}

void Invert(const uint32_t* AIn, int N, uint32_t* AOut) {
  for (int i = 0; i < N; ++i) {
    const uint32_t p = AIn[i], a = p >> 24;
    uint32_t out = a << 24;
    for (int c = 0; c < 24; c += 8) {
      const uint32_t v = (p >> c) & 0xff;
      out |= (v < a ? a - v : 0) << c;
    }
    AOut[i] = out;
  }
}

void MaskToAlpha(const uint32_t* AIn, int N, uint32_t* AOut) {
  for (int i = 0; i < N; ++i) AOut[i] = ((AIn[i] >> 16) & 0xff) * 0x01010101u;
}

// X, the hue in steps of 1/C of a sixth (0 ≤ X < 6C), turned by K/4096 sixths; each channel is
// the smallest one plus its share of C on the hexagon's tent for X.
void Hue(const uint32_t* AIn, int N, float AAngle, uint32_t* AOut) {
  const int k = IKHueTurn(AAngle);
  for (int i = 0; i < N; ++i) {
    const uint32_t p = AIn[i];
    const int b = int(p & 0xff), g = int((p >> 8) & 0xff), r = int((p >> 16) & 0xff);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), c = mx - mn, c6 = 6 * c;
    int h = r == mx ? g - b : g == mx ? 2 * c + b - r : 4 * c + r - g;
    if (h < 0) h += c6;
    int x = h + ((8 * c * k + 0x4000) >> 15);  // the turn, rounded as the vector multiply rounds
    if (x < 0) x += c6;
    if (x >= c6) x -= c6;
    const int pr = std::clamp(std::abs(x - 3 * c) - c, 0, c);
    const int pg = std::clamp(2 * c - std::abs(x - 2 * c), 0, c);
    const int pb = std::clamp(2 * c - std::abs(x - 4 * c), 0, c);
    AOut[i] = uint32_t(mn + pb) | uint32_t(mn + pg) << 8 | uint32_t(mn + pr) << 16 | (p & 0xff000000u);
  }
}

}  // namespace ik_scalar

const TIKKernelTable& IKKernelTableScalar() {
  using namespace ik_scalar;
  static const TIKKernelTable t = {SymmetricSum, AverageRows, WeightedSum, SampleLine, SourceOver,
                                   Invert,       MaskToAlpha, Monochrome,  Sepia,      Hue,
                                   SplineStrip};
  return t;
}
