// The kernels with AVX2 and FMA: 8-lane registers where rows of lanes are processed, fused
// multiply-adds everywhere.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/d2d/D2DEffectKernels.h"

// Only the code of this file gets the instruction set: everything included above keeps the
// baseline, so that no shared inline function is ever built with it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace d2d_avx2 {

// One pixel as four float lanes in the order B, G, R, A. The body included below is compiled once
// per instruction set against this small interface (F4, FW, W, PxToF4, F4ToPx), so these names
// must exist before the include and behave as their scalar namesakes do. Loads and stores are the
// unaligned forms, so callers may pass a pointer to any float.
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
  // a * b + c rounded once. The scalar form is written as a product and then a sum, so the last
  // bit of a float may differ between the two.
  static F4 fma(F4 a, F4 b, F4 c) { return {_mm_fmadd_ps(a.v, b.v, c.v)}; }
};
// Eight lanes, which is two whole pixels or any eight neighbouring floats of a row.
struct FW {
  __m256 v;
  static FW load(const float* p) { return {_mm256_loadu_ps(p)}; }
  void store(float* p) const { _mm256_storeu_ps(p, v); }
  static FW set1(float a) { return {_mm256_set1_ps(a)}; }
  static FW zero() { return {_mm256_setzero_ps()}; }
  FW operator+(FW b) const {
    FW a = *this;
    return {_mm256_add_ps(a.v, b.v)};
  }
  FW operator-(FW b) const {
    FW a = *this;
    return {_mm256_sub_ps(a.v, b.v)};
  }
  FW operator*(FW b) const {
    FW a = *this;
    return {_mm256_mul_ps(a.v, b.v)};
  }
  static FW fma(FW a, FW b, FW c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
};
// Lanes in FW; it has to change together with that type.
constexpr int W = 8;

// The low byte lands in lane 0: 0x80402010 becomes (16, 32, 64, 128), alpha last.
inline F4 PxToF4(uint32_t p) { return {_mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(p))))}; }
// Clamps to 0..255 first, then copies lane 3 (alpha) to all lanes and takes the minimum, which
// keeps colour <= alpha. (300, 100, -5, 200) becomes (255, 100, 0, 200) and then (200, 100, 0,
// 200).
inline __m128i ClampPremul(__m128i i) {
  i = _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), _mm_set1_epi32(255));
  return _mm_min_epi32(i, _mm_shuffle_epi32(i, 0xff));
}
// The conversion rounds by the current mode, by default halves to even (2.5 gives 2). After the
// clamp both packs only narrow the lanes; they have nothing left to saturate.
inline uint32_t F4ToPx(F4 v) {
  const __m128i i = ClampPremul(_mm_cvtps_epi32(v.v));
  const __m128i p = _mm_packus_epi16(_mm_packus_epi32(i, i), _mm_setzero_si128());
  return uint32_t(_mm_cvtsi128_si32(p));
}

#include "platform/d2d/D2DEffectKernelsBody.inc"

// Eight bytes widen to eight floats in their original order, so no permute is needed. An odd last
// pixel goes through the four-lane form.
void PixelsToFloat(const uint32_t* AIn, int N, float* AOut) {
  int i = 0;
  for (; i + 2 <= N; i += 2) {
    const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AIn + i));
    _mm256_storeu_ps(AOut + 4 * i, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(p)));
  }
  for (; i < N; ++i) PxToF4(AIn[i]).store(AOut + 4 * i);
}
// The result is 8.8 fixed point: 1.5 becomes 384 and 255 becomes 65280, while 300 would be 76800
// and saturates at 65535.
void FloatToU16(const float* AIn, int N, uint16_t* AOut) {
  const __m256 k = _mm256_set1_ps(256.f);
  int i = 0;
  for (; i + 16 <= N; i += 16) {
    const __m256i a = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(AIn + i), k));
    const __m256i b = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(AIn + i + 8), k));
    // packus works per 128-bit half; the permute puts the halves back in order
    const __m256i p = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), p);
  }
  // nearbyint follows the same rounding mode as the vector conversion, so a value gives the same
  // result in the tail as in a full round.
  for (; i < N; ++i) {
    const float r = std::nearbyint(AIn[i] * 256.f);
    AOut[i] = uint16_t(r <= 0 ? 0 : r >= 65535 ? 65535 : int(r));
  }
}
// Undoes FloatToU16 (384 gives 1.5 again). The factor is a power of two, so the multiplication
// adds no rounding error.
void U16ToFloat(const uint16_t* AIn, int N, float* AOut) {
  const __m256 k = _mm256_set1_ps(1.f / 256.f);
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn + i));
    _mm256_storeu_ps(AOut + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(v)), k));
  }
  for (; i < N; ++i) AOut[i] = float(AIn[i]) * (1.f / 256.f);
}
// ClampPremul for two pixels: the shuffle stays within each 128-bit half, so each pixel is limited
// by its own alpha.
inline __m256i ClampPremul8(__m256i i) {
  i = _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(255));
  return _mm256_min_epi32(i, _mm256_shuffle_epi32(i, 0xff));
}
void FloatToPixels(const float* AIn, int N, uint32_t* AOut) {
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m256i a = ClampPremul8(_mm256_cvtps_epi32(_mm256_loadu_ps(AIn + 4 * i)));
    const __m256i b = ClampPremul8(_mm256_cvtps_epi32(_mm256_loadu_ps(AIn + 4 * i + 8)));
    const __m256i c = ClampPremul8(_mm256_cvtps_epi32(_mm256_loadu_ps(AIn + 4 * i + 16)));
    const __m256i d = ClampPremul8(_mm256_cvtps_epi32(_mm256_loadu_ps(AIn + 4 * i + 24)));
    // per half: a0 b0 | a1 b1 → bytes a0 b0 c0 d0 | a1 b1 c1 d1 (pixels 0,1,2,3 | … in halves)
    const __m256i p = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
    // halves hold pixels {0,1,4,5,…}: reorder the 32-bit lanes
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // Registers a to d hold pixels 0|1, 2|3, 4|5 and 6|7, one per half. The packs work half by
    // half, so the lanes of p are pixels 0, 2, 4, 6, 1, 3, 5, 7, and this order interleaves the
    // halves again.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), _mm256_permutevar8x32_epi32(p, order));
  }
  for (; i < N; ++i) AOut[i] = F4ToPx(F4::load(AIn + 4 * i));
}
// The signed pack to 16 bits followed by the unsigned pack to 8 does the clamping: 40000 goes to
// 32767 and then 255, -3 ends as 0. With 128-bit registers the packs keep the order, so there is
// no permute.
void FloatToU8(const float* AIn, int N, uint8_t* AOut) {
  int i = 0;
  for (; i + 16 <= N; i += 16) {
    const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i)), b = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i + 4));
    const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i + 8)), d = _mm_cvtps_epi32(_mm_loadu_ps(AIn + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + i),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
  }
  for (; i < N; ++i) {
    const float r = std::nearbyint(AIn[i]);
    AOut[i] = uint8_t(r <= 0 ? 0 : r >= 255 ? 255 : int(r));
  }
}

// Eight pixels at a time, channels taken apart into their own registers.
void ChromaKey(const uint32_t* AIn, int N, const float* AKey, float ALimit2, bool AInvert, uint32_t* AOut) {
  const __m256i m8 = _mm256_set1_epi32(0xff);
  const __m256 kb = _mm256_set1_ps(AKey[0]), kg = _mm256_set1_ps(AKey[1]), kr = _mm256_set1_ps(AKey[2]);
  const __m256 lim = _mm256_set1_ps(ALimit2), c255 = _mm256_set1_ps(255.f), one = _mm256_set1_ps(1.f);
  // All ones flips the match mask below; zero leaves it as it is.
  const __m256i inv = AInvert ? _mm256_set1_epi32(-1) : _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AIn + i));
    const __m256i ai = _mm256_srli_epi32(p, 24);
    // Scale that undoes the premultiplication, because the key is a straight colour: blue 64 at
    // alpha 128 becomes 127.5. Raising alpha to at least 1 avoids a division by zero; such pixels
    // are dropped further down whatever their distance.
    const __m256 k = _mm256_div_ps(c255, _mm256_max_ps(_mm256_cvtepi32_ps(ai), one));
    const __m256 db = _mm256_fmsub_ps(_mm256_cvtepi32_ps(_mm256_and_si256(p, m8)), k, kb);
    const __m256 dg = _mm256_fmsub_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), m8)), k, kg);
    const __m256 dr = _mm256_fmsub_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), m8)), k, kr);
    const __m256 d2 = _mm256_fmadd_ps(dr, dr, _mm256_fmadd_ps(dg, dg, _mm256_mul_ps(db, db)));
    // A distance exactly at the limit still counts as a match.
    const __m256i keyed = _mm256_castps_si256(_mm256_cmp_ps(d2, lim, _CMP_LE_OQ));
    // Fully transparent pixels are dropped with and without AInvert, as in the scalar form. Each
    // remaining pixel is either copied unchanged or written as 0, so the output stays
    // premultiplied.
    const __m256i drop = _mm256_or_si256(_mm256_xor_si256(keyed, inv), _mm256_cmpeq_epi32(ai, _mm256_setzero_si256()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), _mm256_andnot_si256(drop, p));
  }
  if (i < N) D2DKernelTableScalar().ChromaKey(AIn + i, N - i, AKey, ALimit2, AInvert, AOut + i);
}

// Two pixels per register, eight per round; the arithmetic of the four-lane form, lane by lane.
// (Plain inline functions rather than lambdas: GCC gives lambdas no target attribute.)
inline __m256 Px2(const uint32_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline __m256i Shift2(const uint32_t* ATop, const uint32_t* ABottom, __m256 wx, __m256 wy) {
  const __m256 t0 = Px2(ATop), t1 = Px2(ATop + 1), b0 = Px2(ABottom), b1 = Px2(ABottom + 1);
  const __m256 top = _mm256_fmadd_ps(_mm256_sub_ps(t1, t0), wx, t0);
  const __m256 bot = _mm256_fmadd_ps(_mm256_sub_ps(b1, b0), wx, b0);
  return ClampPremul8(_mm256_cvtps_epi32(_mm256_fmadd_ps(_mm256_sub_ps(bot, top), wy, top)));
}
void ShiftLinear8(const uint32_t* ATop, const uint32_t* ABottom, int N, float AWx, float AWy, uint32_t* AOut) {
  const __m256 wx = _mm256_set1_ps(AWx), wy = _mm256_set1_ps(AWy);
  // The same lane order as in FloatToPixels, as a to d again hold two pixels each, one per half.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m256i a = Shift2(ATop + i, ABottom + i, wx, wy), b = Shift2(ATop + i + 2, ABottom + i + 2, wx, wy);
    // The last pair reads up to tap i + 8. When N is a multiple of 8 that is tap N, which is why
    // each row must hold N + 1.
    const __m256i c = Shift2(ATop + i + 4, ABottom + i + 4, wx, wy), d = Shift2(ATop + i + 6, ABottom + i + 6, wx, wy);
    const __m256i p = _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), _mm256_permutevar8x32_epi32(p, order));
  }
  // The rest goes to the ShiftLinear of the shared body. All three pointers advance together, and
  // the N - i pixels left still have their extra tap.
  if (i < N) ShiftLinear(ATop + i, ABottom + i, N - i, AWx, AWy, AOut + i);
}

// Eight pixels at a time in 32-bit lanes: the same integer arithmetic as the scalar form.
inline __m256i Channel8(const __m256i* wr, __m256i r, __m256i g, __m256i b, __m256i a) {
  const __m256i s = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(wr[0], r), _mm256_mullo_epi32(wr[1], g)),
                                     _mm256_add_epi32(_mm256_mullo_epi32(wr[2], b), _mm256_set1_epi32(32768)));
  return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(s, 16), _mm256_setzero_si256()), a);
}
void Saturate(const uint32_t* AIn, int N, const int32_t* AW, uint32_t* AOut) {
  const __m256i m8 = _mm256_set1_epi32(0xff);
  __m256i w[9];
  // Weights are spread over all lanes once, outside the loop; entries 0 to 2 make red, 3 to 5
  // green and 6 to 8 blue.
  for (int k = 0; k < 9; ++k) w[k] = _mm256_set1_epi32(AW[k]);
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AIn + i));
    const __m256i b = _mm256_and_si256(p, m8), g = _mm256_and_si256(_mm256_srli_epi32(p, 8), m8);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), m8), a = _mm256_srli_epi32(p, 24);
    const __m256i ro = Channel8(w, r, g, b, a), go = Channel8(w + 3, r, g, b, a), bo = Channel8(w + 6, r, g, b, a);
    // Each channel is already within 0..alpha, so the shifted values cannot run into each other.
    // Alpha passes through unchanged.
    const __m256i q = _mm256_or_si256(_mm256_or_si256(bo, _mm256_slli_epi32(go, 8)),
                                      _mm256_or_si256(_mm256_slli_epi32(ro, 16), _mm256_slli_epi32(a, 24)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i), q);
  }
  // Both forms use the same integer steps, so the switch to scalar for the last pixels leaves no
  // seam.
  if (i < N) D2DKernelTableScalar().Saturate(AIn + i, N - i, AW, AOut + i);
}

// Eight table entries per gather.
void Lookup8(const uint8_t* AIn, int N, const uint32_t* ALut, uint32_t* AOut) {
  int i = 0;
  for (; i + 8 <= N; i += 8) {
    // Zero extension keeps each index in 0..255, inside the table; the gather's scale of 4 is the
    // size of one entry in bytes.
    const __m256i idx = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(AIn + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + i),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(ALut), idx, 4));
  }
  if (i < N) Lookup(AIn + i, N - i, ALut, AOut + i);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
}  // namespace d2d_avx2

// Stands after the pop, so fetching the table needs no AVX2; only calling its entries does.
const TD2DKernelTable& D2DKernelTableAvx2() {
  using namespace d2d_avx2;
  // Filled by position, so the order must follow the fields of TD2DKernelTable. The three samplers
  // share one signature, and swapping them would still compile. ShiftLinear8 and Lookup8 take the
  // slots of the shared forms they fall back on.
  static const TD2DKernelTable t = {BoxH4,        BoxV,        ConvH4,           ConvV,     PixelsToFloat,
                                    FloatToU16,   U16ToFloat,  FloatToPixels,    FloatToU8, SampleNearest,
                                    SampleLinear, SampleCubic, AccumulateLinear, ChromaKey, ShiftLinear8,
                                    Saturate,     Lookup8};
  return t;
}
