#pragma once
// The data-parallel kernels of the decoder side: dequantisation with the inverse transform, and
// the conversion of Y, U, V samples to 32-bit pixels. Every path gives the same bytes.

#include <cstddef>
#include <cstdint>

#include "codec/UEncoderKernels.h"

struct TDecoderKernels {
  TKernelPath Path;
  // One plane of 16 blocks of 16 coefficients in scan order (16-byte aligned) to 256 samples
  // at Output; returns Output + 256.
  uint8_t* (*DequantInverseTransformPlane)(const int16_t* Coefficients, uint8_t* Output, int QStep);
  // The 768 bytes Y, U, V of one macroblock to 16 rows of 16 pixels, Stride bytes apart.
  void (*MacroblockPlanesToArgb)(const uint8_t* Planes, uint8_t* Pixels, ptrdiff_t Stride);
  // 16 pixels from three planar rows PlaneStride bytes apart.
  void (*YuvToArgb16)(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride);
  // 32 bytes of YUY2 to three planar rows of 16 samples, chroma repeated.
  void (*Yuy2ToPlanar16)(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride);
  // One picture row of a planar 4:2:0 or 4:2:2 picture: Count pixels from Y, chroma sample k of U
  // and V serving pixels 2k and 2k + 1 (repeated, as in the YUY2 path). Any count, no alignment.
  void (*YuvRowToArgb)(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count);
  // The same with U and V interleaved in one row (NV12).
  void (*Nv12RowToArgb)(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count);
};

const TDecoderKernels* GetDecoderKernels(TKernelPath APath);
const TDecoderKernels& BestDecoderKernels();

uint8_t* DequantInverseTransformPlane(const int16_t* Coefficients, uint8_t* Output, int QStep);
void MacroblockPlanesToArgb(const uint8_t* Planes, uint8_t* Pixels, ptrdiff_t Stride);
void YuvToArgb16(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride);
void Yuy2ToPlanar16(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride);
void YuvRowToArgb(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count);
void Nv12RowToArgb(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count);

namespace codec {
// Dequantisation: multiplier LS(i, j) at raster index 4i + j, and the shift s, per QStep.
struct TDequantRow {
  int16_t LS[16];
  int Shift;
};
extern const TDequantRow DequantTable[36];
// The scalar rows, which the vector forms use for the pixels left over after their last full step.
void YuvRowToArgbScalar(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count);
void Nv12RowToArgbScalar(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count);
extern const TDecoderKernels kDecoderKernelsSSSE3;
extern const TDecoderKernels kDecoderKernelsAVX2;
}  // namespace codec
