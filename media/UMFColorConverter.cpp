#include "media/UMFColorConverter.h"

#include "codec/UDecoderKernels.h"

void TMFColorConverter::SetParams(int AWidth, int AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
  m_valid = false;
}

HRESULT TMFColorConverter::StartEncode() {
  m_valid = FWidth > 0 && FHeight > 0 && FWidth % 2 == 0 && FHeight % 2 == 0;
  return m_valid ? S_OK : S_FALSE;
}

HRESULT TMFColorConverter::ConvertVideoFrame(const uint8_t* PVideoDataNV12, int AStrideNV12, uint8_t* PVideoDataRGB,
                                             int AStrideRGB32) {
  if (!m_valid) return S_FALSE;
  if (!PVideoDataNV12 || !PVideoDataRGB || AStrideNV12 < FWidth || AStrideRGB32 < FWidth * 4) return E_INVALIDARG;
  const TDecoderKernels& k = BestDecoderKernels();
  const uint8_t* chroma = PVideoDataNV12 + ptrdiff_t(AStrideNV12) * FHeight;
  for (int y = 0; y < FHeight; ++y)
    k.Nv12RowToArgb(PVideoDataNV12 + ptrdiff_t(y) * AStrideNV12, chroma + ptrdiff_t(y / 2) * AStrideNV12,
                    PVideoDataRGB + ptrdiff_t(y) * AStrideRGB32, FWidth);
  return S_OK;
}
