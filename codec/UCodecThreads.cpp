/*
 * Spreads indexed jobs over one process-wide pool and blocks the caller until the last one ends;
 * the state of a run lives on the caller's stack, so concurrent runs share nothing but the pool's
 * threads.
 */
#include "codec/UCodecThreads.h"

#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "platform/HandOff.h"

namespace {

QThreadPool& CodecPool() {
  // Never destroyed: its idle threads end after a while, with the process, or when released.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    return p;
  }();
  return *pool;
}

}  // namespace

void ReleaseCodecThreads() { CodecPool().waitForDone(); }

int CodecProcessorCount() { return std::max(1, QThread::idealThreadCount()); }

double CodecThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void RunCodecJobs(int ACount, bool AMultiThread, const std::function<void(int)>& AJob) {
  if (!AMultiThread || ACount <= 1) {
    for (int i = 0; i < ACount; ++i) AJob(i);
    return;
  }
  std::mutex lock;
  std::condition_variable done;
  int remaining = ACount - 1;
  for (int i = 0; i < ACount - 1; ++i) {
    StartOnPool(CodecPool(), [&, i] {
      AJob(i);
      std::lock_guard g(lock);
      // Notified while the lock is held: the waiter cannot see remaining at 0, return and destroy
      // lock and done while notify_one still uses them.
      if (--remaining == 0) done.notify_one();
    });
  }
  AJob(ACount - 1);
  std::unique_lock g(lock);
  done.wait(g, [&] { return remaining == 0; });
}
