/*
 * Turns raw camera frames into two pictures: a 32-bit one for the preview and the compositing
 * thread, and one in the layout the file encoder takes. The constructor fixes sizes and buffers
 * once and sets FValid last, so an early return leaves an object that refuses its frames. For each
 * frame MakePicture has to succeed before MakeFileFrame, since the RGB kinds build the file frame
 * from FPicture. Both reuse their buffers, so a result lasts only until the next frame.
 */
#include "recording/UWebCamFrames.h"

#include <algorithm>
#include <cstring>

#include "codec/UDecoderKernels.h"
#include "recording/UMFWebCamApi.h"

namespace {

// Larger sizes are no camera's; the limit keeps every product below in range.
constexpr int kMaxSide = 16384;

}  // namespace

TWebCamFrames::TWebCamFrames(const TGUID& ASubType, int AWidth, int AHeight, int ABytesPerLine) {
  if (ASubType == MFVideoFormat_YUY2)
    FKind = TKind::kYUY2;
  else if (ASubType == MFVideoFormat_NV12)
    FKind = TKind::kNV12;
  else if (ASubType == MFVideoFormat_RGB32)
    FKind = TKind::kRGB32;
  else if (ASubType == MFVideoFormat_ARGB32)
    FKind = TKind::kARGB32;
  else if (ASubType == MFVideoFormat_RGB24)
    FKind = TKind::kRGB24;
  if (FKind == TKind::kNone || AWidth <= 0 || AHeight <= 0 || AWidth > kMaxSide || AHeight > kMaxSide) return;
  FWidth = AWidth;
  FHeight = AHeight;
  // The file's sides are cut to even numbers, since NV12 has one chroma pair for two columns and
  // two rows: 641 x 481 becomes 640 x 480.
  FFileWidth = AWidth - AWidth % 2;
  FFileHeight = AHeight - AHeight % 2;
  // Rounded up to whole steps of 16 pixels, the amount the kernels convert at a time: 1366 becomes
  // 1376.
  FPaddedWidth = (AWidth + 15) / 16 * 16;
  const size_t w = size_t(AWidth), h = size_t(AHeight);
  size_t row = 0;  // the bytes one row really uses
  size_t fileBytes = 0;
  const size_t fw = size_t(FFileWidth), fh = size_t(FFileHeight);
  switch (FKind) {
    case TKind::kYUY2:
      row = (w + 1) / 2 * 4;  // an odd width still ends on a whole pixel pair
      fileBytes = fw * fh * 2;
      break;
    case TKind::kNV12:
      row = (w + 1) & ~size_t(1);
      fileBytes = fw * fh * 3 / 2;
      break;
    case TKind::kRGB24:
      row = w * 3;
      fileBytes = fw * fh * 4;
      break;
    default:
      row = w * 4;
      fileBytes = fw * fh * 4;
      break;
  }
  FStride = ABytesPerLine > 0 ? ABytesPerLine : int(row);
  if (size_t(FStride) < row) return;
  // NV12 adds one chroma row for every two luma rows, rounded up: a height of 5 needs 8 rows.
  const size_t rows = FKind == TKind::kNV12 ? h + (h + 1) / 2 : h;
  // The last row counts without its padding, so a buffer that ends with its pixels is accepted:
  // 640 x 480 YUY2 with a pitch of 1344 needs 1344 x 479 + 1280 = 645056 bytes.
  FNeeded = size_t(FStride) * (rows - 1) + row;
  FPicture.assign(w * h * 4, 0);
  FFileFrame.assign(fileBytes, 0);
  const size_t pw = size_t(FPaddedWidth);
  if (!FRow.Allocate(pw * 4, true) || !FRowArgb.Allocate(pw * 4) || !FBlock.Allocate(48, true)) return;
  FValid = true;
}

bool TWebCamFrames::MakePicture(const uint8_t* AData, size_t ALength) {
  // A short frame is refused before anything is written, so the previous picture stays whole.
  if (!FValid || !AData || ALength < FNeeded) return false;
  const TDecoderKernels& k = BestDecoderKernels();
  const size_t w = size_t(FWidth), stride = size_t(FStride);
  uint8_t* row = FRow.Data();
  uint8_t* argb = FRowArgb.Data();
  uint8_t* block = FBlock.Data();
  for (size_t y = 0; y < size_t(FHeight); ++y) {
    const uint8_t* src = AData + y * stride;
    uint8_t* dst = FPicture.data() + y * w * 4;
    switch (FKind) {
      case TKind::kYUY2:
        // Copied to a padded row first, so that the last 16-pixel step does not read past the end
        // of the driver's frame; the copy to dst cuts off the surplus pixels.
        memcpy(row, src, (w + 1) / 2 * 4);
        for (int x = 0; x < FPaddedWidth; x += 16) {
          k.Yuy2ToPlanar16(row + x * 2, block, 16);
          k.YuvToArgb16(block, argb + x * 4, 16);
        }
        memcpy(dst, argb, w * 4);
        break;
      case TKind::kNV12: {
        // The chroma row of this row pair lies after the H luma rows.
        const size_t pairs = (w + 1) & ~size_t(1);
        const uint8_t* uv = AData + stride * size_t(FHeight) + y / 2 * stride;
        uint8_t* uvRow = row + FPaddedWidth;
        memcpy(row, src, w);
        memcpy(uvRow, uv, pairs);
        for (int x = 0; x < FPaddedWidth; x += 16) {
          memcpy(block, row + x, 16);
          for (int i = 0; i < 16; ++i) {
            // Two neighbouring pixels share one U, V pair: pixel 5 takes U from byte 4 and V from
            // byte 5.
            const int c = (x + i) & ~1;
            block[16 + i] = uvRow[c];
            block[32 + i] = uvRow[c + 1];
          }
          k.YuvToArgb16(block, argb + x * 4, 16);
        }
        memcpy(dst, argb, w * 4);
        break;
      }
      case TKind::kRGB32:
        // The fourth byte of these formats carries nothing: the picture is opaque.
        for (size_t x = 0; x < w; ++x) {
          memcpy(dst + 4 * x, src + 4 * x, 3);
          dst[4 * x + 3] = 255;
        }
        break;
      case TKind::kARGB32:
        memcpy(dst, src, w * 4);
        break;
      case TKind::kRGB24:
        for (size_t x = 0; x < w; ++x) {
          memcpy(dst + 4 * x, src + 3 * x, 3);
          dst[4 * x + 3] = 255;
        }
        break;
      case TKind::kNone:
        return false;
    }
  }
  return true;
}

bool TWebCamFrames::MakeFileFrame(const uint8_t* AData, size_t ALength) {
  if (!FValid || FFileFrame.empty()) return false;
  const size_t fw = size_t(FFileWidth), fh = size_t(FFileHeight), stride = size_t(FStride);
  switch (FKind) {
    case TKind::kYUY2:
      if (!AData || ALength < FNeeded) return false;
      CopyImageRows(FFileFrame.data(), ptrdiff_t(fw * 2), AData, ptrdiff_t(stride), fw * 2, fh);
      return true;
    case TKind::kNV12:
      // Plane by plane with the driver's row pitch: the luma rows, then the chroma rows after all H
      // luma rows of the camera's picture.
      if (!AData || ALength < FNeeded) return false;
      CopyImageRows(FFileFrame.data(), ptrdiff_t(fw), AData, ptrdiff_t(stride), fw, fh);
      // With a height of 481 the camera's chroma starts after 481 rows but the file's after 480,
      // and 240 chroma rows are copied.
      CopyImageRows(FFileFrame.data() + fw * fh, ptrdiff_t(fw), AData + stride * size_t(FHeight), ptrdiff_t(stride), fw,
                    fh / 2);
      return true;
    default:
      // From the picture MakePicture made of this frame.
      CopyImageRows(FFileFrame.data(), ptrdiff_t(fw * 4), FPicture.data(), ptrdiff_t(size_t(FWidth) * 4), fw * 4, fh);
      return true;
  }
}
