// The writing side of the screen codec: kernels, code construction, bit packing, the encoder and
// the recorded-video writer.
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <random>

#include "CodecTestUtil.h"
#include "TestSupport.h"
#include "codec/UCodecFormat.h"
#include "codec/UEncoderKernels.h"
#include "codec/UHuffman.h"
#include "codec/UVideoEncoder.h"
#include "codec/UVideoWriterQVC.h"
#include "foundation/UKAligned.h"

using namespace codec;

namespace {

std::vector<const TEncoderKernels*> SimdPaths() {
  std::vector<const TEncoderKernels*> v;
  for (TKernelPath p : {TKernelPath::kpSSSE3, TKernelPath::kpAVX2})
    if (const TEncoderKernels* k = GetEncoderKernels(p)) v.push_back(k);
  return v;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> AList) {
  std::vector<uint8_t> v;
  for (int b : AList) v.push_back(uint8_t(b));
  return v;
}

// The black 16 x 32 keyframe at QStep 0.
std::vector<uint8_t> BlackKeyframe() {
  return Bytes({79, 0, 0, 0,    'v', 'a', 'r', 'n', 'h', 'o', 0x20, 0x01, 1,    0x10, 0, 0,    0,    0x20, 0,    0,
                0,  0, 1, 0x2b, 0,   0,   0,   2,   0,   1,   0,    0,    0,    1,    0, 0,    0x2b, 0,    0,    0,
                2,  0, 1, 0,    0,   0,   1,   0,   0,   0,   0,    2,    0x10, 0,    0, 0,    0,    1,    0x80, 1,
                0,  0, 0, 1,    0,   0,   0,   2,   0,   0,   0,    2,    0,    0,    0, 0xfb, 1,    0xfb, 1});
}

std::vector<uint8_t> EncodeOne(TVideoEncoder& AEncoder, const TPicture& APicture, bool AKeyframe) {
  std::vector<uint8_t> out(AEncoder.MaxFrameSize());
  int n = AEncoder.Encode(AKeyframe, APicture.Data(), APicture.Stride(), out.data());
  out.resize(size_t(n));
  return out;
}

}  // namespace

TEST(EncoderKernels, QuantTableHalvesEverySixLevels) {
  const int16_t row35[16] = {36, 22, 29, 13, 22, 11, 13, 7, 29, 13, 18, 9, 13, 7, 9, 5};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(QuantTable[35][k], row35[k]) << k;
  EXPECT_EQ(QuantTable[6][0], 1024);
}

TEST(EncoderKernels, ColourConversionOfBlackAndWhite) {
  for (const TEncoderKernels* k : {GetEncoderKernels(TKernelPath::kpScalar)}) {
    alignas(16) uint8_t planes[768];
    std::vector<uint8_t> px(16 * 64, 0);
    k->ArgbMacroblockToPlanes(px.data(), planes, 64);
    EXPECT_EQ(planes[0], 16);
    EXPECT_EQ(planes[256], 128);
    EXPECT_EQ(planes[767], 128);
    std::fill(px.begin(), px.end(), 255);
    k->ArgbMacroblockToPlanes(px.data(), planes, 64);
    EXPECT_EQ(planes[0], 235);
    EXPECT_EQ(planes[300], 128);
    EXPECT_EQ(planes[600], 128);
  }
}

// Every vector path must give the scalar bytes: planes and tokens.
TEST(EncoderKernels, AllPathsBitIdenticalOnRandomMacroblocks) {
  const TEncoderKernels& ref = *GetEncoderKernels(TKernelPath::kpScalar);
  auto paths = SimdPaths();
  ASSERT_FALSE(paths.empty()) << "this test expects at least SSSE3";
  std::mt19937 r(7);
  alignas(16) uint8_t src[16 * 80 + 8];
  for (int round = 0; round < 3000; ++round) {
    // Mix noise, flat areas, two-tone edges and text-like strokes.
    int kind = round % 4;
    for (int i = 0; i < int(sizeof src); ++i) {
      switch (kind) {
        case 0:
          src[i] = uint8_t(r());
          break;
        case 1:
          src[i] = uint8_t(i % 4 == 3 ? r() : 200);
          break;
        case 2:
          src[i] = uint8_t(((i % 80) < 40) ? 20 : 240);
          break;
        default:
          src[i] = uint8_t((r() % 7 == 0) ? r() % 80 : 244);
          break;
      }
    }
    const int qstep = int(r() % 36);
    alignas(16) uint8_t planesRef[768], yuyRef[768];
    ref.ArgbMacroblockToPlanes(src + 1, planesRef, 80);
    ref.Yuy2MacroblockToPlanes(src, yuyRef, 80);
    std::vector<uint16_t> outRef(kMaxMbTokens + kPlaneTokenSlack);
    uint16_t* endRef = outRef.data();
    for (int p = 0; p < 3; ++p) endRef = ref.EncodePlane(planesRef + 256 * p, endRef, qstep);
    for (const TEncoderKernels* k : paths) {
      alignas(16) uint8_t planes[768], yuy[768];
      k->ArgbMacroblockToPlanes(src + 1, planes, 80);
      k->Yuy2MacroblockToPlanes(src, yuy, 80);
      ASSERT_EQ(0, std::memcmp(planes, planesRef, 768)) << "path " << int(k->Path) << " round " << round;
      ASSERT_EQ(0, std::memcmp(yuy, yuyRef, 768)) << "path " << int(k->Path);
      std::vector<uint16_t> out(kMaxMbTokens + kPlaneTokenSlack);
      uint16_t* end = out.data();
      for (int p = 0; p < 3; ++p) end = k->EncodePlane(planes + 256 * p, end, qstep);
      ASSERT_EQ(end - out.data(), endRef - outRef.data()) << "path " << int(k->Path) << " round " << round;
      ASSERT_EQ(0, std::memcmp(out.data(), outRef.data(), sizeof(uint16_t) * size_t(end - out.data())));
      EXPECT_EQ(k->PlanesEqual(planes, planesRef + 256), ref.PlanesEqual(planes, planesRef + 256));
    }
  }
}

TEST(EncoderKernels, PlanesEqualSeesTheLastByte) {
  alignas(16) uint8_t a[256], b[256];
  std::memset(a, 9, 256);
  std::memset(b, 9, 256);
  for (const TEncoderKernels* k : {GetEncoderKernels(TKernelPath::kpScalar), GetEncoderKernels(TKernelPath::kpSSSE3),
                                   GetEncoderKernels(TKernelPath::kpAVX2)}) {
    if (!k) continue;
    EXPECT_TRUE(k->PlanesEqual(a, b));
    b[255] = 10;
    EXPECT_FALSE(k->PlanesEqual(a, b));
    b[255] = 9;
  }
}

// The change test of a picture line: which macroblocks' stretches differ, on every path, for
// ARGB (64 bytes a macroblock) and YUY2 (32) lines, with a short last stretch as odd widths give;
// with the copy into the line held, and against a line kept elsewhere, which is not written.
TEST(EncoderKernels, CopyLineMarksExactlyTheChangedStretches) {
  struct TCase {
    const char* Name;
    size_t Bytes, MbBytes;
    std::vector<size_t> Touched;  // bytes that differ from the line held
    std::vector<uint8_t> Changed;
  };
  const std::vector<TCase> cases = {
      {"equal line", 256, 64, {}, {0, 0, 0, 0}},
      {"first and last byte of a stretch", 256, 64, {64, 191}, {0, 1, 1, 0}},
      {"last byte of the line", 256, 64, {255}, {0, 0, 0, 1}},
      {"short last stretch (odd width)", 64 * 3 + 12, 64, {200}, {0, 0, 0, 1}},
      {"byte before a short last stretch", 64 * 3 + 12, 64, {191}, {0, 0, 1, 0}},
      {"YUY2 stretches", 160, 32, {0, 33, 159}, {1, 1, 0, 0, 1}},
      {"YUY2 short last stretch", 32 * 2 + 8, 32, {70}, {0, 0, 1}},
  };
  for (const TEncoderKernels* k : {GetEncoderKernels(TKernelPath::kpScalar), GetEncoderKernels(TKernelPath::kpSSSE3),
                                   GetEncoderKernels(TKernelPath::kpAVX2)}) {
    if (!k) continue;
    for (const TCase& c : cases) {
      std::mt19937 r(3);
      std::vector<uint8_t> held(c.Bytes + 64), source(c.Bytes + 64);
      for (uint8_t& b : held) b = uint8_t(r());
      std::copy(held.begin(), held.end(), source.begin());
      for (size_t t : c.Touched) source[t] ^= 0x40;
      // Bytes past the line stay as they are: they belong to the padding or the next row.
      source[c.Bytes] ^= 1;
      const std::vector<uint8_t> previous = held;
      const std::vector<uint8_t> none(c.Changed.size(), 0);
      const std::vector<uint32_t> colours(c.Changed.size(), 0);
      std::vector<uint8_t> changed(c.Changed.size(), 0);
      k->MarkLineChanged(source.data(), previous.data(), c.Bytes, c.MbBytes, changed.data(), none.data(),
                         colours.data());
      EXPECT_EQ(changed, c.Changed) << c.Name << ", in place, path " << int(k->Path);
      EXPECT_EQ(held, previous) << c.Name << ", path " << int(k->Path);
      // A stretch marked by an earlier line stays marked.
      std::vector<uint8_t> all(c.Changed.size(), 1);
      k->MarkLineChanged(source.data(), previous.data(), c.Bytes, c.MbBytes, all.data(), none.data(), colours.data());
      EXPECT_EQ(all, std::vector<uint8_t>(c.Changed.size(), 1)) << c.Name << ", path " << int(k->Path);
      // Every other stretch marked beforehand (those are not compared): the rest are still found.
      std::vector<uint8_t> some(c.Changed.size()), expected(c.Changed.size());
      for (size_t i = 0; i < some.size(); ++i) {
        some[i] = uint8_t(i % 2);
        expected[i] = uint8_t(some[i] | c.Changed[i]);
      }
      k->MarkLineChanged(source.data(), previous.data(), c.Bytes, c.MbBytes, some.data(), none.data(), colours.data());
      EXPECT_EQ(some, expected) << c.Name << ", every other marked, path " << int(k->Path);
      std::fill(changed.begin(), changed.end(), 0);
      k->CopyLineMarkChanged(source.data(), held.data(), c.Bytes, c.MbBytes, changed.data());
      EXPECT_EQ(changed, c.Changed) << c.Name << ", path " << int(k->Path);
      EXPECT_TRUE(std::equal(source.begin(), source.begin() + ptrdiff_t(c.Bytes), held.begin()))
          << c.Name << ", path " << int(k->Path);
      EXPECT_NE(held[c.Bytes], source[c.Bytes]) << c.Name << ", path " << int(k->Path);
    }
  }
}

// Stretches of a line whose last picture was of one colour are compared with that colour, not with
// the last picture (here other bytes, which must not be read): a change of any byte of the four or
// of the stretch's first or last byte is found on every path, ARGB and YUY2, short stretches too.
TEST(EncoderKernels, MarkLineComparesOneColourStretchesWithTheColour) {
  struct TCase {
    const char* Name;
    size_t Bytes, MbBytes;
    std::vector<uint8_t> Flat;
    std::vector<size_t> Touched;  // bytes that differ from the colour or the last picture
    std::vector<uint8_t> Changed;
  };
  const std::vector<TCase> cases = {
      {"all of one colour, unchanged", 256, 64, {1, 1, 1, 1}, {}, {0, 0, 0, 0}},
      {"each byte of a pixel", 256, 64, {1, 1, 1, 1}, {1, 66, 131, 192}, {1, 1, 1, 1}},
      {"first and last byte of a stretch", 256, 64, {0, 1, 1, 0}, {64, 191}, {0, 1, 1, 0}},
      {"one colour beside a kept stretch", 256, 64, {1, 0, 1, 0}, {70}, {0, 1, 0, 0}},
      {"short last stretch (odd width)", 64 * 3 + 12, 64, {1, 1, 1, 1}, {203}, {0, 0, 0, 1}},
      {"YUY2 pairs", 160, 32, {1, 1, 1, 1, 1}, {2, 63, 97}, {1, 1, 0, 1, 0}},
      {"YUY2 short last stretch", 32 * 2 + 8, 32, {1, 1, 1}, {71}, {0, 0, 1}},
  };
  const uint32_t colour = 0x80C01040u;
  for (const TEncoderKernels* k : {GetEncoderKernels(TKernelPath::kpScalar), GetEncoderKernels(TKernelPath::kpSSSE3),
                                   GetEncoderKernels(TKernelPath::kpAVX2)}) {
    if (!k) continue;
    for (const TCase& c : cases) {
      std::mt19937 r(5);
      std::vector<uint8_t> previous(c.Bytes + 64), source(c.Bytes + 64);
      for (uint8_t& b : previous) b = uint8_t(r());
      for (size_t i = 0; i < c.Flat.size(); ++i)
        for (size_t b = i * c.MbBytes; b < std::min(c.Bytes, (i + 1) * c.MbBytes); ++b) {
          // The stretch's bytes as the colour says they were, in the new line; the kept line holds
          // something else there, so reading it would mark the stretch.
          source[b] = c.Flat[i] ? uint8_t(colour >> (8 * (b % 4))) : previous[b];
          if (c.Flat[i]) previous[b] ^= 0x10;
        }
      for (size_t t : c.Touched) source[t] ^= 0x40;
      const std::vector<uint32_t> colours(c.Flat.size(), colour);
      std::vector<uint8_t> changed(c.Changed.size(), 0);
      k->MarkLineChanged(source.data(), previous.data(), c.Bytes, c.MbBytes, changed.data(), c.Flat.data(),
                         colours.data());
      EXPECT_EQ(changed, c.Changed) << c.Name << ", path " << int(k->Path);
    }
  }
}

// A macroblock is of one colour when all its 4-byte groups (pixels, or YUY2 pairs) are equal, over
// all 16 lines and nothing past them; the colour is the group's bytes.
TEST(EncoderKernels, MacroblockOneColourLooksAtEveryByteOfItsLines) {
  struct TCase {
    const char* Name;
    size_t MbBytes;
    int Line, Byte;  // the byte changed, -1: none
    bool OneColour;
  };
  const std::vector<TCase> cases = {
      {"ARGB, one colour", 64, -1, -1, true},
      {"ARGB, alpha of the second pixel", 64, 0, 7, false},
      {"ARGB, last byte of the last line", 64, 15, 63, false},
      {"ARGB, the byte past the macroblock", 64, 15, 64, true},
      {"ARGB, the line below the macroblock", 64, 16, 0, true},
      {"YUY2, one colour", 32, -1, -1, true},
      {"YUY2, second Y of a pair", 32, 8, 18, false},
      {"YUY2, last byte of the last line", 32, 15, 31, false},
      {"YUY2, the byte past the macroblock", 32, 3, 32, true},
  };
  const ptrdiff_t stride = 200;
  for (const TEncoderKernels* k : {GetEncoderKernels(TKernelPath::kpScalar), GetEncoderKernels(TKernelPath::kpSSSE3),
                                   GetEncoderKernels(TKernelPath::kpAVX2)}) {
    if (!k) continue;
    for (const TCase& c : cases) {
      std::vector<uint8_t> picture(size_t(stride) * 17);
      for (size_t b = 0; b < picture.size(); ++b) picture[b] = uint8_t(0x11 * (b % 4 + 1));
      if (c.Line >= 0) picture[size_t(c.Line * stride + c.Byte)] ^= 0x80;
      uint32_t colour = 0;
      EXPECT_EQ(k->MacroblockOneColour(picture.data(), stride, c.MbBytes, &colour), c.OneColour)
          << c.Name << ", path " << int(k->Path);
      if (c.OneColour) {
        EXPECT_EQ(colour, 0x44332211u) << c.Name << ", path " << int(k->Path);
      }
    }
  }
}

TEST(EncoderKernels, PlaneRecords) {
  for (const TEncoderKernels* k : {GetEncoderKernels(TKernelPath::kpScalar), GetEncoderKernels(TKernelPath::kpSSSE3),
                                   GetEncoderKernels(TKernelPath::kpAVX2)}) {
    if (!k) continue;
    alignas(16) uint8_t plane[256];
    uint16_t out[kMaxPlaneTokens + kPlaneTokenSlack];
    std::vector<uint32_t> counts(kCountsSize, 0);
    // A flat plane: its prefix and its DC.
    std::memset(plane, 100, 256);
    uint16_t* end = k->EncodePlane(plane, out, 0);
    ASSERT_EQ(end - out, 2);
    EXPECT_EQ(out[0], kTokFlat);
    EXPECT_EQ(out[1], kTableOffset[2] + 100);
    // A very dark plane at a coarse level quantises to DC 0: sixteen blocks with N = 1.
    std::memset(plane, 1, 256);
    end = k->EncodePlane(plane, out, 35);
    ASSERT_EQ(end - out, 18);
    EXPECT_EQ(out[0], kTokCoded);
    EXPECT_EQ(RecordsOfTokens(out, end)[0], 1);
    CountTokens(out, end, counts.data());
    EXPECT_EQ(counts[kTableOffset[0] + 1], 16u);
    EXPECT_EQ(counts[kTableOffset[2] + 0], 1u);
    EXPECT_EQ(counts[kTableOffset[3] + 255], 15u);
    EXPECT_EQ(counts[kTokCoded], 1u);
    // Dark left half, bright right half: blocks 4, 8 and 12 refer to the block above.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) plane[16 * y + x] = x < 8 ? 20 : 200;
    end = k->EncodePlane(plane, out, 0);
    ASSERT_EQ(end - out, 18);
    const std::vector<uint8_t> rec = RecordsOfTokens(out, end);
    ASSERT_EQ(rec.size(), 48u);
    int dc[16];
    for (int b = 0; b < 16; ++b) dc[b] = int16_t(GetU16(&rec[size_t(3 * b + 1)]));
    EXPECT_EQ(std::vector<int>(dc, dc + 8), (std::vector<int>{20, 0, 180, 0, 0, 0, 180, 0}));
  }
}

TEST(EncoderKernels, BlockRecordFromScanPositions) {
  uint8_t blocks[16][16] = {};
  uint32_t masks[16] = {};
  for (int b = 0; b < 16; ++b) blocks[b][0] = 50;
  blocks[0][3] = 5;
  blocks[0][15] = 0xFE;  // -2
  masks[0] = (1u << 3) | (1u << 15);
  uint16_t out[kMaxPlaneTokens];
  uint16_t* end = WritePlaneTokens(blocks, masks, out);
  EXPECT_EQ(end - out, 1 + 4 + 15);
  const std::vector<uint8_t> rec = RecordsOfTokens(out, end);
  EXPECT_EQ(std::vector<uint8_t>(rec.begin(), rec.begin() + 7), Bytes({3, 50, 0, 3, 5, 12, 0xFE}));
  EXPECT_EQ(rec.size(), 7u + 15 * 3);
  std::vector<uint32_t> counts(kCountsSize, 0);
  CountTokens(out, end, counts.data());
  EXPECT_EQ(counts[kTableOffset[0] + 1], 15u);
  EXPECT_EQ(counts[kTokPair + 256 * 12 + 0xFE], 1u);
  EXPECT_EQ(counts[kTableOffset[1] + 3], 1u);
  EXPECT_EQ(counts[kTableOffset[1] + 12], 1u);
  EXPECT_EQ(counts[kTableOffset[4] + 0xFE], 1u);
  EXPECT_EQ(counts[kTableOffset[0] + 3], 1u);
}

TEST(Huffman, TwoQueueConstruction) {
  // The example of the format: counts 3, 1, 1.
  uint32_t counts[3] = {3, 1, 1};
  THuffmanCode t[3] = {};
  BuildHuffmanCodes(counts, 3, t, 31);
  EXPECT_EQ(t[0].Code, 0u);
  EXPECT_EQ(t[0].Length, 1u);
  EXPECT_EQ(t[2].Code, 1u);
  EXPECT_EQ(t[2].Length, 2u);
  EXPECT_EQ(t[1].Code, 3u);
  EXPECT_EQ(t[1].Length, 2u);

  uint32_t one[4] = {0, 0, 7, 0};
  THuffmanCode t1[4] = {};
  BuildHuffmanCodes(one, 4, t1, 31);
  EXPECT_EQ(t1[2].Length, 1u);
  EXPECT_EQ(t1[2].Code, 0u);
  EXPECT_EQ(t1[0].Length, 0u);

  uint32_t none[4] = {};
  THuffmanCode t0[4] = {};
  BuildHuffmanCodes(none, 4, t0, 31);
  for (auto& c : t0) EXPECT_EQ(c.Length, 0u);
}

// Fibonacci-like counts would give code words far longer than the format stores.
TEST(Huffman, LengthsStayWithinTheLimitAndFormAPrefixCode) {
  std::vector<uint32_t> counts(256, 0);
  uint64_t a = 1, b = 1;
  for (int s = 0; s < 45; ++s) {
    counts[s] = uint32_t(std::min<uint64_t>(a, 0xFFFFFFFFu));
    uint64_t c = a + b;
    a = b;
    b = c;
  }
  for (int limit : {31, 15}) {
    std::vector<THuffmanCode> t(256, THuffmanCode{0, 0});
    BuildHuffmanCodes(counts.data(), 256, t.data(), limit);
    double kraft = 0;
    for (int s = 0; s < 256; ++s) {
      ASSERT_LE(t[s].Length, uint32_t(limit));
      if (counts[s]) {
        ASSERT_GT(t[s].Length, 0u);
        kraft += std::ldexp(1.0, -int(t[s].Length));
      }
    }
    EXPECT_LE(kraft, 1.0 + 1e-12);
    for (int x = 0; x < 45; ++x)
      for (int y = 0; y < 45; ++y) {
        if (x == y) continue;
        uint32_t l = std::min(t[x].Length, t[y].Length);
        uint32_t m = l >= 32 ? ~0u : (1u << l) - 1;
        ASSERT_NE(t[x].Code & m, t[y].Code & m) << x << " prefixes " << y;
      }
  }
}

TEST(Huffman, RowOfWholeBytesStoresOneMoreAndUnchangedRowsStoreNothing) {
  TSliceCodeTables tables{};
  tables.Table(2)[16] = {0, 1};
  tables.Table(2)[128] = {1, 1};
  // Row 1: three flat planes, then flat, flat, unchanged: 9 + 7 = 16 bits. Row 2: all unchanged.
  std::vector<uint8_t> sym = Bytes({190, 16, 190, 128, 190, 128, 190, 16, 190, 128, 191, 191, 191, 191, 191, 191, 191});
  std::vector<uint8_t> out(MaxSliceBytes(2, 2));
  size_t size = PackRecords(tables, sym, out.data(), 2, 2);
  // 13 + T0 + T1 + T2 (2 entries) + T3 + T4 + 2 row lengths + 3 row bytes.
  EXPECT_EQ(size, 13u + 1 + 1 + 13 + 2 + 1 + 8 + 3);
  const uint8_t* lengths = out.data() + 13 + 1 + 1 + 13 + 2 + 1;
  EXPECT_EQ(GetU32(lengths), 3u);
  EXPECT_EQ(GetU32(lengths + 4), 0u);
  EXPECT_EQ(lengths[8], 0xFB);
  EXPECT_EQ(lengths[9], 0x77);  // bits 8..15: 1 | 1 1 0 | 1 1 1 | 0
  EXPECT_EQ(lengths[10], 0);
}

// A slice that uses all 256 DC values cannot list them; one moves to its neighbour.
TEST(Huffman, DcAlphabetIsKeptBelow256) {
  std::vector<uint8_t> sym;
  std::vector<uint32_t> counts(kCountsSize, 0);
  for (int d = 0; d < 256; ++d) {
    // A coded plane: block 0 with DC d, blocks 1..15 with difference +1 to d, N = 1 each.
    sym.push_back(1);
    sym.push_back(uint8_t(d));
    sym.push_back(0);
    ++counts[kTableOffset[2] + d];
    ++counts[kTableOffset[0] + 1];
    for (int b = 1; b < 16; ++b) {
      sym.push_back(1);
      int diff = (b == 1 || b == 4) ? (d == 255 ? -1 : 1) : 0;
      sym.push_back(uint8_t(diff));
      sym.push_back(uint8_t(diff >> 8));
      ++counts[kTableOffset[3] + diff + 255];
      ++counts[kTableOffset[0] + 1];
    }
  }
  counts[kTableOffset[2] + 7] += 5;  // 0 is the rarest and moves to 1
  std::vector<uint16_t> tokens = TokensOfRecords(sym, 1, 256)[0];
  ASSERT_TRUE(LimitDcAlphabet(tokens.data(), tokens.data() + tokens.size(), counts.data()));
  sym = RecordsOfTokens(tokens.data(), tokens.data() + tokens.size());
  EXPECT_EQ(counts[kTableOffset[2] + 0], 0u);
  EXPECT_EQ(counts[kTableOffset[2] + 1], 2u);
  EXPECT_EQ(sym[1], 1);                                         // block 0 of the first plane now has DC 1
  EXPECT_EQ(int16_t(GetU16(sym.data() + 4)), 0);                // block 1 keeps its DC: 1 - 1
  EXPECT_EQ(counts[kTableOffset[3] + 255 + 0], 13u * 256 + 2);  // blocks 1 and 4 of the moved plane
}

TEST(Encoder, SliceCountFollowsTheProcessors) {
  EXPECT_EQ(TVideoEncoder::SliceCount(8, 68), 4);
  EXPECT_EQ(TVideoEncoder::SliceCount(16, 68), 8);
  EXPECT_EQ(TVideoEncoder::SliceCount(4, 45), 4);
  EXPECT_EQ(TVideoEncoder::SliceCount(512, 200), 135);
  EXPECT_EQ(TVideoEncoder::SliceCount(8, 2), 1);
  EXPECT_EQ(TVideoEncoder::SliceCount(8, 1), 1);
}

// The black 16 x 32 keyframe at QStep 0: 79 bytes, byte for byte.
TEST(Encoder, BlackKeyframeGoldenBytes) {
  TVideoEncoder e;
  ASSERT_EQ(e.StartEncode(16, 32, 0, true), 16 * 32 * 4);
  TPicture black(16, 32);
  EXPECT_EQ(EncodeOne(e, black, true), BlackKeyframe());
  // The same picture again is unchanged: size 0.
  std::vector<uint8_t> out(e.MaxFrameSize(), 0xAA);
  EXPECT_EQ(e.Encode(false, black.Data(), black.Stride(), out.data()), 0);
  EXPECT_EQ(GetU32(out.data()), 0u);
  // A keyframe is never empty.
  EXPECT_EQ(EncodeOne(e, black, true).size(), 79u);
}

TEST(Encoder, RefusesPicturesNoDecoderReads) {
  TVideoEncoder e;
  for (auto [w, h, q] :
       std::vector<std::tuple<int, int, int>>{{0, 10, 0}, {10, 0, 0}, {640, 2161, 0}, {20000, 8, 0}, {64, 64, 36}}) {
    EXPECT_EQ(e.StartEncode(w, h, q, true), 0) << w << " x " << h;
    EXPECT_FALSE(e.ErrorText.isEmpty());
  }
  EXPECT_GT(e.StartEncode(640, 2160, 35, true), 0);
  EXPECT_GT(e.StartEncode(1, 1, 0, true), 0);
}

// Geometry edge cases and the worst input: every frame parses and fits the promised size.
TEST(Encoder, FramesAreWellFormedForOddSizesAndNoise) {
  std::mt19937 r(3);
  for (auto [w, h] : std::vector<std::pair<int, int>>{{16, 16}, {33, 17}, {48, 32}, {1366, 40}, {100, 8}}) {
    for (int q : {0, 35}) {
      TVideoEncoder e;
      e.MultiThread = true;
      ASSERT_GT(e.StartEncode(w, h, q, true), 0);
      TPicture p(w, h);
      p.Noise(r);
      std::vector<uint8_t> f = EncodeOne(e, p, true);
      TParsedFrame pf = ParseFrame(f.data(), f.size());
      ASSERT_TRUE(pf.Ok) << w << " x " << h << " q " << q;
      EXPECT_LE(f.size(), e.MaxFrameSize());
      int rows = 0;
      for (auto& s : pf.Slice) {
        rows += s.Rows;
        EXPECT_EQ(s.MbPerRow, (w + 15) / 16);
        EXPECT_LE(s.TableCount[2], 255);
        for (int t = 0; t < 5; ++t) EXPECT_LE(s.Longest[t], 31);
      }
      EXPECT_EQ(rows, (h + 15) / 16);
      EXPECT_EQ(pf.QStep, q);
    }
  }
}

// The padding right of and below an odd-sized picture is coded as black whatever the memory held
// before: an encoder started on memory that was just filled with white and freed gives the same
// bytes as one on fresh memory, for ARGB and for YUY2 (mid grey there).
TEST(Encoder, PaddingIsTheSameWhateverTheMemoryHeld) {
  std::mt19937 r(5);
  for (const bool argb : {true, false}) {
    for (auto [w, h] : std::vector<std::pair<int, int>>{{33, 17}, {1366, 40}, {100, 9}}) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << (argb ? " ARGB" : " YUY2"));
      TPicture p(w, h);
      p.Noise(r);
      std::vector<uint8_t> first;
      {
        TVideoEncoder e;
        ASSERT_GT(e.StartEncode(w, h, 0, argb), 0);
        first = EncodeOne(e, p, true);
      }
      for (int i = 0; i < 4; ++i) {
        // Blocks of the sizes the encoder asks for, left white where it will look next.
        std::vector<std::unique_ptr<uint8_t[]>> dirty;
        for (size_t n : {size_t(RoundUp16(w)) * RoundUp16(h) * 4 + 16, size_t(1) << 20}) {
          dirty.emplace_back(new uint8_t[n]);
          std::memset(dirty.back().get(), 0xff, n);
        }
        dirty.clear();
        TVideoEncoder e;
        ASSERT_GT(e.StartEncode(w, h, 0, argb), 0);
        EXPECT_EQ(EncodeOne(e, p, true), first) << i;
      }
    }
  }
}

// A busy sequence's bytes, as the files recorded so far hold them: text, a scroll of three lines
// a frame, a film-like noisy patch, a keyframe, a still frame, at QStep 0 and 8, coded on every
// path, one thread and many, copied and in place. Five macroblock rows give four slices on any
// machine. A change of this hash is a change of the recorded files.
TEST(Encoder, BusySequenceGoldenHash) {
  const int w = 200, h = 80;
  std::vector<TPicture> seq;
  std::mt19937 r(23);
  TPicture page(w, 3 * h, 0xFFF0F0F0u);
  page.Text(7, 0, 0, w, 3 * h);
  for (int i = 0; i < 12; ++i) {
    TPicture p(w, h, 0xFF202830u);
    for (int y = 0; y < h - 20; ++y) std::memcpy(p.Row(y), page.Row(y + 3 * i), size_t(w) * 4);
    p.Noise(r, 120, 30, 50, 40);
    seq.push_back(i == 9 ? seq.back() : p);
  }
  for (int q : {0, 8}) {
    for (TKernelPath path : {TKernelPath::kpScalar, TKernelPath::kpSSSE3, TKernelPath::kpAVX2}) {
      if (!GetEncoderKernels(path)) continue;
      for (int m = 0; m < 4; ++m) {
        const bool multi = m & 1, inPlace = m & 2;
        TVideoEncoder e;
        e.MultiThread = multi;
        e.Kernels = GetEncoderKernels(path);
        ASSERT_GT(e.StartEncode(w, h, q, true), 0);
        std::vector<uint8_t> out(e.MaxFrameSize());
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < seq.size(); ++i) {
          const uint8_t* previous = inPlace && i > 0 ? seq[i - 1].Data() : nullptr;
          const int n = e.Encode(i == 0 || i == 6, seq[i].Data(), seq[i].Stride(), out.data(), previous);
          for (int k = 0; k < n; ++k) hash = (hash ^ out[size_t(k)]) * 1099511628211ull;
        }
        EXPECT_EQ(hash, q == 0 ? 0x524b4117b9268a61ull : 0xc4abadd7739205eaull)
            << "QStep " << q << ", path " << int(path) << (multi ? ", threads" : ", one thread")
            << (inPlace ? ", in place" : ", copied");
      }
    }
  }
}

// A changed area in a delta frame touches only its rows; one thread and many give the same bytes;
// the scalar kernels give the same bytes as the vector ones.
TEST(Encoder, ThreadsAndKernelPathsGiveIdenticalFrames) {
  const int w = 1366, h = 200;
  std::vector<TPicture> seq;
  std::mt19937 r(11);
  TPicture base(w, h, 0xFF2050A0u);
  base.Text(1, 0, 0, 700, 200);
  seq.push_back(base);
  for (int i = 1; i < 6; ++i) {
    TPicture p = seq.back();
    p.Text(uint32_t(i + 10), 100 + 30 * i, 40, 300, 60);
    if (i == 3) p.Noise(r, 1000, 150, 50, 30);
    seq.push_back(p);
  }
  seq.push_back(seq.back());  // unchanged
  auto run = [&](bool mt, TKernelPath path, int budgetMs = 0) {
    TVideoEncoder e;
    e.MultiThread = mt;
    e.FrameBudgetMs = budgetMs;
    e.Kernels = GetEncoderKernels(path);
    EXPECT_GT(e.StartEncode(w, h, 4, true), 0);
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < seq.size(); ++i) frames.push_back(EncodeOne(e, seq[i], i == 0));
    return frames;
  };
  auto single = run(false, TKernelPath::kpScalar);
  EXPECT_EQ(single.back().size(), 0u);
  for (size_t i = 0; i + 1 < single.size(); ++i) {
    TParsedFrame pf = ParseFrame(single[i].data(), single[i].size());
    ASSERT_TRUE(pf.Ok) << i;
    EXPECT_EQ(pf.Keyframe, i == 0);
  }
  // Frame 1 changed only rows 2..5 of 13 (new strokes on lines 42..92): other rows store nothing.
  TParsedFrame f1 = ParseFrame(single[1].data(), single[1].size());
  std::vector<uint32_t> lengths;
  for (auto& s : f1.Slice) lengths.insert(lengths.end(), s.RowLengths.begin(), s.RowLengths.end());
  for (size_t row = 0; row < lengths.size(); ++row) EXPECT_EQ(lengths[row] != 0, row >= 2 && row <= 5) << row;
  for (TKernelPath p : {TKernelPath::kpScalar, TKernelPath::kpSSSE3, TKernelPath::kpAVX2}) {
    if (!GetEncoderKernels(p)) continue;
    EXPECT_EQ(run(true, p), single) << int(p);
    // A budget sets each frame's thread count from the last frame's time: any count, same bytes.
    EXPECT_EQ(run(true, p, 1), single) << int(p);
  }
}

// A caller that keeps its last picture has it compared where it lies, and the picture coded
// there: the bytes are those of the encoder's own copy, for changes anywhere (the macroblocks
// past the right and bottom edges too, a change of the fourth byte alone), on every path and
// thread count, and whenever the kept picture is missing or is not the last one given.
TEST(Encoder, CodingInPlaceGivesTheBytesOfTheCopy) {
  enum TKept { kKept, kNone, kOlder };
  struct TCase {
    const char* Name;
    int Width, Height;
    bool Argb;
  };
  const std::vector<TCase> cases = {
      {"ARGB, edges right and below", 1366, 200, true},
      {"ARGB, one macroblock row", 33, 10, true},
      {"ARGB, whole macroblocks", 64, 48, true},
      {"YUY2, edges right and below", 100, 40, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each picture in memory of its own, as the grabber hands them out.
    std::vector<TPicture> seq;
    std::vector<bool> keyframe;
    std::mt19937 r(17);
    // A YUY2 pixel takes two bytes: a picture of half the width in four-byte pixels.
    TPicture p(c.Argb ? c.Width : c.Width / 2, c.Height, 0xFF2050A0u);
    const int w = p.Width;
    p.Text(1, 0, 0, w, c.Height);
    auto add = [&](bool AKey = false) {
      seq.push_back(p);
      keyframe.push_back(seq.size() == 1 || AKey);
    };
    add();
    p.Fill(w - 1, c.Height - 1, 1, 1, 0xFF00FF00u);  // the last pixel: a macroblock at both edges
    add();
    p.Fill(w - 1, 0, 1, 1, 0xFFFF0000u);  // the top right pixel
    add();
    add();                           // unchanged
    p.Row(c.Height / 2)[3] ^= 0x55;  // the fourth byte alone
    add();
    p.Text(5, w / 3, c.Height / 4, w / 2, c.Height / 2);
    add(true);
    p.Noise(r, 0, c.Height - 3, w, 3);
    add();
    const std::vector<uint8_t> before = p.Pixels;
    p.Fill(0, 0, 1, 1, 0xFF123456u);
    add();
    p.Pixels = before;  // back as two pictures ago
    add();
    add();
    // Macroblocks of one colour, which in place are compared with their colour: a change of the
    // first pixel's blue in one, of the last pixel's red (a YUY2 pair's second Y) in another, a new
    // colour for all, then one pixel of the old colour in a macroblock that had just moved (in
    // place one of one colour is compared all the same), put back, and the old colour for all.
    p.Fill(0, 0, w, std::min(c.Height, 32), 0xFF405060u);
    add();
    add();
    p.Row(5)[4 * 17] ^= 0x40;
    add();
    p.Row(std::min(c.Height, 16) - 1)[4 * std::min(w, 48) - 2] ^= 0x40;
    add();
    p.Fill(0, 0, w, std::min(c.Height, 32), 0xFF60A0C0u);
    add();
    p.Fill(20, 2, 1, 1, 0xFF405060u);
    add();
    p.Fill(20, 2, 1, 1, 0xFF60A0C0u);
    add();
    p.Fill(0, 0, w, std::min(c.Height, 32), 0xFF405060u);
    add();
    add();
    auto run = [&](const TEncoderKernels* AKernels, bool AMulti, const std::vector<TKept>& AKept) {
      TVideoEncoder e;
      e.MultiThread = AMulti;
      e.Kernels = AKernels;
      EXPECT_GT(e.StartEncode(c.Width, c.Height, 2, c.Argb), 0);
      std::vector<std::vector<uint8_t>> frames;
      std::vector<uint8_t> out(e.MaxFrameSize());
      for (size_t i = 0; i < seq.size(); ++i) {
        const TKept kept = AKept.empty() ? kNone : AKept[std::min(i, AKept.size() - 1)];
        const uint8_t* previous = i == 0 || kept == kNone ? nullptr
                                  : kept == kKept         ? seq[i - 1].Data()
                                                          : seq[i >= 2 ? i - 2 : 0].Data();
        const int n = e.Encode(keyframe[i], seq[i].Data(), seq[i].Stride(), out.data(), previous);
        frames.emplace_back(out.begin(), out.begin() + n);
      }
      return frames;
    };
    const auto copied = run(GetEncoderKernels(TKernelPath::kpScalar), false, {});
    // The edge pixels changed frames 1 and 2, and the pixel put back frame 8; frame 3 and the
    // last are unchanged.
    EXPECT_FALSE(copied[1].empty());
    EXPECT_FALSE(copied[2].empty());
    EXPECT_TRUE(copied[3].empty());
    EXPECT_FALSE(copied[8].empty());
    EXPECT_TRUE(copied.back().empty());
    for (TKernelPath path : {TKernelPath::kpScalar, TKernelPath::kpSSSE3, TKernelPath::kpAVX2}) {
      const TEncoderKernels* k = GetEncoderKernels(path);
      if (!k) continue;
      for (bool multi : {false, true}) {
        SCOPED_TRACE(testing::Message() << "path " << int(path) << (multi ? ", threads" : ", one thread"));
        EXPECT_EQ(run(k, multi, {kKept}), copied);
        // Lost after frames coded in place: the encoder's copy is out of date then, and in frame 8
        // it holds frame 6, which matches it where frame 7 changed.
        EXPECT_EQ(run(k, multi, {kNone, kKept, kNone, kKept, kKept, kOlder, kNone, kKept, kNone, kKept}), copied);
        // A picture other than the last one given, in frame 8 the one that matches it.
        EXPECT_EQ(run(k, multi, {kNone, kKept, kOlder, kKept, kKept, kKept, kKept, kNone, kOlder, kKept}), copied);
      }
    }
  }
}

class WriterTest : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString Name(const char* AName) { return FDir.filePath(QString::fromLatin1(AName)); }
  static QByteArray Read(const QString& AFile) {
    QFile f(AFile);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
};

TEST_F(WriterTest, GoldenFileOfOneBlackFrame) {
  TVideoWriterQVC w;
  ASSERT_TRUE(w.StartWrite(16, 32, 0, 1000, Name("black"), true));
  TPicture black(16, 32);
  EXPECT_EQ(w.AddFrame(black.Data(), black.Stride(), 0), 79);
  ASSERT_TRUE(w.StopWrite(1000));
  const QByteArray file = Read(Name("black.qvf"));
  // Every byte: the header (index at 99, 46 bytes long), the frame, its time 0, the index.
  std::vector<uint8_t> want = Bytes({99, 0, 0, 0, 0, 0, 0, 0, 46, 0, 0, 0, 0, 0, 0, 0});
  const std::vector<uint8_t> frame = BlackKeyframe();
  want.insert(want.end(), frame.begin(), frame.end());
  const std::vector<uint8_t> rest =
      Bytes({0, 0, 0, 0, 'v', 'a', 'r', 'n', 'h', 'o', 0x20, 0x01, 16, 0,  0, 0, 32, 0, 0, 0, 0, 0xe8, 3, 0, 0,
             1, 0, 0, 0, 1,   0,   0,   0,   1,   0,   0,    0,    0,  16, 0, 0, 0,  0, 0, 0, 0, 79,   0, 0, 0});
  want.insert(want.end(), rest.begin(), rest.end());
  ASSERT_EQ(want.size(), 145u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), want);
}

TEST_F(WriterTest, EmptyRecordingHasHeaderAndIndexOnly) {
  TVideoWriterQVC w;
  ASSERT_TRUE(w.StartWrite(64, 48, 5, 1000, Name("empty"), true));
  ASSERT_TRUE(w.StopWrite(0));
  QByteArray file = Read(Name("empty.qvf"));
  ASSERT_EQ(file.size(), 41);
  auto* p = reinterpret_cast<const uint8_t*>(file.constData());
  EXPECT_EQ(GetU64(p), 16u);
  EXPECT_EQ(GetU64(p + 8), 25u);
}

// Batches end after 60 stored frames or past MaxBytes; the first frame of a batch is a keyframe;
// unchanged pictures store nothing and get no id.
TEST_F(WriterTest, BatchesAndKeyframes) {
  TVideoWriterQVC w;
  ASSERT_TRUE(w.StartWrite(64, 32, 2, 1000, Name("batches"), true));
  TPicture p(64, 32);
  int stored = 0;
  for (int i = 0; i < 130; ++i) {
    if (i % 2 == 0) p.Fill(i % 64, 0, 1, 32, 0xFF000000u | uint32_t(i * 977));
    int n = w.AddFrame(p.Data(), p.Stride(), i * 10);
    // After the 60th stored frame (i = 118) a batch ends: the same picture then comes as keyframe.
    EXPECT_EQ(n > 0, i % 2 == 0 || i == 119) << i;
    stored += n > 0;
  }
  // Past MaxBytes the batch ends early.
  w.MaxBytes = 1;
  p.Fill(0, 0, 64, 32, 0xFF102030u);
  EXPECT_GT(w.AddFrame(p.Data(), p.Stride(), 2000), 0);
  p.Fill(0, 0, 64, 32, 0xFF304050u);
  EXPECT_GT(w.AddFrame(p.Data(), p.Stride(), 2010), 0);
  stored += 2;
  const std::vector<TFrameHeader> frames = w.Frames();
  ASSERT_TRUE(w.StopWrite(2020));
  ASSERT_EQ(stored, 68);
  QByteArray file = Read(Name("batches.qvf"));
  auto* d = reinterpret_cast<const uint8_t*>(file.constData());
  uint64_t indexOffset = GetU64(d);
  ASSERT_EQ(GetU64(d + 8), 25u + 21u * 68);
  ASSERT_EQ(indexOffset + 25 + 21 * 68, uint64_t(file.size()));
  const uint8_t* e = d + indexOffset + 25;
  uint64_t expectOffset = 16;
  for (int i = 1; i <= 68; ++i, e += 21) {
    EXPECT_EQ(GetU32(e), uint32_t(i));
    bool key = e[4] != 0;
    EXPECT_EQ(key, i == 1 || i == 61 || i == 68) << i;
    EXPECT_EQ(GetU64(e + 9), expectOffset);
    uint32_t size = GetU32(e + 17);
    EXPECT_EQ(GetU32(d + expectOffset), size);
    EXPECT_EQ(GetU32(d + expectOffset + size), GetU32(e + 5));
    expectOffset += size + 4;
  }
  EXPECT_EQ(expectOffset, indexOffset);
  EXPECT_EQ(frames[2].TimeMs, 20);
}

// The batch buffer is sized from MaxBytes at the start. Raised later, MaxBytes no longer ends a
// batch before the buffer is full: the batch then ends early, and every frame lands whole.
TEST_F(WriterTest, MaxBytesRaisedAfterTheStartNeverOverrunsTheBatchBuffer) {
  TVideoWriterQVC w;
  w.MaxBytes = 1000;
  ASSERT_TRUE(w.StartWrite(64, 64, 0, 1000, Name("raised"), true));
  w.MaxBytes = 1000000000;
  w.MaxNrFrames = 1000000;
  std::mt19937 r(5);
  TPicture p(64, 64);
  const int count = 40;
  std::vector<int> sizes;
  for (int i = 0; i < count; ++i) {
    p.Noise(r);
    sizes.push_back(w.AddFrame(p.Data(), p.Stride(), 10 * i));
    ASSERT_GT(sizes.back(), 0) << i;
  }
  ASSERT_TRUE(w.StopWrite(10 * count));
  const QByteArray file = Read(Name("raised.qvf"));
  auto* d = reinterpret_cast<const uint8_t*>(file.constData());
  const uint64_t indexOffset = GetU64(d);
  ASSERT_EQ(indexOffset + 25 + 21 * count, uint64_t(file.size()));
  const uint8_t* e = d + indexOffset + 25;
  uint64_t at = 16;
  int keyframes = 0;
  for (int i = 0; i < count; ++i, e += 21) {
    SCOPED_TRACE(i);
    ASSERT_EQ(GetU64(e + 9), at);
    const uint32_t size = GetU32(e + 17);
    ASSERT_EQ(size, uint32_t(sizes[size_t(i)]));
    EXPECT_TRUE(ParseFrame(d + at, size).Ok);
    EXPECT_EQ(GetU32(d + at + size), uint32_t(10 * i));
    keyframes += e[4];
    at += size + 4;
  }
  EXPECT_EQ(at, indexOffset);
  EXPECT_GT(keyframes, 1);  // batches ended on the buffer's room
}

TEST_F(WriterTest, RefusedSizeAndUnwritableFolder) {
  TVideoWriterQVC w;
  EXPECT_FALSE(w.StartWrite(1920, 2400, 0, 1000, Name("tall"), true));
  EXPECT_FALSE(w.ErrorText.isEmpty());
  EXPECT_FALSE(QFile::exists(Name("tall.qvf")));
  EXPECT_FALSE(w.StartWrite(64, 64, 0, 1000, Name("missing/folder/x"), true));
  EXPECT_FALSE(w.ErrorText.isEmpty());
  TPicture p(64, 64);
  EXPECT_EQ(w.AddFrame(p.Data(), p.Stride(), 0), 0);
  EXPECT_FALSE(w.StopWrite(0));
}
