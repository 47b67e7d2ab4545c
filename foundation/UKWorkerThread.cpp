#include "foundation/UKWorkerThread.h"

#include <chrono>

TKWorkerThread::~TKWorkerThread() {
  Terminate();
  WaitFor();
}

void TKWorkerThread::Start() {
  if (FStarted.exchange(true)) return;
  FThread = std::thread([this] {
    Execute();
    FFinished = true;
  });
}

void TKWorkerThread::Terminate() {
  {
    std::lock_guard g(FLock);
    FTerminated = true;
  }
  FWake.notify_all();
}

void TKWorkerThread::WaitFor() {
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TKWorkerThread::SleepUnlessTerminated(int AMs) {
  std::unique_lock g(FLock);
  FWake.wait_for(g, std::chrono::milliseconds(AMs > 0 ? AMs : 0), [this] { return FTerminated.load(); });
  return !FTerminated;
}
