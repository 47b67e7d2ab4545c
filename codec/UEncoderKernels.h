#pragma once
// The arithmetic core of the screen encoder: colour conversion of a macroblock into Y, U, V
// planes, the plane comparison of delta frames, and the coding of one plane into symbols.
// Every path (scalar, SSSE3, AVX2) gives the same bytes.

#include <cstddef>
#include <cstdint>

#include "codec/UCodecFormat.h"

enum class TKernelPath : uint8_t { kpScalar, kpSSSE3, kpAVX2 };

// Quantiser multipliers M[QStep][4i + j], QStep 0..35.
extern const int16_t QuantTable[36][16];

struct TEncoderKernels {
  TKernelPath Path;
  // Source: top-left pixel (B, G, R, A); Planes: 768 bytes Y, U, V; Stride: bytes between rows.
  void (*ArgbMacroblockToPlanes)(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride);
  // Source: top-left pixel of a YUY2 picture (Y0 U Y1 V).
  void (*Yuy2MacroblockToPlanes)(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride);
  // True when the 256 bytes at A and B are equal; both 16-byte aligned.
  bool (*PlanesEqual)(const uint8_t* A, const uint8_t* B);
  // Codes one 16-byte aligned plane at QStep, appends its symbol record at Out, counts its
  // symbols into the 1535 counters of the five tables, returns the position after the record.
  // Out needs room for kMaxPlaneRecord + kPlaneRecordSlack bytes. The counts of T0 and T1 are
  // spread over banks in their unused entries (codec::FoldCountBanks sums them).
  uint8_t* (*EncodePlane)(const uint8_t* Plane, uint8_t* Out, int QStep, uint32_t* Counts);
  // Brings one picture line of Bytes bytes from Source into Dest in one pass, setting Changed[i]
  // to 1 for every stretch i of MbBytes bytes (one macroblock's part of the line, 64 or 32) that
  // differed; a stretch found equal is not written. The last stretch may be shorter.
  void (*CopyLineMarkChanged)(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes, uint8_t* Changed);
};

// The kernels of one path, or nullptr when this processor cannot run it.
const TEncoderKernels* GetEncoderKernels(TKernelPath APath);
// The fastest path this processor runs.
const TEncoderKernels& BestEncoderKernels();

// The best path's kernels as plain functions.
void ArgbMacroblockToPlanes(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride);
void Yuy2MacroblockToPlanes(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride);
bool PlanesEqual(const uint8_t* A, const uint8_t* B);
uint8_t* EncodePlane(const uint8_t* Plane, uint8_t* Out, int QStep, uint32_t* Counts);

namespace codec {
// The SIMD paths, defined in UEncoderKernelsSimd.cpp.
extern const TEncoderKernels kEncoderKernelsSSSE3;
extern const TEncoderKernels kEncoderKernelsAVX2;
// The shared tail of every EncodePlane path: writes the record of 16 zigzagged blocks. Masks[b]
// holds bit k set when scan position k (1..15) of block b is not 0.
// The part of CopyLineMarkChanged the vector paths share: from stretch AFirst on, byte by byte.
void CopyLineTail(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes, uint8_t* Changed, size_t AFirst);
uint8_t* WritePlaneSymbols(const uint8_t (*Blocks)[16], const uint32_t* Masks, uint8_t* Out, uint32_t* Counts);
// Blocks and pairs in a row mostly have the same count and run: incrementing one counter again
// and again waits on its last store each time. So T0 counts go to bank b & 3 of block b (T0 entry
// 32 * bank + count) and T1 counts to bank i & 3 of pair i of a block (T1 entry 16 * bank + run),
// in the tables' entries past their alphabets; the same banks on every path.
inline constexpr int kT0BankStride = 32, kT1BankStride = 16, kCountBanks = 4;
// Adds banks 1..3 of T0 and T1 into bank 0 and clears them.
inline void FoldCountBanks(uint32_t* Counts) {
  uint32_t* t0 = Counts + kTableOffset[0];
  uint32_t* t1 = Counts + kTableOffset[1];
  for (int b = 1; b < kCountBanks; ++b) {
    for (int s = 0; s < kAlphabet[0]; ++s) {
      t0[s] += t0[kT0BankStride * b + s];
      t0[kT0BankStride * b + s] = 0;
    }
    for (int s = 0; s < kAlphabet[1]; ++s) {
      t1[s] += t1[kT1BankStride * b + s];
      t1[kT1BankStride * b + s] = 0;
    }
  }
}
// DC byte of a plane whose 256 samples all equal S.
inline int FlatDc(int S, int QStep) { return (16 * S * QuantTable[QStep][0] + 16384) >> 15; }
}  // namespace codec
