/*
 * Converts 32-bit B, G, R, A pictures to YUY2 or I420 in fixed point and feeds them, or a camera's
 * own YUY2 and NV12 frames, to the H.264 and HEVC encoders. Each conversion has a scalar form that
 * defines the bytes and vector forms that must reproduce them, and ArgbToI420Planes walks row
 * pairs with the widest kernel first and narrower ones for the rest. SetParams picks the input
 * layout and buffer size, so it must run before StartEncode and before any frame. In planar mode
 * frames go straight into the sink writer's picture, and FHeld remembers what that picture holds
 * so that a frame over an unchanged base converts just two rectangles. Otherwise CopyFrameToBuffer
 * fills the writer's buffer.
 */
#include "media/UMFEncoderH264.h"

#include "media/UMFApi.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <tmmintrin.h>
// Guards the x86 intrinsics. On other processors the same function names forward to the scalar
// code and the Has functions return false, so callers need no conditional code of their own.
#define ORL_HAVE_SSSE3_KERNEL 1
#endif

// ---- kernels ----

namespace {
// How far ahead of the 4:2:0 kernel its rows are fetched.
constexpr size_t kPrefetchBytes = 2048;
}  // namespace

// The reference arithmetic for the other kernels. The luma weights add up to 110, so white gives
// (255 * 110 >> 7) + 16 = 235 and black gives 16. Both chroma sets add up to 0, so any grey gives
// 128, and the extremes are 16 and 239. No clamping is therefore needed before the casts to a
// byte. The fourth source byte is ignored.
void ArgbToYuy2x16Scalar(const uint8_t* ASource, uint8_t* ADest) {
  int cb[16], cr[16];
  for (int i = 0; i < 16; ++i) {
    const int b = ASource[i * 4], g = ASource[i * 4 + 1], r = ASource[i * 4 + 2];
    const int y = ((23 * r + 79 * g + 8 * b) >> 7) + 16;
    // Pure red shows the floor: -26 * 255 = -6630, shifted by 8 gives -26 rather than -25, so cb
    // is 102. A division would round towards zero and break the match with the vector kernels.
    cb[i] = ((112 * b - 86 * g - 26 * r) >> 8) + 128;  // arithmetic shift: rounds down
    cr[i] = ((112 * r - 102 * g - 10 * b) >> 8) + 128;
    ADest[i * 2] = uint8_t(y);
  }
  // Each pair of pixels shares one cb and one cr, laid out as Y0 U Y1 V. The mean is taken after
  // each pixel's value was shifted and offset, and the vector kernels keep that order because
  // averaging the raw sums first could change the last bit.
  for (int j = 0; j < 8; ++j) {
    ADest[j * 4 + 1] = uint8_t((cb[2 * j] + cb[2 * j + 1] + 1) >> 1);
    ADest[j * 4 + 3] = uint8_t((cr[2 * j] + cr[2 * j + 1] + 1) >> 1);
  }
}

#ifdef ORL_HAVE_SSSE3_KERNEL
namespace {

// Chroma stays 16 bits wide so that the 4:2:0 kernel can average two rows before packing to bytes.
struct TYuv16 {
  __m128i Y;       // 16 luma bytes
  __m128i U, V;    // 8 chroma values of pixel pairs, 16 bits each
};

// 16 pixels of one row: the luma bytes and the chroma of each pair of pixels, rounded up at the half.
__attribute__((target("ssse3"))) inline TYuv16 Yuv16(const uint8_t* ASource) {
  const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASource));
  const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASource + 16));
  const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASource + 32));
  const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASource + 48));
  // The coefficients follow the byte order B, G, R, A, with 0 for the fourth byte. The multiply
  // takes pixels as unsigned and coefficients as signed bytes, so the operands can't be swapped.
  const __m128i cy = _mm_setr_epi8(8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0);
  const __m128i cu = _mm_setr_epi8(112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0);
  const __m128i cv = _mm_setr_epi8(-10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0);
  // The multiply adds B with G and R with the ignored byte, then the horizontal add joins the two
  // sums of each pixel. The largest luma sum is 255 * 110 = 28050, below 32767, so neither step
  // saturates or wraps.
  const __m128i y0 = _mm_hadd_epi16(_mm_maddubs_epi16(p0, cy), _mm_maddubs_epi16(p1, cy));
  const __m128i y1 = _mm_hadd_epi16(_mm_maddubs_epi16(p2, cy), _mm_maddubs_epi16(p3, cy));
  const __m128i k16 = _mm_set1_epi16(16);
  TYuv16 r;
  // Luma sums are never negative, so a logical shift will do here; the chroma sums below can be
  // negative and need the arithmetic one to round down as the scalar code does.
  r.Y = _mm_packus_epi16(_mm_add_epi16(_mm_srli_epi16(y0, 7), k16), _mm_add_epi16(_mm_srli_epi16(y1, 7), k16));
  const __m128i k128 = _mm_set1_epi16(128);
  const __m128i one = _mm_set1_epi16(1);
  // u0 holds pixels 0-7 and u1 pixels 8-15, still one value per pixel. The extremes are -28560 and
  // 28560, which fit 16 signed bits.
  const __m128i u0 = _mm_add_epi16(
      _mm_srai_epi16(_mm_hadd_epi16(_mm_maddubs_epi16(p0, cu), _mm_maddubs_epi16(p1, cu)), 8), k128);
  const __m128i u1 = _mm_add_epi16(
      _mm_srai_epi16(_mm_hadd_epi16(_mm_maddubs_epi16(p2, cu), _mm_maddubs_epi16(p3, cu)), 8), k128);
  const __m128i v0 = _mm_add_epi16(
      _mm_srai_epi16(_mm_hadd_epi16(_mm_maddubs_epi16(p0, cv), _mm_maddubs_epi16(p1, cv)), 8), k128);
  const __m128i v1 = _mm_add_epi16(
      _mm_srai_epi16(_mm_hadd_epi16(_mm_maddubs_epi16(p2, cv), _mm_maddubs_epi16(p3, cv)), 8), k128);
  const __m128i zero = _mm_setzero_si128();
  // Rounded and limited to a byte as the packed kernel stores it.
  r.U = _mm_unpacklo_epi8(_mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_hadd_epi16(u0, u1), one), 1), zero), zero);
  r.V = _mm_unpacklo_epi8(_mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_hadd_epi16(v0, v1), one), 1), zero), zero);
  return r;
}

}  // namespace

__attribute__((target("ssse3"))) void ArgbToYuy2x16SSSE3(const uint8_t* ASource, uint8_t* ADest) {
  const TYuv16 p = Yuv16(ASource);
  // Interleaves the chroma to U0 V0 U1 V1 and so on; unpacking luma against that gives Y0 U0 Y1
  // V0, the YUY2 order.
  const __m128i uv = _mm_unpacklo_epi8(_mm_packus_epi16(p.U, p.U), _mm_packus_epi16(p.V, p.V));
  // These are aligned stores and fault when ADest is not a multiple of 16, while the source may
  // lie anywhere. ArgbToYuy2Blocks passes the requirement on to its caller.
  _mm_store_si128(reinterpret_cast<__m128i*>(ADest), _mm_unpacklo_epi8(p.Y, uv));
  _mm_store_si128(reinterpret_cast<__m128i*>(ADest + 16), _mm_unpackhi_epi8(p.Y, uv));
}

bool ArgbToYuy2HasSSSE3() { return CpuHasSSSE3(); }
#else
void ArgbToYuy2x16SSSE3(const uint8_t* ASource, uint8_t* ADest) { ArgbToYuy2x16Scalar(ASource, ADest); }
bool ArgbToYuy2HasSSSE3() { return false; }
#endif

void ArgbToI420x16Scalar(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                         uint8_t* AV) {
  // Goes through two temporary YUY2 rows of 32 bytes, so the 4:2:0 result follows from the 4:2:2
  // one by construction, including its first rounding.
  uint8_t a[32], b[32];
  ArgbToYuy2x16Scalar(ARow0, a);
  ArgbToYuy2x16Scalar(ARow1, b);
  for (int i = 0; i < 16; ++i) {
    AY0[i] = a[2 * i];
    AY1[i] = b[2 * i];
  }
  // The pair of rows as the writer's 4:2:2 to 4:2:0 step takes it: the mean, rounded up at the half.
  for (int j = 0; j < 8; ++j) {
    // Rounding twice is part of the result. With chroma 100 and 101 in one row and 100 and 100 in
    // the other, the rows give 101 and 100 and the final value is 101, whereas one mean of all
    // four would give 100.
    AU[j] = uint8_t((a[4 * j + 1] + b[4 * j + 1] + 1) >> 1);
    AV[j] = uint8_t((a[4 * j + 3] + b[4 * j + 3] + 1) >> 1);
  }
}

#ifdef ORL_HAVE_SSSE3_KERNEL
__attribute__((target("ssse3"))) void ArgbToI420x16SSSE3(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0,
                                                        uint8_t* AY1, uint8_t* AU, uint8_t* AV) {
  const TYuv16 a = Yuv16(ARow0), b = Yuv16(ARow1);
  // Unaligned stores, because the planes belong to the writer or start at a part's own column, so
  // no alignment can be assumed.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AY0), a.Y);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AY1), b.Y);
  // The averaging instruction computes (a + b + 1) >> 1, exactly the scalar second rounding.
  const __m128i u = _mm_avg_epu16(a.U, b.U);
  const __m128i v = _mm_avg_epu16(a.V, b.V);
  // Just the low 8 bytes are stored. A 16-byte store would run over the following chroma, and past
  // the row at its end.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(AU), _mm_packus_epi16(u, u));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(AV), _mm_packus_epi16(v, v));
}
#else
void ArgbToI420x16SSSE3(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                        uint8_t* AV) {
  ArgbToI420x16Scalar(ARow0, ARow1, AY0, AY1, AU, AV);
}
#endif

#ifdef ORL_HAVE_SSSE3_KERNEL
namespace {
// One row's chroma of 32 pixels with the coefficients AC, limited to a byte as the SSSE3 kernel does,
// 16 bits each; the pairs lie 0,1,4,5,8,9,12,13 | 2,3,6,7,10,11,14,15 in the two halves.
__attribute__((target("avx2"))) inline __m256i Chroma32(__m256i p0, __m256i p1, __m256i p2, __m256i p3, __m256i AC) {
  const __m256i k128 = _mm256_set1_epi16(128), one = _mm256_set1_epi16(1), zero = _mm256_setzero_si256();
  // The horizontal add works within each half, so c0 holds pixels 0-3, 8-11 | 4-7, 12-15 and c1
  // the same for 16-31. Neighbours stay side by side, which is why pairs can be added before the
  // order is restored.
  const __m256i c0 = _mm256_add_epi16(
      _mm256_srai_epi16(_mm256_hadd_epi16(_mm256_maddubs_epi16(p0, AC), _mm256_maddubs_epi16(p1, AC)), 8), k128);
  const __m256i c1 = _mm256_add_epi16(
      _mm256_srai_epi16(_mm256_hadd_epi16(_mm256_maddubs_epi16(p2, AC), _mm256_maddubs_epi16(p3, AC)), 8), k128);
  const __m256i m = _mm256_srli_epi16(_mm256_add_epi16(_mm256_hadd_epi16(c0, c1), one), 1);
  return _mm256_unpacklo_epi8(_mm256_packus_epi16(m, zero), zero);
}
}  // namespace

// The SSSE3 kernel's arithmetic on 32 pixels: the 256-bit instructions work within 128-bit halves,
// so each result is put back in pixel order by one permutation of 32-bit units.
__attribute__((target("avx2"))) void ArgbToI420x32AVX2(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0,
                                                      uint8_t* AY1, uint8_t* AU, uint8_t* AV) {
  const __m256i cy = _mm256_setr_epi8(8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0,
                                      8, 79, 23, 0, 8, 79, 23, 0);
  const __m256i cu = _mm256_setr_epi8(112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0, 112, -86,
                                      -26, 0, 112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0);
  const __m256i cv = _mm256_setr_epi8(-10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0, -10,
                                      -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0);
  // One permutation serves luma and chroma alike, since a 32-bit unit is four luma bytes or two
  // 16-bit chroma values. Packed luma has units 0-3, 8-11, 16-19, 24-27 in the low half and 4-7,
  // 12-15, 20-23, 28-31 in the high one; taking units 0, 4, 1, 5 gives 0-3, 4-7, 8-11, 12-15.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i k16 = _mm256_set1_epi16(16);
  __m256i u[2], v[2];
  const uint8_t* rows[2] = {ARow0, ARow1};
  uint8_t* luma[2] = {AY0, AY1};
  for (int r = 0; r < 2; ++r) {
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r]));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + 32));
    const __m256i p2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + 64));
    const __m256i p3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + 96));
    // Halves hold pixels 0-3, 8-11 | 4-7, 12-15 (y0) and 16-19, 24-27 | 20-23, 28-31 (y1).
    const __m256i y0 = _mm256_hadd_epi16(_mm256_maddubs_epi16(p0, cy), _mm256_maddubs_epi16(p1, cy));
    const __m256i y1 = _mm256_hadd_epi16(_mm256_maddubs_epi16(p2, cy), _mm256_maddubs_epi16(p3, cy));
    const __m256i y = _mm256_packus_epi16(_mm256_add_epi16(_mm256_srli_epi16(y0, 7), k16),
                                          _mm256_add_epi16(_mm256_srli_epi16(y1, 7), k16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma[r]), _mm256_permutevar8x32_epi32(y, order));
    u[r] = Chroma32(p0, p1, p2, p3, cu);
    v[r] = Chroma32(p0, p1, p2, p3, cv);
  }
  // The rows are averaged while still out of order. Both have the same layout, so one permutation
  // afterwards does the work of two.
  const __m256i um = _mm256_permutevar8x32_epi32(_mm256_avg_epu16(u[0], u[1]), order);
  const __m256i vm = _mm256_permutevar8x32_epi32(_mm256_avg_epu16(v[0], v[1]), order);
  // Packing the two halves with a 128-bit instruction keeps pixel order; a 256-bit pack would mix
  // the halves again.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AU),
                   _mm_packus_epi16(_mm256_castsi256_si128(um), _mm256_extracti128_si256(um, 1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AV),
                   _mm_packus_epi16(_mm256_castsi256_si128(vm), _mm256_extracti128_si256(vm, 1)));
}

bool ArgbToI420HasAVX2() { return CpuHasAVX2(); }
#else
void ArgbToI420x32AVX2(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                       uint8_t* AV) {
  // Two scalar blocks make up the 32 pixels: the second starts 64 source bytes, 16 luma bytes and
  // 8 chroma bytes further on.
  ArgbToI420x16Scalar(ARow0, ARow1, AY0, AY1, AU, AV);
  ArgbToI420x16Scalar(ARow0 + 64, ARow1 + 64, AY0 + 16, AY1 + 16, AU + 8, AV + 8);
}
bool ArgbToI420HasAVX2() { return false; }
#endif

#ifdef ORL_HAVE_SSSE3_KERNEL
// GCC 12's AVX-512 headers start some conversions from an undefined register and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace {
// One row's chroma of 64 pixels with the byte coefficients AC (B, G, R, 0): each pixel's value as
// the narrower kernels have it (the sum plus 128 × 256, shifted down: the same floor), then the
// mean of each pair, rounded up at the half, in the low 16 bits of a 32-bit unit. A holds pixels
// 0-31, B 32-63; within each, the pairs lie 0,1,8,9 | 2,3,10,11 | 4,5,12,13 | 6,7,14,15 by
// 128-bit quarter.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vnni"))) inline void PairChroma64(
    __m512i p0, __m512i p1, __m512i p2, __m512i p3, __m512i AC, __m512i& A, __m512i& B) {
  // The bias makes every sum positive: the lowest is 32768 - 28560 = 4208. The logical shift then
  // equals the arithmetic one, and the offset of 128 is already in the result.
  const __m512i bias = _mm512_set1_epi32(128 * 256);
  const __m512i c0 = _mm512_srli_epi32(_mm512_dpbusd_epi32(bias, p0, AC), 8);
  const __m512i c1 = _mm512_srli_epi32(_mm512_dpbusd_epi32(bias, p1, AC), 8);
  const __m512i c2 = _mm512_srli_epi32(_mm512_dpbusd_epi32(bias, p2, AC), 8);
  const __m512i c3 = _mm512_srli_epi32(_mm512_dpbusd_epi32(bias, p3, AC), 8);
  // Packing to 16 bits puts the two pixels of a pair into one 32-bit unit, the even one in its low
  // half.
  const __m512i w0 = _mm512_packus_epi32(c0, c1), w1 = _mm512_packus_epi32(c2, c3);
  // Shifting by 16 brings the odd pixel beside the even one for the average. The upper half of
  // each unit is left with a meaningless value; it can't carry into the lower one, as the averages
  // work on 16 bits, and the narrowing to bytes drops it.
  A = _mm512_avg_epu16(w0, _mm512_srli_epi32(w0, 16));
  B = _mm512_avg_epu16(w1, _mm512_srli_epi32(w1, 16));
}
}  // namespace

// The narrower kernels' arithmetic with one instruction per pixel and coefficient set: the byte dot
// product sums B, G, R into 32 bits at once, where they sum pairs of 16-bit products; no sum comes
// near the 16-bit limits there, so the results are the same. Packing works within 128-bit
// quarters: one permutation of 32-bit units puts each result back in pixel order.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vnni"))) void ArgbToI420x64AVX512(
    const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU, uint8_t* AV) {
  // Each constant is one pixel's four coefficients with B in the lowest byte, as the pixels lie in
  // memory. Negative ones are in two's complement: 0xaa is -86 and 0xe6 is -26.
  const __m512i cy = _mm512_set1_epi32(0x00174f08);                // 8, 79, 23, 0
  const __m512i cu = _mm512_set1_epi32(int32_t(0x00e6aa70u));      // 112, -86, -26, 0
  const __m512i cv = _mm512_set1_epi32(int32_t(0x00709af6u));      // -10, -102, 112, 0
  // Adding 16 * 128 before the shift by 7 equals adding 16 after it, because the bias is a whole
  // multiple of 128.
  const __m512i ybias = _mm512_set1_epi32(16 * 128);
  // After packing, unit 4q + k holds the four pixels from 16k + 4q on. Reading units 0, 4, 8, 12
  // first yields pixels 0-15, then 1, 5, 9, 13 yields 16-31.
  const __m512i yorder = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  // Chroma has one pair per 32-bit unit, so its order differs from that of luma: pairs 0, 1 sit in
  // the first quarter and 2, 3 in the second, at units 4 and 5.
  const __m512i corder = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
  __m512i u[2][2], v[2][2];
  const uint8_t* rows[2] = {ARow0, ARow1};
  uint8_t* luma[2] = {AY0, AY1};
  for (int r = 0; r < 2; ++r) {
    const __m512i p0 = _mm512_loadu_si512(rows[r]);
    const __m512i p1 = _mm512_loadu_si512(rows[r] + 64);
    const __m512i p2 = _mm512_loadu_si512(rows[r] + 128);
    const __m512i p3 = _mm512_loadu_si512(rows[r] + 192);
    const __m512i y0 = _mm512_srli_epi32(_mm512_dpbusd_epi32(ybias, p0, cy), 7);
    const __m512i y1 = _mm512_srli_epi32(_mm512_dpbusd_epi32(ybias, p1, cy), 7);
    const __m512i y2 = _mm512_srli_epi32(_mm512_dpbusd_epi32(ybias, p2, cy), 7);
    const __m512i y3 = _mm512_srli_epi32(_mm512_dpbusd_epi32(ybias, p3, cy), 7);
    // Quarter q holds pixels 4q-4q+3 of each of the four vectors, in that order.
    const __m512i y = _mm512_packus_epi16(_mm512_packus_epi32(y0, y1), _mm512_packus_epi32(y2, y3));
    _mm512_storeu_si512(luma[r], _mm512_permutexvar_epi32(yorder, y));
    PairChroma64(p0, p1, p2, p3, cu, u[r][0], u[r][1]);
    PairChroma64(p0, p1, p2, p3, cv, v[r][0], v[r][1]);
  }
  // Each half is 16 chroma values from 32 pixels. The narrowing keeps the low byte without
  // saturating, which loses nothing as the values stay within 16 to 239.
  for (int half = 0; half < 2; ++half) {
    const __m512i um = _mm512_permutexvar_epi32(corder, _mm512_avg_epu16(u[0][half], u[1][half]));
    const __m512i vm = _mm512_permutexvar_epi32(corder, _mm512_avg_epu16(v[0][half], v[1][half]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AU + 16 * half), _mm512_cvtepi32_epi8(um));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(AV + 16 * half), _mm512_cvtepi32_epi8(vm));
  }
}

#pragma GCC diagnostic pop

// Tests the same four features that the kernel's target attribute names. A feature added there
// must be added here too, or the kernel could hit an illegal instruction.
bool ArgbToI420HasAVX512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni");
}
#else
void ArgbToI420x64AVX512(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                         uint8_t* AV) {
  for (int k = 0; k < 4; ++k)
    ArgbToI420x16Scalar(ARow0 + 64 * k, ARow1 + 64 * k, AY0 + 16 * k, AY1 + 16 * k, AU + 8 * k, AV + 8 * k);
}
bool ArgbToI420HasAVX512() { return false; }
#endif

// Works on a 2 x 2 block and rounds in the same two stages as the wide kernels: first the pair
// within each row, then the two rows. The columns at the right edge thus match what a full block
// would have given.
void ArgbToI420x2Scalar(const uint8_t* ARow0, const uint8_t* ARow1, uint8_t* AY0, uint8_t* AY1, uint8_t* AU,
                        uint8_t* AV) {
  int u[2], v[2];
  const uint8_t* rows[2] = {ARow0, ARow1};
  uint8_t* luma[2] = {AY0, AY1};
  for (int r = 0; r < 2; ++r) {
    int cb[2], cr[2];
    for (int i = 0; i < 2; ++i) {
      const int b = rows[r][i * 4], g = rows[r][i * 4 + 1], red = rows[r][i * 4 + 2];
      luma[r][i] = uint8_t(((23 * red + 79 * g + 8 * b) >> 7) + 16);
      cb[i] = ((112 * b - 86 * g - 26 * red) >> 8) + 128;
      cr[i] = ((112 * red - 102 * g - 10 * b) >> 8) + 128;
    }
    u[r] = (cb[0] + cb[1] + 1) >> 1;
    v[r] = (cr[0] + cr[1] + 1) >> 1;
  }
  *AU = uint8_t((u[0] + u[1] + 1) >> 1);
  *AV = uint8_t((v[0] + v[1] + 1) >> 1);
}

// A path counts as present when the narrower kernels that finish its rows are present too. AVX2
// thus also asks for SSSE3, and AVX512 asks for both.
bool ArgbToI420Has(TArgbToI420Path APath) {
  switch (APath) {
    case TArgbToI420Path::Scalar:
      return true;
    case TArgbToI420Path::SSSE3:
      return ArgbToYuy2HasSSSE3();
    case TArgbToI420Path::AVX2:
      return ArgbToYuy2HasSSSE3() && ArgbToI420HasAVX2();
    case TArgbToI420Path::AVX512:
      return ArgbToYuy2HasSSSE3() && ArgbToI420HasAVX2() && ArgbToI420HasAVX512();
  }
  // Reached only by a value outside the enumeration, which counts as absent.
  return false;
}

// Tries the widest path first and keeps the answer in a local static, so detection runs once, and
// C++ makes that first call safe among threads.
TArgbToI420Path ArgbToI420BestPath() {
  static const TArgbToI420Path best = [] {
    for (TArgbToI420Path p : {TArgbToI420Path::AVX512, TArgbToI420Path::AVX2, TArgbToI420Path::SSSE3})
      if (ArgbToI420Has(p)) return p;
    return TArgbToI420Path::Scalar;
  }();
  return best;
}

// The planes lie back to back without row padding. For 1920 x 1080, U starts at byte 2073600, V at
// 2592000, and the whole takes 3110400 bytes. ADest must have room for that.
void ArgbToI420(const uint8_t* ASource, int AWidth, int AHeight, uint8_t* ADest) {
  const size_t w = size_t(AWidth), h = size_t(AHeight);
  uint8_t* u = ADest + w * h;
  ArgbToI420Planes(ASource, AWidth * 4, AWidth, AHeight, ADest, AWidth, u, AWidth / 2, u + w * h / 4, AWidth / 2);
}

void ArgbToI420Planes(const uint8_t* ASource, int ASourceStride, int AWidth, int AHeight, uint8_t* AY, int AYStride,
                      uint8_t* AU, int AUStride, uint8_t* AV, int AVStride) {
  ArgbToI420Planes(ASource, ASourceStride, AWidth, AHeight, AY, AYStride, AU, AUStride, AV, AVStride,
                   ArgbToI420BestPath());
}

void ArgbToI420Planes(const uint8_t* ASource, int ASourceStride, int AWidth, int AHeight, uint8_t* AY, int AYStride,
                      uint8_t* AU, int AUStride, uint8_t* AV, int AVStride, TArgbToI420Path APath) {
  if (!ArgbToI420Has(APath)) APath = TArgbToI420Path::Scalar;
  const bool vector = APath != TArgbToI420Path::Scalar;
  // Negative sizes become 0, so nothing is written, and clearing the lowest bit drops an odd
  // column or row: 101 becomes 100. The last loop relies on an even width to end exactly at w.
  const size_t w = size_t(std::max(AWidth, 0)) & ~size_t(1), h = size_t(std::max(AHeight, 0)) & ~size_t(1);
  const size_t stride = size_t(ASourceStride);
  for (size_t row = 0; row < h; row += 2) {
    const uint8_t* s0 = ASource + row * stride;
    const uint8_t* s1 = s0 + stride;
    uint8_t* y0 = AY + row * size_t(AYStride);
    uint8_t* y1 = y0 + AYStride;
    uint8_t* ur = AU + row / 2 * size_t(AUStride);
    uint8_t* vr = AV + row / 2 * size_t(AVStride);
    // The loops share x, each going on where the wider one stopped. On the AVX512 path a width of
    // 126 takes one block of 64, one of 32, one of 16 and then seven single pairs.
    size_t x = 0;
    if (APath == TArgbToI420Path::AVX512)
      for (; x + 64 <= w; x += 64) {
        // The rows come in pages of their own (a shared picture is not mapped in large pages): the
        // processor's own prefetch stops at every page's end, this runs on into the next one.
        for (size_t line = 0; line < 256; line += 64) {
          // One step reads 256 bytes of each row, hence four lines of 64 bytes. The distance of
          // 2048 bytes is eight steps. A prefetch is a hint that doesn't fault, so running past
          // the end of the picture is harmless.
          __builtin_prefetch(s0 + 4 * x + kPrefetchBytes + line);
          __builtin_prefetch(s1 + 4 * x + kPrefetchBytes + line);
        }
        ArgbToI420x64AVX512(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, ur + x / 2, vr + x / 2);
      }
    if (APath == TArgbToI420Path::AVX512 || APath == TArgbToI420Path::AVX2)
      for (; x + 32 <= w; x += 32) ArgbToI420x32AVX2(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, ur + x / 2, vr + x / 2);
    for (; x + 16 <= w; x += 16) {
      if (vector)
        ArgbToI420x16SSSE3(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, ur + x / 2, vr + x / 2);
      else
        ArgbToI420x16Scalar(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, ur + x / 2, vr + x / 2);
    }
    // Takes at most seven pairs when the width is no multiple of 16. It never reads beyond w, so a
    // part inside a larger picture leaves its neighbours untouched.
    for (; x < w; x += 2) ArgbToI420x2Scalar(s0 + 4 * x, s1 + 4 * x, y0 + x, y1 + x, ur + x / 2, vr + x / 2);
  }
}

namespace {
// The rectangle AR of the whole picture APicture (AWidth pixels a row) into the planes.
void ConvertRect(const uint8_t* APicture, int AWidth, const TI420Part& AR, uint8_t* const APlanes[3],
                 const int AStrides[3]) {
  // An empty rectangle writes nothing. Callers pass a default TI420Part to say that there is no
  // part.
  if (AR.W <= 0 || AR.H <= 0) return;
  const ptrdiff_t row = ptrdiff_t(AWidth) * 4;
  // The chroma offsets are half the luma ones, which is exact only for even X and Y. An odd start
  // would pair pixels differently from a conversion of the whole picture.
  ArgbToI420Planes(APicture + AR.Y * row + ptrdiff_t(AR.X) * 4, int(row), AR.W, AR.H,
                   APlanes[0] + ptrdiff_t(AR.Y) * AStrides[0] + AR.X, AStrides[0],
                   APlanes[1] + ptrdiff_t(AR.Y / 2) * AStrides[1] + AR.X / 2, AStrides[1],
                   APlanes[2] + ptrdiff_t(AR.Y / 2) * AStrides[2] + AR.X / 2, AStrides[2]);
}
}  // namespace

void ArgbToI420WithPart(const uint8_t* ABase, const uint8_t* APart, int AWidth, int AHeight, const TI420Part& APartRect,
                        uint8_t* const APlanes[3], const int AStrides[3]) {
  // The base goes first and in full, then the part overwrites its own area; the other order would
  // lose the part.
  ConvertRect(ABase, AWidth, {0, 0, AWidth, AHeight}, APlanes, AStrides);
  ConvertRect(APart, AWidth, APartRect, APlanes, AStrides);
}

void ArgbToI420MovePart(const uint8_t* ABase, const uint8_t* APart, int AWidth, const TI420Part& AOld,
                        const TI420Part& ANew, uint8_t* const APlanes[3], const int AStrides[3]) {
  // When the new part covers the old one, restoring the base there would be wasted work. An old
  // part at 100, 100 of 32 x 32 lies inside a new one at 96, 96 of 64 x 64, since 132 <= 160.
  const bool inside = AOld.X >= ANew.X && AOld.Y >= ANew.Y && AOld.X + AOld.W <= ANew.X + ANew.W &&
                      AOld.Y + AOld.H <= ANew.Y + ANew.H;
  // The old area must be restored before the new part is written: where they overlap, the new
  // pixels have to win. An empty old part costs nothing, as ConvertRect returns at once.
  if (!inside) ConvertRect(ABase, AWidth, AOld, APlanes, AStrides);
  ConvertRect(APart, AWidth, ANew, APlanes, AStrides);
}

// Each block takes 64 source bytes and gives 32, so an ADest aligned to 16 stays aligned for every
// block. The processor is asked once, at the first call.
void ArgbToYuy2Blocks(const uint8_t* ASource, uint8_t* ADest, size_t ACount) {
  static const bool vector = ArgbToYuy2HasSSSE3();
  if (vector) {
    for (size_t k = 0; k < ACount; ++k) ArgbToYuy2x16SSSE3(ASource + 64 * k, ADest + 32 * k);
  } else {
    for (size_t k = 0; k < ACount; ++k) ArgbToYuy2x16Scalar(ASource + 64 * k, ADest + 32 * k);
  }
}

// ---- TMFEncoderH264 ----

HRESULT TMFEncoderH264::CreateVideoOutputType(TMFMediaType& AType) {
  const HRESULT hr = TMFEncoder::CreateVideoOutputType(AType);
  if (FAILED(hr)) return hr;
  // Encoded frames may refer to earlier ones, so they are not independent; the raw input frames
  // are, and their type says 1.
  AType.SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 0);
  // H.264 High profile (100): the sink writer asks x264 or the VA-API encoder for it.
  return AType.SetUINT32(MF_MT_MPEG2_PROFILE, 100);
}

HRESULT TMFEncoderH264::CreateVideoInputType(TMFMediaType& AType) {
  const HRESULT hr = TMFEncoder::CreateVideoInputType(AType);
  if (FAILED(hr)) return hr;
  return AType.SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
}

bool TMFEncoderH264::CreateEncodingParameters(TMFAttributes& AAttributes) {
  AAttributes.Clear();
  AAttributes.SetUINT32(CODECAPI_AVEncCommonRateControlMode, eAVEncCommonRateControlMode_Quality);
  // A negative quality becomes 0. Cast directly, -1 would turn into 4294967295.
  AAttributes.SetUINT32(CODECAPI_AVEncCommonQuality, uint32_t(std::max(0, FQuality)));
  // Without B pictures no frame depends on a later one.
  AAttributes.SetUINT32(CODECAPI_AVEncMPVDefaultBPictureCount, 0);
  // The attribute is left out for 0, which leaves the choice of thread count to the encoder.
  if (WorkerThreads > 0) AAttributes.SetUINT32(CODECAPI_AVEncNumWorkerThreads, WorkerThreads);
  return true;
}

// ---- camera layouts ----

TMFEncoderH264_YUY2::TMFEncoderH264_YUY2() { FInputGuid = MFVideoFormat_YUY2; }

void TMFEncoderH264_YUY2::SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio,
                                    int AAudioFramePS, int AAudioBytesPS, const QString& AFileName) {
  TMFEncoder::SetParams(AWidth, AHeight, AVideoFramePS, AQuality, AAudio, AAudioFramePS, AAudioBytesPS, AFileName);
  // Runs after the base call because it uses FWidth and FHeight as set there. A zero RGB size
  // means there is no usable picture, so the input size is left alone. For 1280 x 720 the result
  // is 1843200 bytes.
  if (RawBufferSizeRGB32 != 0) RawBufferSizeInput = uint32_t(FWidth) * uint32_t(FHeight) * 2;
}

void TMFEncoderH264_YUY2::CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) {
  // The frame is taken as it is, so the source must hold RawBufferSizeInput bytes with no padding
  // between rows.
  std::memcpy(ADestination, ASource, RawBufferSizeInput);
}

TMFEncoderH264_NV12::TMFEncoderH264_NV12() { FInputGuid = MFVideoFormat_NV12; }

void TMFEncoderH264_NV12::SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio,
                                    int AAudioFramePS, int AAudioBytesPS, const QString& AFileName) {
  TMFEncoder::SetParams(AWidth, AHeight, AVideoFramePS, AQuality, AAudio, AAudioFramePS, AAudioBytesPS, AFileName);
  // Multiplying before dividing keeps the half: 1280 x 720 gives 921600 * 3 / 2 = 1382400 bytes, a
  // full luma plane and half as much interleaved chroma.
  if (RawBufferSizeRGB32 != 0) RawBufferSizeInput = uint32_t(FWidth) * uint32_t(FHeight) * 3 / 2;
}

void TMFEncoderH264_NV12::CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) {
  std::memcpy(ADestination, ASource, RawBufferSizeInput);
}

// ---- TMFEncoderH264Ex ----

TMFEncoderH264Ex::TMFEncoderH264Ex() { FInputGuid = MFVideoFormat_YUY2; }

TMFEncoderH264Ex::~TMFEncoderH264Ex() { FreeBlocks(); }

// Only the Base pointers own memory; PARGB and PYUY2 point into those blocks and must never be
// freed. All four are cleared, so SetParams and the destructor can call this repeatedly.
void TMFEncoderH264Ex::FreeBlocks() {
  std::free(PARGBBase);
  std::free(PYUY2Base);
  PARGBBase = PARGB = PYUY2Base = PYUY2 = nullptr;
}

void TMFEncoderH264Ex::SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio,
                                 int AAudioFramePS, int AAudioBytesPS, const QString& AFileName) {
  TMFEncoder::SetParams(AWidth, AHeight, AVideoFramePS, AQuality, AAudio, AAudioFramePS, AAudioBytesPS, AFileName);
  // Everything from an earlier call is reset before the early return, so a refused size can't
  // leave old blocks or the planar mode behind.
  FreeBlocks();
  FWidth16 = 0;
  FPlanar = false;
  FInputGuid = MFVideoFormat_YUY2;
  if (RawBufferSizeRGB32 == 0) return;
  // I420 needs both sides even, as each chroma value covers 2 x 2 pixels. Other sizes fall back to
  // YUY2 even with PlanarInput set. The planar mode needs no blocks of its own.
  if (PlanarInput && FWidth % 2 == 0 && FHeight % 2 == 0) {
    // One conversion straight into what the encoder takes.
    FPlanar = true;
    FInputGuid = MFVideoFormat_I420;
    RawBufferSizeInput = uint32_t(FWidth) * uint32_t(FHeight) * 3 / 2;
    return;
  }
  RawBufferSizeInput = uint32_t(YUY2RowBytes()) * uint32_t(FHeight);
  // Rounds up to whole blocks of 16: 101 becomes 112, while 96 stays 96.
  FWidth16 = FWidth % 16 == 0 ? FWidth : FWidth - FWidth % 16 + 16;
  // Zeroed, so that the padding columns the kernel reads hold defined values.
  const size_t pixels = size_t(FWidth16) * size_t(FHeight);
  // The 16 extra bytes leave room to move the start up to the next aligned address, by 15 at most.
  PARGBBase = static_cast<uint8_t*>(std::calloc(pixels * 4 + 16, 1));
  PYUY2Base = static_cast<uint8_t*>(std::calloc(pixels * 2 + 16, 1));
  if (!PARGBBase || !PYUY2Base) {
    FreeBlocks();
    RawBufferSizeRGB32 = RawBufferSizeInput = 0;  // StartEncode refuses the size
    return;
  }
  PARGB = PARGBBase + (16 - reinterpret_cast<uintptr_t>(PARGBBase) % 16) % 16;
  // A block at an address 8 past a multiple of 16 moves by 8, an aligned one by 0 thanks to the
  // outer remainder. The vector kernel's aligned stores depend on this pointer.
  PYUY2 = PYUY2Base + (16 - reinterpret_cast<uintptr_t>(PYUY2Base) % 16) % 16;
}

HRESULT TMFEncoderH264Ex::CreateVideoInputType(TMFMediaType& AType) {
  const HRESULT hr = TMFEncoderH264::CreateVideoInputType(AType);
  if (FAILED(hr)) return hr;
  // The stride is that of the first plane: one byte per pixel for I420 luma, whole pixel pairs for
  // YUY2. It must agree with the rows CopyFrameToBuffer writes.
  AType.SetUINT32(MF_MT_DEFAULT_STRIDE, uint32_t(FPlanar ? FWidth : YUY2RowBytes()));
  // Names the matrix whose coefficients the kernels use; another value would make players show
  // shifted colours.
  return AType.SetUINT32(MF_MT_YUV_MATRIX, MFVideoTransferMatrix_BT709);
}

// A new recording starts with nothing known about the writer's picture, so its first frame is
// converted in full.
HRESULT TMFEncoderH264Ex::StartEncode() {
  FHeld = {};
  FBaseUnchanged = false;
  return TMFEncoderH264::StartEncode();
}

HRESULT TMFEncoderH264Ex::AddVideoPlanes(const uint8_t* const APlanes[3], const int AStrides[3]) {
  // These planes come from the caller, so the writer's picture no longer matches a base converted
  // here.
  FHeld = {};
  FBaseUnchanged = false;
  return TMFEncoderH264::AddVideoPlanes(APlanes, AStrides);
}

// The promise holds for one frame: the next write uses it up, whichever route it takes.
void TMFEncoderH264Ex::NextBaseUnchanged() { FBaseUnchanged = true; }

HRESULT TMFEncoderH264Ex::WritePlanes(const uint8_t* ABase, const uint8_t* APart, const TI420Part& ARect,
                                      uint8_t* const APlanes[3], const int AStrides[3]) {
  // The comparison sees the address, not the pixels, so the caller's promise is needed as well: a
  // buffer reused for a new picture has the same address. Either condition alone could leave old
  // pixels in the stream.
  const bool unchanged = FBaseUnchanged && FHeld.Base && FHeld.Base == ABase;
  FBaseUnchanged = false;
  // The writer's picture still holds the last one converted (the encoder copied it in): over the
  // same base only the last part and the new one differ from it.
  if (unchanged)
    ArgbToI420MovePart(ABase, APart, FWidth, FHeld.Part, ARect, APlanes, AStrides);
  else
    ArgbToI420WithPart(ABase, APart, FWidth, FHeight, ARect, APlanes, AStrides);
  TMFSample sample;
  // The pixels are already in the writer's picture, so the sample carries none and is only marked
  // as prepared.
  sample.Prepared = true;
  const HRESULT hr = WriteVideoOnGrid(sample);
  // The record is dropped first and set again only on success. After a failure the next frame is
  // converted whole, whatever the caller promised.
  FHeld = {};
  if (SUCCEEDED(hr)) {
    FHeld.Base = ABase;
    FHeld.Part = ARect;
  }
  return hr;
}

HRESULT TMFEncoderH264Ex::WriteVideoSample(const uint8_t* AData) {
  uint8_t* planes[3] = {};
  int strides[3] = {};
  // The order of the tests matters: the writer is checked before it is asked for its planes. When
  // it offers none, the frame takes the inherited route and the record is cleared.
  if (!FPlanar || !ppSinkWriter || !ppSinkWriter->PicturePlanes(VideoStreamIndex, planes, strides)) {
    FHeld = {};
    FBaseUnchanged = false;
    return TMFEncoderH264::WriteVideoSample(AData);
  }
  // An empty part turns this into a plain whole picture. It still becomes the held base, so a
  // following frame with a part over the same unchanged picture converts only that part.
  return WritePlanes(AData, AData, {}, planes, strides);
}

HRESULT TMFEncoderH264Ex::AddVideoFrameParts(const uint8_t* ABase, const uint8_t* APart, int AX, int AY, int AW,
                                             int AH) {
  uint8_t* planes[3] = {};
  int strides[3] = {};
  // Every 2 x 2 pixels convert on their own: a part on even columns and rows converts as it would
  // within the whole picture.
  const bool blocks = AX % 2 == 0 && AW % 2 == 0 && AY % 2 == 0 && AH % 2 == 0;
  // The planes are asked for last, once every other condition holds. Variable frame rate, odd
  // rectangles and parts reaching outside the picture are left to the inherited method.
  if (!IsValid || !ppSinkWriter || !FVideo || UseVFR || !FPlanar || !ABase || !APart || !blocks ||
      !PartInside(AX, AY, AW, AH) || !ppSinkWriter->PicturePlanes(VideoStreamIndex, planes, strides)) {
    // Both are cleared before the inherited call, so the promise can't pass to a later frame and
    // no outdated rectangle is restored.
    FHeld = {};
    FBaseUnchanged = false;
    return TMFEncoderH264::AddVideoFrameParts(ABase, APart, AX, AY, AW, AH);
  }
  return WritePlanes(ABase, APart, {AX, AY, AW, AH}, planes, strides);
}

void TMFEncoderH264Ex::CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) {
  if (FPlanar) {
    ArgbToI420(ASource, FWidth, FHeight, ADestination);
    return;
  }
  const int rowARGB = FWidth * 4;
  // Rows that are whole blocks need no padding: the kernel reads the caller's frame and, when the
  // buffer is aligned, writes the buffer itself. The bytes are the same; two copies are saved.
  if (FWidth == FWidth16) {
    const bool aligned = reinterpret_cast<uintptr_t>(ADestination) % 16 == 0;
    // FWidth16 is a multiple of 16, so the block count is exact: 1920 x 1080 gives 129600. With no
    // padding between rows, the whole picture runs as one series of blocks.
    ArgbToYuy2Blocks(ASource, aligned ? ADestination : PYUY2, size_t(FWidth16) * size_t(FHeight) / 16);
    if (!aligned) std::memcpy(ADestination, PYUY2, size_t(FWidth16) * 2 * size_t(FHeight));
    return;
  }
  // Spreads the rows out to the padded width, so that each starts on a block boundary and the
  // kernel never reads past the caller's frame.
  MFCopyImage(PARGB, FWidth16 * 4, ASource, rowARGB, uint32_t(rowARGB), uint32_t(FHeight));
  // An odd width ends in half a pair: its partner repeats the last pixel.
  if (FWidth & 1)
    for (int y = 0; y < FHeight; ++y) {
      // An odd width is never a multiple of 16, so at least one padding column exists. For 101
      // pixels, pixel 100 is copied to column 101; otherwise the last pair's chroma would be
      // averaged with black and lose half its colour.
      uint8_t* row = PARGB + size_t(y) * size_t(FWidth16) * 4;
      std::memcpy(row + rowARGB, row + rowARGB - 4, 4);
    }
  ArgbToYuy2Blocks(PARGB, PYUY2, size_t(FWidth16) * size_t(FHeight) / 16);
  // Copies just the real pairs and leaves the padding behind: at a width of 101, 204 of the 224
  // bytes in each row.
  MFCopyImage(ADestination, YUY2RowBytes(), PYUY2, FWidth16 * 2, uint32_t(YUY2RowBytes()), uint32_t(FHeight));
}

// ---- TMFEncoderH265 ----

TMFEncoderH265::TMFEncoderH265() { FOutputGuid = MFVideoFormat_HEVC; }

HRESULT TMFEncoderH265::CreateVideoOutputType(TMFMediaType& AType) {
  const HRESULT hr = TMFEncoderH264::CreateVideoOutputType(AType);
  if (FAILED(hr)) return hr;
  AType.SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 0);
  // Must come after the inherited call, which sets the H.264 profile value 100 in the same
  // attribute; this one replaces it.
  return AType.SetUINT32(MF_MT_MPEG2_PROFILE, 1);
}
