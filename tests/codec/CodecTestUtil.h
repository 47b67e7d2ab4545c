/*
 * Gives the codec tests pictures to encode, a reader that checks the layout of the resulting
 * frame, and a conversion between readable byte records and the encoder's 16-bit tokens. A test
 * can draw a TPicture, encode it and hand the bytes to ParseFrame, which sets Ok only if all its
 * checks hold. For the entropy stage alone, PackRecords turns records into tokens with
 * TokensOfRecords and passes them to PackSlice, while RecordsOfTokens goes the other way. The
 * records and tokens carry no lengths, so callers must supply complete streams and matching row
 * and plane counts.
 */
#pragma once
// Pictures and frame parsing shared by the codec tests.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "codec/UCodecFormat.h"
#include "codec/UHuffman.h"

// Rows follow each other without padding, so the stride is exactly Width * 4. The default colour
// is opaque black.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // B, G, R, A rows of Width * 4 bytes
  TPicture(int AWidth, int AHeight, uint32_t AArgb = 0xFF000000u) : Width(AWidth), Height(AHeight) {
    Pixels.resize(size_t(AWidth) * AHeight * 4);
    Fill(0, 0, AWidth, AHeight, AArgb);
  }
  uint8_t* Row(int y) { return Pixels.data() + size_t(y) * Width * 4; }
  const uint8_t* Data() const { return Pixels.data(); }
  int Stride() const { return Width * 4; }
  // Clips at the right and bottom edges only, so x0 and y0 must not be negative. The colour is
  // stored lowest byte first: 0xFF102030 becomes 30 20 10 FF.
  void Fill(int x0, int y0, int w, int h, uint32_t AArgb) {
    for (int y = y0; y < y0 + h && y < Height; ++y)
      for (int x = x0; x < x0 + w && x < Width; ++x) {
        uint8_t* p = Row(y) + 4 * x;
        p[0] = uint8_t(AArgb);
        p[1] = uint8_t(AArgb >> 8);
        p[2] = uint8_t(AArgb >> 16);
        p[3] = uint8_t(AArgb >> 24);
      }
  }
  // The default size of 1 << 30 means up to the picture's edges, without overflowing when a small
  // x0 or y0 is added. The alpha byte is random too. The generator is advanced for the caller, so
  // a second call draws different noise.
  void Noise(std::mt19937& ARandom, int x0 = 0, int y0 = 0, int w = 1 << 30, int h = 1 << 30) {
    for (int y = y0; y < y0 + h && y < Height; ++y)
      for (int x = x0; x < x0 + w && x < Width; ++x)
        for (int c = 0; c < 4; ++c) Row(y)[4 * x + c] = uint8_t(ARandom());
  }
  // Something like text: dark glyph-sized strokes on a light background, different per seed.
  void Text(uint32_t ASeed, int x0, int y0, int w, int h) {
    std::mt19937 r(ASeed);
    // The strokes below are written without a bounds check of their own, so the area is cut to the
    // picture first.
    w = std::min(w, Width - x0);
    h = std::min(h, Height - y0);
    Fill(x0, y0, w, h, 0xFFF4F4F4u);
    // Each cell is 7 by 14 pixels and holds a stroke shape of 5 by 9; the loop conditions leave
    // out cells that would not fit.
    for (int y = y0 + 2; y + 9 < y0 + h; y += 14)
      for (int x = x0 + 2; x + 6 < x0 + w; x += 7) {
        if (r() % 6 == 0) continue;
        int shape = int(r() % 5);
        for (int dy = 0; dy < 9; ++dy)
          for (int dx = 0; dx < 5; ++dx) {
            bool on = shape == 0   ? (dx == 0 || dy == 8)
                      : shape == 1 ? (dx == 2 || dy == 0)
                      : shape == 2 ? (dx == dy % 5)
                      : shape == 3 ? (dy == 4 || dx == 4)
                                   : (dx + dy) % 3 == 0;
            if (!on) continue;
            // Gives 30 to 89, and red at most 109, so nothing wraps. Alpha keeps the 0xFF set by
            // Fill.
            uint8_t v = uint8_t(30 + r() % 60);
            uint8_t* p = Row(y + dy) + 4 * (x + dx);
            p[0] = v;
            p[1] = v;
            p[2] = uint8_t(v + 20);
          }
      }
  }
};

// The slice structure of a frame, read back with every length checked.
struct TParsedSlice {
  uint32_t Size = 0;
  int Rows = 0, MbPerRow = 0;
  // For each table, the largest last byte among its entries, as the slice header states it;
  // ParseFrame recomputes it.
  uint8_t Longest[5] = {};
  int TableCount[5] = {};
  std::vector<uint32_t> RowLengths;
};
struct TParsedFrame {
  // Stays false when ParseFrame stops early; the other fields then hold only what was read up to
  // that point.
  bool Ok = false;
  uint32_t Size = 0;
  bool Keyframe = false;
  uint32_t Width = 0, Height = 0;
  int QStep = 0, Slices = 0;
  std::vector<TParsedSlice> Slice;
};

inline TParsedFrame ParseFrame(const uint8_t* p, size_t n) {
  using namespace codec;
  TParsedFrame f;
  // The fixed header takes 23 bytes, and the reads below rely on them being there.
  if (n < 23) return f;
  f.Size = GetU32(p);
  f.Keyframe = p[12] != 0;
  f.Width = GetU32(p + 13);
  f.Height = GetU32(p + 17);
  f.QStep = p[21];
  f.Slices = p[22];
  // After the header comes a copy of each slice's first 13 bytes, so with two slices the first one
  // starts at 23 + 26 = 49.
  size_t pos = 23 + 13 * size_t(f.Slices);
  if (f.Size != n || pos > n || std::memcmp(p + 4, kMagic, 8) != 0) return f;
  for (int s = 0; s < f.Slices; ++s) {
    const uint8_t* sl = p + pos;
    if (pos + 13 > n || std::memcmp(sl, p + 23 + 13 * s, 13) != 0) return f;
    TParsedSlice ps;
    ps.Size = GetU32(sl);
    // The smallest slice is 13 header bytes plus the counts of five empty tables: four of one byte
    // and one of two, 19 in all.
    if (ps.Size < 19 || pos + ps.Size > n) return f;
    ps.Rows = GetU16(sl + 4);
    ps.MbPerRow = GetU16(sl + 6);
    std::memcpy(ps.Longest, sl + 8, 5);
    size_t q = 13;
    for (int t = 0; t < 5; ++t) {
      // Table 3 differs from the others: a two-byte count and entries of seven bytes instead of
      // six.
      int count = t == 3 ? GetU16(sl + q) : sl[q];
      q += t == 3 ? 2 : 1;
      int entry = t == 3 ? 7 : 6;
      uint32_t longest = 0;
      for (int e = 0; e < count; ++e) longest = std::max<uint32_t>(longest, sl[q + e * entry + entry - 1]);
      if (longest != ps.Longest[t]) return f;
      ps.TableCount[t] = count;
      q += size_t(count) * entry;
    }
    size_t rowsEnd = q + 4 * size_t(ps.Rows);
    for (int r = 0; r < ps.Rows; ++r) ps.RowLengths.push_back(GetU32(sl + q + 4 * r));
    // Header, tables, row lengths and row data must add up to the slice's size exactly. The sum is
    // a size_t, so large lengths don't wrap at 32 bits.
    size_t total = rowsEnd;
    for (uint32_t l : ps.RowLengths) total += l;
    if (total != ps.Size) return f;
    f.Slice.push_back(ps);
    pos += ps.Size;
  }
  f.Ok = pos == n;
  return f;
}

// Symbol streams as the tests write them: plane records, 191 for an unchanged plane, 190 and the
// DC for a flat one, else sixteen blocks of a count N, a 16-bit little-endian DC field (block 0's
// DC, the others' difference from their reference block) and N - 1 pairs of a run and a level.
inline constexpr uint8_t kSymUnchanged = 191, kSymFlat = 190;

// The encoder's tokens of such a stream, one vector for each row of APlanesPerRow planes.
inline std::vector<std::vector<uint16_t>> TokensOfRecords(const std::vector<uint8_t>& sym, int ARows,
                                                          int APlanesPerRow) {
  using namespace codec;
  std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(ARows));
  size_t s = 0;
  for (auto& t : rows) {
    for (int p = 0; p < APlanesPerRow; ++p) {
      if (sym[s] == kSymUnchanged) {
        t.push_back(kTokUnchanged);
        ++s;
      } else if (sym[s] == kSymFlat) {
        t.insert(t.end(), {kTokFlat, uint16_t(kTableOffset[2] + sym[s + 1])});
        s += 2;
      } else {
        t.push_back(kTokCoded);
        for (int b = 0; b < 16; ++b) {
          const int n = sym[s];
          // A later block with only a DC takes one token. The difference is shifted by 255 to be
          // non-negative: bytes FD FF read as -3 and give kTokDcOnly + 252. Block 0 never takes
          // this form.
          if (b > 0 && n == 1) {
            t.push_back(uint16_t(kTokDcOnly + 255 + int16_t(GetU16(&sym[s + 1]))));
            s += 3;
            continue;
          }
          t.push_back(uint16_t(kTableOffset[0] + n));
          // Block 0's DC is a plain byte, so only the low byte of its field is used; later blocks
          // use both as a signed difference.
          t.push_back(
              uint16_t(b == 0 ? kTableOffset[2] + sym[s + 1] : kTableOffset[3] + 255 + int16_t(GetU16(&sym[s + 1]))));
          s += 3;
          // Run and level share one token: run 2 with level 5 gives kTokPair + 517.
          for (int i = 1; i < n; ++i, s += 2) t.push_back(uint16_t(kTokPair + 256 * sym[s] + sym[s + 1]));
        }
      }
    }
  }
  return rows;
}

// The records of the planes whose tokens are [ABegin, AEnd).
inline std::vector<uint8_t> RecordsOfTokens(const uint16_t* ABegin, const uint16_t* AEnd) {
  using namespace codec;
  std::vector<uint8_t> sym;
  for (const uint16_t* t = ABegin; t < AEnd;) {
    if (*t == kTokUnchanged) {
      sym.push_back(kSymUnchanged);
      ++t;
    } else if (*t == kTokFlat) {
      sym.insert(sym.end(), {kSymFlat, uint8_t(t[1] - kTableOffset[2])});
      t += 2;
    } else {
      ++t;
      for (int b = 0; b < 16 && t < AEnd; ++b) {
        // Undoes the shift: kTokDcOnly + 252 gives -3, written back as 1, FD, FF. This test must
        // come first, because such a block has no count token.
        if (*t >= kTokDcOnly) {
          const int dc = *t++ - kTokDcOnly - 255;
          sym.insert(sym.end(), {1, uint8_t(dc), uint8_t(dc >> 8)});
          continue;
        }
        const int n = t[0] - kTableOffset[0];
        const int dc = b == 0 ? t[1] - kTableOffset[2] : t[1] - kTableOffset[3] - 255;
        sym.insert(sym.end(), {uint8_t(n), uint8_t(dc), uint8_t(dc >> 8)});
        t += 2;
        for (int i = 1; i < n; ++i, ++t) sym.insert(sym.end(), {uint8_t((*t - kTokPair) >> 8), uint8_t(*t - kTokPair)});
      }
    }
  }
  return sym;
}

// PackSlice over a stream of ARows rows of AMbPerRow macroblocks written as records.
inline size_t PackRecords(const TSliceCodeTables& ATables, const std::vector<uint8_t>& sym, uint8_t* AOutput, int ARows,
                          int AMbPerRow) {
  std::vector<std::vector<uint16_t>> tokens = TokensOfRecords(sym, ARows, 3 * AMbPerRow);
  std::vector<TSymbolRange> ranges;
  // Taken by reference because the ranges point into the vectors of tokens, which must stay alive
  // and unchanged until PackSlice returns.
  for (auto& t : tokens) ranges.push_back({t.data(), t.data() + t.size()});
  return PackSlice(ATables, ranges.data(), AOutput, ARows, AMbPerRow);
}
