#pragma once
// Reader of animated ".webp" files. The frame table (times, placement, blending, disposal) comes from
// the reader's own walk of the RIFF chunks; libwebp decodes each frame, and the reader composes them
// in a canvas of its own (a QImage, so it works on any thread) exactly as libwebp's animation decoder
// does. Still pictures are not played: such a file is not valid.

#include <QByteArray>
#include <QImage>
#include <vector>

#include "media/UVideoReaderAnimated.h"

struct TFrameWEBP {
  bool Keyframe = false;
  int BeginTimeMs = -1;
  int EndTimeMs = -1;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t Disposal = 0;   // 1: the frame's rectangle is cleared before the next frame
  bool Blend = true;      // blended over the canvas, else written over it
  bool HasAlpha = false;  // the frame's image has an alpha channel
  int KeyFrameId = 0;
  size_t Offset = 0, Size = 0;  // of the frame's image chunks in the file
};

struct TWebPFrameTable {
  int Width = 0, Height = 0;  // the canvas
  uint32_t BackColor = 0;     // as stored; the canvas starts transparent, as libwebp's
  uint16_t LoopCount = 0;
  std::vector<TFrameWEBP> Frames;  // entries 1 .. N from the "ANMF" chunks, entry 0 the sentinel
  int DurationMs = 0;
};

// Walks the chunks of a WebP file in memory: "RIFF" header, "VP8X" with the animation flag, an
// optional "ICCP" when flagged, "ANIM", then the "ANMF" frames (offsets stored halved). Sizes are
// checked against the bytes there. False when it is no animated WebP, a chunk is missing or runs past
// the file, a frame lies outside the canvas, there is no frame, or the canvas is larger than the
// largest picture the program handles.
bool ReadWebPFrameTable(const uint8_t* AData, size_t ASize, TWebPFrameTable& ATable);

class TVideoReaderWEBP : public TVideoReaderAnimated<TFrameWEBP> {
public:
  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex) override;

  uint32_t BackColor() const { return FBackColor; }
  uint16_t LoopCount() const { return FLoopCount; }

private:
  void Compose(int c) override;
  void DrawFrame(int AFrame);

  uint32_t FBackColor = 0;
  uint16_t FLoopCount = 0;
  QByteArray FData;
};
