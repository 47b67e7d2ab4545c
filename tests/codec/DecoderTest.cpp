// The reading side of the screen codec: decoder kernels, Huffman decoding, the decoder and the
// recorded-video reader.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <cmath>
#include <random>

#include "CodecTestUtil.h"
#include "TestSupport.h"
#include "codec/UCodecFormat.h"
#include "codec/UDecoderKernels.h"
#include "codec/UHuffman.h"
#include "codec/UVideoDecoder.h"
#include "codec/UVideoEncoder.h"
#include "codec/UVideoReaderQVC.h"
#include "codec/UVideoWriterQVC.h"

using namespace codec;

namespace {

std::vector<const TDecoderKernels*> AllDecoderPaths() {
  std::vector<const TDecoderKernels*> v;
  for (TKernelPath p : {TKernelPath::kpScalar, TKernelPath::kpSSSE3, TKernelPath::kpAVX2})
    if (const TDecoderKernels* k = GetDecoderKernels(p)) v.push_back(k);
  return v;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t pixels) {
  double se = 0;
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      double d = double(a[4 * i + c]) - b[4 * i + c];
      se += d * d;
    }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * 3 * double(pixels) / se);
}

}  // namespace

TEST(DecoderKernels, ColourConversionVectors) {
  struct TCase {
    int Y, U, V, B, G, R;
  };
  const TCase cases[] = {{16, 128, 128, 0, 0, 0},        {235, 128, 128, 255, 255, 255}, {128, 128, 128, 130, 130, 130},
                         {126, 128, 128, 128, 128, 128}, {63, 102, 240, 3, 1, 255},      {32, 240, 118, 243, 0, 1},
                         {0, 128, 128, 0, 0, 0},         {255, 128, 128, 255, 255, 255}};
  for (const TDecoderKernels* k : AllDecoderPaths()) {
    for (const TCase& c : cases) {
      alignas(16) uint8_t src[48], planes[768];
      std::memset(src, c.Y, 16);
      std::memset(src + 16, c.U, 16);
      std::memset(src + 32, c.V, 16);
      uint8_t px[64];
      k->YuvToArgb16(src, px, 16);
      EXPECT_EQ(std::vector<int>({px[60], px[61], px[62], px[63]}), std::vector<int>({c.B, c.G, c.R, 255}))
          << "path " << int(k->Path) << " Y " << c.Y;
      std::memset(planes, c.Y, 256);
      std::memset(planes + 256, c.U, 256);
      std::memset(planes + 512, c.V, 256);
      std::vector<uint8_t> pic(16 * 80, 0);
      k->MacroblockPlanesToArgb(planes, pic.data(), 80);
      EXPECT_EQ(std::vector<int>({pic[15 * 80 + 60], pic[15 * 80 + 61], pic[15 * 80 + 62]}),
                std::vector<int>({c.B, c.G, c.R}));
      EXPECT_EQ(pic[15 * 80 + 64], 0);  // nothing past the macroblock
    }
  }
}

TEST(DecoderKernels, DequantisationVectors) {
  for (const TDecoderKernels* k : AllDecoderPaths()) {
    alignas(16) int16_t coef[256] = {};
    alignas(16) uint8_t out[256];
    for (int q = 0; q <= 35; ++q) {
      EXPECT_EQ(k->DequantInverseTransformPlane(coef, out, q), out + 256);
      EXPECT_EQ(std::count(out, out + 256, 0), 256);
    }
    // A block with only a DC c gives 16 samples of c at 0, 2c at 6, 4c at 12, 8c at 18.
    for (auto [q, mul] : std::vector<std::pair<int, int>>{{0, 1}, {6, 2}, {12, 4}, {18, 8}}) {
      for (int b = 0; b < 16; ++b) coef[16 * b] = 20;
      k->DequantInverseTransformPlane(coef, out, q);
      EXPECT_EQ(std::count(out, out + 256, 20 * mul), 256) << q;
    }
    for (int b = 0; b < 16; ++b) coef[16 * b] = 200;
    k->DequantInverseTransformPlane(coef, out, 0);
    EXPECT_EQ(std::count(out, out + 256, 200), 256);
    for (int b = 0; b < 16; ++b) coef[16 * b] = 5;
    k->DequantInverseTransformPlane(coef, out, 35);
    EXPECT_EQ(std::count(out, out + 256, 255), 256);
    // Negative samples clamp to 0: DC 0 and -128 at scan position 1.
    std::memset(coef, 0, sizeof coef);
    coef[1] = -128;
    k->DequantInverseTransformPlane(coef, out, 0);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(std::vector<int>({out[16 * y], out[16 * y + 1], out[16 * y + 2], out[16 * y + 3]}),
                std::vector<int>({0, 0, 80, 160}));
  }
}

TEST(DecoderKernels, Yuy2Unpacking) {
  for (const TDecoderKernels* k : AllDecoderPaths()) {
    alignas(16) uint8_t src[32], dst[48];
    for (int i = 0; i < 32; ++i) src[i] = uint8_t(i);
    k->Yuy2ToPlanar16(src, dst, 16);
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(dst[x], 2 * x);
      EXPECT_EQ(dst[16 + x], 4 * (x / 2) + 1);
      EXPECT_EQ(dst[32 + x], 4 * (x / 2) + 3);
    }
  }
}

TEST(DecoderKernels, AllPathsBitIdenticalOnRandomInput) {
  const TDecoderKernels& ref = *GetDecoderKernels(TKernelPath::kpScalar);
  std::mt19937 r(5);
  for (int round = 0; round < 2000; ++round) {
    alignas(16) int16_t coef[256];
    for (int i = 0; i < 256; ++i) {
      int kind = round % 3;
      // Levels of real streams, and now and then any 16-bit DC a damaged stream can carry.
      coef[i] = int16_t(i % 16 == 0 ? (kind == 2 ? int(r() % 65536) - 32768 : int(r() % 256))
                                    : (r() % 3 == 0 ? int(r() % 256) - 128 : 0));
    }
    const int q = int(r() % 36);
    alignas(16) uint8_t planesRef[768], planes[768];
    for (int i = 0; i < 768; ++i) planesRef[i] = planes[i] = uint8_t(r());
    ref.DequantInverseTransformPlane(coef, planesRef, q);
    std::vector<uint8_t> picRef(16 * 64), pic(16 * 64);
    ref.MacroblockPlanesToArgb(planesRef, picRef.data(), 64);
    for (const TDecoderKernels* k : AllDecoderPaths()) {
      k->DequantInverseTransformPlane(coef, planes, q);
      ASSERT_EQ(0, std::memcmp(planes, planesRef, 256)) << "path " << int(k->Path) << " round " << round;
      std::memcpy(planes + 256, planesRef + 256, 512);
      k->MacroblockPlanesToArgb(planes, pic.data(), 64);
      ASSERT_EQ(pic, picRef) << "path " << int(k->Path);
    }
  }
}

namespace {

// What a symbol stream decodes to: 256 coefficients per plane, scan order per block; unchanged
// planes keep AOld.
std::vector<int16_t> ExpectedCoefficients(const std::vector<uint8_t>& sym, int planes,
                                          const std::vector<int16_t>& AOld) {
  std::vector<int16_t> c = AOld;
  size_t s = 0;
  for (int p = 0; p < planes; ++p) {
    int16_t* pl = c.data() + 256 * p;
    if (sym[s] == kSymUnchanged) {
      ++s;
      continue;
    }
    std::fill(pl, pl + 256, 0);
    if (sym[s] == kSymFlat) {
      for (int b = 0; b < 16; ++b) pl[16 * b] = sym[s + 1];
      s += 2;
      continue;
    }
    int16_t dc[16];
    for (int b = 0; b < 16; ++b) {
      int n = sym[s];
      int diff = int16_t(GetU16(&sym[s + 1]));
      dc[b] = b == 0 ? int16_t(sym[s + 1]) : int16_t(dc[(b & 3) ? b - 1 : b - 4] + diff);
      pl[16 * b] = dc[b];
      s += 3;
      int pos = 0;
      for (int i = 1; i < n; ++i, s += 2) {
        pos += sym[s];
        pl[16 * b + pos] = int8_t(sym[s + 1]);
      }
    }
  }
  return c;
}

}  // namespace

// Random symbol streams with skewed statistics (long code words that need the decoder's tree)
// pack and unpack to exactly the coefficients they describe.
TEST(HuffmanDecode, PackedSlicesDecodeToTheirSymbols) {
  std::mt19937 r(17);
  for (int round = 0; round < 40; ++round) {
    const int mbw = 1 + int(r() % 6), rows = 1 + int(r() % 3);
    std::vector<uint8_t> sym;
    std::vector<uint32_t> counts(kCountsSize, 0);
    auto skewed = [&](int lo, int hi) {
      // Mostly lo, rarely far away: lengths up to the low 20s.
      int span = hi - lo + 1;
      int v = lo;
      while (v < hi && r() % 3 != 0) ++v;
      return (round % 2) ? lo + int(r() % span) : v;
    };
    for (int p = 0; p < 3 * mbw * rows; ++p) {
      int kind = int(r() % 4);
      if (kind == 0) {
        sym.push_back(kSymUnchanged);
        continue;
      }
      if (kind == 1) {
        int d = 1 + int(r() % 255);
        sym.insert(sym.end(), {kSymFlat, uint8_t(d)});
        ++counts[kTableOffset[2] + d];
        continue;
      }
      int dc[16];
      for (int b = 0; b < 16; ++b) {
        size_t head = sym.size();
        sym.insert(sym.end(), {0, 0, 0});
        dc[b] = b == 0 ? int(r() % 256) : std::clamp(dc[(b & 3) ? b - 1 : b - 4] + skewed(0, 40) - 20, 0, 255);
        if (b == 0) {
          sym[head + 1] = uint8_t(dc[0]);
          ++counts[kTableOffset[2] + dc[0]];
        } else {
          int diff = dc[b] - dc[(b & 3) ? b - 1 : b - 4];
          PutU16(&sym[head + 1], uint16_t(int16_t(diff)));
          ++counts[kTableOffset[3] + diff + 255];
        }
        int pos = 0, n = 1;
        while (pos < 15 && r() % 2) {
          int run = std::min(15 - pos, 1 + skewed(0, 14));
          pos += run;
          int level = skewed(1, 255);
          sym.insert(sym.end(), {uint8_t(run), uint8_t(level)});
          ++counts[kTableOffset[1] + run];
          ++counts[kTableOffset[4] + level];
          ++n;
        }
        sym[head] = uint8_t(n);
        ++counts[kTableOffset[0] + n];
      }
    }
    TSliceCodeTables tables{};
    for (int n = 0; n < kTableCount; ++n)
      BuildHuffmanCodes(counts.data() + kTableOffset[n], kAlphabet[n], tables.Table(n), kMaxLength[n]);
    std::vector<uint8_t> slice(MaxSliceBytes(rows, mbw));
    size_t size = PackRecords(tables, sym, slice.data(), rows, mbw);
    TSliceDecodeTables dt;
    const uint8_t* lengths = BuildDecodeTables(slice.data(), slice.data() + size, dt);
    ASSERT_NE(lengths, nullptr);
    std::vector<int16_t> old(size_t(256) * 3 * mbw * rows, 7), got = old;
    std::vector<uint8_t> changed(size_t(mbw) * rows, 0);
    const uint8_t* bits = lengths + 4 * rows;
    for (int row = 0; row < rows; ++row) {
      uint32_t len = GetU32(lengths + 4 * row);
      if (len) {
        ASSERT_TRUE(DecodeMacroblockRow(bits, bits + len, got.data() + size_t(256) * 3 * mbw * row, dt, 3 * mbw,
                                        changed.data() + mbw * row));
      }
      bits += len;
    }
    ASSERT_EQ(got, ExpectedCoefficients(sym, 3 * mbw * rows, old)) << "round " << round;
  }
}

namespace {

// The row bit strings of a slice written one bit at a time, straight from the format: the oracle
// for the packer's accumulator.
std::vector<std::vector<uint8_t>> RowsBitByBit(const TSliceCodeTables& ATables, const std::vector<uint8_t>& sym,
                                               int ARows, int AMbPerRow) {
  std::vector<std::vector<uint8_t>> rows;
  size_t s = 0;
  for (int r = 0; r < ARows; ++r) {
    std::vector<bool> bits;
    bool changed = false;
    auto put = [&](int n, int value) {
      const THuffmanCode& c = ATables.Table(n)[value];
      EXPECT_GT(c.Length, 0u) << "table " << n << " symbol " << value;
      for (uint32_t i = 0; i < c.Length; ++i) bits.push_back((c.Code >> i) & 1);
    };
    for (int p = 0; p < 3 * AMbPerRow; ++p) {
      if (sym[s] == kSymUnchanged) {
        bits.push_back(false);
        ++s;
        continue;
      }
      changed = true;
      bits.push_back(true);
      if (sym[s] == kSymFlat) {
        bits.push_back(true);
        put(2, sym[s + 1]);
        s += 2;
        continue;
      }
      bits.push_back(false);
      for (int b = 0; b < 16; ++b) {
        const int n = sym[s];
        put(0, n);
        if (b == 0)
          put(2, sym[s + 1]);
        else
          put(3, int16_t(GetU16(&sym[s + 1])) + 255);
        s += 3;
        for (int i = 1; i < n; ++i, s += 2) {
          put(1, sym[s]);
          put(4, sym[s + 1]);
        }
      }
    }
    std::vector<uint8_t> bytes;
    if (changed) {
      bytes.assign(bits.size() / 8 + 1, 0);
      for (size_t i = 0; i < bits.size(); ++i) bytes[i / 8] |= uint8_t(bits[i] << (i % 8));
    }
    rows.push_back(bytes);
  }
  return rows;
}

// Packs the stream, then checks the rows against the bit-by-bit writer and decodes them back.
void ExpectSliceRoundTrip(const TSliceCodeTables& ATables, const std::vector<uint8_t>& sym, int ARows,
                          int AMbPerRow) {
  std::vector<uint8_t> slice(MaxSliceBytes(size_t(ARows), size_t(AMbPerRow)));
  const size_t size = PackRecords(ATables, sym, slice.data(), ARows, AMbPerRow);
  ASSERT_LE(size + 8, slice.size());
  TSliceDecodeTables dt;
  const uint8_t* lengths = BuildDecodeTables(slice.data(), slice.data() + size, dt);
  ASSERT_NE(lengths, nullptr);
  const std::vector<std::vector<uint8_t>> want = RowsBitByBit(ATables, sym, ARows, AMbPerRow);
  const int planes = 3 * AMbPerRow;
  std::vector<int16_t> old(size_t(256) * planes * ARows, 7), got = old;
  std::vector<uint8_t> changed(size_t(AMbPerRow) * ARows, 0);
  const uint8_t* bits = lengths + 4 * ARows;
  for (int row = 0; row < ARows; ++row) {
    SCOPED_TRACE(row);
    const uint32_t len = GetU32(lengths + 4 * row);
    ASSERT_EQ(std::vector<uint8_t>(bits, bits + len), want[size_t(row)]);
    if (len) {
      ASSERT_TRUE(DecodeMacroblockRow(bits, bits + len, got.data() + size_t(256) * planes * row, dt, planes,
                                      changed.data() + size_t(AMbPerRow) * row));
    }
    bits += len;
  }
  ASSERT_EQ(bits, slice.data() + size);
  ASSERT_EQ(got, ExpectedCoefficients(sym, planes * ARows, old));
}

}  // namespace

// A run of unchanged planes leaves up to 31 bits pending in the packer; the coded or flat plane
// after it with the longest code words the format allows must still keep every bit.
TEST(HuffmanPack, LongCodeWordsAfterRunsOfUnchangedPlanes) {
  struct TCase {
    int T0Length, T2Length;
  } cases[] = {{15, 17}, {1, 31}, {15, 31}, {8, 24}};
  for (const TCase& c : cases) {
    for (int run = 0; run <= 40; ++run) {
      for (bool flat : {false, true}) {
        SCOPED_TRACE(testing::Message() << "T0 " << c.T0Length << ", T2 " << c.T2Length << ", " << run
                                        << " unchanged, " << (flat ? "flat" : "coded"));
        // One code word per table, its bits a mix of ones and zeros ending in a one (the bit an
        // overfull accumulator drops first); a DC of 116.
        auto code = [](uint32_t ABits, int ALength) {
          return THuffmanCode{(ABits & ((1u << ALength) - 1)) | (1u << (ALength - 1)), uint32_t(ALength)};
        };
        TSliceCodeTables tables{};
        tables.Table(0)[1] = code(0x5A5Bu, c.T0Length);
        tables.Table(2)[116] = code(0x6B5AD6B5u, c.T2Length);
        tables.Table(3)[255] = {1, 1};
        std::vector<uint8_t> sym(size_t(run), kSymUnchanged);
        if (flat) {
          sym.insert(sym.end(), {kSymFlat, 116});
        } else {
          sym.insert(sym.end(), {1, 116, 0});
          for (int b = 1; b < 16; ++b) sym.insert(sym.end(), {1, 0, 0});
        }
        const int mbw = (run + 1 + 2) / 3 + 1;  // and one more macroblock with a flat plane after it
        const int fill = 3 * mbw - run - 2;
        sym.insert(sym.end(), size_t(fill), kSymUnchanged);
        sym.insert(sym.end(), {kSymFlat, 116});
        ExpectSliceRoundTrip(tables, sym, 1, mbw);
      }
    }
  }
}

// Random slices with rows long enough for long runs of unchanged planes, over code tables whose
// code words reach the longest lengths of each table, every symbol drawn alike so that long code
// words are common.
TEST(HuffmanPack, RandomSlicesWithLongRowsMatchTheBitByBitWriter) {
  std::mt19937 r(29);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    // Each table gets Fibonacci-like counts over a random set of its symbols, so its code words
    // run from 1 bit to its longest length.
    TSliceCodeTables tables{};
    std::vector<std::vector<int>> used(kTableCount);
    const int first[kTableCount] = {1, 1, 0, 0, 1};
    for (int n = 0; n < kTableCount; ++n) {
      std::vector<int> symbols;
      for (int v = first[n]; v < kAlphabet[n]; ++v) symbols.push_back(v);
      std::shuffle(symbols.begin(), symbols.end(), r);
      const size_t take = std::min<size_t>(symbols.size(), 20 + r() % 30);
      symbols.resize(take);
      if (n == 1 && std::find(symbols.begin(), symbols.end(), 1) == symbols.end()) symbols.back() = 1;
      std::vector<uint32_t> counts(size_t(kAlphabet[n]), 0);
      uint64_t a = 1, b = 1;
      for (int v : symbols) {
        counts[size_t(v)] = uint32_t(std::min<uint64_t>(a, 0xFFFFFFFFu));
        const uint64_t next = a + b;
        a = b;
        b = next;
      }
      BuildHuffmanCodes(counts.data(), kAlphabet[n], tables.Table(n), kMaxLength[n]);
      used[size_t(n)] = symbols;
    }
    auto any = [&](int n) { return used[size_t(n)][r() % used[size_t(n)].size()]; };
    const int mbw = 40 + int(r() % 400), rows = 1 + int(r() % 3);
    std::vector<uint8_t> sym;
    int planes = 3 * mbw * rows;
    while (planes > 0) {
      if (r() % 2) {
        const int run = std::min(planes, int(r() % 41));
        sym.insert(sym.end(), size_t(run), kSymUnchanged);
        planes -= run;
        continue;
      }
      --planes;
      if (r() % 4 == 0) {
        sym.insert(sym.end(), {kSymFlat, uint8_t(any(2))});
        continue;
      }
      for (int b = 0; b < 16; ++b) {
        const size_t head = sym.size();
        sym.insert(sym.end(), {0, 0, 0});
        if (b == 0)
          sym[head + 1] = uint8_t(any(2));
        else
          PutU16(&sym[head + 1], uint16_t(int16_t(any(3) - 255)));
        // Runs that leave room for the pairs still to come; run 1 always fits.
        int n = any(0), pos = 0;
        for (int i = 1; i < n; ++i) {
          const int room = 15 - pos - (n - 1 - i);
          int run = any(1);
          if (run > room) run = 1;
          pos += run;
          sym.insert(sym.end(), {uint8_t(run), uint8_t(any(4))});
        }
        sym[head] = uint8_t(n);
      }
    }
    ExpectSliceRoundTrip(tables, sym, rows, mbw);
  }
}

// The packer puts three tokens (a code word, or a run's and a level's as one) between flushes
// when none is longer than 18 bits, two up to 28 bits, else one: at each edge, with the longest
// tokens following each other, every bit must still land where the bit-by-bit writer puts it.
TEST(HuffmanPack, TokensAtTheEdgesOfThreeTwoAndOneAFlush) {
  std::mt19937 r(41);
  for (int longest : {17, 18, 19, 28, 29, 31}) {
    SCOPED_TRACE(longest);
    // Fibonacci-like counts over k + 1 symbols give code words of 1 to k bits: T2 and T3 reach
    // the longest, T1 two bits and T4 the rest, so that a pair does too; T0 stops at 15 bits.
    TSliceCodeTables tables{};
    std::vector<std::vector<int>> used(kTableCount);
    const int first[kTableCount] = {1, 1, 0, 0, 1};
    const int bits[kTableCount] = {std::min(longest, 15), 2, longest, longest, longest - 2};
    for (int n = 0; n < kTableCount; ++n) {
      std::vector<uint32_t> counts(size_t(kAlphabet[n]), 0);
      uint64_t a = 1, b = 1;
      for (int v = first[n]; v < kAlphabet[n] && v - first[n] <= bits[n]; ++v) {
        counts[size_t(v)] = uint32_t(a);
        used[size_t(n)].push_back(v);
        const uint64_t next = a + b;
        a = b;
        b = next;
      }
      BuildHuffmanCodes(counts.data(), kAlphabet[n], tables.Table(n), kMaxLength[n]);
      uint32_t got = 0;
      for (int v : used[size_t(n)]) got = std::max(got, tables.Table(n)[v].Length);
      ASSERT_EQ(got, uint32_t(bits[n])) << "table " << n;
    }
    auto pick = [&](int n) {
      const std::vector<int>& u = used[size_t(n)];
      return r() % 4 ? u[u.size() - 1 - r() % std::min<size_t>(3, u.size())] : u[r() % u.size()];
    };
    const int mbw = 20, rows = 2;
    std::vector<uint8_t> sym;
    for (int p = 0; p < 3 * mbw * rows; ++p) {
      const int kind = int(r() % 5);
      if (kind == 0) {
        sym.push_back(kSymUnchanged);
      } else if (kind == 1) {
        sym.insert(sym.end(), {kSymFlat, uint8_t(pick(2))});
      } else {
        for (int b = 0; b < 16; ++b) {
          const int n = pick(0);
          const int dc = b == 0 ? pick(2) : pick(3) - 255;
          sym.insert(sym.end(), {uint8_t(n), uint8_t(dc), uint8_t(dc >> 8)});
          // Runs that leave room for the pairs still to come; run 1 always fits.
          for (int i = 1, pos = 0; i < n; ++i) {
            int run = pick(1);
            if (run > 15 - pos - (n - 1 - i)) run = 1;
            pos += run;
            sym.insert(sym.end(), {uint8_t(run), uint8_t(pick(4))});
          }
        }
      }
    }
    ExpectSliceRoundTrip(tables, sym, rows, mbw);
  }
}

TEST(HuffmanDecode, DcDifferencesAndLevels) {
  // One coded plane: block 0 DC 100 with levels 1, 127, 128, 255 at positions 1..4; block 1
  // difference -5 (symbol 250), block 4 difference +5 (symbol 260) from block 0.
  std::vector<uint8_t> sym = {5, 100, 0, 1, 1, 1, 127, 1, 128, 1, 255};
  std::vector<uint32_t> counts(kCountsSize, 0);
  counts[kTableOffset[0] + 5] = 1;
  counts[kTableOffset[2] + 100] = 1;
  counts[kTableOffset[1] + 1] = 4;
  for (int l : {1, 127, 128, 255}) counts[kTableOffset[4] + l] = 1;
  for (int b = 1; b < 16; ++b) {
    int diff = b == 1 ? -5 : b == 4 ? 5 : 0;
    sym.insert(sym.end(), {1, uint8_t(diff), uint8_t(diff >> 8)});
    ++counts[kTableOffset[0] + 1];
    ++counts[kTableOffset[3] + diff + 255];
  }
  sym.insert(sym.end(), {kSymUnchanged, kSymUnchanged});
  TSliceCodeTables tables{};
  for (int n = 0; n < kTableCount; ++n)
    BuildHuffmanCodes(counts.data() + kTableOffset[n], kAlphabet[n], tables.Table(n), kMaxLength[n]);
  std::vector<uint8_t> slice(MaxSliceBytes(1, 1));
  size_t size = PackRecords(tables, sym, slice.data(), 1, 1);
  TSliceDecodeTables dt;
  const uint8_t* lengths = BuildDecodeTables(slice.data(), slice.data() + size, dt);
  ASSERT_NE(lengths, nullptr);
  std::vector<int16_t> c(768, 9);
  uint8_t changed = 0;
  ASSERT_TRUE(DecodeMacroblockRow(lengths + 4, lengths + 4 + GetU32(lengths), c.data(), dt, 3, &changed));
  EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + 5), (std::vector<int>{100, 1, 127, -128, -1}));
  EXPECT_EQ(c[16], 95);
  EXPECT_EQ(c[16 * 4], 105);
  EXPECT_EQ(c[16 * 2], 95);
  EXPECT_EQ(c[256], 9);  // unchanged planes keep their coefficients
  EXPECT_EQ(changed, 1);
}

TEST(HuffmanDecode, DamagedTablesAreRefused) {
  // A T0 entry of length 40 and a table count past the slice.
  std::vector<uint8_t> slice(64, 0);
  slice[13] = 1;
  slice[14] = 1;
  slice[19] = 40;
  TSliceDecodeTables dt;
  EXPECT_EQ(BuildDecodeTables(slice.data(), slice.data() + slice.size(), dt), nullptr);
  slice[19] = 3;
  slice[20] = 200;  // T1 lists 200 entries in 44 bytes
  EXPECT_EQ(BuildDecodeTables(slice.data(), slice.data() + slice.size(), dt), nullptr);
}

TEST(Decoder, GroupCountFollowsTheProcessors) {
  EXPECT_EQ(TVideoDecoder::GroupCount(8, 68), 6);
  EXPECT_EQ(TVideoDecoder::GroupCount(4, 68), 4);
  EXPECT_EQ(TVideoDecoder::GroupCount(64, 68), 62);
  EXPECT_EQ(TVideoDecoder::GroupCount(8, 2), 1);
  EXPECT_EQ(TVideoDecoder::GroupCount(8, 1), 1);
}

TEST(Decoder, RefusesWhatItCannotRead) {
  TVideoDecoder d;
  EXPECT_FALSE(d.StartDecode(64, 64, 36));
  EXPECT_FALSE(d.StartDecode(64, 2161, 0));
  EXPECT_FALSE(d.StartDecode(0, 16, 0));
  EXPECT_TRUE(d.StartDecode(1366, 17, 0));
  EXPECT_EQ(d.Img_Width_Ex, 1376);
  EXPECT_EQ(d.Img_Width_mb, 86);
}

// Encoder and decoder together: flat areas come back exactly, everything else close; one
// thread and many threads, and every kernel path, decode to the same bytes.
TEST(Decoder, RoundTripOfScreenSequences) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{16, 16}, {40, 17}, {48, 32}, {1366, 100}}) {
    for (int q : {0, 6, 20}) {
      std::vector<TPicture> seq;
      TPicture p(w, h, 0xFF3060A0u);
      p.Text(1, 0, 0, std::min(w, 600), h);
      seq.push_back(p);
      for (int i = 1; i < 5; ++i) {
        p.Text(uint32_t(i + 3), (i * 37) % std::max(1, w - 20), 0, 200, std::min(h, 30));
        seq.push_back(p);
      }
      seq.push_back(p);  // unchanged: no frame
      TVideoEncoder e;
      e.MultiThread = true;
      ASSERT_GT(e.StartEncode(w, h, q, true), 0);
      std::vector<std::vector<uint8_t>> frames;
      for (size_t i = 0; i < seq.size(); ++i) {
        std::vector<uint8_t> f(e.MaxFrameSize());
        f.resize(size_t(e.Encode(i == 0, seq[i].Data(), seq[i].Stride(), f.data())));
        frames.push_back(f);
      }
      EXPECT_TRUE(frames.back().empty());
      std::vector<std::vector<uint8_t>> pictures[2];
      for (int mt = 0; mt < 2; ++mt) {
        for (const TDecoderKernels* k : AllDecoderPaths()) {
          TVideoDecoder d;
          d.MultiThread = mt == 1;
          d.Kernels = k;
          ASSERT_TRUE(d.StartDecode(w, h, q));
          std::vector<std::vector<uint8_t>> out;
          for (size_t i = 0; i + 1 < frames.size(); ++i) {
            std::vector<uint8_t> pic(size_t(w) * h * 4);
            ASSERT_TRUE(d.Decode(frames[i].data(), frames[i].size(), pic.data()));
            const double psnr = Psnr(pic.data(), seq[i].Data(), size_t(w) * h);
            EXPECT_GT(psnr, q == 0 ? 34.0 : q == 6 ? 30.0 : 20.0) << w << "x" << h << " q " << q << " frame " << i;
            out.push_back(pic);
          }
          // Calling DecodeToArgb again changes nothing.
          std::vector<uint8_t> again(size_t(w) * h * 4);
          d.DecodeToArgb();
          d.GetArgb(again.data());
          EXPECT_EQ(again, out.back());
          if (pictures[0].empty())
            pictures[0] = out;
          else
            ASSERT_EQ(out, pictures[0]) << "path " << int(k->Path) << " threads " << mt;
        }
      }
    }
  }
}

TEST(Decoder, FlatAreasComeBackExactly) {
  TPicture p(64, 48, 0xFF204080u);  // Y, U, V of this colour are reproduced within the codec
  p.Fill(16, 16, 32, 16, 0xFFFFFFFFu);
  p.Fill(0, 32, 64, 16, 0xFF000000u);
  TVideoEncoder e;
  ASSERT_GT(e.StartEncode(64, 48, 0, true), 0);
  std::vector<uint8_t> f(e.MaxFrameSize());
  f.resize(size_t(e.Encode(true, p.Data(), p.Stride(), f.data())));
  TVideoDecoder d;
  ASSERT_TRUE(d.StartDecode(64, 48, 0));
  std::vector<uint8_t> pic(64 * 48 * 4);
  ASSERT_TRUE(d.Decode(f.data(), f.size(), pic.data()));
  auto at = [&](int x, int y) {
    return std::vector<int>(pic.begin() + (y * 64 + x) * 4, pic.begin() + (y * 64 + x) * 4 + 3);
  };
  EXPECT_EQ(at(20, 20), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(at(5, 40), (std::vector<int>{0, 0, 0}));
  // Flat planes quantise losslessly at level 0: what is left is the colour conversion's own error.
  alignas(16) uint8_t planes[768];
  ArgbMacroblockToPlanes(p.Data(), planes, p.Stride());
  uint8_t px[64];
  YuvToArgb16(planes, px, 256);
  EXPECT_EQ(at(2, 2), (std::vector<int>{px[0], px[1], px[2]}));
  EXPECT_EQ(at(60, 10), (std::vector<int>{px[0], px[1], px[2]}));
}

// The frame that changes nothing, which a recording stores to show that time went on, is the one
// Encode assembles for an unchanged picture (and reports as 0), and decodes to the same picture.
TEST(Decoder, AFrameThatChangesNothingLeavesThePicture) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{16, 16}, {40, 17}, {780, 480}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    TPicture p(w, h, 0xFF3060A0u);
    p.Text(4, 0, 0, w, h);
    const TPicture again = p;  // the same picture in memory of its own
    TVideoEncoder e;
    ASSERT_GT(e.StartEncode(w, h, 0, true), 0);
    std::vector<uint8_t> key(e.MaxFrameSize()), assembled(e.MaxFrameSize()), unchanged(e.MaxFrameSize());
    key.resize(size_t(e.Encode(true, p.Data(), p.Stride(), key.data())));
    ASSERT_EQ(e.Encode(false, again.Data(), again.Stride(), assembled.data()), 0);
    const int n = e.UnchangedFrame(unchanged.data());
    ASSERT_EQ(size_t(n), UnchangedFrameBytes(e.Nr_encode_threads, e.Img_Height_mb));
    unchanged.resize(size_t(n));
    EXPECT_EQ(GetU32(unchanged.data()), uint32_t(n));
    EXPECT_TRUE(std::equal(unchanged.begin() + 4, unchanged.end(), assembled.begin() + 4));
    const TParsedFrame parsed = ParseFrame(unchanged.data(), unchanged.size());
    ASSERT_TRUE(parsed.Ok);
    EXPECT_FALSE(parsed.Keyframe);
    for (const TParsedSlice& s : parsed.Slice)
      for (uint32_t length : s.RowLengths) EXPECT_EQ(length, 0u);
    TVideoDecoder d;
    ASSERT_TRUE(d.StartDecode(w, h, 0));
    std::vector<uint8_t> shown(size_t(w) * h * 4), after(size_t(w) * h * 4);
    ASSERT_TRUE(d.Decode(key.data(), key.size(), shown.data()));
    ASSERT_TRUE(d.Decode(unchanged.data(), unchanged.size(), after.data()));
    EXPECT_EQ(after, shown);
  }
}

// A frame whose slices do not tile the picture is refused and leaves the picture as it was.
TEST(Decoder, DamagedFramesLeaveTheStoreAlone) {
  TPicture p(64, 64);
  p.Text(9, 0, 0, 64, 64);
  TVideoEncoder e;
  ASSERT_GT(e.StartEncode(64, 64, 2, true), 0);
  std::vector<uint8_t> f(e.MaxFrameSize());
  f.resize(size_t(e.Encode(true, p.Data(), p.Stride(), f.data())));
  TVideoDecoder d;
  ASSERT_TRUE(d.StartDecode(64, 64, 2));
  std::vector<uint8_t> good(64 * 64 * 4), pic(64 * 64 * 4);
  ASSERT_TRUE(d.Decode(f.data(), f.size(), good.data()));
  std::vector<std::vector<uint8_t>> damaged;
  auto bad = f;
  PutU16(bad.data() + 23 + 13 * bad[22] + 4, 9);  // the first slice claims 9 rows
  damaged.push_back(bad);
  bad = f;
  bad[22] = 200;  // more slices than allowed
  damaged.push_back(bad);
  bad = f;
  PutU16(bad.data() + 23 + 13 * bad[22] + 6, 3);  // wrong macroblocks per row
  damaged.push_back(bad);
  damaged.push_back(std::vector<uint8_t>(f.begin(), f.begin() + f.size() / 2));  // cut short
  for (auto& b : damaged) {
    EXPECT_FALSE(d.DecodeToCoef(b.data(), b.size()));
    d.DecodeToArgb();
    d.GetArgb(pic.data());
    EXPECT_EQ(pic, good);
  }
  // Random damage anywhere never leaves the buffers (the fuzz target does this at length).
  std::mt19937 r(23);
  for (int i = 0; i < 300; ++i) {
    auto b = f;
    for (int k = 0; k < 4; ++k) b[23 + r() % (b.size() - 23)] = uint8_t(r());
    d.DecodeToCoef(b.data(), b.size());
    d.DecodeToArgb();
  }
}

class ReaderTest : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString Name(const QString& AName) { return FDir.filePath(AName); }

  // A recording of NFrames changing pictures, one every 33 ms (or at ATimes).
  QString Record(const QString& AName, int AFrames, int w = 96, int h = 64, int q = 2, std::vector<int> ATimes = {},
                 int ALastTime = -1, std::vector<TPicture>* APictures = nullptr) {
    TVideoWriterQVC wr;
    EXPECT_TRUE(wr.StartWrite(w, h, q, 1000, Name(AName), true));
    TPicture p(w, h, 0xFF406080u);
    for (int i = 0; i < AFrames; ++i) {
      p.Text(uint32_t(100 + i), (i * 13) % (w - 16), (i * 7) % (h - 16), 40, 20);
      int t = ATimes.empty() ? i * 33 : ATimes[size_t(i)];
      EXPECT_GT(wr.AddFrame(p.Data(), p.Stride(), t), 0);
      if (APictures) APictures->push_back(p);
    }
    EXPECT_TRUE(wr.StopWrite(ALastTime >= 0 ? ALastTime : AFrames * 33));
    return Name(AName + ".qvf");
  }
  static QByteArray Read(const QString& AFile) {
    QFile f(AFile);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  static void Write(const QString& AFile, const QByteArray& AData) {
    QFile f(AFile);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(AData);
  }
};

TEST_F(ReaderTest, FrameTableAndTimes) {
  QString file = Record("t", 3, 96, 64, 2, {0, 33, 67}, 100);
  TVideoReaderQVC r;
  r.OpenFile(file, 0, 0xFFFFFFFC);
  ASSERT_TRUE(r.IsValid()) << r.ErrorText.toStdString();
  EXPECT_FALSE(r.Recovered());
  ASSERT_EQ(r.NrFrames(), 3);
  EXPECT_EQ(r.Frames()[1].EndTimeMs, 32);
  EXPECT_EQ(r.Frames()[2].EndTimeMs, 66);
  EXPECT_EQ(r.Frames()[3].EndTimeMs, 67);
  EXPECT_EQ(r.FindFrame(50), 2);
  EXPECT_EQ(r.FindFrame(500), 3);
  EXPECT_EQ(r.FindFrame(-10), 0);
  EXPECT_EQ(r.DurationMs(), 100);
  EXPECT_EQ(r.FramePS(), 30u);
  EXPECT_EQ(r.GetBeginTime(2), 33);
  EXPECT_EQ(r.GetBeginTime(7), 0);
}

TEST_F(ReaderTest, EqualTimesAndFrameRates) {
  QString file = Record("eq", 3, 96, 64, 2, {0, 40, 40}, 2000);
  TVideoReaderQVC r;
  r.OpenFile(file, 0, 0);
  ASSERT_TRUE(r.IsValid());
  EXPECT_EQ(r.FindFrame(40), 3);
  EXPECT_LT(r.Frames()[2].EndTimeMs, r.Frames()[2].BeginTimeMs);
  EXPECT_EQ(r.FramePS(), 2u);  // 1.5 goes to the even neighbour
  TVideoReaderQVC one;
  one.OpenFile(Record("one", 1, 96, 64, 2, {0}, 2000), 0, 0);
  ASSERT_TRUE(one.IsValid());
  EXPECT_EQ(one.FramePS(), 0u);  // 0.5 goes to 0
  TVideoReaderQVC many;
  std::vector<int> times;
  for (int i = 0; i < 45; ++i) times.push_back(i * 60);
  many.OpenFile(Record("many", 45, 96, 64, 2, times, 3000), 0, 0);
  EXPECT_EQ(many.FramePS(), 15u);
}

// The reader decodes forward inside a keyframe group and restarts at the keyframe otherwise;
// every picture is the one the writer was given, within the codec's precision.
TEST_F(ReaderTest, DecodesOnlyWhatItNeeds) {
  std::vector<TPicture> pics;
  QString file = Record("seq", 70, 96, 64, 0, {}, -1, &pics);
  TVideoReaderQVC r;
  r.OpenFile(file, 0, 0);
  ASSERT_TRUE(r.IsValid());
  ASSERT_EQ(r.NrFrames(), 70);
  EXPECT_TRUE(r.Frames()[61].Keyframe);
  std::vector<uint8_t> pic(96 * 64 * 4);
  for (int i = 0; i < 70; ++i) {
    int before = r.DecodeCount;
    r.GetFrame(0, i * 33 + 5, pic.data());
    EXPECT_EQ(r.DecodeCount - before, 1) << i;
    EXPECT_GT(Psnr(pic.data(), pics[size_t(i)].Data(), 96 * 64), 34.0) << i;
  }
  int before = r.DecodeCount;
  r.GetFrame(0, 69 * 33, pic.data());  // the same frame again
  EXPECT_EQ(r.DecodeCount, before);
  r.GetFrame(0, 4 * 33, pic.data());  // frame 5
  EXPECT_EQ(r.DecodeCount - before, 5);
  before = r.DecodeCount;
  r.GetFrame(0, 2 * 33, pic.data());  // frame 3: back to the keyframe
  EXPECT_EQ(r.DecodeCount - before, 3);
  std::vector<uint8_t> fresh(96 * 64 * 4);
  TVideoReaderQVC r2;
  r2.OpenFile(file, 0, 0);
  r2.GetFrame(0, 2 * 33, fresh.data());
  EXPECT_EQ(pic, fresh);
  before = r.DecodeCount;
  r.GetFrame(0, 64 * 33, pic.data());  // frame 65: from keyframe 61
  EXPECT_EQ(r.DecodeCount - before, 5);
  // Before the first frame: frame 1; after the last: the last.
  r.GetFrame(0, -100, pic.data());
  EXPECT_EQ(r.LastFrameId, 1);
  r.GetFrame(0, 1 << 30, pic.data());
  EXPECT_EQ(r.LastFrameId, 70);
}

TEST_F(ReaderTest, StreamInsideALargerFile) {
  QString file = Record("inner", 4);
  QByteArray data = QByteArray(1000, 'x') + Read(file);
  Write(Name("outer.bin"), data);
  TVideoReaderQVC r;
  r.OpenFile(Name("outer.bin"), 1000, 0);
  ASSERT_TRUE(r.IsValid());
  EXPECT_EQ(r.NrFrames(), 4);
  EXPECT_EQ(r.Frames()[1].Offset, 16);
  std::vector<uint8_t> a(96 * 64 * 4), b(96 * 64 * 4);
  r.GetFrame(0, 99, a.data());
  TVideoReaderQVC plain;
  plain.OpenFile(file, 0, 0);
  plain.GetFrame(0, 99, b.data());
  EXPECT_EQ(a, b);
  TVideoReaderQVC past;
  past.OpenFile(Name("outer.bin"), data.size() + 1, 0);
  EXPECT_FALSE(past.IsValid());
}

// A recording whose writer never finished opens with every whole frame it holds.
TEST_F(ReaderTest, UnfinishedRecordingIsRecovered) {
  std::vector<TPicture> pics;
  QString file = Record("cut", 8, 96, 64, 0, {}, -1, &pics);
  QByteArray whole = Read(file);
  TVideoReaderQVC ref;
  ref.OpenFile(file, 0, 0);
  ASSERT_TRUE(ref.IsValid());
  const TAFrame frames = ref.Frames();
  // Cut at: inside the header, right after the header, inside frames, at a frame boundary,
  // right before and inside the index; all with the header zeroed as a crashed writer leaves it.
  std::vector<int64_t> cuts = {10,
                               16,
                               frames[1].Offset + 30,
                               frames[4].Offset,
                               frames[4].Offset + 3,
                               frames[8].Offset + frames[8].Size + 4,
                               whole.size() - 5};
  for (int64_t cut : cuts) {
    QByteArray data = whole.left(cut);
    if (data.size() >= 16) std::memset(data.data(), 0, 16);
    Write(Name("cut2.qvf"), data);
    TVideoReaderQVC r;
    r.OpenFile(Name("cut2.qvf"), 0, 0);
    int whole = 0;
    for (int i = 1; i <= 8; ++i) whole += frames[i].Offset + frames[i].Size + 4 <= cut;
    if (whole == 0) {
      EXPECT_FALSE(r.IsValid()) << cut;
      EXPECT_FALSE(r.ErrorText.isEmpty());
      continue;
    }
    ASSERT_TRUE(r.IsValid()) << cut << " " << r.ErrorText.toStdString();
    EXPECT_TRUE(r.Recovered());
    EXPECT_EQ(r.NrFrames(), whole) << cut;
    std::vector<uint8_t> pic(96 * 64 * 4);
    r.GetFrame(0, (whole - 1) * 33, pic.data());
    EXPECT_GT(Psnr(pic.data(), pics[size_t(whole - 1)].Data(), 96 * 64), 34.0);
  }
}

// A recording whose process ends at any moment keeps what its writer handed to the disk. The
// writer's destructor ends it as a kill does: the write under way lands (a killed process finishes
// it too, or leaves a part of it from its start), no index. Fed as the screen thread feeds it (a
// picture per change, the last one again while the screen stays still, or a picture per frame read
// at a fixed rate), the file then holds every frame but those of the last two seconds, on every
// screen from still to busy, and its time reaches that far.
TEST_F(ReaderTest, ARecordingEndedAnyMomentKeepsAllButItsLastSeconds) {
  constexpr int kW = 780, kH = 480, kPeriod = 33, kStillCallMs = 250;
  struct TScreen {
    const char* Name;
    int ChangeEveryMs;  // 0: never changes
    bool OnChange;      // pictures come only as the screen changes
  };
  const std::vector<TScreen> screens = {
      {"busy", kPeriod, true},
      {"calm: a small square every tenth picture", 10 * kPeriod, true},
      {"a clock ticking every second", 1000, true},
      {"still", 0, true},
      {"calm, read at a fixed rate", 10 * kPeriod, false},
      {"still, read at a fixed rate", 0, false},
  };
  // The screen after its k-th change.
  auto picture = [](const TScreen& AScreen, int64_t k) {
    TPicture p(kW, kH, 0xFF406080u);
    p.Text(1, 0, 0, kW, kH);
    if (AScreen.ChangeEveryMs == kPeriod)
      p.Text(uint32_t(100 + k), 200, 100, 160, 96);
    else
      p.Fill(kW - 40, 8, 32, 16, 0xFF000000u | uint32_t(k * 2654435761u));
    return p;
  };
  for (const TScreen& screen : screens)
    for (int kill : {6000, 12000}) {
      SCOPED_TRACE(testing::Message() << screen.Name << ", ended at " << kill << " ms");
      const QString base = Name(QStringLiteral("cut-%1").arg(kill));
      auto w = std::make_unique<TVideoWriterQVC>();
      ASSERT_TRUE(w->StartWrite(kW, kH, 0, 0, base, true));
      auto changes = [&](int t) { return screen.ChangeEveryMs > 0 ? t / screen.ChangeEveryMs : 0; };
      TPicture last = picture(screen, 0);
      ASSERT_GT(w->AddFrame(last.Data(), last.Stride(), 0), 0);
      int lastCall = 0;
      for (int t = kPeriod; t <= kill; t += kPeriod) {
        int stored = 0;
        if (changes(t) != changes(t - kPeriod) || !screen.OnChange) {
          TPicture next = changes(t) != changes(t - kPeriod) ? picture(screen, changes(t)) : last;
          stored = w->AddFrame(next.Data(), next.Stride(), t, last.Data());
          last = std::move(next);
          lastCall = t;
        } else if (t - lastCall >= kStillCallMs) {
          stored = w->AddFrame(last.Data(), last.Stride(), t, last.Data());
          lastCall = t;
        }
        ASSERT_GE(stored, 0) << t;
      }
      std::vector<TFrameHeader> stored;
      for (const TFrameHeader& f : w->Frames())
        if (f.Id > 0) stored.push_back(f);
      w.reset();

      TVideoReaderQVC r;
      r.OpenFile(base + ".qvf", 0, 0);
      ASSERT_TRUE(r.IsValid()) << r.ErrorText.toStdString();
      EXPECT_TRUE(r.Recovered());
      ASSERT_LE(size_t(r.NrFrames()), stored.size());
      for (int i = 1; i <= r.NrFrames(); ++i) {
        const TFrame& f = r.Frames()[size_t(i)];
        const TFrameHeader& want = stored[size_t(i - 1)];
        ASSERT_TRUE(f.Offset == want.Offset && f.Size == want.Size && f.BeginTimeMs == want.TimeMs &&
                    f.Keyframe == want.Keyframe)
            << "frame " << i;
      }
      const int64_t kept = std::count_if(stored.begin(), stored.end(),
                                         [&](const TFrameHeader& f) { return f.TimeMs <= kill - 2000; });
      EXPECT_GE(r.NrFrames(), kept);
      EXPECT_GE(r.DurationMs(), kill - 2000);
      std::vector<uint8_t> shown(size_t(kW) * kH * 4);
      r.GetFrame(0, r.DurationMs(), shown.data());
      EXPECT_GT(Psnr(shown.data(), picture(screen, changes(r.DurationMs())).Data(), size_t(kW) * kH), 34.0);
    }
}

// Crafted or damaged files: refused or read safely, never out of bounds.
TEST_F(ReaderTest, DamagedIndexes) {
  QString file = Record("dmg", 5);
  const QByteArray whole = Read(file);
  const uint64_t indexOffset = GetU64(reinterpret_cast<const uint8_t*>(whole.constData()));
  auto patched = [&](size_t AAt, std::vector<uint8_t> ABytes) {
    QByteArray d = whole;
    for (size_t i = 0; i < ABytes.size(); ++i) d[qsizetype(AAt + i)] = char(ABytes[i]);
    return d;
  };
  struct TCase {
    const char* What;
    QByteArray Data;
  };
  std::vector<TCase> cases = {
      {"index past the end", patched(0, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0})},
      {"huge index size", patched(8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"width overflow", patched(size_t(indexOffset) + 8, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"quality 36", patched(size_t(indexOffset) + 16, {36})},
      {"more frames than listed", patched(size_t(indexOffset) + 21, {0xFF, 0xFF, 0, 0})},
      {"frame past the end", patched(size_t(indexOffset) + 25 + 21 * 2 + 9, {0, 0, 0, 0, 1, 0, 0, 0})},
      {"frame larger than its buffer", patched(size_t(indexOffset) + 25 + 21 * 2 + 17, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"first frame not a keyframe", patched(size_t(indexOffset) + 25 + 4, {0})},
      {"frame bytes damaged", patched(16 + 40, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"all zero", QByteArray(whole.size(), '\0')},
      {"empty", QByteArray()},
  };
  for (const TCase& c : cases) {
    Write(Name("d.qvf"), c.Data);
    TVideoReaderQVC r;
    r.OpenFile(Name("d.qvf"), 0, 0);
    if (!r.IsValid()) {
      EXPECT_FALSE(r.ErrorText.isEmpty()) << c.What;
      continue;
    }
    std::vector<uint8_t> pic(size_t(r.Width()) * r.Height() * 4, 0x5A);
    for (int t : {0, 50, 100, 10, 200}) r.GetFrame(0, t, pic.data());
    EXPECT_LE(r.NrFrames(), 5) << c.What;
  }
  // Without any keyframe nothing can be shown.
  Write(Name("nokey.qvf"), patched(size_t(indexOffset) + 25 + 4, {0}));
  TVideoReaderQVC r;
  r.OpenFile(Name("nokey.qvf"), 0, 0);
  EXPECT_FALSE(r.IsValid());
  EXPECT_FALSE(r.ErrorText.isEmpty());
}

// Frames before the first keyframe cannot be decoded: requests for them show the first keyframe.
TEST_F(ReaderTest, FirstFrameThatIsNoKeyframe) {
  QString file = Record("late", 65);
  QByteArray data = Read(file);
  const uint64_t indexOffset = GetU64(reinterpret_cast<const uint8_t*>(data.constData()));
  data[qsizetype(indexOffset + 25 + 4)] = 0;
  Write(Name("late2.qvf"), data);
  TVideoReaderQVC r, ok;
  r.OpenFile(Name("late2.qvf"), 0, 0);
  ok.OpenFile(file, 0, 0);
  ASSERT_TRUE(r.IsValid());
  std::vector<uint8_t> a(96 * 64 * 4), b(96 * 64 * 4);
  r.GetFrame(0, 0, a.data());
  EXPECT_EQ(r.LastFrameId, 61);
  ok.GetFrame(0, 60 * 33, b.data());
  EXPECT_EQ(a, b);
  r.GetFrame(0, 62 * 33, a.data());
  EXPECT_EQ(r.LastFrameId, 63);
}

TEST_F(ReaderTest, ReadsFromADevice) {
  QString file = Record("dev", 3);
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(Read(file));
  buffer->open(QIODevice::ReadOnly);
  TVideoReaderQVC r;
  r.OpenDevice(std::move(buffer), 0);
  ASSERT_TRUE(r.IsValid());
  EXPECT_EQ(r.NrFrames(), 3);
}

namespace {

// A YUY2 picture of AWidth x AHeight whose macroblock m of macroblock row r is flat grey with
// Y = ALuma(r, m).
std::vector<uint8_t> FlatBlocksYuy2(int AWidth, int AHeight, const std::function<int(int, int)>& ALuma) {
  std::vector<uint8_t> yuy2(size_t(AWidth) * AHeight * 2);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; x += 2) {
      uint8_t* p = yuy2.data() + (size_t(y) * AWidth + x) * 2;
      p[0] = p[2] = uint8_t(ALuma(y / 16, x / 16));
      p[1] = 128;
      p[3] = 128;
    }
  return yuy2;
}

// Whether the first line of macroblock m of row ARow in a decoded picture is the flat grey of Y.
bool IsFlatGrey(const std::vector<uint8_t>& APicture, int AWidth, int ARow, int m, int Y) {
  alignas(16) uint8_t planes[48];
  std::memset(planes, Y, 16);
  std::memset(planes + 16, 128, 32);
  uint8_t want[64];
  YuvToArgb16(planes, want, 16);
  return std::memcmp(APicture.data() + (size_t(ARow) * 16 * AWidth + size_t(m) * 16) * 4, want, 64) == 0;
}

}  // namespace

// Full-range YUY2 pictures can use all 256 DC values in one slice; the table holds 255, so one
// value moves by one step and the picture still decodes.
TEST(Decoder, Yuy2PictureWithAll256DcValues) {
  const int w = 16 * 256, h = 16;
  const std::vector<uint8_t> yuy2 = FlatBlocksYuy2(w, h, [](int, int m) { return m; });
  TVideoEncoder e;
  ASSERT_GT(e.StartEncode(w, h, 0, false), 0);
  std::vector<uint8_t> f(e.MaxFrameSize());
  f.resize(size_t(e.Encode(true, yuy2.data(), w * 2, f.data())));
  TParsedFrame pf = ParseFrame(f.data(), f.size());
  ASSERT_TRUE(pf.Ok);
  ASSERT_EQ(pf.Slices, 1);
  EXPECT_EQ(pf.Slice[0].TableCount[2], 255);
  TVideoDecoder d;
  ASSERT_TRUE(d.StartDecode(w, h, 0));
  std::vector<uint8_t> pic(size_t(w) * h * 4);
  ASSERT_TRUE(d.Decode(f.data(), f.size(), pic.data()));
  int moved = 0;
  for (int m = 0; m < 256; ++m) moved += !IsFlatGrey(pic, w, 0, m, m);
  EXPECT_LE(moved, 1);
}

// The same over a slice of two rows whose rarest DC value lies in its second row only: the move
// must reach every row of the slice, not just the first.
TEST(Decoder, Yuy2SliceOfTwoRowsWithAll256DcValues) {
  const int w = 16 * 256, h = 48;
  auto luma = [](int row, int m) { return row == 0 ? 16 : row == 1 && m == 200 ? 0 : m; };
  const std::vector<uint8_t> yuy2 = FlatBlocksYuy2(w, h, luma);
  TVideoEncoder e;
  ASSERT_GT(e.StartEncode(w, h, 0, false), 0);
  ASSERT_EQ(e.Nr_encode_threads, 2);  // rows 1 and 2 form the second slice
  std::vector<uint8_t> f(e.MaxFrameSize());
  f.resize(size_t(e.Encode(true, yuy2.data(), w * 2, f.data())));
  TParsedFrame pf = ParseFrame(f.data(), f.size());
  ASSERT_TRUE(pf.Ok);
  ASSERT_EQ(pf.Slices, 2);
  EXPECT_EQ(pf.Slice[1].TableCount[2], 255);
  TVideoDecoder d;
  ASSERT_TRUE(d.StartDecode(w, h, 0));
  std::vector<uint8_t> pic(size_t(w) * h * 4);
  ASSERT_TRUE(d.Decode(f.data(), f.size(), pic.data()));
  std::vector<std::pair<int, int>> moved;
  for (int row = 1; row < 3; ++row)
    for (int m = 0; m < 256; ++m)
      if (!IsFlatGrey(pic, w, row, m, luma(row, m))) moved.push_back({row, m});
  // Only the one macroblock of the rare value, in the second row, comes back one step off.
  EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{2, 200}}));
}

// YUY2 input: chroma pairs are repeated, so flat areas come back as the kernels convert them.
TEST(Decoder, Yuy2RoundTrip) {
  const int w = 64, h = 32;
  std::vector<uint8_t> yuy2(size_t(w) * h * 2);
  std::mt19937 r(3);
  for (size_t i = 0; i < yuy2.size(); ++i) yuy2[i] = uint8_t(i < yuy2.size() / 2 ? 90 + (i % 4 == 1) * 60 : r());
  TVideoEncoder e;
  ASSERT_GT(e.StartEncode(w, h, 0, false), 0);
  std::vector<uint8_t> f(e.MaxFrameSize());
  f.resize(size_t(e.Encode(true, yuy2.data(), w * 2, f.data())));
  TVideoDecoder d;
  ASSERT_TRUE(d.StartDecode(w, h, 0));
  std::vector<uint8_t> pic(size_t(w) * h * 4);
  ASSERT_TRUE(d.Decode(f.data(), f.size(), pic.data()));
  alignas(16) uint8_t planes[48];
  Yuy2ToPlanar16(yuy2.data(), planes, 16);
  uint8_t want[64];
  YuvToArgb16(planes, want, 16);
  EXPECT_EQ(0, std::memcmp(pic.data(), want, 64));
}
