// The kernels with SSE4.1: one pixel per 4-lane register.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/d2d/D2DEffectKernels.h"

// Only the code of this file gets the instruction set: everything included above keeps the
// baseline, so that no shared inline function is ever built with it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif

namespace d2d_sse41 {

// One register of four float channels. Loads and stores are the unaligned kind, so float buffers
// need no 16-byte alignment.
struct F4 {
  __m128 v;
  static F4 load(const float* p) { return {_mm_loadu_ps(p)}; }
  void store(float* p) const { _mm_storeu_ps(p, v); }
  static F4 set1(float a) { return {_mm_set1_ps(a)}; }
  static F4 zero() { return {_mm_setzero_ps()}; }
  F4 operator+(F4 b) const {
    F4 a = *this;
    return {_mm_add_ps(a.v, b.v)};
  }
  F4 operator-(F4 b) const {
    F4 a = *this;
    return {_mm_sub_ps(a.v, b.v)};
  }
  F4 operator*(F4 b) const {
    F4 a = *this;
    return {_mm_mul_ps(a.v, b.v)};
  }
  // Two roundings, one after the product and one after the sum, as SSE4.1 has no fused
  // multiply-add; the last bit can differ from a truly fused result.
  static F4 fma(F4 a, F4 b, F4 c) { return {_mm_add_ps(_mm_mul_ps(a.v, b.v), c.v)}; }
};
using FW = F4;
constexpr int W = 4;

// Lane 0 gets the lowest byte and lane 3 the top byte, alpha. Values stay on the 0 to 255 scale.
inline F4 PxToF4(uint32_t p) { return {_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(p))))}; }

// Limits the lanes to 0..255, then the colours to alpha, which the 0xff shuffle copies from lane 3
// into every lane. The range limit must come first, or an alpha above 255 would let colours
// through. Lanes (300, 120, -4, 200) become (255, 120, 0, 200) and then (200, 120, 0, 200).
inline __m128i ClampPremul(__m128i i) {
  i = _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), _mm_set1_epi32(255));
  return _mm_min_epi32(i, _mm_shuffle_epi32(i, 0xff));
}
inline uint32_t F4ToPx(F4 v) {
  const __m128i i = ClampPremul(_mm_cvtps_epi32(v.v));
  // The values already fit a byte, so both packs only narrow; the pixel ends up in the low 32
  // bits.
  const __m128i p = _mm_packus_epi16(_mm_packus_epi32(i, i), _mm_setzero_si128());
  return uint32_t(_mm_cvtsi128_si32(p));
}

#include "platform/d2d/D2DEffectKernelsBody.inc"

void PixelsToFloat(const uint32_t* AIn, int N, float* AOut) {
  for (int i = 0; i < N; ++i) PxToF4(AIn[i]).store(AOut + 4 * i);
}
// Stores values with 8 fractional bits: 1.5 becomes 384. The unsigned pack does the limiting, so
// -1 becomes 0 and 300, which would be 76800, becomes 65535.
void FloatToU16(const float* AIn, int N, uint16_t* AOut) {
  const __m128 k = _mm_set1_ps(256.f);
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m128i a = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(AIn + i), k));
    const __m128i b = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(AIn + i + 4), k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), _mm_packus_epi32(a, b));
  }
  for (; i < N; ++i) {
    // nearbyint follows the current rounding mode, as the vector conversion does by default, so
    // the last few values round like the rest.
    const float r = std::nearbyint(AIn[i] * 256.f);
    AOut[i] = uint16_t(r <= 0 ? 0 : r >= 65535 ? 65535 : int(r));
  }
}
void U16ToFloat(const uint16_t* AIn, int N, float* AOut) {
  // Dividing by 256 is exact in float, so 384 comes back as 1.5 without further loss.
  const __m128 k = _mm_set1_ps(1.f / 256.f);
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i));
    _mm_storeu_ps(AOut + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu16_epi32(v)), k));
    // The widening reads only the low four 16-bit values, so the upper four are first shifted down
    // by 8 bytes.
    _mm_storeu_ps(AOut + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_srli_si128(v, 8))), k));
  }
  for (; i < N; ++i) AOut[i] = float(AIn[i]) * (1.f / 256.f);
}
// N counts pixels, so AIn holds 4 * N floats. Each register is one whole pixel, which is what lets
// ClampPremul find alpha in lane 3.
void FloatToPixels(const float* AIn, int N, uint32_t* AOut) {
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    const __m128i a = ClampPremul(_mm_cvtps_epi32(_mm_loadu_ps(AIn + 4 * i)));
    const __m128i b = ClampPremul(_mm_cvtps_epi32(_mm_loadu_ps(AIn + 4 * i + 4)));
    const __m128i c = ClampPremul(_mm_cvtps_epi32(_mm_loadu_ps(AIn + 4 * i + 8)));
    const __m128i d = ClampPremul(_mm_cvtps_epi32(_mm_loadu_ps(AIn + 4 * i + 12)));
    const __m128i p = _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), p);
  }
  for (; i < N; ++i) AOut[i] = F4ToPx(F4::load(AIn + 4 * i));
}
void FloatToU8(const float* AIn, int N, uint8_t* AOut) {
  int i = 0;
  for (; i + 16 <= N; i += 16) {
    const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i)), b = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i + 4));
    const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i + 8)), d = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i + 12));
    // The first pack has to be signed because the second reads its input as signed 16-bit: 70000
    // becomes 32767 and then 255. An unsigned first pack would give 65535, which the second would
    // read as -1 and store as 0.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
  }
  for (; i < N; ++i) {
    const float r = std::nearbyint(AIn[i]);
    AOut[i] = uint8_t(r <= 0 ? 0 : r >= 255 ? 255 : int(r));
  }
}

// Four pixels at a time, channels taken apart into their own registers.
void ChromaKey(const uint32_t* AIn, int N, const float* AKey, float ALimit2, bool AInvert, uint32_t* AOut) {
  const __m128i m8 = _mm_set1_epi32(0xff);
  const __m128 kb = _mm_set1_ps(AKey[0]), kg = _mm_set1_ps(AKey[1]), kr = _mm_set1_ps(AKey[2]);
  const __m128 lim = _mm_set1_ps(ALimit2), c255 = _mm_set1_ps(255.f);
  // All ones turns the xor below into a not, so with AInvert the pixels outside the limit are
  // dropped instead of those inside.
  const __m128i inv = AInvert ? _mm_set1_epi32(-1) : _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i));
    const __m128i ai = _mm_srli_epi32(p, 24);
    const __m128 a = _mm_cvtepi32_ps(ai);
    // 255 / a; lanes with a = 0 are dropped below
    const __m128 k = _mm_div_ps(c255, _mm_max_ps(a, _mm_set1_ps(1.f)));
    // Alpha is divided out before the comparison, since the key is a colour without
    // premultiplication: a blue of 64 at alpha 128 counts as 127.5.
    const __m128 db = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(p, m8)), k), kb);
    const __m128 dg = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(p, 8), m8)), k), kg);
    const __m128 dr = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(p, 16), m8)), k), kr);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(db, db), _mm_mul_ps(dg, dg)), _mm_mul_ps(dr, dr));
    // Compares squared distances, which spares a square root; a distance exactly at the limit
    // counts as keyed.
    const __m128i keyed = _mm_castps_si128(_mm_cmple_ps(d2, lim));
    // Pixels with zero alpha are dropped whether or not the test is inverted, as their colour
    // means nothing.
    const __m128i drop = _mm_or_si128(_mm_xor_si128(keyed, inv), _mm_cmpeq_epi32(ai, _mm_setzero_si128()));
    // Dropped pixels become 0 in colour and alpha; the others keep their exact bits.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), _mm_andnot_si128(drop, p));
  }
  // The last one to three pixels take the scalar kernel, with both pointers moved on past those
  // already done.
  if (i < N) D2DKernelTableScalar().ChromaKey(AIn + i, N - i, AKey, ALimit2, AInvert, AOut + i);
}

// Four pixels at a time in 32-bit lanes: the same integer arithmetic as the scalar form.
inline __m128i Channel4(const __m128i* wr, __m128i r, __m128i g, __m128i b, __m128i a) {
  // The weights are 16.16 fixed point, 65536 standing for 1. Adding 32768, one half, makes the
  // later shift round to nearest.
  const __m128i s = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(wr[0], r), _mm_mullo_epi32(wr[1], g)),
                                  _mm_add_epi32(_mm_mullo_epi32(wr[2], b), _mm_set1_epi32(32768)));
  // The shift keeps the sign, so a negative sum is raised to 0. Alpha as the upper limit keeps the
  // result premultiplied.
  return _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(s, 16), _mm_setzero_si128()), a);
}
// AW is a 3 by 3 matrix by rows: the rows make red, green and blue, and each row weighs red, green
// and blue in that order.
void Saturate(const uint32_t* AIn, int N, const int32_t* AW, uint32_t* AOut) {
  const __m128i m8 = _mm_set1_epi32(0xff);
  __m128i w[9];
  for (int k = 0; k < 9; ++k) w[k] = _mm_set1_epi32(AW[k]);
  int i = 0;
  for (; i + 4 <= N; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i));
    const __m128i b = _mm_and_si128(p, m8), g = _mm_and_si128(_mm_srli_epi32(p, 8), m8);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), m8), a = _mm_srli_epi32(p, 24);
    const __m128i ro = Channel4(w, r, g, b, a), go = Channel4(w + 3, r, g, b, a), bo = Channel4(w + 6, r, g, b, a);
    // No channel can exceed its alpha, hence 255, so the shifted values never overlap and a plain
    // or joins them.
    const __m128i q = _mm_or_si128(_mm_or_si128(bo, _mm_slli_epi32(go, 8)),
                                   _mm_or_si128(_mm_slli_epi32(ro, 16), _mm_slli_epi32(a, 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i), q);
  }
  if (i < N) D2DKernelTableScalar().Saturate(AIn + i, N - i, AW, AOut + i);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
}  // namespace d2d_sse41

// Entries are matched to the table's fields by position, so a kernel added or moved in
// TD2DKernelTable must take the same place here. The table may be used only on a processor with
// SSE4.1.
const TD2DKernelTable& D2DKernelTableSse41() {
  using namespace d2d_sse41;
  static const TD2DKernelTable t = {BoxH4,        BoxV,        ConvH4,           ConvV,     PixelsToFloat,
                                    FloatToU16,   U16ToFloat,  FloatToPixels,    FloatToU8, SampleNearest,
                                    SampleLinear, SampleCubic, AccumulateLinear, ChromaKey, ShiftLinear,
                                    Saturate,     Lookup};
  return t;
}
