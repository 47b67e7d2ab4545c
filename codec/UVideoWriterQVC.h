#pragma once
// Writer of the recorded-video file ".qvf": codec frames in batches, each batch opening with a
// keyframe, and the frame index at the end.

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/UVideoEncoder.h"

struct TFrameHeader {
  int Id = 0;
  bool Keyframe = false;
  int TimeMs = 0;
  int64_t Offset = 0;
  int Size = 0;
};

class TVideoWriterQVC {
public:
  TVideoWriterQVC() = default;
  ~TVideoWriterQVC();
  TVideoWriterQVC(const TVideoWriterQVC&) = delete;
  TVideoWriterQVC& operator=(const TVideoWriterQVC&) = delete;

  // Creates AFileName + ".qvf". False, with ErrorText, when the picture cannot be recorded or the
  // file cannot be created.
  bool StartWrite(int AWidth, int AHeight, int AQuality, int ABackupTimeMs, const QString& AFileName,
                  bool ADataIsARGB = true);
  // Encodes and stores one picture; returns the stored frame's size, 0 when the picture was
  // unchanged (nothing stored) or nothing is being written, -1 when the file could not be written
  // (ErrorText and ErrorNumber say why). After a failure the file ends with the last batch that was
  // written whole, and nothing more is stored. PPrevious: the picture of the last AddFrame, still
  // held by the caller and unchanged, which spares the encoder its own copy (see
  // TVideoEncoder::Encode); nullptr when there is none.
  int AddFrame(const uint8_t* PSrc, ptrdiff_t Stride, int TimeMs, const uint8_t* PPrevious = nullptr);
  // Writes what is buffered and the index; false, with ErrorText, when the file could not be
  // finished. After a failure the index of the frames kept is still written where there is room.
  bool StopWrite(int LastTimeMs);
  // An unfinished file is left as it is; the reader rebuilds its index when it opens it.
  bool Recovery(const QString& AFileName);

  int FWidth = 0, FHeight = 0;
  int FQuality = 0;
  QString FFileName;
  bool FDataIsARGB = true;
  int FBackupTimeMs = 1000;
  int MaxNrFrames = 60;
  int MaxBytes = 5000000;
  std::unique_ptr<TVideoEncoder> Encoder;
  bool NextIsKeyframe = true;
  int CurrentFrameId = 1;
  int NrFrames = 0;
  QString ErrorText;
  int ErrorNumber = 0;  // the system's code for the failed write (ENOSPC on a full disk)
  bool Failed() const { return FFailed; }

  const std::vector<TFrameHeader>& Frames() const { return FFrames; }

private:
  // Writes the batch; after a failure the file is cut back to where the batch began and the batch's
  // frames are forgotten.
  bool WriteBuffer();
  bool EndBatch();  // writes the batch; the next stored frame is a keyframe
  bool WriteIndex(int LastTimeMs);
  void Release();

  QFile fsout;
  // The batch buffer, left uninitialised: zeroing tens of megabytes at every start cost more than
  // a still recording of minutes.
  std::unique_ptr<uint8_t[]> FBuffer;
  size_t FBufferSize = 0;
  size_t bufferused = 0;
  int64_t fsoutsize = 0;
  int BatchFirstId = 1;  // the first frame of the batch in the buffer
  bool FFailed = false;               // a write failed: nothing more is stored
  std::vector<TFrameHeader> FFrames;  // indexed by Id; entry 0 stays empty
};
