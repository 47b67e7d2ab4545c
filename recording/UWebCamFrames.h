#pragma once
// The pictures the webcam recorder makes of one camera frame: the file frame in the camera's own
// format, cut to the even size the encoder takes, and the 32-bit B, G, R, A picture of the preview
// and the compositing recorder. Rows come top-down, BytesPerLine apart, as the driver lays them out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/UKAligned.h"
#include "foundation/UKTypes.h"

class TWebCamFrames {
public:
  // AWidth, AHeight: the camera's size; the file gets (AWidth - AWidth mod 2) x (AHeight - AHeight mod 2).
  // ABytesPerLine: the driver's row pitch (0: the format's natural one).
  TWebCamFrames(const TGUID& ASubType, int AWidth, int AHeight, int ABytesPerLine);
  TWebCamFrames(const TWebCamFrames&) = delete;
  TWebCamFrames& operator=(const TWebCamFrames&) = delete;

  bool IsValid() const { return FValid; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int FileWidth() const { return FFileWidth; }
  int FileHeight() const { return FFileHeight; }
  // Bytes a frame must hold to be used; shorter frames are refused.
  size_t NeededBytes() const { return FNeeded; }

  // The frame as 32 bits per pixel into the picture (Width x Height x 4 bytes). False for a short frame.
  bool MakePicture(const uint8_t* AData, size_t ALength);
  // The file frame from the same frame (YUY2 and NV12: from the camera's bytes; the RGB formats: from
  // the picture that MakePicture made). False for a short frame.
  bool MakeFileFrame(const uint8_t* AData, size_t ALength);

  const uint8_t* Picture() const { return FPicture.data(); }
  const uint8_t* FileFrame() const { return FFileFrame.data(); }
  size_t FileFrameBytes() const { return FFileFrame.size(); }

private:
  enum class TKind { kYUY2, kNV12, kRGB32, kARGB32, kRGB24, kNone };
  TKind FKind = TKind::kNone;
  bool FValid = false;
  int FWidth = 0;
  int FHeight = 0;
  int FFileWidth = 0;
  int FFileHeight = 0;
  int FStride = 0;
  int FPaddedWidth = 0;  // the width rounded up to the 16 pixels of the conversion kernels
  size_t FNeeded = 0;
  std::vector<uint8_t> FPicture;
  std::vector<uint8_t> FFileFrame;
  TAlignedBuffer FRow;  // one padded source row for the kernels (NV12: its Y row, then its U, V row)
  TAlignedBuffer FRowArgb;
  TAlignedBuffer FBlock;  // 48 bytes: 16 Y, 16 U, 16 V
};
