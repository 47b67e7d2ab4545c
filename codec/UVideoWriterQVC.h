#pragma once
// Writer of the recorded-video file ".qvf": codec frames in batches, each batch opening with a
// keyframe, and the frame index at the end. What is stored goes to the disk at the end of every
// batch and, within a batch, once it has waited the backup time, so that a recording killed at any
// moment keeps all but its last second or two. The writes run on a thread of their own while the
// frames that follow fill the other buffer; past the page cache a write covers whole blocks, the
// last one filled up with zeros, and that block is written again with what follows it.

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "codec/UBatchDiskWriter.h"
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
  // file cannot be created. ABackupTimeMs: the longest a stored frame waits before it is written
  // (0 or less: a second).
  bool StartWrite(int AWidth, int AHeight, int AQuality, int ABackupTimeMs, const QString& AFileName,
                  bool ADataIsARGB = true);
  // Encodes and stores one picture; returns the stored frame's size, 0 when the picture was
  // unchanged (nothing stored) or nothing is being written, -1 when the file could not be written
  // (ErrorText and ErrorNumber say why). After a failure the file ends with the last batch that was
  // written whole, and nothing more is stored. PPrevious: the picture of the last AddFrame, still
  // held by the caller and unchanged, which spares the encoder its own copy (see
  // TVideoEncoder::Encode); nullptr when there is none. PSrc equal to PPrevious says that the
  // picture has not changed up to TimeMs, which costs no coding: a caller whose pictures come only
  // when the screen changes calls so while it stays still. An unchanged picture stores a frame
  // after all once nothing was stored for the backup time (one that changes nothing, or the
  // keyframe a new batch opens with), so that a file cut short still reaches that time.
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
  int FBackupTimeMs = 1000;  // 1000 when StartWrite is given 0 or less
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
  struct TBatch {
    int64_t Start = 0, End = 0;  // its place in the file
    int FirstId = 1;
  };
  struct TFreeBuffer {
    void operator()(uint8_t* AData) const { std::free(AData); }
  };

  // Hands everything stored to the disk thread once the write before it ended; false when a write
  // failed (see Settle).
  bool WriteBuffer();
  bool EndBatch();  // writes the batch; the next stored frame is a keyframe
  void CloseBatch();
  // WriteBuffer when a stored frame has waited the backup time, or at once with ANow.
  bool WriteWhenDue(int TimeMs, bool ANow);
  // Waits for the write under way. When it failed: ErrorText and ErrorNumber say why, and the
  // file keeps, whole, the ended batches that still fit (KeepEndedBatches); false then.
  bool Settle();
  // Writes through the page cache, from FOnDisk on, the ended batches not yet on disk, each whole
  // or not at all: the file ends after the last that fit (the open batch goes, also what of it a
  // backup wrote), and the frames after it are forgotten.
  bool KeepEndedBatches();
  // The bytes of the file from AFrom to ATo, which the two buffers still hold, through the cache.
  int WriteRange(int64_t AFrom, int64_t ATo);
  void Fail(int AError);               // the first failure: nothing more is stored
  void ReportWriteError(int AError);  // ErrorNumber and ErrorText of a failed write
  bool WriteIndex(int LastTimeMs);
  void Release();
  uint8_t* Fill() const { return FBuffers[FFill].get(); }

  int FFd = -1;
  TBatchDiskWriter FDisk;
  // The buffer that fills and the one the disk thread writes or wrote last, left uninitialised:
  // zeroing tens of megabytes at every start cost more than a still recording of minutes.
  std::unique_ptr<uint8_t, TFreeBuffer> FBuffers[2];
  int FFill = 0;
  size_t FBufferSize = 0;  // of each
  size_t bufferused = 0;
  int64_t FFillOffset = 0;  // where the first byte of the filling buffer goes in the file
  int64_t FOnDisk = 0;      // the file holds every byte before this
  bool FPending = false;    // the other buffer is being written
  int64_t FWrittenOffset = 0;  // the other buffer's place in the file and the end of its data
  int64_t FWrittenEnd = 0;
  int FLastStoredMs = -1;  // the time of the last stored frame; -1 before the first
  int FWaitingSinceMs = -1;  // the time of the first stored frame not yet handed to the disk
  std::vector<TBatch> FEnded;  // ended batches not yet whole on disk, in order
  int64_t FBatchStart = 0;     // where the open batch begins
  int BatchFirstId = 1;        // the first frame of the open batch
  bool FFailed = false;        // a write failed: nothing more is stored
  std::vector<TFrameHeader> FFrames;  // indexed by Id; entry 0 stays empty
};
