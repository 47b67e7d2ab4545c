#pragma once
// Turns NV12 pictures into 32-bit B, G, R, A pictures (alpha 255) with the colour arithmetic of the
// screen codec's decoder kernels; the webcam path uses it for NV12 cameras.
//
// Use: SetParams, StartEncode, then ConvertVideoFrame for every picture; StopEncode or SetParams end
// it.

#include <cstdint>

#include "platform/HResult.h"

class TMFColorConverter {
public:
  TMFColorConverter() = default;
  ~TMFColorConverter() { StopEncode(); }
  TMFColorConverter(const TMFColorConverter&) = delete;
  TMFColorConverter& operator=(const TMFColorConverter&) = delete;

  // Stores the size and leaves the converter not valid until StartEncode.
  void SetParams(int AWidth, int AHeight);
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
  bool m_valid = false;
};
