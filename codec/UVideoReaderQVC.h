#pragma once
// Reader of the recorded-video file ".qvf": loads the frame index once, then gives the picture
// shown at any millisecond, decoding forward inside a keyframe group or from its keyframe.
// A file whose writer never finished (or whose index is damaged) is opened by scanning its
// self-delimiting frames.

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/UVideoDecoder.h"

struct TFrame {
  int Id = 0;
  bool Keyframe = false;
  int BeginTimeMs = 0;
  int EndTimeMs = 0;
  int64_t Offset = 0;
  int Size = 0;
  int KeyFrameId = 0;  // table position of the nearest keyframe at or before this entry; 0 none
};
using TAFrame = std::vector<TFrame>;

class TVideoReaderQVC {
public:
  TVideoReaderQVC() = default;
  ~TVideoReaderQVC();
  TVideoReaderQVC(const TVideoReaderQVC&) = delete;
  TVideoReaderQVC& operator=(const TVideoReaderQVC&) = delete;

  // Opens the stream that begins at AFileOffset in AFileName; afterwards IsValid tells whether it
  // can be read (ErrorText says why not). AIndex is not used.
  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex);
  // The same over an open device (which the reader takes over).
  void OpenDevice(std::unique_ptr<QIODevice> ADevice, int64_t AFileOffset);
  // Writes the picture shown at ATimeMs to PDst (Height rows of Width * 4 bytes). Leaves PDst
  // untouched when the reader is not valid or the frames needed cannot be read.
  void GetFrame(uint32_t AIndex, int ATimeMs, uint8_t* PDst);
  int GetBeginTime(int AIndex) const;
  int FindFrame(int ATimeMs) const;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool IsValid() const { return FIsValid; }
  uint32_t FramePS() const { return FFramePS; }
  int NrFrames() const { return FNrFrames; }
  int DurationMs() const { return FDurationMs; }
  const TAFrame& Frames() const { return FFrames; }
  // True when the index was rebuilt from the frames.
  bool Recovered() const { return FRecovered; }

  int LastFrameId = 0;
  int DecodeCount = 0;  // frames read into the decoder so far
  QString ErrorText;

private:
  bool ReadAt(int64_t APos, void* ADst, int64_t ASize);
  bool LoadIndex(int64_t AFileSize);
  bool ScanFrames(int64_t AFileSize);
  bool Fail(const QString& AText);

  int FWidth = 0, FHeight = 0;
  bool FIsValid = false;
  uint32_t FFramePS = 0;
  int FNrFrames = 0;
  int FDurationMs = 0;
  int FQStep = 0;
  TAFrame FFrames;
  int64_t FFileOffset = 0;
  int FFirstKey = 0;  // first keyframe entry
  bool FRecovered = false;
  std::unique_ptr<TVideoDecoder> videodecoder;
  std::vector<uint8_t> psrc;
  std::unique_ptr<QIODevice> fsin;
};
