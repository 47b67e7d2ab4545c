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
  // Codes one 16-byte aligned plane at QStep and appends its tokens at Out: kTokUnchanged never,
  // kTokFlat and the DC, or kTokCoded and sixteen blocks of a count, a DC (block 0) or DC
  // difference (the others) and a token for each pair. Returns the position after them.
  // Out needs room for kMaxPlaneTokens + kPlaneTokenSlack tokens.
  uint16_t* (*EncodePlane)(const uint8_t* Plane, uint16_t* Out, int QStep);
  // Brings one picture line of Bytes bytes from Source into Dest in one pass, setting Changed[i]
  // to 1 for every stretch i of MbBytes bytes (one macroblock's part of the line, 64 or 32) that
  // differed; a stretch found equal is not written. The last stretch may be shorter.
  void (*CopyLineMarkChanged)(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes, uint8_t* Changed);
  // The same test without the copy, for a caller that keeps the last picture itself: sets
  // Changed[i] to 1 for every stretch where the line at Source differs from the one at Previous;
  // one already marked stays so, and its Previous is not read. Where Flat[i] is set, every 4 bytes
  // of stretch i of Previous are Colour[i] (the caller's word for it): the stretch is compared with
  // that colour and its Previous is not read either, which spares the memory traffic of the blank
  // parts of a screen. The vector paths still fetch every stretch of Source: the line then lies in
  // the cache, in order, when its macroblocks are converted.
  void (*MarkLineChanged)(const uint8_t* Source, const uint8_t* Previous, size_t Bytes, size_t MbBytes,
                          uint8_t* Changed, const uint8_t* Flat, const uint32_t* Colour);
  // True, with those bytes in Colour, when every 4 bytes (a pixel, or a YUY2 pair of pixels) of
  // the 16 lines of MbBytes bytes (64 or 32) at Source are the same.
  bool (*MacroblockOneColour)(const uint8_t* Source, ptrdiff_t Stride, size_t MbBytes, uint32_t* Colour);
};

// The kernels of one path, or nullptr when this processor cannot run it.
const TEncoderKernels* GetEncoderKernels(TKernelPath APath);
// The fastest path this processor runs.
const TEncoderKernels& BestEncoderKernels();

// The best path's kernels as plain functions.
void ArgbMacroblockToPlanes(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride);
void Yuy2MacroblockToPlanes(const uint8_t* Source, uint8_t* Planes, ptrdiff_t Stride);
bool PlanesEqual(const uint8_t* A, const uint8_t* B);
uint16_t* EncodePlane(const uint8_t* Plane, uint16_t* Out, int QStep);

namespace codec {
// The SIMD paths, defined in UEncoderKernelsSimd.cpp.
extern const TEncoderKernels kEncoderKernelsSSSE3;
extern const TEncoderKernels kEncoderKernelsAVX2;
// The part of CopyLineMarkChanged the vector paths share: from stretch AFirst on, byte by byte.
void CopyLineTail(const uint8_t* Source, uint8_t* Dest, size_t Bytes, size_t MbBytes, uint8_t* Changed, size_t AFirst);
// The same for MarkLineChanged.
void MarkLineTail(const uint8_t* Source, const uint8_t* Previous, size_t Bytes, size_t MbBytes, uint8_t* Changed,
                  const uint8_t* Flat, const uint32_t* Colour, size_t AFirst);
// The shared tail of the scalar EncodePlane: writes the tokens of 16 zigzagged blocks. Masks[b]
// holds bit k set when scan position k (1..15) of block b is not 0.
uint16_t* WritePlaneTokens(const uint8_t (*Blocks)[16], const uint32_t* Masks, uint16_t* Out);
// DC byte of a plane whose 256 samples all equal S.
inline int FlatDc(int S, int QStep) { return (16 * S * QuantTable[QStep][0] + 16384) >> 15; }
}  // namespace codec
