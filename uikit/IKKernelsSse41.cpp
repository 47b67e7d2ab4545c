// The kit's kernels with SSE4.1: 4-lane registers, one pixel's channels or four pixels' one
// channel at a time.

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
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif

namespace ik_sse41 {

// Runs the kit's pixel kernels on 128-bit registers, with results meant to match the scalar table.
// Small wrapper types hide the register operations, so the included kernel bodies can be written
// once against those names, while the functions further down use intrinsics directly. Those loops
// take whole blocks of 16 bytes, 8 pixels or 4 pixels, then hand what is left to the scalar table
// with the pointers moved on. The processor must support SSE4.1 before an entry of the table built
// at the end is called.
inline __m128 Clamp255(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f)); }

// One pixel as four floats, blue in lane 0 and alpha in lane 3, following the byte order of the
// packed value.
struct F4 {
  __m128 v;
  static F4 set1(float a) { return {_mm_set1_ps(a)}; }
  static F4 set4(const float* p) { return {_mm_loadu_ps(p)}; }
  static F4 FromPx(uint32_t p) { return {_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(p))))}; }
  F4 operator+(F4 b) const { return {_mm_add_ps(v, b.v)}; }
  F4 operator-(F4 b) const { return {_mm_sub_ps(v, b.v)}; }
  F4 operator*(F4 b) const { return {_mm_mul_ps(v, b.v)}; }
  uint32_t Pack() const {
    // The conversion rounds by the current mode, to nearest even by default, like nearbyint in the
    // scalar form. A NaN has already become 0, because max returns its second operand when the
    // first is NaN; swapping those operands would let it through.
    const __m128i i = _mm_cvtps_epi32(Clamp255(v));
    // Only the lowest four bytes are wanted, so feeding the same register to both sides of each
    // pack is harmless.
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(i, i), i)));
  }
};

// Redeclares the operators so that sums and products stay FP instead of falling back to F4, whose
// Pack returns the pixel rather than storing it.
struct FP : F4 {
  FP() = default;
  FP(F4 a) : F4(a) {}
  static FP Weight(const float* p) { return F4::set4(p); }
  static FP LoadPx(const uint8_t* p) {
    int q;
    // Copying accepts a byte pointer of any alignment and reads exactly the pixel's four bytes.
    std::memcpy(&q, p, 4);
    return F4{_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(q)))};
  }
  FP operator+(FP b) const { return F4::operator+(b); }
  FP operator*(FP b) const { return F4::operator*(b); }
  void Pack(uint32_t* AOut) const { *AOut = F4::Pack(); }
};
constexpr int kP = 1;

struct VF {
  __m128 v;
  static VF set1(float a) { return {_mm_set1_ps(a)}; }
  VF operator+(VF b) const { return {_mm_add_ps(v, b.v)}; }
  VF operator-(VF b) const { return {_mm_sub_ps(v, b.v)}; }
  VF operator*(VF b) const { return {_mm_mul_ps(v, b.v)}; }
  VF operator/(VF b) const { return {_mm_div_ps(v, b.v)}; }
  static VF load(const float* p) { return {_mm_loadu_ps(p)}; }
  void store(float* p) const { _mm_storeu_ps(p, v); }
};
// When a lane holds a NaN, min and max return the second operand, as the scalar comparisons do, so
// the argument order matters.
inline VF Min(VF a, VF b) { return {_mm_min_ps(a.v, b.v)}; }
inline VF Max(VF a, VF b) { return {_mm_max_ps(a.v, b.v)}; }
// Clears the sign bit and leaves the rest of the float alone.
inline VF Abs(VF a) { return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))}; }
inline VF Floor(VF a) { return {_mm_floor_ps(a.v)}; }
inline __m128 Lt(VF a, VF b) { return _mm_cmplt_ps(a.v, b.v); }
// The blend takes its second operand where the mask's sign bit is set, hence b before a. The mask
// from Lt is all ones or all zeros in each lane.
inline VF Select(__m128 m, VF a, VF b) { return {_mm_blendv_ps(b.v, a.v, m)}; }
constexpr int kL = 4;

// Four consecutive bytes, one to a lane; no byte past them is read, so it can be used right up to
// the end of a row.
inline VF LoadU8(const uint8_t* p) {
  int q;
  std::memcpy(&q, p, 4);
  return {_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(q)))};
}
// Eight 16-bit lanes, wrapping.
struct VU {
  __m128i v;
  static VU zero() { return {_mm_setzero_si128()}; }
  static VU set1(uint16_t a) { return {_mm_set1_epi16(short(a))}; }
  static VU LoadU8(const uint8_t* p) { return {_mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))}; }
  static VU load(const uint16_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  // The 16 bytes at AP less those at AQ, in two VUs (bytes 0-7 in ALo), as StoreLevelsPaired packs
  // them back.
  static void LoadDiffPaired(const uint8_t* AP, const uint8_t* AQ, VU& ALo, VU& AHi) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AP));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AQ));
    // Each word holds the signed byte weights +1 (low) and -1 (high). With p and q interleaved,
    // the multiply-add gives p - q in one step: 10 and 200 give -190, kept as 0xff42. Differences
    // lie within -255..255, so its saturation never acts, and later wrapping additions treat them
    // correctly.
    const __m128i plusMinus = _mm_set1_epi16(short(0xff01));
    ALo.v = _mm_maddubs_epi16(_mm_unpacklo_epi8(p, q), plusMinus);
    AHi.v = _mm_maddubs_epi16(_mm_unpackhi_epi8(p, q), plusMinus);
  }
  void store(uint16_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  VU operator+(VU b) const { return {_mm_add_epi16(v, b.v)}; }
  VU operator-(VU b) const { return {_mm_sub_epi16(v, b.v)}; }
  // the high halves of the unsigned products
  VU MulHi(VU b) const { return {_mm_mulhi_epu16(v, b.v)}; }
  // shifted down by AShift, zeros shifted in
  VU Shr(int AShift) const { return {_mm_srl_epi16(v, _mm_cvtsi32_si128(AShift))}; }
};
// Two VUs of sums (four pixels, B G R A each) to pixels: the levels above the lift, clamped to
// 0..255 and the colours to their alpha.
inline void StoreLevels(VU A, VU B, uint32_t* AOut) {
  // The lift is taken off with unsigned saturation, so a sum below it becomes level 0 instead of
  // wrapping to a large value.
  const __m128i lift = _mm_set1_epi16(short(kIKSplineLift << kIKSplineFraction));
  const __m128i a = _mm_srli_epi16(_mm_subs_epu16(A.v, lift), kIKSplineFraction);
  const __m128i b = _mm_srli_epi16(_mm_subs_epu16(B.v, lift), kIKSplineFraction);
  // This pack reads its words as signed, so the shift before it must have cleared the top bit.
  // Levels above 255 become 255.
  const __m128i p = _mm_packus_epi16(a, b);
  // Repeats each pixel's alpha over its four bytes. The minimum then holds the colours to alpha,
  // as premultiplied pixels require, and leaves alpha itself unchanged.
  const __m128i alpha = _mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut), _mm_min_epu8(p, _mm_shuffle_epi8(p, alpha)));
}
// Two VUs of LoadDiffPaired's order, which is the packs' own.
inline void StoreLevelsPaired(VU A, VU B, uint32_t* AOut) { StoreLevels(A, B, AOut); }
inline void LoadSoA(const uint32_t* p, VF& b, VF& g, VF& r, VF& a) {
  const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i m = _mm_set1_epi32(0xff);
  b.v = _mm_cvtepi32_ps(_mm_and_si128(q, m));
  g.v = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(q, 8), m));
  r.v = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(q, 16), m));
  // Alpha needs no mask, since the logical shift brings in zeros above it.
  a.v = _mm_cvtepi32_ps(_mm_srli_epi32(q, 24));
}
inline void StoreSoA(uint32_t* p, VF b, VF g, VF r, VF a) {
  // Clamping comes before the shifts: a value outside 0..255 would spill into the neighbouring
  // channels when the four are joined.
  const __m128i ib = _mm_cvtps_epi32(Clamp255(b.v)), ig = _mm_cvtps_epi32(Clamp255(g.v));
  const __m128i ir = _mm_cvtps_epi32(Clamp255(r.v)), ia = _mm_cvtps_epi32(Clamp255(a.v));
  const __m128i q = _mm_or_si128(_mm_or_si128(ib, _mm_slli_epi32(ig, 8)),
                                 _mm_or_si128(_mm_slli_epi32(ir, 16), _mm_slli_epi32(ia, 24)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), q);
}

// Goes through the scalar table, so a remainder shorter than a register is computed one pixel at a
// time, with no reads or writes beyond N.
static void MonochromeTail(const uint32_t* AIn, int N, const float* AParams, uint32_t* AOut) {
  IKKernelTableScalar().Monochrome(AIn, N, AParams, AOut);
}
static void SepiaTail(const uint32_t* AIn, int N, float AIntensity, uint32_t* AOut) {
  IKKernelTableScalar().Sepia(AIn, N, AIntensity, AOut);
}

#include "uikit/IKKernelsBody.inc"

inline __m128i Bytes8(const uint8_t* p) {
  return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Taps in pairs, so that one multiply-add takes two of them: the 16-bit values of both taps side by
// side, their weights in every 32-bit lane.
void SymmetricSum(const uint8_t* ACentre, const uint8_t* const* ALeft, const uint8_t* const* ARight, const int16_t* AW,
                  int ATaps, int AShift, int ABytes, uint8_t* AOut) {
  // Room for 128 taps, the same limit as the pointer arrays of the tail below.
  constexpr int kMaxPairs = 64;
  // Rounded up, so an odd last tap gets a pair of its own: 3 taps make 2 pairs. The loop reads
  // w[0] unconditionally, so ATaps must be at least 1.
  const int pairs = std::min((ATaps + 1) / 2, kMaxPairs);
  __m128i w[kMaxPairs];
  for (int k = 0; k < pairs; ++k) {
    const int32_t wb = 2 * k + 1 < ATaps ? AW[2 * k + 1] : 0;
    // The cast to uint16_t keeps a negative first weight from sign-extending over the second one
    // in the upper half.
    w[k] = _mm_set1_epi32(int32_t(uint16_t(AW[2 * k])) | (wb << 16));
  }
  // Half of the divisor, so ties round up: with AShift 8, a sum of 640 (2.5) becomes (640 + 128)
  // >> 8 = 3.
  const __m128i half = _mm_set1_epi32(AShift > 0 ? 1 << (AShift - 1) : 0);
  const __m128i count = _mm_cvtsi32_si128(AShift);
  const __m128i zero = _mm_setzero_si128();
  int j = 0;
  for (; j + 16 <= ABytes; j += 16) {
    // The centre row stands in for tap 0 and counts once; ALeft[0] and ARight[0] are never read.
    __m128i a0 = Bytes8(ACentre + j), a1 = Bytes8(ACentre + j + 8), b0 = zero, b1 = zero;
    if (ATaps > 1) {
      // Both sides share a weight, so they are added before the multiply. Their sum is at most
      // 510, well inside the signed 16 bits the multiply-add expects.
      b0 = _mm_add_epi16(Bytes8(ALeft[1] + j), Bytes8(ARight[1] + j));
      b1 = _mm_add_epi16(Bytes8(ALeft[1] + j + 8), Bytes8(ARight[1] + j + 8));
    }
    // Interleaving puts the two taps of one byte in the same 32-bit lane. s0 to s3 then hold bytes
    // 0-3, 4-7, 8-11 and 12-15, in that order.
    __m128i s0 = _mm_madd_epi16(_mm_unpacklo_epi16(a0, b0), w[0]);
    __m128i s1 = _mm_madd_epi16(_mm_unpackhi_epi16(a0, b0), w[0]);
    __m128i s2 = _mm_madd_epi16(_mm_unpacklo_epi16(a1, b1), w[0]);
    __m128i s3 = _mm_madd_epi16(_mm_unpackhi_epi16(a1, b1), w[0]);
    for (int k = 1; k < pairs; ++k) {
      const int ta = 2 * k, tb = 2 * k + 1;
      a0 = _mm_add_epi16(Bytes8(ALeft[ta] + j), Bytes8(ARight[ta] + j));
      a1 = _mm_add_epi16(Bytes8(ALeft[ta] + j + 8), Bytes8(ARight[ta] + j + 8));
      if (tb < ATaps) {
        b0 = _mm_add_epi16(Bytes8(ALeft[tb] + j), Bytes8(ARight[tb] + j));
        b1 = _mm_add_epi16(Bytes8(ALeft[tb] + j + 8), Bytes8(ARight[tb] + j + 8));
      } else {
        // The weight of the missing tap is 0 too; zeroing the values avoids reading a row pointer
        // past ATaps.
        b0 = b1 = zero;
      }
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(a0, b0), w[k]));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(a0, b0), w[k]));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(a1, b1), w[k]));
      s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(a1, b1), w[k]));
    }
    s0 = _mm_sra_epi32(_mm_add_epi32(s0, half), count);
    s1 = _mm_sra_epi32(_mm_add_epi32(s1, half), count);
    s2 = _mm_sra_epi32(_mm_add_epi32(s2, half), count);
    s3 = _mm_sra_epi32(_mm_add_epi32(s3, half), count);
    // Both packs keep the byte order, and the last limits results to 0..255.
    const __m128i out = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + j), out);
  }
  if (j < ABytes) {
    // The row pointers are moved on by j, because the scalar form counts its bytes from 0. Entry 0
    // stays unset, as that form starts its side rows at 1.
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

// 8 pixels a round in 16-bit lanes, the scalar form's steps arranged for fewer operations: the
// hue is kept as y = X − 3C in [−3C, 3C), so that each channel is one distance from it.
void Hue(const uint32_t* AIn, int N, float AAngle, uint32_t* AOut) {
  const __m128i k = _mm_set1_epi16(short(IKHueTurn(AAngle)));
  // Gathers each channel of four pixels into one 32-bit group: B, G, R, A.
  const __m128i byChannel = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m128i q0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i)), byChannel),
                  q1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i + 4)), byChannel);
    // Joins the groups of both halves: eight blues then eight greens in bg, eight reds then eight
    // alphas in ra.
    const __m128i bg = _mm_unpacklo_epi32(q0, q1), ra = _mm_unpackhi_epi32(q0, q1);
    const __m128i b = _mm_unpacklo_epi8(bg, zero), g = _mm_unpackhi_epi8(bg, zero);
    const __m128i r = _mm_unpacklo_epi8(ra, zero), a = _mm_unpackhi_epi8(ra, zero);
    const __m128i mx = _mm_max_epi16(r, _mm_max_epi16(g, b)), mn = _mm_min_epi16(r, _mm_min_epi16(g, b));
    const __m128i c = _mm_sub_epi16(mx, mn), c2 = _mm_add_epi16(c, c), c3 = _mm_add_epi16(c2, c);
    const __m128i c6 = _mm_add_epi16(c3, c3);
    // The scalar hue for each possible largest channel, less 3C: for green, 2C + b - r becomes b -
    // r - C.
    const __m128i yr = _mm_sub_epi16(_mm_sub_epi16(g, b), c3), yg = _mm_sub_epi16(_mm_sub_epi16(b, r), c),
                  yb = _mm_add_epi16(_mm_sub_epi16(r, g), c);
    // Red is blended in last, so it wins a tie, and green wins over blue, the same precedence as
    // the scalar conditions. Greys have C = 0, so whichever is chosen gives 0.
    __m128i y = _mm_blendv_epi8(yb, yg, _mm_cmpeq_epi16(g, mx));
    y = _mm_blendv_epi8(y, yr, _mm_cmpeq_epi16(r, mx));
    // The rounding multiply computes (8CK + 0x4000) >> 15, which is CK/4096. With C = 100 and K =
    // 4096, one sixth of the circle, it adds 100.
    y = _mm_add_epi16(y, _mm_mulhrs_epi16(_mm_slli_epi16(c, 3), k));
    // Brings y back into [-3C, 3C). Each of the two steps moves it by one full circle of 6C at
    // most, so the turn must be small enough for a single correction.
    y = _mm_add_epi16(y, _mm_and_si128(_mm_cmpgt_epi16(_mm_sub_epi16(zero, c3), y), c6));
    y = _mm_sub_epi16(y, _mm_andnot_si128(_mm_cmpgt_epi16(c3, y), c6));
    // mn + min(p, C) = min(mn + p, mx)
    auto put = [&](__m128i p) { return _mm_min_epi16(_mm_add_epi16(mn, p), mx); };
    // The unsigned saturating subtractions supply the lower clamp at 0, and put the upper one.
    // Pure red turned by one sixth: C = 255, y = -765 + 255 = -510, so red gets 510 - 255 = 255,
    // green 510 - 255 = 255 and blue 510 - 765, held at 0: yellow.
    const __m128i orr = put(_mm_subs_epu16(_mm_abs_epi16(y), c));
    const __m128i og = put(_mm_subs_epu16(c2, _mm_abs_epi16(_mm_add_epi16(y, c))));
    const __m128i ob = put(_mm_subs_epu16(c2, _mm_abs_epi16(_mm_sub_epi16(y, c))));
    const __m128i obg = _mm_packus_epi16(ob, og), ora = _mm_packus_epi16(orr, a);
    // Undoes the split by channel: blue with green and red with alpha as bytes, then the pairs as
    // words, giving B G R A again. Alpha passes through untouched.
    const __m128i pbg = _mm_unpacklo_epi8(obg, _mm_srli_si128(obg, 8)), pra = _mm_unpacklo_epi8(ora, _mm_srli_si128(ora, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), _mm_unpacklo_epi16(pbg, pra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i + 4), _mm_unpackhi_epi16(pbg, pra));
  }
  if (i < N) IKKernelTableScalar().Hue(AIn + i, N - i, AAngle, AOut + i);
}

void AverageRows(const uint8_t* const* ASrc, int ARows, int AShift, int ABytes, uint8_t* AOut) {
  // One less than half the divisor; the quotient's lowest bit, added below, settles ties to even.
  // With AShift 2, a sum of 6 (1.5) gives (6 + 1 + 1) >> 2 = 2, and 10 (2.5) gives (10 + 1 + 0) >>
  // 2 = 2.
  const __m128i bias = _mm_set1_epi16(short(AShift > 0 ? (1 << (AShift - 1)) - 1 : 0));
  const __m128i count = _mm_cvtsi32_si128(AShift), one = _mm_set1_epi16(1);
  int j = 0;
  for (; j + 16 <= ABytes; j += 16) {
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    for (int k = 0; k < ARows; ++k) {
      // Sums are kept in 16 bits: 256 rows of 255 make 65280, which still leaves room for the
      // rounding of a shift by 8.
      lo = _mm_add_epi16(lo, Bytes8(ASrc[k] + j));
      hi = _mm_add_epi16(hi, Bytes8(ASrc[k] + j + 8));
    }
    // Without a shift there is no quotient to round, and the odd-bit term would wrongly add 1 to
    // odd sums.
    if (AShift > 0) {
      lo = _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(lo, bias), _mm_and_si128(_mm_srl_epi16(lo, count), one)), count);
      hi = _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(hi, bias), _mm_and_si128(_mm_srl_epi16(hi, count), one)), count);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + j), _mm_packus_epi16(lo, hi));
  }
  if (j < ABytes) {
    const uint8_t* rows[256];
    const int n = std::min(ARows, 256);
    for (int k = 0; k < n; ++k) rows[k] = ASrc[k] + j;
    IKKernelTableScalar().AverageRows(rows, n, AShift, ABytes - j, AOut + j);
  }
}

void SourceOver(const uint32_t* AFore, const uint32_t* ABack, int N, uint32_t* AOut) {
  const __m128i alpha = _mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m128i all = _mm_set1_epi8(char(0xff)), r128 = _mm_set1_epi16(128), zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AFore + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ABack + i));
    // 255 - alpha for every byte of the pixel, the share of the background that shows through.
    const __m128i inv = _mm_sub_epi8(all, _mm_shuffle_epi8(f, alpha));
    // At most 255 * 255 + 128 = 65153, so the product fits an unsigned 16-bit lane.
    __m128i tl = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(inv, zero)), r128);
    __m128i th = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(inv, zero)), r128);
    // Division by 255, rounded, without a divide. Background 200 under alpha 128: 200 * 127 + 128
    // = 25528, plus 25528 >> 8 = 99 makes 25627, and >> 8 gives 100 (25400 / 255 is 99.6).
    tl = _mm_srli_epi16(_mm_add_epi16(tl, _mm_srli_epi16(tl, 8)), 8);
    th = _mm_srli_epi16(_mm_add_epi16(th, _mm_srli_epi16(th, 8)), 8);
    // The saturating add holds a channel at 255 when the foreground's colour exceeds its alpha.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), _mm_adds_epu8(f, _mm_packus_epi16(tl, th)));
  }
  if (i < N) IKKernelTableScalar().SourceOver(AFore + i, ABack + i, N - i, AOut + i);
}

void Invert(const uint32_t* AIn, int N, uint32_t* AOut) {
  const __m128i alpha = _mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m128i amask = _mm_set1_epi32(int(0xff000000u));
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i));
    // In premultiplied form the inverse is alpha - colour: alpha 200 and colour 50 give 150. A
    // colour above its alpha gives 0. The alpha byte also comes out as 0, so the blend restores it
    // from p.
    const __m128i c = _mm_subs_epu8(_mm_shuffle_epi8(p, alpha), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), _mm_blendv_epi8(c, p, amask));
  }
  if (i < N) IKKernelTableScalar().Invert(AIn + i, N - i, AOut + i);
}

void MaskToAlpha(const uint32_t* AIn, int N, uint32_t* AOut) {
  // Copies byte 2, red, over all four channels, so a mask level of 0x80 becomes 0x80808080: white
  // at that alpha, premultiplied.
  const __m128i red = _mm_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14);
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), _mm_shuffle_epi8(p, red));
  }
  if (i < N) IKKernelTableScalar().MaskToAlpha(AIn + i, N - i, AOut + i);
}

}  // namespace ik_sse41

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const TIKKernelTable& IKKernelTableSse41() {
  using namespace ik_sse41;
  // Filled by position, so the order here must follow the fields of TIKKernelTable. It is built
  // once, on the first call, and this function lies outside the SSE4.1 region, so fetching the
  // table needs no such support; calling its entries does.
  static const TIKKernelTable t = {SymmetricSum, AverageRows, WeightedSum, SampleLine, SourceOver,
                                   Invert,       MaskToAlpha, Monochrome,  Sepia,      Hue,
                                   SplineStrip};
  return t;
}
