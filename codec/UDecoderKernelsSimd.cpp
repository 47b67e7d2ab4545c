// SSSE3 and AVX2 forms of the decoder kernels, each with its own target attribute.
#include <immintrin.h>

#include <cstring>

#include "codec/UCodecFormat.h"
#include "codec/UDecoderKernels.h"

// The attribute lets a single function use these instructions whatever the build's own flags are.
// Such a function may run only after the processor check that guards its table, and every inline
// helper with intrinsics needs the attribute too.
#define ORL_SSSE3 __attribute__((target("ssse3")))
#define ORL_AVX2 __attribute__((target("avx2")))

namespace {

// Byte shuffles that put scan-ordered 16-bit coefficients back into raster order.
struct TDezigzag {
  // Lo and Hi before From name the half of the raster block being built, those after it the
  // register of scan positions 0..7 or 8..15 the bytes come from. The alignment is what Load
  // requires.
  alignas(16) uint8_t LoFromLo[16], LoFromHi[16], HiFromLo[16], HiFromHi[16];
  alignas(16) uint8_t Transpose[16];  // 4 x 4 bytes, column-major to row-major
};
// Inverts the zigzag and writes each 16-bit element as two byte indices. An index of 0x80 makes
// the shuffle produce zero, so the parts taken from the two registers can be joined with OR.
// Raster 8 is scan position 3: HiFromLo starts with bytes 6 and 7, and HiFromHi has 0x80 in both
// places.
constexpr TDezigzag MakeDezigzag() {
  TDezigzag t{};
  int inv[16] = {};
  for (int k = 0; k < 16; ++k) inv[codec::kZigzag[k]] = k;
  for (int r = 0; r < 16; ++r) {
    int k = inv[r];
    uint8_t* fromLo = r < 8 ? t.LoFromLo : t.HiFromLo;
    uint8_t* fromHi = r < 8 ? t.LoFromHi : t.HiFromHi;
    int o = 2 * (r & 7);
    fromLo[o] = k < 8 ? uint8_t(2 * k) : 0x80;
    fromLo[o + 1] = k < 8 ? uint8_t(2 * k + 1) : 0x80;
    fromHi[o] = k >= 8 ? uint8_t(2 * (k - 8)) : 0x80;
    fromHi[o + 1] = k >= 8 ? uint8_t(2 * (k - 8) + 1) : 0x80;
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) t.Transpose[4 * y + x] = uint8_t(4 * x + y);
  return t;
}
constexpr TDezigzag kDz = MakeDezigzag();

ORL_SSSE3 inline __m128i Load(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// The butterfly of the inverse transform on four 32-bit vectors: out_y = sum_i K[y][i] in_i.
ORL_SSSE3 inline void InverseButterfly(__m128i r0, __m128i r1, __m128i r2, __m128i r3, __m128i& f0, __m128i& f1,
                                       __m128i& f2, __m128i& f3) {
  // Gives the products with the scalar matrix kK by shifts and adds alone: f0 = 2 r0 + 2 r1 + 2 r2
  // + r3 and f1 = 2 r0 + r1 - 2 r2 - 2 r3. f3 and f2 share their halves with the odd part's sign
  // reversed.
  __m128i t0 = _mm_slli_epi32(_mm_add_epi32(r0, r2), 1);
  __m128i t1 = _mm_slli_epi32(_mm_sub_epi32(r0, r2), 1);
  __m128i u0 = _mm_add_epi32(_mm_slli_epi32(r1, 1), r3);
  __m128i u1 = _mm_sub_epi32(r1, _mm_slli_epi32(r3, 1));
  f0 = _mm_add_epi32(t0, u0);
  f3 = _mm_sub_epi32(t0, u0);
  f1 = _mm_add_epi32(t1, u1);
  f2 = _mm_sub_epi32(t1, u1);
}

ORL_SSSE3 inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
  __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t1);
  b = _mm_unpackhi_epi64(t0, t1);
  c = _mm_unpacklo_epi64(t2, t3);
  d = _mm_unpackhi_epi64(t2, t3);
}

// Coefficients must be 16-byte aligned, as each block is read with aligned loads; Output needs no
// alignment. QStep indexes the table unchecked and must be 0..35.
ORL_SSSE3 uint8_t* DequantPlaneSSSE3(const int16_t* Coefficients, uint8_t* Output, int QStep) {
  const codec::TDequantRow& row = codec::DequantTable[QStep];
  // C * LS * 2^s / 16 as one multiply and at most one shift: for s >= 4 the power folds into
  // the multiplier (which stays below 2^15), for s = 2, 3 the product shifts right.
  alignas(16) int16_t ls[16];
  // QStep 35 has Shift 8, so its largest LS, 966, becomes 966 << 4 = 15456 and nothing is shifted
  // right. QStep 0 has Shift 2, so fold is 0 and right is 2: the product times 4 / 16, rounded
  // down as in the scalar form.
  const int fold = row.Shift >= 4 ? row.Shift - 4 : 0;
  const int right = row.Shift >= 4 ? 0 : 4 - row.Shift;
  for (int k = 0; k < 16; ++k) ls[k] = int16_t(row.LS[k] << fold);
  const __m128i lsLo = _mm_load_si128(reinterpret_cast<const __m128i*>(ls));
  const __m128i lsHi = _mm_load_si128(reinterpret_cast<const __m128i*>(ls + 8));
  const __m128i mLoLo = Load(kDz.LoFromLo), mLoHi = Load(kDz.LoFromHi);
  const __m128i mHiLo = Load(kDz.HiFromLo), mHiHi = Load(kDz.HiFromHi);
  const __m128i transpose = Load(kDz.Transpose);
  const __m128i shiftRight = _mm_cvtsi32_si128(right);
  for (int b = 0; b < 16; ++b) {
    const __m128i* c = reinterpret_cast<const __m128i*>(Coefficients + 16 * b);
    __m128i s0 = _mm_load_si128(c), s1 = _mm_load_si128(c + 1);
    __m128i lo = _mm_or_si128(_mm_shuffle_epi8(s0, mLoLo), _mm_shuffle_epi8(s1, mLoHi));  // raster 0..7
    __m128i hi = _mm_or_si128(_mm_shuffle_epi8(s0, mHiLo), _mm_shuffle_epi8(s1, mHiHi));  // raster 8..15
    // The low and high product halves, interleaved, form full 32-bit products: the lower four are
    // raster 0..3, the upper four raster 4..7, so each register ends up holding one row of
    // coefficients.
    __m128i pl = _mm_mullo_epi16(lo, lsLo), ph = _mm_mulhi_epi16(lo, lsLo);
    __m128i r0 = _mm_sra_epi32(_mm_unpacklo_epi16(pl, ph), shiftRight);
    __m128i r1 = _mm_sra_epi32(_mm_unpackhi_epi16(pl, ph), shiftRight);
    pl = _mm_mullo_epi16(hi, lsHi);
    ph = _mm_mulhi_epi16(hi, lsHi);
    __m128i r2 = _mm_sra_epi32(_mm_unpacklo_epi16(pl, ph), shiftRight);
    __m128i r3 = _mm_sra_epi32(_mm_unpackhi_epi16(pl, ph), shiftRight);
    __m128i f0, f1, f2, f3;
    // The first pass sums over the coefficient rows i, the second, after the transpose, over the
    // columns j. Nothing is rounded between them, so the result equals the scalar double sum,
    // including its wrap at 32 bits.
    InverseButterfly(r0, r1, r2, r3, f0, f1, f2, f3);  // rows y, lanes j
    Transpose4(f0, f1, f2, f3);                        // lanes y
    __m128i g0, g1, g2, g3;
    InverseButterfly(f0, f1, f2, f3, g0, g1, g2, g3);  // g_x, lanes y
    // The shift adds no rounding term, just like the scalar one. Both packs saturate, first to 16
    // bits and then to 0..255, which takes the place of the two clamps.
    __m128i w01 = _mm_packs_epi32(_mm_srai_epi32(g0, 8), _mm_srai_epi32(g1, 8));
    __m128i w23 = _mm_packs_epi32(_mm_srai_epi32(g2, 8), _mm_srai_epi32(g3, 8));
    // The second pass leaves one output column per register, so the packed bytes run down the
    // columns; the shuffle turns them into rows. Byte 1, row 0 and column 1, comes from byte 4.
    __m128i px = _mm_shuffle_epi8(_mm_packus_epi16(w01, w23), transpose);
    uint8_t* o = Output + (4 * (b >> 2)) * 16 + 4 * (b & 3);
    int v0 = _mm_cvtsi128_si32(px);
    int v1 = _mm_cvtsi128_si32(_mm_srli_si128(px, 4));
    int v2 = _mm_cvtsi128_si32(_mm_srli_si128(px, 8));
    int v3 = _mm_cvtsi128_si32(_mm_srli_si128(px, 12));
    // Just four bytes of each 16-byte plane row belong to this block; a wider store would run into
    // the blocks beside it. memcpy is used because Output may have any alignment.
    std::memcpy(o, &v0, 4);
    std::memcpy(o + 16, &v1, 4);
    std::memcpy(o + 32, &v2, 4);
    std::memcpy(o + 48, &v3, 4);
  }
  return Output + 256;
}

// Eight pixels' colour terms from 16-bit Y*257, U and V.
ORL_SSSE3 inline void Colour8(__m128i yy, __m128i u, __m128i v, __m128i& b, __m128i& g, __m128i& r) {
  // The multiply must be unsigned: from Y = 128 on, Y * 257 is above 32767 and would count as
  // negative in a signed one.
  __m128i l = _mm_mulhi_epu16(yy, _mm_set1_epi16(18997));
  __m128i bt = _mm_sub_epi16(_mm_slli_epi16(u, 7), _mm_set1_epi16(17544));
  __m128i gt = _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(4984), _mm_mullo_epi16(u, _mm_set1_epi16(14))),
                             _mm_mullo_epi16(v, _mm_set1_epi16(34)));
  __m128i rt = _mm_sub_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(115)), _mm_set1_epi16(15880));
  // The addition must saturate. With Y = U = 255, l is 18996 and bt 15096; their sum 34092 stays
  // at 32767 and ends as 255, while a wrapped sum of -31444 would turn full blue into 0. The terms
  // bt, gt and rt themselves fit 16 bits for all byte values.
  b = _mm_srai_epi16(_mm_adds_epi16(l, bt), 6);
  g = _mm_srai_epi16(_mm_adds_epi16(l, gt), 6);
  r = _mm_srai_epi16(_mm_adds_epi16(l, rt), 6);
}

ORL_SSSE3 inline void Yuv16(__m128i y, __m128i u, __m128i v, uint8_t* Dst) {
  const __m128i zero = _mm_setzero_si128();
  __m128i b0, g0, r0, b1, g1, r1;
  // Interleaving y with itself puts Y in both bytes, which is Y * 257; interleaving chroma with
  // zero just widens it. u and v must already hold one sample per pixel.
  Colour8(_mm_unpacklo_epi8(y, y), _mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(v, zero), b0, g0, r0);
  Colour8(_mm_unpackhi_epi8(y, y), _mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(v, zero), b1, g1, r1);
  // Packing clamps to 0..255 and puts the lower and upper eight pixels back in order. The two
  // rounds of interleaving below then build B, G, R, 255 in memory.
  __m128i b = _mm_packus_epi16(b0, b1), g = _mm_packus_epi16(g0, g1), r = _mm_packus_epi16(r0, r1);
  const __m128i a = _mm_set1_epi8(char(0xFF));
  __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  __m128i raLo = _mm_unpacklo_epi8(r, a), raHi = _mm_unpackhi_epi8(r, a);
  __m128i* d = reinterpret_cast<__m128i*>(Dst);
  _mm_storeu_si128(d, _mm_unpacklo_epi16(bgLo, raLo));
  _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(bgLo, raLo));
  _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(bgHi, raHi));
  _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(bgHi, raHi));
}

ORL_SSSE3 void YuvToArgb16SSSE3(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride) {
  Yuv16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Src)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + PlaneStride)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 2 * PlaneStride)), Dst);
}

ORL_SSSE3 void MacroblockToArgbSSSE3(const uint8_t* Planes, uint8_t* Pixels, ptrdiff_t Stride) {
  for (int r = 0; r < 16; ++r)
    Yuv16(Load(Planes + 16 * r), Load(Planes + 256 + 16 * r), Load(Planes + 512 + 16 * r), Pixels + r * Stride);
}

// The two masks must complement each other: where one picks a byte the other holds 0x80, so the OR
// never mixes two values.
ORL_SSSE3 inline __m128i Pick(__m128i a0, __m128i a1, __m128i lo, __m128i hi) {
  return _mm_or_si128(_mm_shuffle_epi8(a0, lo), _mm_shuffle_epi8(a1, hi));
}

// Four source bytes Y, U, Y, V make two pixels: the even bytes are luma, and the chroma masks name
// each sample twice, so U from byte 1 serves pixels 0 and 1.
ORL_SSSE3 void Yuy2ToPlanar16SSSE3(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride) {
  const char z = char(0x80);
  __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
  __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst),
                   Pick(a0, a1, _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, z, z, z, z, z, z, z, z),
                        _mm_setr_epi8(z, z, z, z, z, z, z, z, 0, 2, 4, 6, 8, 10, 12, 14)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + PlaneStride),
                   Pick(a0, a1, _mm_setr_epi8(1, 1, 5, 5, 9, 9, 13, 13, z, z, z, z, z, z, z, z),
                        _mm_setr_epi8(z, z, z, z, z, z, z, z, 1, 1, 5, 5, 9, 9, 13, 13)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + 2 * PlaneStride),
                   Pick(a0, a1, _mm_setr_epi8(3, 3, 7, 7, 11, 11, 15, 15, z, z, z, z, z, z, z, z),
                        _mm_setr_epi8(z, z, z, z, z, z, z, z, 3, 3, 7, 7, 11, 11, 15, 15)));
}

ORL_SSSE3 void YuvRowToArgbSSSE3(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count) {
  int x = 0;
  for (; x + 16 <= Count; x += 16) {
    // Sixteen pixels need eight chroma samples, and the 8-byte load reads exactly those; a full
    // 16-byte load could run past the end of the row.
    const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(U + x / 2));
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(V + x / 2));
    Yuv16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + x)), _mm_unpacklo_epi8(u, u), _mm_unpacklo_epi8(v, v),
          Dst + 4 * x);
  }
  // x is a multiple of 16 here, so x / 2 is exact and the rest starts on the first pixel of a
  // chroma pair. With Count = 37 the scalar row gets 5 pixels, from Y + 32 and U + 16.
  if (x < Count) codec::YuvRowToArgbScalar(Y + x, U + x / 2, V + x / 2, Dst + 4 * x, Count - x);
}

ORL_SSSE3 void Nv12RowToArgbSSSE3(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count) {
  const __m128i pickU = _mm_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
  const __m128i pickV = _mm_setr_epi8(1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15);
  int x = 0;
  for (; x + 16 <= Count; x += 16) {
    // The offset is x, not x / 2: two pixels share one U, V pair of two bytes, so sixteen pixels
    // take sixteen bytes.
    const __m128i uv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(UV + x));
    Yuv16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + x)), _mm_shuffle_epi8(uv, pickU),
          _mm_shuffle_epi8(uv, pickV), Dst + 4 * x);
  }
  if (x < Count) codec::Nv12RowToArgbScalar(Y + x, UV + x, Dst + 4 * x, Count - x);
}

// AVX2: 32 pixels of a row per step; lane 0 holds pixels 0..15, lane 1 pixels 16..31, each with its
// chroma samples repeated.
ORL_AVX2 inline void Yuv32(__m256i y, __m256i uu, __m256i vv, uint8_t* Dst) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a = _mm256_set1_epi8(char(0xFF));
  __m256i out[2][3];
  for (int h = 0; h < 2; ++h) {
    // AVX2 unpacks within each 128-bit lane, so h = 0 handles pixels 0..7 and 16..23 and h = 1
    // pixels 8..15 and 24..31. The arithmetic must stay equal to Colour8, or the paths give
    // different bytes.
    __m256i yy = h ? _mm256_unpackhi_epi8(y, y) : _mm256_unpacklo_epi8(y, y);
    __m256i u = h ? _mm256_unpackhi_epi8(uu, zero) : _mm256_unpacklo_epi8(uu, zero);
    __m256i v = h ? _mm256_unpackhi_epi8(vv, zero) : _mm256_unpacklo_epi8(vv, zero);
    __m256i l = _mm256_mulhi_epu16(yy, _mm256_set1_epi16(18997));
    __m256i bt = _mm256_sub_epi16(_mm256_slli_epi16(u, 7), _mm256_set1_epi16(17544));
    __m256i gt =
        _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(4984), _mm256_mullo_epi16(u, _mm256_set1_epi16(14))),
                         _mm256_mullo_epi16(v, _mm256_set1_epi16(34)));
    __m256i rt = _mm256_sub_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(115)), _mm256_set1_epi16(15880));
    out[h][0] = _mm256_srai_epi16(_mm256_adds_epi16(l, bt), 6);
    out[h][1] = _mm256_srai_epi16(_mm256_adds_epi16(l, gt), 6);
    out[h][2] = _mm256_srai_epi16(_mm256_adds_epi16(l, rt), 6);
  }
  // The packs work per lane as well, which undoes the split: lane 0 holds pixels 0..15 in order
  // again, lane 1 pixels 16..31.
  __m256i b = _mm256_packus_epi16(out[0][0], out[1][0]);
  __m256i g = _mm256_packus_epi16(out[0][1], out[1][1]);
  __m256i r = _mm256_packus_epi16(out[0][2], out[1][2]);
  __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
  __m256i raLo = _mm256_unpacklo_epi8(r, a), raHi = _mm256_unpackhi_epi8(r, a);
  // p0 now holds pixels 0..3 and 16..19, p1 4..7 and 20..23, p2 8..11 and 24..27, p3 12..15 and
  // 28..31.
  __m256i p0 = _mm256_unpacklo_epi16(bgLo, raLo), p1 = _mm256_unpackhi_epi16(bgLo, raLo);
  __m256i p2 = _mm256_unpacklo_epi16(bgHi, raHi), p3 = _mm256_unpackhi_epi16(bgHi, raHi);
  __m256i* d = reinterpret_cast<__m256i*>(Dst);
  // 0x20 joins the low lanes of two registers and 0x31 the high ones, so the four stores write
  // pixels 0..7, 8..15, 16..23 and 24..31.
  _mm256_storeu_si256(d, _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(d + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
  _mm256_storeu_si256(d + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
  _mm256_storeu_si256(d + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

ORL_AVX2 void YuvRowToArgbAVX2(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count) {
  int x = 0;
  // The selector 0x50 takes the 64-bit quarters 0, 0, 1, 1. The upper half that the cast leaves
  // undefined is therefore never used.
  for (; x + 32 <= Count; x += 32) {
    // Chroma 0..7 into lane 0 and 8..15 into lane 1, then each sample doubled within its lane.
    __m256i u = _mm256_permute4x64_epi64(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(U + x / 2))), 0x50);
    __m256i v = _mm256_permute4x64_epi64(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(V + x / 2))), 0x50);
    Yuv32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Y + x)), _mm256_unpacklo_epi8(u, u),
          _mm256_unpacklo_epi8(v, v), Dst + 4 * x);
  }
  // The rest goes down one form at a time: Count = 53 takes 32 pixels here, 16 in the SSSE3 loop
  // and 5 in the scalar row.
  if (x < Count) YuvRowToArgbSSSE3(Y + x, U + x / 2, V + x / 2, Dst + 4 * x, Count - x);
}

ORL_AVX2 void Nv12RowToArgbAVX2(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count) {
  // The sixteen indices stand twice because the shuffle looks up bytes within each lane
  // separately.
  const __m256i pickU = _mm256_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 0, 0, 2, 2, 4, 4, 6, 6,
                                         8, 8, 10, 10, 12, 12, 14, 14);
  const __m256i pickV = _mm256_setr_epi8(1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15, 1, 1, 3, 3, 5, 5, 7, 7,
                                         9, 9, 11, 11, 13, 13, 15, 15);
  int x = 0;
  for (; x + 32 <= Count; x += 32) {
    // Lane 0 holds the chroma pairs of pixels 0..15, lane 1 those of pixels 16..31.
    const __m256i uv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(UV + x));
    Yuv32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Y + x)), _mm256_shuffle_epi8(uv, pickU),
          _mm256_shuffle_epi8(uv, pickV), Dst + 4 * x);
  }
  if (x < Count) Nv12RowToArgbSSSE3(Y + x, UV + x, Dst + 4 * x, Count - x);
}

// AVX2: two rows of pixels per step of the colour conversion.
ORL_AVX2 void MacroblockToArgbAVX2(const uint8_t* Planes, uint8_t* Pixels, ptrdiff_t Stride) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a = _mm256_set1_epi8(char(0xFF));
  for (int r = 0; r < 16; r += 2) {
    // Lane 0 holds row r, lane 1 row r + 1.
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Planes + 16 * r));
    __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Planes + 256 + 16 * r));
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Planes + 512 + 16 * r));
    __m256i out[2][3];
    // The same steps as Yuv32, but with a row in each lane and chroma that already has one sample
    // per pixel.
    for (int h = 0; h < 2; ++h) {
      __m256i yy = h ? _mm256_unpackhi_epi8(y, y) : _mm256_unpacklo_epi8(y, y);
      __m256i uu = h ? _mm256_unpackhi_epi8(u, zero) : _mm256_unpacklo_epi8(u, zero);
      __m256i vv = h ? _mm256_unpackhi_epi8(v, zero) : _mm256_unpacklo_epi8(v, zero);
      __m256i l = _mm256_mulhi_epu16(yy, _mm256_set1_epi16(18997));
      __m256i bt = _mm256_sub_epi16(_mm256_slli_epi16(uu, 7), _mm256_set1_epi16(17544));
      __m256i gt =
          _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(4984), _mm256_mullo_epi16(uu, _mm256_set1_epi16(14))),
                           _mm256_mullo_epi16(vv, _mm256_set1_epi16(34)));
      __m256i rt = _mm256_sub_epi16(_mm256_mullo_epi16(vv, _mm256_set1_epi16(115)), _mm256_set1_epi16(15880));
      out[h][0] = _mm256_srai_epi16(_mm256_adds_epi16(l, bt), 6);
      out[h][1] = _mm256_srai_epi16(_mm256_adds_epi16(l, gt), 6);
      out[h][2] = _mm256_srai_epi16(_mm256_adds_epi16(l, rt), 6);
    }
    __m256i b = _mm256_packus_epi16(out[0][0], out[1][0]);
    __m256i g = _mm256_packus_epi16(out[0][1], out[1][1]);
    __m256i rr = _mm256_packus_epi16(out[0][2], out[1][2]);
    __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
    __m256i raLo = _mm256_unpacklo_epi8(rr, a), raHi = _mm256_unpackhi_epi8(rr, a);
    __m256i p0 = _mm256_unpacklo_epi16(bgLo, raLo), p1 = _mm256_unpackhi_epi16(bgLo, raLo);
    __m256i p2 = _mm256_unpacklo_epi16(bgHi, raHi), p3 = _mm256_unpackhi_epi16(bgHi, raHi);
    uint8_t* d0 = Pixels + r * Stride;
    uint8_t* d1 = d0 + Stride;
    // The low lanes are the sixteen pixels of row r and go to d0, the high lanes those of row r +
    // 1 and go to d1. Splitting them is what lets Stride be any distance between rows.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d0), _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d0 + 32), _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d1), _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d1 + 32), _mm256_permute2x128_si256(p2, p3, 0x31));
  }
}

}  // namespace

namespace codec {
const TDecoderKernels kDecoderKernelsSSSE3 = {TKernelPath::kpSSSE3, DequantPlaneSSSE3,   MacroblockToArgbSSSE3,
                                              YuvToArgb16SSSE3,     Yuy2ToPlanar16SSSE3, YuvRowToArgbSSSE3,
                                              Nv12RowToArgbSSSE3};
// The entries are positional and must follow the order of TDecoderKernels. Three of them are the
// SSSE3 functions, which a processor with AVX2 also runs; that is why Coefficients must be aligned
// on this path too.
const TDecoderKernels kDecoderKernelsAVX2 = {TKernelPath::kpAVX2, DequantPlaneSSSE3,   MacroblockToArgbAVX2,
                                             YuvToArgb16SSSE3,    Yuy2ToPlanar16SSSE3, YuvRowToArgbAVX2,
                                             Nv12RowToArgbAVX2};
}  // namespace codec
