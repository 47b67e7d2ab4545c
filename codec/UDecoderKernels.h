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
};

const TDecoderKernels* GetDecoderKernels(TKernelPath APath);
const TDecoderKernels& BestDecoderKernels();

uint8_t* DequantInverseTransformPlane(const int16_t* Coefficients, uint8_t* Output, int QStep);
void MacroblockPlanesToArgb(const uint8_t* Planes, uint8_t* Pixels, ptrdiff_t Stride);
void YuvToArgb16(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride);
void Yuy2ToPlanar16(const uint8_t* Src, uint8_t* Dst, ptrdiff_t PlaneStride);

namespace codec {
// Dequantisation: multiplier LS(i, j) at raster index 4i + j, and the shift s, per QStep.
struct TDequantRow {
  int16_t LS[16];
  int Shift;
};
extern const TDequantRow DequantTable[36];
extern const TDecoderKernels kDecoderKernelsSSSE3;
extern const TDecoderKernels kDecoderKernelsAVX2;
}  // namespace codec
