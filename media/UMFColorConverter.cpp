/*
 * Turns NV12 pictures into 32-bit B, G, R, A and offers the same arithmetic for planar and YUY2
 * rows. The constructor of TYuvToRgb derives integer factors from the luma weights of a matrix
 * once, and the row methods apply them through Pixel. ConvertVideoFrame converts nothing until
 * StartEncode has accepted the size; it then uses the decoder kernels or a TYuvToRgb, depending on
 * the stored colorimetry.
 */
#include "media/UMFColorConverter.h"

#include <algorithm>
#include <cmath>

#include "codec/UDecoderKernels.h"

namespace {

// The luma weights of red and blue of each matrix.
void Weights(TMFColorMatrix AMatrix, double& Kr, double& Kb) {
  switch (AMatrix) {
    case mxBT709:
      Kr = 0.2126, Kb = 0.0722;
      break;
    case mxBT2020:
      Kr = 0.2627, Kb = 0.0593;
      break;
    case mxSMPTE240M:
      Kr = 0.212, Kb = 0.087;
      break;
    case mxFCC:
      Kr = 0.30, Kb = 0.11;
      break;
    default:
      Kr = 0.299, Kb = 0.114;
      break;
  }
}

// Rounds a factor to the nearest 1/65536: 255 / 219 = 1.16438 becomes 76309.
int32_t Fixed(double AValue) { return int32_t(std::lround(AValue * 65536)); }

}  // namespace

TYuvToRgb::TYuvToRgb(TMFColorMatrix AMatrix, bool AFullRange) {
  double kr = 0, kb = 0;
  Weights(AMatrix, kr, kb);
  const double kg = 1 - kr - kb;
  // Video levels leave 219 steps for luma (16 to 235) and 224 for chroma, so both are stretched to
  // 255; full range needs no stretch.
  const double ys = AFullRange ? 1.0 : 255.0 / 219, cs = AFullRange ? 1.0 : 255.0 / 224;
  FY = Fixed(ys);
  FRV = Fixed(cs * 2 * (1 - kr));
  // Green has no difference signal of its own: solving Y = kr R + kg G + kb B for G gives these
  // two shares, which Pixel subtracts.
  FGU = Fixed(cs * 2 * kb * (1 - kb) / kg);
  FGV = Fixed(cs * 2 * kr * (1 - kr) / kg);
  FBU = Fixed(cs * 2 * (1 - kb));
  FYOffset = AFullRange ? 0 : 16;
}

inline void TYuvToRgb::Pixel(int Y, int U, int V, uint8_t* Dst) const {
  // The added 32768 is one half in 16.16, so the shift rounds: Y = 235 at video levels gives 219 x
  // 76309 = 16711671, which alone would shift down to 254 and with the half gives 255.
  const int32_t y = (Y - FYOffset) * FY + 32768, u = U - 128, v = V - 128;
  Dst[0] = uint8_t(std::clamp((y + FBU * u) >> 16, 0, 255));
  Dst[1] = uint8_t(std::clamp((y - FGU * u - FGV * v) >> 16, 0, 255));
  Dst[2] = uint8_t(std::clamp((y + FRV * v) >> 16, 0, 255));
  Dst[3] = 255;
}

void TYuvToRgb::PlanarRow(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count) const {
  for (int x = 0; x < Count; ++x) Pixel(Y[x], U[x >> 1], V[x >> 1], Dst + 4 * x);
}

void TYuvToRgb::Nv12Row(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count) const {
  for (int x = 0; x < Count; ++x) Pixel(Y[x], UV[(x >> 1) * 2], UV[(x >> 1) * 2 + 1], Dst + 4 * x);
}

void TYuvToRgb::Yuy2Row(const uint8_t* Src, uint8_t* Dst, int Count) const {
  for (int x = 0; x < Count; ++x) Pixel(Src[2 * x], Src[(x >> 1) * 4 + 1], Src[(x >> 1) * 4 + 3], Dst + 4 * x);
}

// ---------------------------------------------------------------------------------------------

void TMFColorConverter::SetParams(int AWidth, int AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
  m_valid = false;
}

void TMFColorConverter::SetColorimetry(TMFColorMatrix AMatrix, bool AFullRange) {
  FMatrix = AMatrix;
  FFullRange = AFullRange;
}

HRESULT TMFColorConverter::StartEncode() {
  m_valid = FWidth > 0 && FHeight > 0 && FWidth % 2 == 0 && FHeight % 2 == 0;
  return m_valid ? S_OK : S_FALSE;
}

HRESULT TMFColorConverter::ConvertVideoFrame(const uint8_t* PVideoDataNV12, int AStrideNV12, uint8_t* PVideoDataRGB,
                                             int AStrideRGB32) {
  if (!m_valid) return S_FALSE;
  if (!PVideoDataNV12 || !PVideoDataRGB || AStrideNV12 < FWidth || AStrideRGB32 < FWidth * 4) return E_INVALIDARG;
  const uint8_t* chroma = PVideoDataNV12 + ptrdiff_t(AStrideNV12) * FHeight;
  if (FMatrix == mxBT709 && !FFullRange) {
    const TDecoderKernels& k = BestDecoderKernels();
    for (int y = 0; y < FHeight; ++y)
      k.Nv12RowToArgb(PVideoDataNV12 + ptrdiff_t(y) * AStrideNV12, chroma + ptrdiff_t(y / 2) * AStrideNV12,
                      PVideoDataRGB + ptrdiff_t(y) * AStrideRGB32, FWidth);
    return S_OK;
  }
  const TYuvToRgb rows(FMatrix, FFullRange);
  for (int y = 0; y < FHeight; ++y)
    rows.Nv12Row(PVideoDataNV12 + ptrdiff_t(y) * AStrideNV12, chroma + ptrdiff_t(y / 2) * AStrideNV12,
                 PVideoDataRGB + ptrdiff_t(y) * AStrideRGB32, FWidth);
  return S_OK;
}
