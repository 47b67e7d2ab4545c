#pragma once
// Reader of animated ".gif" files. giflib reads the blocks; the reader builds a table of show times
// and placements, and composes the picture shown at a time in a canvas of its own (a QImage, so it
// works on any thread), keeping it so that playing forward draws only the frames added since.
// Frames are placed at their offsets; disposal 2 clears the frame's rectangle and disposal 3 puts
// back the canvas as it was before the frame.

#include <QByteArray>
#include <QImage>
#include <vector>

#include "media/UVideoReaderAnimated.h"

struct GifFileType;

// GIF bytes in memory as giflib reads them: the position can be set back to any block.
struct TGifInput {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Pos = 0;
};
int ReadGifInput(GifFileType* AFile, unsigned char* ABuffer, int ALength);

struct TFrameGIF {
  bool Keyframe = false;  // drawn on a clear canvas, without any earlier frame
  int BeginTimeMs = -1;
  int EndTimeMs = -1;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t Disposal = 0;  // of the graphic control extension
  int Transparent = -1;  // colour index that leaves the canvas as it is; -1 none
  int KeyFrameId = 0;
  int64_t Offset = 0;  // of the image descriptor, just after its separator
};

struct TGifFrameTable {
  int Width = 0, Height = 0;      // the logical screen
  std::vector<TFrameGIF> Frames;  // entries 1 .. N, entry 0 the sentinel
  int DurationMs = 0;
};

// Walks a GIF in memory to its frame table. False when it is no GIF, has no complete frame, or its
// screen size is 0 or larger than the largest picture the program handles; a damaged block ends the
// walk after the frames before it.
bool ReadGifFrameTable(const uint8_t* AData, size_t ASize, TGifFrameTable& ATable);

class TVideoReaderGIF : public TVideoReaderAnimated<TFrameGIF> {
public:
  TVideoReaderGIF();
  ~TVideoReaderGIF() override;

  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex) override;

private:
  void Close();
  void Compose(int c) override;
  void Dispose(int AFrame);
  bool DrawFrame(int AFrame);

  QByteArray FData;
  TGifInput FInput;
  GifFileType* pdecoder = nullptr;
  QImage FBefore;      // the rectangle of the last frame of disposal 3 before it was drawn
  QRect FBeforeRect;   // where that rectangle lies on the canvas
  std::vector<uint8_t> FLine;
};
