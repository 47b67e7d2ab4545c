// SSSE3 and AVX2 forms of the encoder kernels. Each function carries its own target attribute,
// so the program still starts on processors without AVX2; the dispatcher picks at run time.
#include <immintrin.h>

#include <bit>

#include "codec/UCodecFormat.h"
#include "codec/UEncoderKernels.h"

// A function can be inlined only into a caller whose target includes its own. An ORL_SSSE3 helper
// therefore fits into an ORL_AVX2 function but not the reverse, which is why PlaneIsConstant and
// WritePlaneTokensSSSE3, used by both paths, carry the lower target.
#define ORL_SSSE3 __attribute__((target("ssse3")))
#define ORL_AVX2 __attribute__((target("avx2")))

namespace {

// Byte shuffles that pick the low bytes of the quantised coefficients in zigzag order. P01 holds
// columns j = 0, 1 (lanes i of block A, then block B), P23 columns 2, 3.
struct TZigzagMasks {
  alignas(16) uint8_t A01[16], A23[16], B01[16], B23[16];
};
constexpr TZigzagMasks MakeZigzagMasks() {
  TZigzagMasks m{};
  for (int k = 0; k < 16; ++k) {
    // r is the raster place 4i + j. For r = 6, i is 1 and j is 2: A23 takes byte 1, B23 byte 5,
    // and both 01 masks hold 0x80, which the shuffle turns into 0.
    int r = codec::kZigzag[k], i = r >> 2, j = r & 3;
    m.A01[k] = j < 2 ? uint8_t(j * 8 + i) : 0x80;
    m.A23[k] = j >= 2 ? uint8_t((j - 2) * 8 + i) : 0x80;
    m.B01[k] = j < 2 ? uint8_t(j * 8 + i + 4) : 0x80;
    m.B23[k] = j >= 2 ? uint8_t((j - 2) * 8 + i + 4) : 0x80;
  }
  return m;
}
constexpr TZigzagMasks kZz = MakeZigzagMasks();

// Multipliers of column j for lanes i = 0..3, repeated for the second block.
struct alignas(16) TColumnQuant {
  int16_t M[4][8];
};
// Laid out once for every QStep: built for each plane, the multipliers went through the stack
// in pieces, and the loads of whole rows waited for the pieces' stores.
struct TColumnQuantTable {
  TColumnQuant Q[36];
};
TColumnQuantTable MakeColumnQuant() {
  TColumnQuantTable t;
  // Lane l stands for row i = l & 3, so lanes 4..7 repeat lanes 0..3. The order is turned from
  // rows to columns because the transform ends with one register per column j.
  for (int q = 0; q < 36; ++q)
    for (int j = 0; j < 4; ++j)
      for (int l = 0; l < 8; ++l) t.Q[q].M[j][l] = QuantTable[q][4 * (l & 3) + j];
  return t;
}
// QuantTable is constant-initialised, so it is ready when this one is made.
const TColumnQuantTable kColumnQuant = MakeColumnQuant();
// QStep indexes directly and must lie in 0..35. The table is filled in during start-up, so no
// plane may be coded from the initialiser of a static object in another source file.
const TColumnQuant& ColumnQuant(int QStep) { return kColumnQuant.Q[QStep]; }

ORL_SSSE3 inline bool PlaneIsConstant(const uint8_t* Plane) {
  // Every sample is compared with the first and the answers are and-ed over all sixteen lines,
  // without an early exit. The aligned loads need a Plane on a 16-byte boundary.
  __m128i first = _mm_set1_epi8(char(Plane[0]));
  __m128i acc = _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(Plane)), first);
  for (int r = 1; r < 16; ++r)
    acc = _mm_and_si128(acc, _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(Plane + 16 * r)), first));
  return _mm_movemask_epi8(acc) == 0xFFFF;
}

// A plane of one sample value has no AC coefficient; when its DC is not 0 it is flat.
inline uint16_t* TryFlat(const uint8_t* Plane, uint16_t* Out, int QStep, bool& ADone) {
  // The DC is what the transform would give for sixteen equal samples. It can round to 0: with a
  // sample of 1 at QStep 12 the multiplier is 512, and (16 * 512 + 16384) >> 15 is 0. Then nothing
  // is written and the caller goes the full way, as the scalar path does.
  int d = codec::FlatDc(Plane[0], QStep);
  ADone = d != 0;
  if (!ADone) return Out;
  Out[0] = codec::kTokFlat;
  Out[1] = uint16_t(codec::kTableOffset[2] + d);
  return Out + 2;
}

// For each 8-bit mask: the positions of its set bits, in order (the rest 0x80), for positions
// 0..7 and 8..15, and how many there are.
struct TCompactMasks {
  alignas(16) uint8_t Low[256][8];  // the rest 0, so that the high positions can be or-ed in
  alignas(16) uint8_t High[256][8];
  uint8_t Count[256];
  // Shift[s]: a shuffle moving bytes s places up, 0 below.
  alignas(16) uint8_t Shift[9][16];
};
constexpr TCompactMasks MakeCompactMasks() {
  TCompactMasks m{};
  // For x = 37, which has bits 0, 2 and 5, Low starts 0, 2, 5, High starts 8, 10, 13 and Count is
  // 3.
  for (int x = 0; x < 256; ++x) {
    int n = 0;
    for (int j = 0; j < 8; ++j)
      if (x & (1 << j)) {
        m.Low[x][n] = uint8_t(j);
        m.High[x][n] = uint8_t(j + 8);
        ++n;
      }
    for (int j = n; j < 8; ++j) {
      m.Low[x][j] = 0;
      m.High[x][j] = 0x80;
    }
    m.Count[x] = uint8_t(n);
  }
  // Row 3 starts with three 0x80 and goes on with 0, 1, 2: the source's first byte lands at place
  // 3. Eight is the largest shift, as an 8-bit mask holds no more set bits.
  for (int s = 0; s <= 8; ++s)
    for (int k = 0; k < 16; ++k) m.Shift[s][k] = k >= s ? uint8_t(k - s) : 0x80;
  return m;
}
constexpr TCompactMasks kCompact = MakeCompactMasks();

// The tokens of 16 zigzagged blocks, as codec::WritePlaneTokens writes them, without a test or a
// loop that depends on a block's coefficients: the pairs come from byte shuffles, widened to
// tokens and stored whole, and the next block starts where this one's pairs end. Writes up to 16
// tokens past the plane's, which the token buffers leave room for. Inlined into each path's
// EncodePlane, so that the AVX2 one gets it in three-operand form and with the blocks at hand.
ORL_SSSE3 inline __attribute__((always_inline)) uint16_t* WritePlaneTokensSSSE3(const uint8_t (*Blocks)[16],
                                                                                const uint32_t* Masks, uint16_t* Out) {
  using codec::kTableOffset;
  // PlaneIsConstant has already caught planes of equal samples, but samples that differ a little
  // can still quantise to sixteen equal DCs without AC. Those must become kTokFlat too, or this
  // path's tokens would differ from the scalar ones.
  if (Blocks[0][0] != 0 && Masks[0] == 0) {
    const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(Blocks[0]));
    bool flat = true;
    for (int b = 1; flat && b < 16; ++b)
      flat = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(Blocks[b])), first)) ==
             0xFFFF;
    if (flat) {
      Out[0] = codec::kTokFlat;
      Out[1] = uint16_t(kTableOffset[2] + Blocks[0][0]);
      return Out + 2;
    }
  }
  uint16_t* o = Out;
  *o++ = codec::kTokCoded;
  // The DCs gathered from the blocks in registers, and each block's difference to the one left of
  // it (above it for blocks 4, 8, 12): read one by one from the stored blocks, the loads waited
  // for the stores they straddled.
  __m128i r[16];
  for (int b = 0; b < 16; ++b) r[b] = _mm_load_si128(reinterpret_cast<const __m128i*>(Blocks[b]));
  // Each round interleaves neighbours with elements twice as wide: pairs of DCs, then fours, then
  // eights, until byte b of dcs is the DC of block b. Working in place is possible because r[b] is
  // written only after r[2b] and r[2b + 1] have been read, and no later b reads it in the same
  // round.
  for (int b = 0; b < 8; ++b) r[b] = _mm_unpacklo_epi8(r[2 * b], r[2 * b + 1]);
  for (int b = 0; b < 4; ++b) r[b] = _mm_unpacklo_epi16(r[2 * b], r[2 * b + 1]);
  for (int b = 0; b < 2; ++b) r[b] = _mm_unpacklo_epi32(r[2 * b], r[2 * b + 1]);
  const __m128i dcs = _mm_unpacklo_epi64(r[0], r[1]);
  // Byte b is the DC that block b is predicted from. Block 0 points at itself only to fill the
  // place.
  const __m128i before = _mm_shuffle_epi8(dcs, _mm_setr_epi8(0, 0, 1, 2, 0, 4, 5, 6, 4, 8, 9, 10, 8, 12, 13, 14));
  // The bytes are widened to 16 bits before the subtraction, since a difference spans -255..255. A
  // DC of 90 after one of 100 gives kTableOffset[3] + 245.
  const __m128i zero = _mm_setzero_si128(), diffBase = _mm_set1_epi16(int16_t(kTableOffset[3] + 255));
  alignas(16) uint16_t dcToken[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(dcToken),
                  _mm_add_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(dcs, zero), _mm_unpacklo_epi8(before, zero)), diffBase));
  _mm_store_si128(reinterpret_cast<__m128i*>(dcToken + 8),
                  _mm_add_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(dcs, zero), _mm_unpackhi_epi8(before, zero)), diffBase));
  dcToken[0] = uint16_t(kTableOffset[2] + Blocks[0][0]);
  uint32_t any = 0;
  for (int b = 0; b < 16; ++b) any |= Masks[b];
  // dcToken already holds the 255 and the difference, so one constant moves it from the difference
  // table to the kTokDcOnly range.
  constexpr int kDcOnlyFromDiff = codec::kTokDcOnly - kTableOffset[3];
  if (!any) {
    // Only DCs, a third of a busy picture's coded planes: block 0's count and DC, then one token
    // a block.
    o[0] = uint16_t(kTableOffset[0] + 1);
    o[1] = dcToken[0];
    for (int b = 1; b < 16; ++b) o[1 + b] = uint16_t(dcToken[b] + kDcOnlyFromDiff);
    // A count, a DC and fifteen single tokens, which makes 18 for the plane with kTokCoded.
    return o + 17;
  }
  const __m128i pairBase = _mm_set1_epi16(int16_t(codec::kTokPair));
  for (int b = 0; b < 16; ++b) {
    const uint32_t lo = Masks[b] & 0xFF, hi = (Masks[b] >> 8) & 0xFF;
    const int nlo = kCompact.Count[lo], n = nlo + kCompact.Count[hi];
    // A block after block 0 with only its DC is one token, the others a count and a DC; chosen
    // by a mask, as a branch here would follow the picture.
    const uint32_t full = uint32_t(n != 0) | uint32_t(b == 0);
    const uint32_t count = uint32_t(kTableOffset[0] + 1 + n), dcOnly = uint32_t(dcToken[b] + kDcOnlyFromDiff);
    // With full = 1 the mask is all ones and the two xors leave count; with full = 0 it is 0 and
    // dcOnly stays.
    o[0] = uint16_t(dcOnly ^ ((dcOnly ^ count) & (0u - full)));
    // Written in any case. When the block is a single token, head is 1 and the first store of
    // pairs covers this place.
    o[1] = dcToken[b];
    const int head = int(1 + full);
    const __m128i z = _mm_load_si128(reinterpret_cast<const __m128i*>(Blocks[b]));
    const __m128i plo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompact.Low[lo]));
    const __m128i phi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompact.High[hi]));
    // The positions: the low ones, then the high ones from lane nlo on. Lanes from n on hold
    // 0 or 0x80 and give tokens past the block's, which the next block overwrites.
    const __m128i p = _mm_or_si128(
        plo, _mm_shuffle_epi8(phi, _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.Shift[nlo]))));
    const __m128i l = _mm_shuffle_epi8(z, p);
    // Each run is the distance from the position before (0 before the first); a pair's token
    // holds the run in its high byte and the level in its low one.
    const __m128i runs = _mm_sub_epi8(p, _mm_slli_si128(p, 1));
    __m128i* q = reinterpret_cast<__m128i*>(o + head);
    // Level in the low byte and run in the high one is 256 * run + level: run 3 with level 253
    // (-3) makes 1021 above kTokPair.
    _mm_storeu_si128(q, _mm_add_epi16(_mm_unpacklo_epi8(l, runs), pairBase));
    _mm_storeu_si128(q + 1, _mm_add_epi16(_mm_unpackhi_epi8(l, runs), pairBase));
    // The two stores write sixteen tokens regardless, and o moves on by the n that count. The last
    // block's surplus is why the buffer needs slack.
    o += head + n;
  }
  return o;
}

// ---------------------------------------------------------------------------------------------
// SSSE3

ORL_SSSE3 void ArgbToPlanesSSSE3(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride) {
  // maddubs multiplies unsigned samples by signed weights and adds neighbours, giving B with G and
  // R with nothing; hadd then joins the two. The largest sums, 110 * 255 = 28050 for Y and 112 *
  // 255 = 28560 either way for U and V, fit in 16 bits, so nothing saturates or wraps.
  const __m128i cy = _mm_setr_epi8(8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0);
  const __m128i cu = _mm_setr_epi8(112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0);
  const __m128i cv = _mm_setr_epi8(-10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0);
  const __m128i o16 = _mm_set1_epi16(16), o128 = _mm_set1_epi16(128);
  for (int y = 0; y < 16; ++y) {
    const __m128i* p = reinterpret_cast<const __m128i*>(Source + y * Stride);
    __m128i a0 = _mm_loadu_si128(p), a1 = _mm_loadu_si128(p + 1);
    __m128i a2 = _mm_loadu_si128(p + 2), a3 = _mm_loadu_si128(p + 3);
    __m128i y0 = _mm_hadd_epi16(_mm_maddubs_epi16(a0, cy), _mm_maddubs_epi16(a1, cy));
    __m128i y1 = _mm_hadd_epi16(_mm_maddubs_epi16(a2, cy), _mm_maddubs_epi16(a3, cy));
    // Y sums are never negative, so a logical shift will do; U and V below need the arithmetic one
    // to round down like the scalar code.
    y0 = _mm_add_epi16(_mm_srli_epi16(y0, 7), o16);
    y1 = _mm_add_epi16(_mm_srli_epi16(y1, 7), o16);
    // The values lie in 16..235 for Y and 16..239 for U and V, so packus never clamps. The store
    // needs Planes on a 16-byte boundary.
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 16 * y), _mm_packus_epi16(y0, y1));
    __m128i u0 = _mm_hadd_epi16(_mm_maddubs_epi16(a0, cu), _mm_maddubs_epi16(a1, cu));
    __m128i u1 = _mm_hadd_epi16(_mm_maddubs_epi16(a2, cu), _mm_maddubs_epi16(a3, cu));
    u0 = _mm_add_epi16(_mm_srai_epi16(u0, 8), o128);
    u1 = _mm_add_epi16(_mm_srai_epi16(u1, 8), o128);
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 256 + 16 * y), _mm_packus_epi16(u0, u1));
    __m128i v0 = _mm_hadd_epi16(_mm_maddubs_epi16(a0, cv), _mm_maddubs_epi16(a1, cv));
    __m128i v1 = _mm_hadd_epi16(_mm_maddubs_epi16(a2, cv), _mm_maddubs_epi16(a3, cv));
    v0 = _mm_add_epi16(_mm_srai_epi16(v0, 8), o128);
    v1 = _mm_add_epi16(_mm_srai_epi16(v1, 8), o128);
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 512 + 16 * y), _mm_packus_epi16(v0, v1));
  }
}

ORL_SSSE3 void Yuy2ToPlanesSSSE3(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride) {
  const char z = char(0x80);
  // Each mask fills one half of a line and leaves 0 in the other, so the shuffles of both source
  // registers can be or-ed together: a0 gives pixels 0..7, a1 pixels 8..15.
  const __m128i ylo = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, z, z, z, z, z, z, z, z);
  const __m128i yhi = _mm_setr_epi8(z, z, z, z, z, z, z, z, 0, 2, 4, 6, 8, 10, 12, 14);
  // Each chroma index appears twice, as a U or V covers two pixels; the planes come out as wide as
  // the Y plane.
  const __m128i ulo = _mm_setr_epi8(1, 1, 5, 5, 9, 9, 13, 13, z, z, z, z, z, z, z, z);
  const __m128i uhi = _mm_setr_epi8(z, z, z, z, z, z, z, z, 1, 1, 5, 5, 9, 9, 13, 13);
  const __m128i vlo = _mm_setr_epi8(3, 3, 7, 7, 11, 11, 15, 15, z, z, z, z, z, z, z, z);
  const __m128i vhi = _mm_setr_epi8(z, z, z, z, z, z, z, z, 3, 3, 7, 7, 11, 11, 15, 15);
  for (int y = 0; y < 16; ++y) {
    const __m128i* p = reinterpret_cast<const __m128i*>(Source + y * Stride);
    __m128i a0 = _mm_loadu_si128(p), a1 = _mm_loadu_si128(p + 1);
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 16 * y),
                    _mm_or_si128(_mm_shuffle_epi8(a0, ylo), _mm_shuffle_epi8(a1, yhi)));
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 256 + 16 * y),
                    _mm_or_si128(_mm_shuffle_epi8(a0, ulo), _mm_shuffle_epi8(a1, uhi)));
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 512 + 16 * y),
                    _mm_or_si128(_mm_shuffle_epi8(a0, vlo), _mm_shuffle_epi8(a1, vhi)));
  }
}

ORL_SSSE3 bool PlanesEqualSSSE3(const uint8_t* A, const uint8_t* B) {
  const __m128i* a = reinterpret_cast<const __m128i*>(A);
  const __m128i* b = reinterpret_cast<const __m128i*>(B);
  // Four vectors share one branch: the planes are tested in four groups of 64 bytes, stopping at
  // the first that differs.
  for (int i = 0; i < 16; i += 4) {
    __m128i e = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_load_si128(a + i), _mm_load_si128(b + i)),
                                            _mm_cmpeq_epi8(_mm_load_si128(a + i + 1), _mm_load_si128(b + i + 1))),
                              _mm_and_si128(_mm_cmpeq_epi8(_mm_load_si128(a + i + 2), _mm_load_si128(b + i + 2)),
                                            _mm_cmpeq_epi8(_mm_load_si128(a + i + 3), _mm_load_si128(b + i + 3))));
    if (_mm_movemask_epi8(e) != 0xFFFF) return false;
  }
  return true;
}

ORL_SSSE3 void CopyLineMarkChangedSSSE3(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes,
                                        uint8_t* Changed) {
  // Only the two macroblock widths take the vector loop; with another, whole is 0 and the tail
  // does the entire line. For 5464 bytes in stretches of 64, whole is 85 and the tail gets the
  // last 24 bytes.
  const size_t whole = (MbBytes == 64 || MbBytes == 32) ? Bytes / MbBytes : 0;
  for (size_t i = 0; i < whole; ++i) {
    const uint8_t* s = Source + i * MbBytes;
    uint8_t* d = Dest + i * MbBytes;
    __m128i x = _mm_setzero_si128();
    for (size_t k = 0; k < MbBytes; k += 16)
      x = _mm_or_si128(x, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k))));
    // x is 0 only when all bytes were equal. SSSE3 has no ptest, which came with SSE4.1, so that
    // is tested by a byte comparison and movemask.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF) continue;
    for (size_t k = 0; k < MbBytes; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
    Changed[i] = 1;
  }
  codec::CopyLineTail(Source, Dest, Bytes, MbBytes, Changed, whole);
}

// The new picture was just written by the X server, and the line test is the first to read it,
// at the pace of memory: fetched this far ahead by hand, as the processor's own fetching ahead
// stops at every 4 KB page and starts again only after some misses. By address: the place may lie
// past the picture, and a prefetch does not fault.
constexpr uintptr_t kMarkAhead = 4096;
inline void MarkAhead(const void* ASource) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(ASource) + kMarkAhead), _MM_HINT_T0);
}

ORL_SSSE3 void MarkLineChangedSSSE3(const uint8_t* Source, const uint8_t* Previous, size_t Bytes, size_t MbBytes,
                                    uint8_t* Changed, const uint8_t* Flat, const uint32_t* Colour) {
  const size_t whole = (MbBytes == 64 || MbBytes == 32) ? Bytes / MbBytes : 0;
  for (size_t i = 0; i < whole; ++i) {
    const uint8_t* s = Source + i * MbBytes;
    const uint8_t* p = Previous + i * MbBytes;
    // One prefetch per 64-byte cache line is enough, so stretches of 32 bytes ask on every second
    // turn.
    if (MbBytes == 64 || i % 2 == 0) MarkAhead(s);
    if (Changed[i]) {
      // The mark is final, so no comparison is made. First and last byte are both fetched, as a
      // stretch that is not aligned can lie in two cache lines.
      _mm_prefetch(reinterpret_cast<const char*>(s), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(s + MbBytes - 1), _MM_HINT_T0);
      continue;
    }
    __m128i x = _mm_setzero_si128();
    if (Flat[i]) {
      const __m128i c = _mm_set1_epi32(int(Colour[i]));
      for (size_t k = 0; k < MbBytes; k += 16)
        x = _mm_or_si128(x, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)), c));
    } else {
      for (size_t k = 0; k < MbBytes; k += 16)
        x = _mm_or_si128(x, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k))));
    }
    // Changed[i] was 0 on reaching this line, so storing 0 for an equal stretch erases no earlier
    // mark.
    Changed[i] = uint8_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) != 0xFFFF);
  }
  codec::MarkLineTail(Source, Previous, Bytes, MbBytes, Changed, Flat, Colour, whole);
}

ORL_SSSE3 bool MacroblockOneColourSSSE3(const uint8_t* Source, ptrdiff_t Stride, size_t MbBytes, uint32_t* Colour) {
  if (MbBytes != 64 && MbBytes != 32) return false;
  uint32_t first;
  __builtin_memcpy(&first, Source, 4);
  const __m128i c = _mm_set1_epi32(int(first));
  for (int y = 0; y < 16; ++y) {
    const uint8_t* s = Source + y * Stride;
    __m128i x = _mm_setzero_si128();
    for (size_t k = 0; k < MbBytes; k += 16)
      x = _mm_or_si128(x, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)), c));
    // Tested after each line, so a macroblock whose first line is mixed costs one line. Colour
    // stays unwritten then.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) != 0xFFFF) return false;
  }
  *Colour = first;
  return true;
}

// Forward transform and quantisation of two side-by-side blocks; x0..x3 are their four rows as
// 16-bit samples (block A in lanes 0..3, block B in lanes 4..7).
ORL_SSSE3 inline void Transform2(__m128i x0, __m128i x1, __m128i x2, __m128i x3, const __m128i* M, __m128i& zA,
                                 __m128i& zB) {
  // Columns first: from sums and differences of the outer and inner rows, v0..v3 are the four rows
  // of kC applied with adds and shifts alone. v1 is 2 * x0 + x1 - x2 - 2 * x3, and v3 is x0 - 2 *
  // x1 + 2 * x2 - x3.
  __m128i s03 = _mm_add_epi16(x0, x3), d03 = _mm_sub_epi16(x0, x3);
  __m128i s12 = _mm_add_epi16(x1, x2), d12 = _mm_sub_epi16(x1, x2);
  __m128i v0 = _mm_add_epi16(s03, s12), v2 = _mm_sub_epi16(s03, s12);
  __m128i v1 = _mm_add_epi16(_mm_slli_epi16(d03, 1), d12), v3 = _mm_sub_epi16(d03, _mm_slli_epi16(d12, 1));
  // Transposes both 4x4 blocks at once, keeping A in the low half and B in the high. Afterwards
  // h0..h3 hold columns 0..3 of v, each with the rows i = 0..3 in its lanes.
  __m128i t0 = _mm_unpacklo_epi16(v0, v1), t1 = _mm_unpacklo_epi16(v2, v3);
  __m128i t2 = _mm_unpackhi_epi16(v0, v1), t3 = _mm_unpackhi_epi16(v2, v3);
  __m128i u0 = _mm_unpacklo_epi32(t0, t1), u1 = _mm_unpackhi_epi32(t0, t1);
  __m128i u2 = _mm_unpacklo_epi32(t2, t3), u3 = _mm_unpackhi_epi32(t2, t3);
  __m128i h0 = _mm_unpacklo_epi64(u0, u2), h1 = _mm_unpackhi_epi64(u0, u2);
  __m128i h2 = _mm_unpacklo_epi64(u1, u3), h3 = _mm_unpackhi_epi64(u1, u3);
  // The same sums and differences along the rows. There is no second transposition: c0..c3 keep
  // column j with i in the lanes, the layout of TColumnQuant and the zigzag masks. No coefficient
  // exceeds 4590 in size, so 16-bit lanes hold them.
  s03 = _mm_add_epi16(h0, h3), d03 = _mm_sub_epi16(h0, h3);
  s12 = _mm_add_epi16(h1, h2), d12 = _mm_sub_epi16(h1, h2);
  __m128i c0 = _mm_add_epi16(s03, s12), c2 = _mm_sub_epi16(s03, s12);
  __m128i c1 = _mm_add_epi16(_mm_slli_epi16(d03, 1), d12), c3 = _mm_sub_epi16(d03, _mm_slli_epi16(d12, 1));
  // mulhrs gives (c * m + 16384) >> 15, as in the scalar path. The mask keeps the low byte of each
  // lane: packus would clamp a level of -3 to 0, while 0x00FD passes as 253. A signed pack would
  // cut DCs above 127 instead.
  const __m128i low = _mm_set1_epi16(0xFF);
  c0 = _mm_and_si128(_mm_mulhrs_epi16(c0, M[0]), low);
  c1 = _mm_and_si128(_mm_mulhrs_epi16(c1, M[1]), low);
  c2 = _mm_and_si128(_mm_mulhrs_epi16(c2, M[2]), low);
  c3 = _mm_and_si128(_mm_mulhrs_epi16(c3, M[3]), low);
  __m128i p01 = _mm_packus_epi16(c0, c1), p23 = _mm_packus_epi16(c2, c3);
  // p01 holds column 0 of A, column 0 of B, then column 1 of each, four bytes apiece; one shuffle
  // per register picks a block's levels in scan order.
  zA = _mm_or_si128(_mm_shuffle_epi8(p01, _mm_load_si128(reinterpret_cast<const __m128i*>(kZz.A01))),
                    _mm_shuffle_epi8(p23, _mm_load_si128(reinterpret_cast<const __m128i*>(kZz.A23))));
  zB = _mm_or_si128(_mm_shuffle_epi8(p01, _mm_load_si128(reinterpret_cast<const __m128i*>(kZz.B01))),
                    _mm_shuffle_epi8(p23, _mm_load_si128(reinterpret_cast<const __m128i*>(kZz.B23))));
}

ORL_SSSE3 inline uint32_t AcMask(__m128i z) {
  // cmpeq marks the zeros, so the bits are inverted. The final mask drops bit 0, the DC, and the
  // ones that the inversion puts above bit 15.
  return uint32_t(~_mm_movemask_epi8(_mm_cmpeq_epi8(z, _mm_setzero_si128()))) & 0xFFFEu;
}

ORL_SSSE3 uint16_t* EncodePlaneSSSE3(const uint8_t* Plane, uint16_t* Out, int QStep) {
  // A constant plane needs no transform: the full way would end in the same two tokens. A DC of 0
  // is the exception and goes on below.
  if (PlaneIsConstant(Plane)) {
    bool done;
    uint16_t* o = TryFlat(Plane, Out, QStep, done);
    if (done) return o;
  }
  const TColumnQuant& cq = ColumnQuant(QStep);
  const __m128i M[4] = {_mm_load_si128(reinterpret_cast<const __m128i*>(cq.M[0])),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(cq.M[1])),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(cq.M[2])),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(cq.M[3]))};
  alignas(16) uint8_t zz[16][16];
  uint32_t masks[16];
  const __m128i zero = _mm_setzero_si128();
  for (int br = 0; br < 4; ++br) {
    const __m128i* rows = reinterpret_cast<const __m128i*>(Plane + 64 * br);
    __m128i r0 = _mm_load_si128(rows), r1 = _mm_load_si128(rows + 1);
    __m128i r2 = _mm_load_si128(rows + 2), r3 = _mm_load_si128(rows + 3);
    __m128i zA, zB;
    // Interleaving with zero widens the samples to 16 bits. The low halves are the first eight
    // columns, blocks 4 * br and 4 * br + 1; the high halves below give the two after them.
    Transform2(_mm_unpacklo_epi8(r0, zero), _mm_unpacklo_epi8(r1, zero), _mm_unpacklo_epi8(r2, zero),
               _mm_unpacklo_epi8(r3, zero), M, zA, zB);
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br]), zA);
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br + 1]), zB);
    masks[4 * br] = AcMask(zA);
    masks[4 * br + 1] = AcMask(zB);
    Transform2(_mm_unpackhi_epi8(r0, zero), _mm_unpackhi_epi8(r1, zero), _mm_unpackhi_epi8(r2, zero),
               _mm_unpackhi_epi8(r3, zero), M, zA, zB);
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br + 2]), zA);
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br + 3]), zB);
    masks[4 * br + 2] = AcMask(zA);
    masks[4 * br + 3] = AcMask(zB);
  }
  return WritePlaneTokensSSSE3(zz, masks, Out);
}

// ---------------------------------------------------------------------------------------------
// AVX2

ORL_AVX2 void ArgbToPlanesAVX2(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride) {
  // AVX2 multiplies, adds and packs inside each 128-bit half, so both halves get the same weights.
  const __m256i cy = _mm256_broadcastsi128_si256(_mm_setr_epi8(8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0, 8, 79, 23, 0));
  const __m256i cu = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0, 112, -86, -26, 0));
  const __m256i cv = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(-10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0, -10, -102, 112, 0));
  const __m256i o16 = _mm256_set1_epi16(16), o128 = _mm256_set1_epi16(128);
  // Puts the 4-byte groups in picture order. After the pack the low half holds Y of pixels 0-3 and
  // 8-11, then U of the same, and the high half those of 4-7 and 12-15. Taking groups 0, 4, 1, 5
  // gives Y of pixels 0-15, and 2, 6, 3, 7 gives U.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (int y = 0; y < 16; ++y) {
    const __m256i* p = reinterpret_cast<const __m256i*>(Source + y * Stride);
    __m256i a0 = _mm256_loadu_si256(p), a1 = _mm256_loadu_si256(p + 1);
    // hadd works per 128-bit lane: pixel groups come out as 0-3, 8-11 | 4-7, 12-15.
    __m256i ys = _mm256_hadd_epi16(_mm256_maddubs_epi16(a0, cy), _mm256_maddubs_epi16(a1, cy));
    __m256i us = _mm256_hadd_epi16(_mm256_maddubs_epi16(a0, cu), _mm256_maddubs_epi16(a1, cu));
    __m256i vs = _mm256_hadd_epi16(_mm256_maddubs_epi16(a0, cv), _mm256_maddubs_epi16(a1, cv));
    ys = _mm256_add_epi16(_mm256_srli_epi16(ys, 7), o16);
    us = _mm256_add_epi16(_mm256_srai_epi16(us, 8), o128);
    vs = _mm256_add_epi16(_mm256_srai_epi16(vs, 8), o128);
    __m256i yu = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ys, us), order);
    // V has no partner, so it is packed with itself and only the low half is stored.
    __m256i vv = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(vs, vs), order);
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 16 * y), _mm256_castsi256_si128(yu));
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 256 + 16 * y), _mm256_extracti128_si256(yu, 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(Planes + 512 + 16 * y), _mm256_castsi256_si128(vv));
  }
}

ORL_AVX2 void CopyLineMarkChangedAVX2(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes,
                                      uint8_t* Changed) {
  // Declared outside the loops so that the tail picks up where they stop, or does the entire line
  // for another width.
  size_t i = 0;
  if (MbBytes == 64) {
    for (const size_t whole = Bytes / 64; i < whole; ++i) {
      const __m256i* s = reinterpret_cast<const __m256i*>(Source + 64 * i);
      __m256i* d = reinterpret_cast<__m256i*>(Dest + 64 * i);
      const __m256i a0 = _mm256_loadu_si256(s), a1 = _mm256_loadu_si256(s + 1);
      const __m256i x = _mm256_or_si256(_mm256_xor_si256(a0, _mm256_loadu_si256(d)),
                                        _mm256_xor_si256(a1, _mm256_loadu_si256(d + 1)));
      // testz gives 1 when all 256 bits are 0, that is, when the stretch is equal.
      if (_mm256_testz_si256(x, x)) continue;
      _mm256_storeu_si256(d, a0);
      _mm256_storeu_si256(d + 1, a1);
      Changed[i] = 1;
    }
  } else if (MbBytes == 32) {
    for (const size_t whole = Bytes / 32; i < whole; ++i) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + 32 * i));
      __m256i* d = reinterpret_cast<__m256i*>(Dest + 32 * i);
      const __m256i x = _mm256_xor_si256(a, _mm256_loadu_si256(d));
      if (_mm256_testz_si256(x, x)) continue;
      _mm256_storeu_si256(d, a);
      Changed[i] = 1;
    }
  }
  codec::CopyLineTail(Source, Dest, Bytes, MbBytes, Changed, i);
}

ORL_AVX2 void MarkLineChangedAVX2(const uint8_t* Source, const uint8_t* Previous, size_t Bytes, size_t MbBytes,
                                  uint8_t* Changed, const uint8_t* Flat, const uint32_t* Colour) {
  size_t i = 0;
  if (MbBytes == 64) {
    for (const size_t whole = Bytes / 64; i < whole; ++i) {
      const __m256i* s = reinterpret_cast<const __m256i*>(Source + 64 * i);
      const __m256i* p = reinterpret_cast<const __m256i*>(Previous + 64 * i);
      MarkAhead(s);
      if (Changed[i]) {
        // Brought in all the same, for the conversion that follows.
        _mm_prefetch(reinterpret_cast<const char*>(s), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(s) + 63, _MM_HINT_T0);
        continue;
      }
      const __m256i s0 = _mm256_loadu_si256(s), s1 = _mm256_loadu_si256(s + 1);
      __m256i x;
      if (Flat[i]) {
        const __m256i c = _mm256_set1_epi32(int(Colour[i]));
        x = _mm256_or_si256(_mm256_xor_si256(s0, c), _mm256_xor_si256(s1, c));
      } else {
        x = _mm256_or_si256(_mm256_xor_si256(s0, _mm256_loadu_si256(p)), _mm256_xor_si256(s1, _mm256_loadu_si256(p + 1)));
      }
      Changed[i] = uint8_t(!_mm256_testz_si256(x, x));
    }
  } else if (MbBytes == 32) {
    for (const size_t whole = Bytes / 32; i < whole; ++i) {
      if (i % 2 == 0) MarkAhead(Source + 32 * i);
      if (Changed[i]) {
        _mm_prefetch(reinterpret_cast<const char*>(Source + 32 * i), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(Source + 32 * i) + 31, _MM_HINT_T0);
        continue;
      }
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + 32 * i));
      // The conditional evaluates one side only, so Previous is not touched for a flat stretch.
      const __m256i x = _mm256_xor_si256(s, Flat[i] ? _mm256_set1_epi32(int(Colour[i]))
                                                    : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Previous + 32 * i)));
      Changed[i] = uint8_t(!_mm256_testz_si256(x, x));
    }
  }
  codec::MarkLineTail(Source, Previous, Bytes, MbBytes, Changed, Flat, Colour, i);
}

ORL_AVX2 bool MacroblockOneColourAVX2(const uint8_t* Source, ptrdiff_t Stride, size_t MbBytes, uint32_t* Colour) {
  if (MbBytes != 64 && MbBytes != 32) return false;
  uint32_t first;
  __builtin_memcpy(&first, Source, 4);
  const __m256i c = _mm256_set1_epi32(int(first));
  for (int y = 0; y < 16; ++y) {
    const __m256i* s = reinterpret_cast<const __m256i*>(Source + y * Stride);
    __m256i x = _mm256_xor_si256(_mm256_loadu_si256(s), c);
    // For 32 bytes one register is the entire line, and a second load would read beyond it.
    if (MbBytes == 64) x = _mm256_or_si256(x, _mm256_xor_si256(_mm256_loadu_si256(s + 1), c));
    if (!_mm256_testz_si256(x, x)) return false;
  }
  *Colour = first;
  return true;
}

ORL_AVX2 bool PlanesEqualAVX2(const uint8_t* A, const uint8_t* B) {
  // Two groups of 128 bytes. The loads are unaligned because the contract gives 16-byte alignment,
  // not the 32 an aligned AVX2 load needs.
  for (int i = 0; i < 256; i += 128) {
    __m256i e = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + i)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + i))),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + i + 32)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + i + 32)))),
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + i + 64)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + i + 64))),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + i + 96)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + i + 96)))));
    if (uint32_t(_mm256_movemask_epi8(e)) != 0xFFFFFFFFu) return false;
  }
  return true;
}

ORL_AVX2 inline __m256i mask(const uint8_t* m) {
  // The AVX2 byte shuffle works within each 128-bit half, and its indices count from the start of
  // that half, so one 16-byte mask serves both.
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

// The SSSE3 transform on both 128-bit lanes: one block row of four blocks per call.
ORL_AVX2 inline void Transform4(__m256i x0, __m256i x1, __m256i x2, __m256i x3, const __m256i* M, __m256i& zAC,
                                __m256i& zBD) {
  // The low halves carry blocks A and B, the high ones C and D, each in the layout of Transform2.
  // The unpacks stay within a half too, so the transposition needs no step across the middle.
  __m256i s03 = _mm256_add_epi16(x0, x3), d03 = _mm256_sub_epi16(x0, x3);
  __m256i s12 = _mm256_add_epi16(x1, x2), d12 = _mm256_sub_epi16(x1, x2);
  __m256i v0 = _mm256_add_epi16(s03, s12), v2 = _mm256_sub_epi16(s03, s12);
  __m256i v1 = _mm256_add_epi16(_mm256_slli_epi16(d03, 1), d12);
  __m256i v3 = _mm256_sub_epi16(d03, _mm256_slli_epi16(d12, 1));
  __m256i t0 = _mm256_unpacklo_epi16(v0, v1), t1 = _mm256_unpacklo_epi16(v2, v3);
  __m256i t2 = _mm256_unpackhi_epi16(v0, v1), t3 = _mm256_unpackhi_epi16(v2, v3);
  __m256i u0 = _mm256_unpacklo_epi32(t0, t1), u1 = _mm256_unpackhi_epi32(t0, t1);
  __m256i u2 = _mm256_unpacklo_epi32(t2, t3), u3 = _mm256_unpackhi_epi32(t2, t3);
  __m256i h0 = _mm256_unpacklo_epi64(u0, u2), h1 = _mm256_unpackhi_epi64(u0, u2);
  __m256i h2 = _mm256_unpacklo_epi64(u1, u3), h3 = _mm256_unpackhi_epi64(u1, u3);
  s03 = _mm256_add_epi16(h0, h3), d03 = _mm256_sub_epi16(h0, h3);
  s12 = _mm256_add_epi16(h1, h2), d12 = _mm256_sub_epi16(h1, h2);
  __m256i c0 = _mm256_add_epi16(s03, s12), c2 = _mm256_sub_epi16(s03, s12);
  __m256i c1 = _mm256_add_epi16(_mm256_slli_epi16(d03, 1), d12);
  __m256i c3 = _mm256_sub_epi16(d03, _mm256_slli_epi16(d12, 1));
  const __m256i low = _mm256_set1_epi16(0xFF);
  c0 = _mm256_and_si256(_mm256_mulhrs_epi16(c0, M[0]), low);
  c1 = _mm256_and_si256(_mm256_mulhrs_epi16(c1, M[1]), low);
  c2 = _mm256_and_si256(_mm256_mulhrs_epi16(c2, M[2]), low);
  c3 = _mm256_and_si256(_mm256_mulhrs_epi16(c3, M[3]), low);
  __m256i p01 = _mm256_packus_epi16(c0, c1), p23 = _mm256_packus_epi16(c2, c3);
  // zAC gets A in its low half and C in its high, zBD gets B and D, because the same mask picks
  // the first or second block of either half.
  zAC = _mm256_or_si256(_mm256_shuffle_epi8(p01, mask(kZz.A01)), _mm256_shuffle_epi8(p23, mask(kZz.A23)));
  zBD = _mm256_or_si256(_mm256_shuffle_epi8(p01, mask(kZz.B01)), _mm256_shuffle_epi8(p23, mask(kZz.B23)));
}

ORL_AVX2 uint16_t* EncodePlaneAVX2(const uint8_t* Plane, uint16_t* Out, int QStep) {
  if (PlaneIsConstant(Plane)) {
    bool done;
    uint16_t* o = TryFlat(Plane, Out, QStep, done);
    if (done) return o;
  }
  const TColumnQuant& cq = ColumnQuant(QStep);
  __m256i M[4];
  for (int j = 0; j < 4; ++j)
    M[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(cq.M[j])));
  alignas(32) uint8_t zz[16][16];
  uint32_t masks[16];
  const __m256i zero = _mm256_setzero_si256();
  for (int br = 0; br < 4; ++br) {
    const __m128i* rows = reinterpret_cast<const __m128i*>(Plane + 64 * br);
    __m256i zAC, zBD;
    // cvtepu8 widens all sixteen samples in order, so the low half has columns 0..7 and the high
    // one 8..15.
    Transform4(_mm256_cvtepu8_epi16(_mm_load_si128(rows)), _mm256_cvtepu8_epi16(_mm_load_si128(rows + 1)),
               _mm256_cvtepu8_epi16(_mm_load_si128(rows + 2)), _mm256_cvtepu8_epi16(_mm_load_si128(rows + 3)), M, zAC,
               zBD);
    // Neighbouring blocks sit in different registers: A is block 4 * br, B the next, C the one
    // after it and D the last, hence the order 0, 2, 1, 3.
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br]), _mm256_castsi256_si128(zAC));
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br + 2]), _mm256_extracti128_si256(zAC, 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br + 1]), _mm256_castsi256_si128(zBD));
    _mm_store_si128(reinterpret_cast<__m128i*>(zz[4 * br + 3]), _mm256_extracti128_si256(zBD, 1));
    // Bits 0..15 belong to the block in the low half, bits 16..31 to the other. The masks that
    // follow clear bit 0, the DC, and for the low block also the other block's bits.
    uint32_t mac = ~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(zAC, zero)));
    uint32_t mbd = ~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(zBD, zero)));
    masks[4 * br] = mac & 0xFFFEu;
    masks[4 * br + 2] = (mac >> 16) & 0xFFFEu;
    masks[4 * br + 1] = mbd & 0xFFFEu;
    masks[4 * br + 3] = (mbd >> 16) & 0xFFFEu;
  }
  return WritePlaneTokensSSSE3(zz, masks, Out);
}

}  // namespace

namespace codec {
const TEncoderKernels kEncoderKernelsSSSE3 = {TKernelPath::kpSSSE3,    ArgbToPlanesSSSE3, Yuy2ToPlanesSSSE3,
                                              PlanesEqualSSSE3,         EncodePlaneSSSE3,  CopyLineMarkChangedSSSE3,
                                              MarkLineChangedSSSE3,     MacroblockOneColourSSSE3};
// The YUY2 entry is the SSSE3 function, which a processor with AVX2 runs too. The order must
// follow the fields of TEncoderKernels; the first two functions have the same type, so the
// compiler would not notice a swap.
const TEncoderKernels kEncoderKernelsAVX2 = {TKernelPath::kpAVX2,    ArgbToPlanesAVX2, Yuy2ToPlanesSSSE3,
                                             PlanesEqualAVX2,         EncodePlaneAVX2,  CopyLineMarkChangedAVX2,
                                             MarkLineChangedAVX2,     MacroblockOneColourAVX2};
}  // namespace codec
