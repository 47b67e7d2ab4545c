#pragma once
// Shared constants and byte helpers of the screen-codec frame and the recorded-video file.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace codec {

// "varnho", 0x20, 0x01: opens every codec frame and the file index.
inline constexpr uint8_t kMagic[8] = {'v', 'a', 'r', 'n', 'h', 'o', 0x20, 0x01};

inline constexpr int kFrameHeaderSize = 23;
inline constexpr int kSliceDescriptorSize = 13;
inline constexpr int kMaxQStep = 35;
inline constexpr int kMaxSlices = 135;
inline constexpr int kMaxMbRows = 135;  // what a decoder reads: 2160 lines
inline constexpr int kMaxPictureHeight = kMaxMbRows * 16;
inline constexpr int kMaxPictureWidth = 19999;  // the reader facade refuses 20000 and more
inline constexpr int kMaxCodeLength = 31;

inline constexpr int kPlaneBytes = 256;
inline constexpr int kMbPlanesBytes = 768;
inline constexpr int kCoefPlaneBytes = 512;
inline constexpr int kCoefMbBytes = 1536;

// The five code tables: counts, runs, DC, DC differences, levels.
inline constexpr int kTableCount = 5;
inline constexpr int kTableEntries[kTableCount] = {256, 256, 256, 511, 256};
inline constexpr int kTableOffset[kTableCount] = {0, 256, 512, 768, 1279};
inline constexpr int kAlphabet[kTableCount] = {17, 16, 256, 511, 256};

// What the encoder kernels write for a plane: one 16-bit token per code word of the row's bit
// string, or per two that often follow each other, so that counting and packing are plain loops
// over an array. Symbol s of tables T0, T2 and T3 is token kTableOffset[n] + s; the pair of run r
// and level l is kTokPair + 256 r + l; a block after block 0 with only its DC, count 1 and DC
// difference symbol s, is kTokDcOnly + s; three more tokens stand for the plane prefixes.
inline constexpr uint16_t kTokUnchanged = 1535;  // the bit 0
inline constexpr uint16_t kTokFlat = 1536;       // the bits 1, 1
inline constexpr uint16_t kTokCoded = 1537;      // the bits 1, 0
inline constexpr uint16_t kTokPair = 1538;
inline constexpr uint16_t kTokDcOnly = kTokPair + 16 * 256;
inline constexpr int kTokenCount = kTokDcOnly + 511;
// A coded plane: its prefix and sixteen blocks of a count, a DC and fifteen pairs at most.
inline constexpr int kMaxPlaneTokens = 1 + 16 * 17;
// The vector kernels store whole registers: coding a plane may write up to this many tokens past
// the ones it returns, so its buffer needs kMaxPlaneTokens + kPlaneTokenSlack of them.
inline constexpr int kPlaneTokenSlack = 16;
inline constexpr int kMaxMbTokens = 3 * kMaxPlaneTokens;
// 32-bit counters, one per token; those of T1 and T4 (runs and levels) are summed from the pairs',
// and the blocks with only a DC add to T0 and T3.
inline constexpr int kCountsSize = kTokenCount;

// Scan position k -> raster index 4i + j of the 4 x 4 block.
inline constexpr uint8_t kZigzag[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t GetU64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void PutU64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

inline int RoundUp16(int v) { return (v + 15) & ~15; }

// Longest code word the encoder writes into each table: T0 and T1 cannot exceed their alphabets,
// the others are held to what the format stores.
inline constexpr int kMaxLength[kTableCount] = {15, 14, kMaxCodeLength, kMaxCodeLength, kMaxCodeLength};

// Bits of the worst macroblock: three coded planes of sixteen blocks with fifteen pairs each.
inline constexpr size_t kMaxMbBits =
    3 * (2 + 16 * size_t(kMaxLength[0] + kMaxLength[2] + 15 * (kMaxLength[1] + kMaxLength[4])));
// The five stored code tables at their largest.
inline constexpr size_t kMaxTablesBytes = 1 + 16 * 6 + 1 + 15 * 6 + 1 + 256 * 6 + 2 + 511 * 7 + 1 + 255 * 6;

// Bytes a slice record can take for any input, plus room for the 8-byte stores of the bit writer.
inline size_t MaxSliceBytes(size_t ARows, size_t AMbPerRow) {
  size_t row = (AMbPerRow * kMaxMbBits) / 8 + 1;
  return 13 + kMaxTablesBytes + 4 * ARows + ARows * row + 16;
}

}  // namespace codec

namespace codec {
// Bytes of a delta frame in which every plane is unchanged: S slices of empty tables and empty rows.
inline constexpr size_t UnchangedFrameBytes(int ASlices, int AMbRows) {
  return kFrameHeaderSize + 32 * size_t(ASlices) + 4 * size_t(AMbRows);
}
// Bytes any well-formed frame of a W x H picture can take, whatever its slicing.
inline size_t MaxFrameBytes(int AWidth, int AHeight) {
  size_t mbw = size_t(RoundUp16(AWidth)) / 16, mbh = size_t(RoundUp16(AHeight)) / 16;
  return kFrameHeaderSize + size_t(kMaxSlices) * (kSliceDescriptorSize + 13 + kMaxTablesBytes + 16) +
         mbh * (4 + (mbw * kMaxMbBits) / 8 + 1);
}
}  // namespace codec
