/*
 * Holds the portable C++ form of each encoder kernel, builds the quantiser table that all paths
 * read, and picks a path at run time. The plain functions at the end go through
 * BestEncoderKernels, which tests the processor once and then hands out the same table of function
 * pointers. A plane is coded in two stages: EncodePlaneScalar transforms and quantises sixteen 4x4
 * blocks into zigzagged bytes with masks of the non-zero places, and WritePlaneTokens turns those
 * into symbols. The line tails serve twice, as the whole scalar kernel and as the end of a line
 * for the vector paths.
 */
#include "codec/UEncoderKernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codec/UCodecFormat.h"
#include "platform/SystemInfo.h"

namespace {

// Multipliers in units of 1/32768, placed at 4i + j. At QStep 0 the DC entry 2048 is one
// sixteenth, so sixteen samples of 100 sum to 1600 and come back as 100.
constexpr int16_t kQuantBase[6][16] = {
    {2048, 1310, 1638, 749, 1310, 671, 749, 419, 1638, 749, 1024, 566, 749, 419, 566, 319},
    {1820, 1139, 1456, 651, 1139, 578, 651, 361, 1456, 651, 910, 492, 651, 361, 492, 275},
    {1638, 1008, 1310, 576, 1008, 524, 576, 327, 1310, 576, 819, 436, 576, 327, 436, 249},
    {1489, 936, 1191, 535, 936, 466, 535, 291, 1191, 535, 744, 404, 535, 291, 404, 221},
    {1260, 819, 1008, 468, 819, 419, 468, 262, 1008, 468, 630, 354, 468, 262, 354, 199},
    {1170, 728, 936, 416, 728, 364, 416, 227, 936, 416, 585, 314, 416, 227, 314, 173},
};

// Every further row halves the row six above it.
constexpr std::array<std::array<int16_t, 16>, 36> MakeQuantTable() {
  std::array<std::array<int16_t, 16>, 36> t{};
  // q has to rise, since a row reads the finished row q - 6. Each division drops the remainder:
  // 671 in row 0 becomes 335 in row 6 and 167 in row 12.
  for (int q = 0; q < 36; ++q)
    for (int k = 0; k < 16; ++k) t[q][k] = q < 6 ? kQuantBase[q][k] : int16_t(t[q - 6][k] / 2);
  return t;
}
constexpr auto kQuant = MakeQuantTable();

void ArgbToPlanesScalar(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride) {
  for (int y = 0; y < 16; ++y) {
    const uint8_t* p = Source + y * Stride;
    for (int x = 0; x < 16; ++x, p += 4) {
      int b = p[0], g = p[1], r = p[2];
      Planes[16 * y + x] = uint8_t(((8 * b + 79 * g + 23 * r) >> 7) + 16);
      // The colour weights add up to 0, so any grey gives 128. A negative sum is shifted
      // arithmetically and rounds down, which the vector paths copy.
      Planes[256 + 16 * y + x] = uint8_t(((112 * b - 86 * g - 26 * r) >> 8) + 128);
      Planes[512 + 16 * y + x] = uint8_t(((112 * r - 102 * g - 10 * b) >> 8) + 128);
    }
  }
}

void Yuy2ToPlanesScalar(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride) {
  for (int y = 0; y < 16; ++y) {
    const uint8_t* p = Source + y * Stride;
    for (int k = 0; k < 8; ++k, p += 4) {
      Planes[16 * y + 2 * k] = p[0];
      Planes[16 * y + 2 * k + 1] = p[2];
      Planes[256 + 16 * y + 2 * k] = Planes[256 + 16 * y + 2 * k + 1] = p[1];
      Planes[512 + 16 * y + 2 * k] = Planes[512 + 16 * y + 2 * k + 1] = p[3];
    }
  }
}

bool PlanesEqualScalar(const uint8_t* A, const uint8_t* B) { return std::memcmp(A, B, 256) == 0; }

void CopyLineMarkChangedScalar(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes,
                               uint8_t* Changed) {
  codec::CopyLineTail(Source, Dest, Bytes, MbBytes, Changed, 0);
}

void MarkLineChangedScalar(const uint8_t* Source, const uint8_t* Previous, size_t Bytes, size_t MbBytes,
                           uint8_t* Changed, const uint8_t* Flat, const uint32_t* Colour) {
  codec::MarkLineTail(Source, Previous, Bytes, MbBytes, Changed, Flat, Colour, 0);
}

bool MacroblockOneColourScalar(const uint8_t* Source, ptrdiff_t Stride, size_t MbBytes, uint32_t* Colour) {
  uint32_t c;
  std::memcpy(&c, Source, 4);
  for (int y = 0; y < 16; ++y)
    for (size_t x = 0; x < MbBytes; x += 4) {
      uint32_t v;
      std::memcpy(&v, Source + y * Stride + ptrdiff_t(x), 4);
      if (v != c) return false;
    }
  *Colour = c;
  return true;
}

// Row 0 adds up the samples and the other rows sum to 0, so a block of one value has nothing but a
// DC.
constexpr int kC[4][4] = {{1, 1, 1, 1}, {2, 1, -1, -2}, {1, -1, -1, 1}, {1, -2, 2, -1}};

uint16_t* EncodePlaneScalar(const uint8_t* Plane, uint16_t* Out, int QStep) {
  alignas(16) uint8_t zz[16][16];
  const int16_t* m = QuantTable[QStep];
  for (int b = 0; b < 16; ++b) {
    int x0 = 4 * (b % 4), y0 = 4 * (b / 4);
    int v[4][4];
    for (int i = 0; i < 4; ++i)
      for (int x = 0; x < 4; ++x) {
        int s = 0;
        for (int y = 0; y < 4; ++y) s += kC[i][y] * Plane[(y0 + y) * 16 + x0 + x];
        v[i][x] = s;
      }
    uint8_t raster[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        int c = 0;
        for (int x = 0; x < 4; ++x) c += kC[j][x] * v[i][x];
        // Rounds to the nearest level with halves going up, the same arithmetic as the mulhrs
        // instruction of the vector paths.
        int q = (c * m[4 * i + j] + 16384) >> 15;
        // A negative level is kept as its low byte, -3 as 253. AC levels stay within -122..122 and
        // the DC within 0..255, so no value is lost.
        raster[4 * i + j] = uint8_t(q);
      }
    for (int k = 0; k < 16; ++k) zz[b][k] = raster[codec::kZigzag[k]];
  }
  uint32_t masks[16];
  for (int b = 0; b < 16; ++b) {
    uint32_t m = 0;
    // Bit 0 stays clear: the DC is coded by itself and must not count as a pair.
    for (int k = 1; k < 16; ++k) m |= uint32_t(zz[b][k] != 0) << k;
    masks[b] = m;
  }
  return codec::WritePlaneTokens(zz, masks, Out);
}

const TEncoderKernels kScalar = {TKernelPath::kpScalar,    ArgbToPlanesScalar, Yuy2ToPlanesScalar,
                                 PlanesEqualScalar,        EncodePlaneScalar,  CopyLineMarkChangedScalar,
                                 MarkLineChangedScalar,    MacroblockOneColourScalar};

const TEncoderKernels& PickBest() {
  // Widest first, because a processor with AVX2 has SSSE3 as well.
  if (CpuHasAVX2()) return codec::kEncoderKernelsAVX2;
  if (CpuHasSSSE3()) return codec::kEncoderKernelsSSSE3;
  return kScalar;
}

}  // namespace

// Laid out as a plain array so that the vector kernels can load rows of it.
alignas(16) const int16_t QuantTable[36][16] = {
#define ORL_Q(q)                                                                                                    \
  {                                                                                                                 \
    kQuant[q][0], kQuant[q][1], kQuant[q][2], kQuant[q][3], kQuant[q][4], kQuant[q][5], kQuant[q][6], kQuant[q][7], \
        kQuant[q][8], kQuant[q][9], kQuant[q][10], kQuant[q][11], kQuant[q][12], kQuant[q][13], kQuant[q][14],      \
        kQuant[q][15]                                                                                               \
  }
    ORL_Q(0),  ORL_Q(1),  ORL_Q(2),  ORL_Q(3),  ORL_Q(4),  ORL_Q(5),  ORL_Q(6),  ORL_Q(7),  ORL_Q(8),
    ORL_Q(9),  ORL_Q(10), ORL_Q(11), ORL_Q(12), ORL_Q(13), ORL_Q(14), ORL_Q(15), ORL_Q(16), ORL_Q(17),
    ORL_Q(18), ORL_Q(19), ORL_Q(20), ORL_Q(21), ORL_Q(22), ORL_Q(23), ORL_Q(24), ORL_Q(25), ORL_Q(26),
    ORL_Q(27), ORL_Q(28), ORL_Q(29), ORL_Q(30), ORL_Q(31), ORL_Q(32), ORL_Q(33), ORL_Q(34), ORL_Q(35)};
#undef ORL_Q

namespace codec {

void CopyLineTail(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes, uint8_t* Changed, size_t AFirst) {
  // With 200 bytes, stretches of 64 and AFirst 3, the loop runs once, for the last 8 bytes.
  // MbBytes must not be 0, or off would stand still.
  for (size_t off = AFirst * MbBytes, i = AFirst; off < Bytes; off += MbBytes, ++i) {
    const size_t n = std::min(MbBytes, Bytes - off);
    if (std::memcmp(Source + off, Dest + off, n) == 0) continue;
    std::memcpy(Dest + off, Source + off, n);
    // Only set here and not cleared, so marks from earlier lines of a macroblock survive until the
    // caller resets them.
    Changed[i] = 1;
  }
}

void MarkLineTail(const uint8_t* Source, const uint8_t* Previous, size_t Bytes, size_t MbBytes, uint8_t* Changed,
                  const uint8_t* Flat, const uint32_t* Colour, size_t AFirst) {
  for (size_t off = AFirst * MbBytes, i = AFirst; off < Bytes; off += MbBytes, ++i) {
    if (Changed[i]) continue;
    const size_t n = std::min(MbBytes, Bytes - off);
    if (!Flat[i]) {
      Changed[i] = std::memcmp(Source + off, Previous + off, n) != 0;
      continue;
    }
    uint8_t c[4];
    std::memcpy(c, &Colour[i], 4);
    for (size_t k = 0; k < n && !Changed[i]; ++k) Changed[i] = Source[off + k] != c[k % 4];
  }
}

uint16_t* WritePlaneTokens(const uint8_t (*Blocks)[16], const uint32_t* Masks, uint16_t* Out) {
  // A plane whose DCs are all 0 is not flat but goes the long way; TryFlat keeps the same rule, so
  // the paths agree.
  bool flat = Blocks[0][0] != 0 && Masks[0] == 0;
  for (int b = 1; flat && b < 16; ++b)
    if (std::memcmp(Blocks[b], Blocks[0], 16) != 0) flat = false;
  if (flat) {
    Out[0] = kTokFlat;
    Out[1] = uint16_t(kTableOffset[2] + Blocks[0][0]);
    return Out + 2;
  }
  uint16_t* o = Out;
  *o++ = kTokCoded;
  for (int b = 0; b < 16; ++b) {
    const int d = Blocks[b][0];
    // Predicted from the block on the left, or the one above at the start of a block row: block 5
    // from 4, block 8 from 4. The result lies in -255..255, hence the 255 added to it.
    const int diff = b == 0 ? 0 : d - Blocks[(b & 3) ? b - 1 : b - 4][0];
    if (b > 0 && Masks[b] == 0) {
      *o++ = uint16_t(kTokDcOnly + 255 + diff);
      continue;
    }
    // The count includes the DC, so it is 1 to 16; block 0 gets one even without pairs.
    o[0] = uint16_t(kTableOffset[0] + 1 + std::popcount(Masks[b]));
    o[1] = uint16_t(b == 0 ? kTableOffset[2] + d : kTableOffset[3] + 255 + diff);
    o += 2;
    int last = 0;
    // m &= m - 1 drops the lowest set bit. Levels at positions 1 and 4 give runs 1 and 3; a level
    // of 5 at position 4 is kTokPair + 773.
    for (uint32_t m = Masks[b]; m; m &= m - 1) {
      const int k = std::countr_zero(m);
      *o++ = uint16_t(kTokPair + 256 * (k - last) + Blocks[b][k]);
      last = k;
    }
  }
  return o;
}

}  // namespace codec

const TEncoderKernels* GetEncoderKernels(TKernelPath APath) {
  switch (APath) {
    case TKernelPath::kpScalar:
      return &kScalar;
    case TKernelPath::kpSSSE3:
      return CpuHasSSSE3() ? &codec::kEncoderKernelsSSSE3 : nullptr;
    case TKernelPath::kpAVX2:
      return CpuHasAVX2() ? &codec::kEncoderKernelsAVX2 : nullptr;
  }
  return nullptr;
}

const TEncoderKernels& BestEncoderKernels() {
  static const TEncoderKernels& best = PickBest();
  return best;
}

void ArgbMacroblockToPlanes(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride) {
  BestEncoderKernels().ArgbMacroblockToPlanes(Source, Planes, Stride);
}
void Yuy2MacroblockToPlanes(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride) {
  BestEncoderKernels().Yuy2MacroblockToPlanes(Source, Planes, Stride);
}
bool PlanesEqual(const uint8_t* A, const uint8_t* B) { return BestEncoderKernels().PlanesEqual(A, B); }
uint16_t* EncodePlane(const uint8_t* Plane, uint16_t* Out, int QStep) {
  return BestEncoderKernels().EncodePlane(Plane, Out, QStep);
}
