#include "codec/UBatchDiskWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
// How far back from a batch written through the page cache its predecessors are handed out of it.
constexpr int64_t kDropWindowBytes = int64_t(64) << 20;

bool SetDirect(int AFd, bool AOn) {
  const int flags = fcntl(AFd, F_GETFL);
  if (flags < 0) return false;
  return fcntl(AFd, F_SETFL, AOn ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}
}  // namespace

void TBatchDiskWriter::Start(int AFd) {
  Stop();
  FFd = AFd;
  FDirect = SetDirect(AFd, true);
  FStop = false;
  FHasJob = false;
  FResult = 0;
  FBusy.store(false);
  FThread = std::thread([this] { Run(); });
}

void TBatchDiskWriter::Stop() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
  if (FDirect) SetDirect(FFd, false);
  FDirect = false;
}

void TBatchDiskWriter::Begin(const uint8_t* AData, size_t ABytes, int64_t AOffset) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FData = AData;
    FBytes = ABytes;
    FOffset = AOffset;
    FHasJob = true;
    FBusy.store(true, std::memory_order_release);
  }
  FWake.notify_all();
}

int TBatchDiskWriter::Wait() {
  std::unique_lock<std::mutex> lock(FLock);
  FWake.wait(lock, [this] { return !FHasJob; });
  return FResult;
}

void TBatchDiskWriter::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FHasJob || FStop; });
    if (!FHasJob) return;
    const uint8_t* data = FData;
    const size_t bytes = FBytes;
    const int64_t offset = FOffset;
    lock.unlock();
    const int result = Write(data, bytes, offset);
    lock.lock();
    FResult = result;
    FHasJob = false;
    FBusy.store(false, std::memory_order_release);
    FWake.notify_all();
  }
}

int TBatchDiskWriter::Write(const uint8_t* AData, size_t ABytes, int64_t AOffset) {
  size_t done = 0;
  while (FDirect && done < ABytes) {
    const ssize_t n = pwrite(FFd, AData + done, ABytes - done, off_t(AOffset + int64_t(done)));
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EINVAL) {
      // This file system takes no writes past the cache, or not of this alignment (also what is
      // left of a write cut short): through the cache from here on.
      SetDirect(FFd, false);
      FDirect = false;
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  if (done == ABytes) return 0;
  if (const int error = WriteAll(FFd, AData + done, ABytes - done, AOffset + int64_t(done))) return error;
  // The batches before this one leave the page cache once they are on disk (the call starts
  // writing those still dirty; the next calls drop them): a write then copies into pages just
  // handed back rather than into fresh memory, which on a virtual machine cost several times as much.
  const int64_t from = std::max<int64_t>(0, AOffset - kDropWindowBytes);
  if (AOffset > from) posix_fadvise(FFd, off_t(from), off_t(AOffset - from), POSIX_FADV_DONTNEED);
  return 0;
}

int TBatchDiskWriter::WriteAll(int AFd, const uint8_t* AData, size_t ABytes, int64_t AOffset) {
  size_t done = 0;
  while (done < ABytes) {
    const ssize_t n = pwrite(AFd, AData + done, ABytes - done, off_t(AOffset + int64_t(done)));
    if (n > 0)
      done += size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return n < 0 ? errno : EIO;
  }
  return 0;
}
