#include "foundation/UKWorkerThread.h"

#include <chrono>

TKWorkerThread::~TKWorkerThread() {
  TerminateAndWait();
  // Freed by its own thread: nothing is left to wait for but the thread's return.
  if (FThread.joinable()) FThread.detach();
}

void TKWorkerThread::Start() {
  std::lock_guard g(FJoin);
  if (FStarted.exchange(true)) return;
  FThread = std::thread([this] { Run(); });
}

void TKWorkerThread::Run() {
  try {
    Execute();
  } catch (...) {
    // A worker reports its failures in its status; nothing may cross the thread's end.
  }
  FFinished = true;
}

void TKWorkerThread::Terminate() {
  {
    std::lock_guard g(FLock);
    FTerminated = true;
  }
  FWake.notify_all();
  Wake();
}

void TKWorkerThread::WaitFor() {
  std::lock_guard g(FJoin);
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TKWorkerThread::SleepUnlessTerminated(int AMs) {
  std::unique_lock g(FLock);
  FWake.wait_for(g, std::chrono::milliseconds(AMs > 0 ? AMs : 0), [this] { return FTerminated.load(); });
  return !FTerminated;
}

QString TKWorkerThread::FlagsText(bool ARecording) const {
  auto digit = [](bool AValue) { return AValue ? QLatin1Char('1') : QLatin1Char('0'); };
  return QString() + digit(Started()) + digit(Terminated()) + digit(Finished()) + digit(ARecording);
}
