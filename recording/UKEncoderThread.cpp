/*
 * Hands frames from a producer thread to the GIF encoder through a vector guarded by FCS and used
 * as a one-way queue. AddVideoFrame copies a frame in at received, GetDataToProcess copies it out
 * at processed, and the frames between the two indices are waiting. Execute sleeps on FQueued
 * until a frame or termination comes, and after termination it empties the queue before it closes
 * the encoder.
 */
#include "recording/UKEncoderThread.h"

#include <cstring>

#include "media/UMFApi.h"
#include "media/UMFEncoderGif.h"

TKEncoderThread::TKEncoderThread(int AWidth, int AHeight, int AFramePS, int AQuality, int AGifOptimize,
                                 TColor AGifColor, const QString& AFileName)
    : FWidth(AWidth),
      FHeight(AHeight),
      FQuality(AQuality),
      FFramePS(AFramePS),
      FGifOptimize(AGifOptimize),
      FGifColor(AGifColor),
      FFileName(AFileName) {
  // Indices start at 1, so 999 frames fit before AddVideoFrame has to grow the vector.
  frames.resize(1000);
}

// The thread must end here, while the queue, lock and condition variable that Execute uses still
// exist: they are destroyed before the base class destructor runs.
TKEncoderThread::~TKEncoderThread() { TerminateAndWait(); }

size_t TKEncoderThread::FrameBytes() const {
  if (FWidth <= 0 || FHeight <= 0) return 0;
  return size_t(FWidth) * size_t(FHeight) * 4;
}

bool TKEncoderThread::AddVideoFrame(int ATime, const uint8_t* PData) {
  const size_t bytes = FrameBytes();
  if (!PData || bytes == 0) return false;
  {
    std::lock_guard<std::mutex> lock(FCS);
    if (received - processed >= QueueLimit()) {
      ++FDropped;
      return false;
    }
    try {
      auto data = std::make_unique<uint8_t[]>(bytes);
      std::memcpy(data.get(), PData, bytes);
      // Allocation and growth come before received changes, so a bad_alloc leaves the indices as
      // they were. With 1000 elements and received at 999, index 1000 would be out of range, so
      // the vector first grows to 1100.
      if (int(frames.size()) == received + 1) frames.resize(frames.size() + 100);
      ++received;
      frames[size_t(received)].Time = ATime;
      frames[size_t(received)].Data = std::move(data);
    } catch (const std::bad_alloc&) {
      ++FDropped;
      return false;
    }
  }
  FQueued.notify_one();
  return true;
}

bool TKEncoderThread::GetDataToProcess(uint8_t* PData, int& ATime) {
  std::lock_guard<std::mutex> lock(FCS);
  if (processed >= received || !PData) return false;
  ++processed;
  TKEncoderFrame& frame = frames[size_t(processed)];
  ATime = frame.Time;
  std::memcpy(PData, frame.Data.get(), FrameBytes());
  // Frees the pixels at once; only the small element stays behind, as its index is not used again.
  frame.Data.reset();
  return true;
}

void TKEncoderThread::Wake() {
  // Taking the lock orders the wake after a waiter's check of Terminated.
  { std::lock_guard<std::mutex> lock(FCS); }
  FQueued.notify_all();
}

void TKEncoderThread::Execute() {
  StartMediaFoundation();
  std::vector<uint8_t> buffer(FrameBytes());
  CompressedSize = 0;
  int n = 0;
  TMFEncoderGIF encoder;
  encoder.UseVFR = true;
  encoder.UseChanges = FGifOptimize == 1 || FGifOptimize == 3;
  encoder.UseTransparency = FGifOptimize == 2 || FGifOptimize == 3;
  // TColor holds red in its low byte; the encoder wants opaque ARGB.
  encoder.TransparentColor =
      0xFF000000u | ((FGifColor & 0xFFu) << 16) | (FGifColor & 0xFF00u) | ((FGifColor >> 16) & 0xFFu);
  encoder.SetParams(FWidth, FHeight, FFramePS, FQuality, false, 44100, 100, FFileName);
  encoder.StartEncode();
  int time = 0;
  while (!Terminated()) {
    if (GetDataToProcess(buffer.data(), time)) {
      encoder.AddVideoFrameFromRecording(buffer.data(), time);
      if (++n >= FFramePS) {
        CompressedSize = encoder.GetVideoCompressedSize();
        n = 0;
      }
      continue;
    }
    // The predicate is tested under FCS, so a frame queued since the failed take is seen here and
    // its notification cannot be missed.
    std::unique_lock<std::mutex> lock(FCS);
    FQueued.wait(lock, [this] { return Terminated() || processed < received; });
  }
  // What is still queued keeps its own times.
  while (GetDataToProcess(buffer.data(), time)) encoder.AddVideoFrameFromRecording(buffer.data(), time);
  encoder.StopEncode();
  StopMediaFoundation();
}

int TKEncoderThread::Received() const {
  std::lock_guard<std::mutex> lock(FCS);
  return received;
}

int TKEncoderThread::Processed() const {
  std::lock_guard<std::mutex> lock(FCS);
  return processed;
}

int TKEncoderThread::FramesLength() const {
  std::lock_guard<std::mutex> lock(FCS);
  return int(frames.size());
}

int TKEncoderThread::Dropped() const {
  std::lock_guard<std::mutex> lock(FCS);
  return FDropped;
}
