// The kit's kernels with AVX2: 8-lane registers, two pixels' channels or eight pixels' one
// channel at a time. No fused multiply-adds, so that every lane rounds as the scalar form does.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "uikit/IKKernels.h"

// Only the code of this file gets the instruction set: everything included above keeps the
// baseline, so that no shared inline function is ever built with it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace ik_avx2 {

// The order of the operands matters: with a NaN in v the maximum returns its second operand, zero,
// so a NaN packs to 0 as in the scalar Byte.
inline __m128 Clamp255(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f)); }
inline __m256 Clamp255(__m256 v) { return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.f)); }

struct F4 {
  __m128 v;
  static F4 set1(float a) { return {_mm_set1_ps(a)}; }
  static F4 set4(const float* p) { return {_mm_loadu_ps(p)}; }
  // The pixel's four bytes become four floats in memory order, B in the lowest lane and A in the
  // highest.
  static F4 FromPx(uint32_t p) { return {_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(p))))}; }
  F4 operator+(F4 b) const { return {_mm_add_ps(v, b.v)}; }
  F4 operator-(F4 b) const { return {_mm_sub_ps(v, b.v)}; }
  F4 operator*(F4 b) const { return {_mm_mul_ps(v, b.v)}; }
  uint32_t Pack() const {
    // The conversion rounds by the current mode, to nearest even by default, as nearbyint does in
    // the scalar form. Clamping comes first, so the two packs below only narrow and never change a
    // value.
    const __m128i i = _mm_cvtps_epi32(Clamp255(v));
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(i, i), i)));
  }
};

// Two pixels, four channels each.
struct FP {
  __m256 v;
  // The same four channel weights go to both halves, one half for each pixel.
  static FP Weight(const float* p) { return {_mm256_broadcast_ps(reinterpret_cast<const __m128*>(p))}; }
  static FP LoadPx(const uint8_t* p) {
    return {_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
  }
  FP operator+(FP b) const { return {_mm256_add_ps(v, b.v)}; }
  FP operator*(FP b) const { return {_mm256_mul_ps(v, b.v)}; }
  void Pack(uint32_t* AOut) const {
    // The packs stay within 128-bit halves, so each pixel ends up in the lowest 32 bits of its own
    // half; that is why the second one is taken from the upper half.
    const __m256i i = _mm256_cvtps_epi32(Clamp255(v));
    const __m256i b = _mm256_packus_epi16(_mm256_packus_epi32(i, i), i);
    AOut[0] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(b)));
    AOut[1] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(b, 1)));
  }
};
constexpr int kP = 2;

struct VF {
  __m256 v;
  static VF set1(float a) { return {_mm256_set1_ps(a)}; }
  VF operator+(VF b) const { return {_mm256_add_ps(v, b.v)}; }
  VF operator-(VF b) const { return {_mm256_sub_ps(v, b.v)}; }
  VF operator*(VF b) const { return {_mm256_mul_ps(v, b.v)}; }
  VF operator/(VF b) const { return {_mm256_div_ps(v, b.v)}; }
  static VF load(const float* p) { return {_mm256_loadu_ps(p)}; }
  void store(float* p) const { _mm256_storeu_ps(p, v); }
};
inline VF Min(VF a, VF b) { return {_mm256_min_ps(a.v, b.v)}; }
inline VF Max(VF a, VF b) { return {_mm256_max_ps(a.v, b.v)}; }
// Clears the sign bit and leaves the rest, so −0 becomes 0 and no rounding takes place.
inline VF Abs(VF a) { return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)))}; }
inline VF Floor(VF a) { return {_mm256_floor_ps(a.v)}; }
// An ordered comparison: a lane with a NaN on either side gives an empty mask, and Select then
// takes its second value.
inline __m256 Lt(VF a, VF b) { return _mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ); }
// Takes a where the mask is set and b elsewhere. The blend instruction wants them the other way
// round, hence the swapped arguments.
inline VF Select(__m256 m, VF a, VF b) { return {_mm256_blendv_ps(b.v, a.v, m)}; }
constexpr int kL = 8;

inline VF LoadU8(const uint8_t* p) {
  return {_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
}
// Sixteen 16-bit lanes, wrapping.
struct VU {
  __m256i v;
  static VU zero() { return {_mm256_setzero_si256()}; }
  static VU set1(uint16_t a) { return {_mm256_set1_epi16(short(a))}; }
  static VU LoadU8(const uint8_t* p) {
    // Zero-extends 16 bytes, so each lane starts in 0..255 and the sums built on it can use the
    // full unsigned 16-bit range.
    return {_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
  }
  static VU load(const uint16_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
  // The 32 bytes at AP less those at AQ, in two VUs: bytes 0-7 and 16-23 in ALo and the others in
  // AHi, the order in which StoreLevelsPaired packs them back.
  static void LoadDiffPaired(const uint8_t* AP, const uint8_t* AQ, VU& ALo, VU& AHi) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AP));
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AQ));
    // Each 16-bit lane holds the bytes +1 (low) and −1 (high). The multiply-add takes the
    // interleaved pixels as unsigned and these as signed, giving p − q in one step. The result
    // lies within ±255, so it never saturates; 10 less 250 is −240, held as 65296 in a wrapping
    // lane.
    const __m256i plusMinus = _mm256_set1_epi16(short(0xff01));
    ALo.v = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(p, q), plusMinus);
    AHi.v = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(p, q), plusMinus);
  }
  void store(uint16_t* p) const { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  VU operator+(VU b) const { return {_mm256_add_epi16(v, b.v)}; }
  VU operator-(VU b) const { return {_mm256_sub_epi16(v, b.v)}; }
  // the high halves of the unsigned products
  VU MulHi(VU b) const { return {_mm256_mulhi_epu16(v, b.v)}; }
  // shifted down by AShift, zeros shifted in
  VU Shr(int AShift) const { return {_mm256_srl_epi16(v, _mm_cvtsi32_si128(AShift))}; }
};
// Two VUs of sums (eight pixels, B G R A each) to pixels: the levels above the lift, clamped to
// 0..255 and the colours to their alpha.
// The packs work within 128-bit halves: APermute puts them in order, where the VUs hold their lanes
// in order.
template <bool APermute = true>
inline void StoreLevels(VU A, VU B, uint32_t* AOut) {
  // The lift is 64 · 128 = 8192. Subtracting it with unsigned saturation turns every sum below it
  // into 0 instead of wrapping to a large value. A sum of 20992 leaves 12800, which is level 100.
  // The largest sum, 65535, gives 447, still positive as a signed lane, so the pack clamps it to
  // 255.
  const __m256i lift = _mm256_set1_epi16(short(kIKSplineLift << kIKSplineFraction));
  const __m256i a = _mm256_srli_epi16(_mm256_subs_epu16(A.v, lift), kIKSplineFraction);
  const __m256i b = _mm256_srli_epi16(_mm256_subs_epu16(B.v, lift), kIKSplineFraction);
  __m256i p = _mm256_packus_epi16(a, b);
  // The pack leaves the quarters in the order A low, B low, A high, B high; 0xD8 swaps the middle
  // two.
  if constexpr (APermute) p = _mm256_permute4x64_epi64(p, 0xD8);
  // Copies each pixel's alpha byte over its four channels. The minimum then holds the colours to
  // alpha, while alpha is compared with itself and stays, so the result is valid premultiplied.
  const __m256i alpha = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7, 7,
                                         11, 11, 11, 11, 15, 15, 15, 15);
  p = _mm256_min_epu8(p, _mm256_shuffle_epi8(p, alpha));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut), p);
}
// Two VUs of sums in the order of LoadDiffPaired: the packs put them back in order themselves.
inline void StoreLevelsPaired(VU A, VU B, uint32_t* AOut) { StoreLevels<false>(A, B, AOut); }
inline void LoadSoA(const uint32_t* p, VF& b, VF& g, VF& r, VF& a) {
  // Eight pixels are split into one register per channel. Alpha needs no mask because the logical
  // shift already clears the bits above it.
  const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i m = _mm256_set1_epi32(0xff);
  b.v = _mm256_cvtepi32_ps(_mm256_and_si256(q, m));
  g.v = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(q, 8), m));
  r.v = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(q, 16), m));
  a.v = _mm256_cvtepi32_ps(_mm256_srli_epi32(q, 24));
}
inline void StoreSoA(uint32_t* p, VF b, VF g, VF r, VF a) {
  // Clamping before the conversion keeps each channel within its eight bits; otherwise the shifted
  // values would run into their neighbours when they are combined.
  const __m256i ib = _mm256_cvtps_epi32(Clamp255(b.v)), ig = _mm256_cvtps_epi32(Clamp255(g.v));
  const __m256i ir = _mm256_cvtps_epi32(Clamp255(r.v)), ia = _mm256_cvtps_epi32(Clamp255(a.v));
  const __m256i q = _mm256_or_si256(_mm256_or_si256(ib, _mm256_slli_epi32(ig, 8)),
                                    _mm256_or_si256(_mm256_slli_epi32(ir, 16), _mm256_slli_epi32(ia, 24)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), q);
}

static void MonochromeTail(const uint32_t* AIn, int N, const float* AParams, uint32_t* AOut) {
  // Passes these pixels to the scalar form, which by the tables' rule gives the same bytes as the
  // vector code.
  IKKernelTableScalar().Monochrome(AIn, N, AParams, AOut);
}
static void SepiaTail(const uint32_t* AIn, int N, float AIntensity, uint32_t* AOut) {
  IKKernelTableScalar().Sepia(AIn, N, AIntensity, AOut);
}

#include "uikit/IKKernelsBody.inc"

inline __m256i Bytes16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// Two taps at equal distance share a weight, so they are added first. The sum is at most 510 and
// fits the signed 16-bit lanes that the multiply-add expects.
inline __m256i PairSum(const uint8_t* l, const uint8_t* r) { return _mm256_add_epi16(Bytes16(l), Bytes16(r)); }

// 32 bytes a round: two taps a multiply-add (their 16-bit values side by side, their weights in
// every 32-bit lane). Unpacking works within 128-bit halves and the packs undo it there; one
// permute puts the halves in order at the end.
void SymmetricSum(const uint8_t* ACentre, const uint8_t* const* ALeft, const uint8_t* const* ARight, const int16_t* AW,
                  int ATaps, int AShift, int ABytes, uint8_t* AOut) {
  constexpr int kMaxPairs = 64;
  // Sixty-four pairs are 128 taps, the same bound as the pointer arrays of the tail below. Five
  // taps make three pairs, the last one half empty.
  const int pairs = std::min((ATaps + 1) / 2, kMaxPairs);
  __m256i w[kMaxPairs];
  for (int k = 0; k < pairs; ++k) {
    const int32_t wb = 2 * k + 1 < ATaps ? AW[2 * k + 1] : 0;
    // The even tap's weight goes in the low half and the odd tap's in the high half, matching the
    // unpack order of a and b. Weights 100 and 50 give 50 · 65536 + 100 = 3276900. The cast to
    // uint16_t keeps sign bits out of the high half.
    w[k] = _mm256_set1_epi32(int32_t(uint16_t(AW[2 * k])) | (wb << 16));
  }
  // Half of the divisor, added before the shift to round to nearest; it must be 0 when nothing is
  // shifted.
  const __m256i half = _mm256_set1_epi32(AShift > 0 ? 1 << (AShift - 1) : 0);
  const __m128i count = _mm_cvtsi32_si128(AShift);
  const __m256i zero = _mm256_setzero_si256();
  int j = 0;
  for (; j + 32 <= ABytes; j += 32) {
    // The centre row has no mirror, so it goes in alone and shares the first pair with tap 1.
    // Entry 0 of ALeft and ARight is therefore never read here.
    __m256i a0 = Bytes16(ACentre + j), a1 = Bytes16(ACentre + j + 16), b0 = zero, b1 = zero;
    if (ATaps > 1) {
      b0 = PairSum(ALeft[1] + j, ARight[1] + j);
      b1 = PairSum(ALeft[1] + j + 16, ARight[1] + j + 16);
    }
    __m256i s0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, b0), w[0]);
    __m256i s1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, b0), w[0]);
    __m256i s2 = _mm256_madd_epi16(_mm256_unpacklo_epi16(a1, b1), w[0]);
    __m256i s3 = _mm256_madd_epi16(_mm256_unpackhi_epi16(a1, b1), w[0]);
    for (int k = 1; k < pairs; ++k) {
      const int ta = 2 * k, tb = 2 * k + 1;
      a0 = PairSum(ALeft[ta] + j, ARight[ta] + j);
      a1 = PairSum(ALeft[ta] + j + 16, ARight[ta] + j + 16);
      if (tb < ATaps) {
        b0 = PairSum(ALeft[tb] + j, ARight[tb] + j);
        b1 = PairSum(ALeft[tb] + j + 16, ARight[tb] + j + 16);
      } else {
        // With an odd number of taps the last pair has no second row; zeros stand in, and no
        // pointer past the end is read.
        b0 = b1 = zero;
      }
      s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, b0), w[k]));
      s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, b0), w[k]));
      s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(a1, b1), w[k]));
      s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(a1, b1), w[k]));
    }
    s0 = _mm256_sra_epi32(_mm256_add_epi32(s0, half), count);
    s1 = _mm256_sra_epi32(_mm256_add_epi32(s1, half), count);
    s2 = _mm256_sra_epi32(_mm256_add_epi32(s2, half), count);
    s3 = _mm256_sra_epi32(_mm256_add_epi32(s3, half), count);
    // The two saturating packs provide the min(255, …) of the sum: first to signed 16 bits, then
    // to unsigned bytes.
    const __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + j), _mm256_permute4x64_epi64(out, 0xD8));
  }
  if (j < ABytes) {
    // The scalar form finishes the last ABytes − j bytes. It needs row pointers moved on by j, so
    // they are rebuilt here; the mirrored rows start at index 1.
    const uint8_t* left[128];
    const uint8_t* right[128];
    const int taps = std::min(ATaps, 128);
    for (int i = 1; i < taps; ++i) {
      left[i] = ALeft[i] + j;
      right[i] = ARight[i] + j;
    }
    IKKernelTableScalar().SymmetricSum(ACentre + j, left, right, AW, taps, AShift, ABytes - j, AOut + j);
  }
}

// 16 pixels a round in 16-bit lanes, the scalar form's steps arranged for fewer operations: the
// hue is kept as y = X − 3C in [−3C, 3C), so that each channel is one distance from it. Bytes are
// gathered by channel within 128-bit halves (pixels 0–3 and 8–11 in the low half) and put back the
// same way.
void Hue(const uint32_t* AIn, int N, float AAngle, uint32_t* AOut) {
  // The turn is in 1/4096 of a sixth and within ±12288, so it fits a signed 16-bit lane.
  const __m256i k = _mm256_set1_epi16(short(IKHueTurn(AAngle)));
  const __m256i byChannel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                             13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 16 <= N; i += 16) {
    const __m256i q0 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(AIn + i)), byChannel),
                  q1 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(AIn + i + 8)), byChannel);
    const __m256i bg = _mm256_unpacklo_epi32(q0, q1), ra = _mm256_unpackhi_epi32(q0, q1);
    const __m256i b = _mm256_unpacklo_epi8(bg, zero), g = _mm256_unpackhi_epi8(bg, zero);
    const __m256i r = _mm256_unpacklo_epi8(ra, zero), a = _mm256_unpackhi_epi8(ra, zero);
    const __m256i mx = _mm256_max_epi16(r, _mm256_max_epi16(g, b)), mn = _mm256_min_epi16(r, _mm256_min_epi16(g, b));
    const __m256i c = _mm256_sub_epi16(mx, mn), c2 = _mm256_add_epi16(c, c), c3 = _mm256_add_epi16(c2, c);
    const __m256i c6 = _mm256_add_epi16(c3, c3);
    // The hue X is measured in units of 1/C of a sixth: g − b where red is largest, 2C + b − r for
    // green and 4C + r − g for blue. Taking 3C off each gives these three forms. For r 200, g 100,
    // b 0, C is 200 and y is 100 − 600 = −500.
    const __m256i yr = _mm256_sub_epi16(_mm256_sub_epi16(g, b), c3), yg = _mm256_sub_epi16(_mm256_sub_epi16(b, r), c),
                  yb = _mm256_add_epi16(_mm256_sub_epi16(r, g), c);
    __m256i y = _mm256_blendv_epi8(yb, yg, _mm256_cmpeq_epi16(g, mx));
    // Red is blended last and wins ties. Where red and blue are both largest, the two forms differ
    // by 6C, a full turn, which the wrap below removes. A grey pixel has C = 0, so y stays 0 and
    // every channel comes out as mn.
    y = _mm256_blendv_epi8(y, yr, _mm256_cmpeq_epi16(r, mx));
    // The rounding multiply computes (8C · k + 2^14) >> 15, which is C · k / 4096 to the nearest
    // step. A turn of 60 degrees has k 4096 and adds exactly C: −500 becomes −300 in the example.
    y = _mm256_add_epi16(y, _mm256_mulhrs_epi16(_mm256_slli_epi16(c, 3), k));
    // Before the turn y lies in [−4C, 2C] and the turn adds at most 3C either way, so one
    // correction by 6C brings it back to [−3C, 3C). The largest size, 7 · 255 = 1785, is far from
    // overflowing a lane.
    y = _mm256_add_epi16(y, _mm256_and_si256(_mm256_cmpgt_epi16(_mm256_sub_epi16(zero, c3), y), c6));
    y = _mm256_sub_epi16(y, _mm256_andnot_si256(_mm256_cmpgt_epi16(c3, y), c6));
    // mn + min(p, C) = min(mn + p, mx)
    auto put = [&](__m256i p) { return _mm256_min_epi16(_mm256_add_epi16(mn, p), mx); };
    // The unsigned saturating subtraction supplies the lower bound of 0, put the upper one. With y
    // −300 and C 200, red is 300 − 200 = 100, green is 400 − 100 = 300 cut to 200, and blue is 400
    // − 500, held at 0: the orange has turned to (100, 200, 0).
    const __m256i orr = put(_mm256_subs_epu16(_mm256_abs_epi16(y), c));
    const __m256i og = put(_mm256_subs_epu16(c2, _mm256_abs_epi16(_mm256_add_epi16(y, c))));
    const __m256i ob = put(_mm256_subs_epu16(c2, _mm256_abs_epi16(_mm256_sub_epi16(y, c))));
    const __m256i obg = _mm256_packus_epi16(ob, og), ora = _mm256_packus_epi16(orr, a);
    // Interleaves B with G and R with A; the 16-bit unpacks below then join them into whole
    // pixels. Since the gathering put pixels 0–3 and 8–11 in the low half, they come out in order
    // without a permute.
    const __m256i pbg = _mm256_unpacklo_epi8(obg, _mm256_srli_si256(obg, 8)),
                  pra = _mm256_unpacklo_epi8(ora, _mm256_srli_si256(ora, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), _mm256_unpacklo_epi16(pbg, pra));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i + 8), _mm256_unpackhi_epi16(pbg, pra));
  }
  if (i < N) IKKernelTableScalar().Hue(AIn + i, N - i, AAngle, AOut + i);
}

void AverageRows(const uint8_t* const* ASrc, int ARows, int AShift, int ABytes, uint8_t* AOut) {
  // The bias is one less than half the divisor, and the quotient's lowest bit is added later, so
  // exact halves go to the even value. With AShift 2, a sum of 6 gives (6 + 1 + 1) >> 2 = 2, while
  // 10 gives (10 + 1 + 0) >> 2 = 2.
  const __m256i bias = _mm256_set1_epi16(short(AShift > 0 ? (1 << (AShift - 1)) - 1 : 0));
  const __m128i count = _mm_cvtsi32_si128(AShift);
  const __m256i one = _mm256_set1_epi16(1);
  int j = 0;
  for (; j + 32 <= ABytes; j += 32) {
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    // At most 256 rows of 255 make 65280, which fits an unsigned 16-bit lane even with the
    // rounding added. The shifts must therefore be logical; an arithmetic one would read large
    // sums as negative.
    for (int k = 0; k < ARows; ++k) {
      lo = _mm256_add_epi16(lo, Bytes16(ASrc[k] + j));
      hi = _mm256_add_epi16(hi, Bytes16(ASrc[k] + j + 16));
    }
    if (AShift > 0) {
      lo = _mm256_srl_epi16(
          _mm256_add_epi16(_mm256_add_epi16(lo, bias), _mm256_and_si256(_mm256_srl_epi16(lo, count), one)), count);
      hi = _mm256_srl_epi16(
          _mm256_add_epi16(_mm256_add_epi16(hi, bias), _mm256_and_si256(_mm256_srl_epi16(hi, count), one)), count);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + j),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
  }
  if (j < ABytes) {
    // One pointer for each row, moved on by j, for the bytes left over; 256 is the largest row
    // count the sum allows.
    const uint8_t* rows[256];
    const int n = std::min(ARows, 256);
    for (int k = 0; k < n; ++k) rows[k] = ASrc[k] + j;
    IKKernelTableScalar().AverageRows(rows, n, AShift, ABytes - j, AOut + j);
  }
}

void SourceOver(const uint32_t* AFore, const uint32_t* ABack, int N, uint32_t* AOut) {
  const __m256i alpha = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7, 7,
                                         11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i all = _mm256_set1_epi8(char(0xff)), r128 = _mm256_set1_epi16(128), zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AFore + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ABack + i));
    // 255 − alpha for each byte, repeated over the pixel's four channels; it cannot borrow.
    const __m256i inv = _mm256_sub_epi8(all, _mm256_shuffle_epi8(f, alpha));
    __m256i tl =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(inv, zero)), r128);
    __m256i th =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(inv, zero)), r128);
    // With 128 already added, (t + (t >> 8)) >> 8 is the product divided by 255 and rounded,
    // without a division. For 200 · 128, t is 25728 and the result is 100. The largest t, 65153,
    // plus its high byte still fits 16 bits.
    tl = _mm256_srli_epi16(_mm256_add_epi16(tl, _mm256_srli_epi16(tl, 8)), 8);
    th = _mm256_srli_epi16(_mm256_add_epi16(th, _mm256_srli_epi16(th, 8)), 8);
    // Unpacking and packing both work within halves, so the order is right without a permute. The
    // saturating add holds a channel at 255 where the fore colour exceeds its alpha.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), _mm256_adds_epu8(f, _mm256_packus_epi16(tl, th)));
  }
  if (i < N) IKKernelTableScalar().SourceOver(AFore + i, ABack + i, N - i, AOut + i);
}

void Invert(const uint32_t* AIn, int N, uint32_t* AOut) {
  const __m256i alpha = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7, 7,
                                         11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i amask = _mm256_set1_epi32(int(0xff000000u));
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AIn + i));
    // Alpha 200 and red 50 give 150; a colour above its alpha gives 0 instead of wrapping. The
    // alpha byte becomes 0 here, so the blend below puts the original back.
    const __m256i c = _mm256_subs_epu8(_mm256_shuffle_epi8(p, alpha), p);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), _mm256_blendv_epi8(c, p, amask));
  }
  if (i < N) IKKernelTableScalar().Invert(AIn + i, N - i, AOut + i);
}

void MaskToAlpha(const uint32_t* AIn, int N, uint32_t* AOut) {
  // Byte 2 of each pixel is red; the shuffle repeats it over all four bytes, alpha included.
  const __m256i red = _mm256_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14, 2, 2, 2, 2, 6, 6, 6, 6,
                                       10, 10, 10, 10, 14, 14, 14, 14);
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AIn + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), _mm256_shuffle_epi8(p, red));
  }
  if (i < N) IKKernelTableScalar().MaskToAlpha(AIn + i, N - i, AOut + i);
}

}  // namespace ik_avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const TIKKernelTable& IKKernelTableAvx2() {
  using namespace ik_avx2;
  // The entries are matched to the fields of TIKKernelTable by position, so their order must
  // follow the struct. This function stands outside the AVX2 region: fetching the table needs no
  // AVX2, calling its entries does.
  static const TIKKernelTable t = {SymmetricSum, AverageRows, WeightedSum, SampleLine, SourceOver,
                                   Invert,       MaskToAlpha, Monochrome,  Sepia,      Hue,
                                   SplineStrip};
  return t;
}
