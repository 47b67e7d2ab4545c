#pragma once
// The recorded-video file's batches written on a thread of their own, past the page cache where the
// file system allows it: the screen thread neither waits for the disk nor copies every batch into
// the cache, which on a busy screen cost it a tenth of its time.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class TBatchDiskWriter {
public:
  // What a write past the page cache needs of the memory, the length and the place in the file.
  static constexpr size_t kAlign = 4096;

  TBatchDiskWriter() = default;
  ~TBatchDiskWriter() { Stop(); }
  TBatchDiskWriter(const TBatchDiskWriter&) = delete;
  TBatchDiskWriter& operator=(const TBatchDiskWriter&) = delete;

  // Starts the thread for AFd, which stays the caller's; past the page cache when AFd allows it.
  void Start(int AFd);
  // Waits for the write under way and ends the thread; AFd is left through the page cache.
  void Stop();

  // True while writes go past the page cache: they must then start and end on kAlign, in memory
  // and in the file. Read it only while no write is under way.
  bool Direct() const { return FDirect; }

  // Writes ABytes at AData to AOffset on the thread; the memory stays untouched until Wait.
  void Begin(const uint8_t* AData, size_t ABytes, int64_t AOffset);
  // Waits for the write begun last: 0, or the system's code for why it failed.
  int Wait();
  // The write begun last has ended (Wait then returns at once).
  bool Done() const { return !FBusy.load(std::memory_order_acquire); }

  // Writes all of ABytes to AOffset through the page cache on the calling thread: 0 or the code.
  static int WriteAll(int AFd, const uint8_t* AData, size_t ABytes, int64_t AOffset);

private:
  void Run();
  int Write(const uint8_t* AData, size_t ABytes, int64_t AOffset);

  int FFd = -1;
  bool FDirect = false;
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FWake;
  std::atomic<bool> FBusy{false};
  bool FHasJob = false, FStop = false;
  const uint8_t* FData = nullptr;
  size_t FBytes = 0;
  int64_t FOffset = 0;
  int FResult = 0;
};
