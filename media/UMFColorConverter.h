#pragma once
// Turns NV12 pictures into 32-bit B, G, R, A pictures (alpha 255): BT.709 pictures of video levels
// with the colour arithmetic of the screen codec's decoder kernels, pictures of any other matrix or
// of full range by that matrix's own factors (TYuvToRgb). The webcam path uses it for NV12 cameras.
//
// Use: SetParams (and SetColorimetry when the source says), StartEncode, then ConvertVideoFrame for
// every picture; StopEncode or SetParams end it.

#include <cstdint>

#include "platform/HResult.h"
#include "platform/media/MediaSourceReader.h"

// Y, U, V to B, G, R by the factors of one matrix and range, in 16.16 fixed point, rounded to the
// nearest level. Pixels 2k and 2k + 1 of a row take chroma sample k, as in the decoder kernels.
class TYuvToRgb {
public:
  TYuvToRgb(TMFColorMatrix AMatrix, bool AFullRange);
  // One row of a planar 4:2:0 or 4:2:2 picture.
  void PlanarRow(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* Dst, int Count) const;
  // One row with U and V interleaved (NV12).
  void Nv12Row(const uint8_t* Y, const uint8_t* UV, uint8_t* Dst, int Count) const;
  // One row of packed Y0 U Y1 V (YUY2).
  void Yuy2Row(const uint8_t* Src, uint8_t* Dst, int Count) const;

private:
  void Pixel(int Y, int U, int V, uint8_t* Dst) const;
  int32_t FY, FRV, FGU, FGV, FBU;  // factors, 16.16
  int32_t FYOffset;                // 16 at video levels, 0 at full range
};

class TMFColorConverter {
public:
  TMFColorConverter() = default;
  ~TMFColorConverter() { StopEncode(); }
  TMFColorConverter(const TMFColorConverter&) = delete;
  TMFColorConverter& operator=(const TMFColorConverter&) = delete;

  // Stores the size and leaves the converter not valid until StartEncode.
  void SetParams(int AWidth, int AHeight);
  // The matrix and range of the pictures to come; BT.709 at video levels until set.
  void SetColorimetry(TMFColorMatrix AMatrix, bool AFullRange);
  // 0 when ready, 1 when the size cannot be converted (not above 0, or odd: NV12 has a chroma sample
  // for every 2 x 2 pixels).
  HRESULT StartEncode();
  // One NV12 picture of the stored size (Y rows, then the interleaved U, V rows, both AStrideNV12
  // apart) into rows AStrideRGB32 apart, top row first. 1 when not valid.
  HRESULT ConvertVideoFrame(const uint8_t* PVideoDataNV12, int AStrideNV12, uint8_t* PVideoDataRGB, int AStrideRGB32);
  void StopEncode() { m_valid = false; }

  bool IsValid() const { return m_valid; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

private:
  int FWidth = 0;
  int FHeight = 0;
  TMFColorMatrix FMatrix = mxBT709;
  bool FFullRange = false;
  bool m_valid = false;
};
