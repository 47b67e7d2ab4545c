// The long Gaussian passes with AVX-512 (IKKernelsSpline.inc): 32 16-bit lanes a register. The
// rest of the AVX2 table stays; only this strip, which is whole-number sums throughout, takes the
// wider registers, on processors that have them (D2D's levels stop at AVX2).

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "uikit/IKKernels.h"

// Only the code of this file gets the instruction set: everything included above keeps the
// baseline, so that no shared inline function is ever built with it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
// GCC 12's AVX-512 headers start some conversions from an undefined register and warn about it
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace ik_avx512 {

constexpr int kL = 16;

// Thirty-two 16-bit lanes, wrapping.
struct VU {
  __m512i v;
  static VU zero() { return {_mm512_setzero_si512()}; }
  static VU set1(uint16_t a) { return {_mm512_set1_epi16(short(a))}; }
  static VU LoadU8(const uint8_t* p) {
    return {_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)))};
  }
  static VU load(const uint16_t* p) { return {_mm512_loadu_si512(p)}; }
  // The 64 bytes at AP less those at AQ, in two VUs: bytes 0-7, 16-23, 32-39, 48-55 in ALo and the
  // others in AHi, the order in which StoreLevelsPaired packs them back.
  static void LoadDiffPaired(const uint8_t* AP, const uint8_t* AQ, VU& ALo, VU& AHi) {
    const __m512i p = _mm512_loadu_si512(AP), q = _mm512_loadu_si512(AQ);
    const __m512i plusMinus = _mm512_set1_epi16(short(0xff01));
    ALo.v = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(p, q), plusMinus);
    AHi.v = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(p, q), plusMinus);
  }
  void store(uint16_t* p) const { _mm512_storeu_si512(p, v); }
  VU operator+(VU b) const { return {_mm512_add_epi16(v, b.v)}; }
  VU operator-(VU b) const { return {_mm512_sub_epi16(v, b.v)}; }
  // the high halves of the unsigned products
  VU MulHi(VU b) const { return {_mm512_mulhi_epu16(v, b.v)}; }
  // shifted down by AShift, zeros shifted in
  VU Shr(int AShift) const { return {_mm512_srl_epi16(v, _mm_cvtsi32_si128(AShift))}; }
};

// The levels above the lift of a VU's sums, as words.
inline __m512i Levels(VU A) {
  const __m512i lift = _mm512_set1_epi16(short(kIKSplineLift << kIKSplineFraction));
  return _mm512_srli_epi16(_mm512_subs_epu16(A.v, lift), kIKSplineFraction);
}
// Bytes to pixels with the colours clamped to their alpha.
inline __m512i ClampToAlpha(__m512i p) {
  const __m512i alpha = _mm512_set4_epi32(0x0f0f0f0f, 0x0b0b0b0b, 0x07070707, 0x03030303);
  return _mm512_min_epu8(p, _mm512_shuffle_epi8(p, alpha));
}
// Two VUs of sums (sixteen pixels, B G R A each) to pixels: the levels above the lift, clamped to
// 0..255 and the colours to their alpha. The packs work within 128-bit quarters; one permute of
// the 64-bit halves puts them in order.
inline void StoreLevels(VU A, VU B, uint32_t* AOut) {
  const __m512i p = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                             _mm512_packus_epi16(Levels(A), Levels(B)));
  _mm512_storeu_si512(AOut, ClampToAlpha(p));
}
// Two VUs of sums in the order of LoadDiffPaired: the packs put them back in order themselves.
inline void StoreLevelsPaired(VU A, VU B, uint32_t* AOut) {
  _mm512_storeu_si512(AOut, ClampToAlpha(_mm512_packus_epi16(Levels(A), Levels(B))));
}
// One VU of sums (eight pixels).
inline void StoreLevelsOne(VU A, uint32_t* AOut) {
  const __m512i p = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                             _mm512_packus_epi16(Levels(A), _mm512_setzero_si512()));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut), _mm512_castsi512_si256(ClampToAlpha(p)));
}

#include "uikit/IKKernelsSpline.inc"

}  // namespace ik_avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

bool IKHasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}

const TIKKernelTable& IKKernelTableAvx512() {
  static const TIKKernelTable t = [] {
    TIKKernelTable w = IKKernelTableAvx2();
    w.SplineStrip = ik_avx512::SplineStrip;
    return w;
  }();
  return t;
}
