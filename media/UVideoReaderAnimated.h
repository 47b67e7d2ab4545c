#pragma once
// What the readers of animated pictures (GIF, WebP) share: a table of frames with their show times,
// and a canvas of their own (a QImage, so it works on any thread) that holds the picture of frame
// LastFrameId. A time inside that frame copies the canvas as it is; any other has it composed anew.

#include <QImage>
#include <algorithm>
#include <vector>

#include "media/UVideoReader.h"
#include "media/UVideoReaderMF.h"

template <typename TFrame>
class TVideoReaderAnimated : public TVideoReader {
public:
  // Pictures go into bitmaps only.
  void GetFrame(uint32_t, int, uint8_t*) override {}
  void GetFrame(int ATimeMs, const ID2D1Bitmap1& DestBitmap) override {
    if (!FIsValid || !DestBitmap || FNrFrames <= 0 || pbuffer.isNull()) return;
    const int a = std::clamp(ATimeMs, FFrames[1].BeginTimeMs,
                             std::max(FFrames[1].BeginTimeMs, FFrames[size_t(FNrFrames)].EndTimeMs));
    const TFrame& held = FFrames[size_t(LastFrameId)];
    if (LastFrameId == 0 || a < held.BeginTimeMs || a > held.EndTimeMs)
      Compose(std::max(1, FindFrame(FFrames, FNrFrames, a)));
    const D2D1_RECT_U rect{0, 0, uint32_t(FWidth), uint32_t(FHeight)};
    DestBitmap->CopyFromMemory(&rect, pbuffer.constBits(), uint32_t(pbuffer.bytesPerLine()));
  }

  const std::vector<TFrame>& Frames() const { return FFrames; }
  int LastFrameId = 0;

protected:
  // Makes the canvas the picture of frame c (1 .. NrFrames) and LastFrameId c.
  virtual void Compose(int c) = 0;

  std::vector<TFrame> FFrames;  // entries 1 .. N, entry 0 the sentinel
  QImage pbuffer;               // the picture of LastFrameId
};
