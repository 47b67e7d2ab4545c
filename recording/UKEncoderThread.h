#pragma once
// The GIF encoding thread of a direct recording: the compositing thread queues every composed frame
// with its recording time, and this thread feeds them one by one to the animated GIF encoder, so that
// palette building and compression never hold up the capture.
//
// The queue is bounded to about two seconds of frames: when the encoder falls behind, the newest frame
// is dropped (the time stamps of the frames kept preserve the timing) instead of memory growing
// without end. Frames still queued when the thread is terminated are written with their own times.

#include <QString>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/UKTypes.h"
#include "recording/UThread.h"

struct TKEncoderFrame {
  int32_t Time = 0;                 // recording time, ms
  std::unique_ptr<uint8_t[]> Data;  // width × height × 4 bytes; empty once taken
};

class TKEncoderThread : public TThread {
public:
  // Created suspended; the caller starts it. AFileName is the output path without ".gif". AGifOptimize:
  // 0 none, 1 changed rectangles, 2 unchanged pixels transparent, 3 both.
  TKEncoderThread(int AWidth, int AHeight, int AFramePS, int AQuality, int AGifOptimize, TColor AGifColor,
                  const QString& AFileName);
  ~TKEncoderThread() override;

  // Queues a copy of one frame (32-bit pixels, rows of width × 4 bytes, top-down). Ignored when PData
  // is nil; dropped (false) when the queue is full.
  bool AddVideoFrame(int ATime, const uint8_t* PData);
  // Takes the oldest queued frame into PData (width × height × 4 bytes). False, ATime unchanged, when
  // none is queued.
  bool GetDataToProcess(uint8_t* PData, int& ATime);

  // The most frames that wait at once: two seconds of them.
  int QueueLimit() const { return 2 * std::max(1, FFramePS); }
  int Received() const;
  int Processed() const;
  int FramesLength() const;
  int Dropped() const;

  const int FWidth;
  const int FHeight;
  const int FQuality;
  const int FFramePS;
  const int FGifOptimize;
  const TColor FGifColor;
  const QString FFileName;
  // Bytes written so far, updated after every FFramePS frames; read by the compositing thread.
  std::atomic<uint64_t> CompressedSize{0};

protected:
  void Execute() override;
  void Wake() override;

private:
  size_t FrameBytes() const;

  mutable std::mutex FCS;
  std::condition_variable FQueued;
  std::vector<TKEncoderFrame> frames;  // element 0 is never used; indices are used once
  int received = 0;                    // index of the last frame added
  int processed = 0;                   // index of the last frame taken
  int FDropped = 0;
};
