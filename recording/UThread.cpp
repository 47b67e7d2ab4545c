#include "recording/UThread.h"

TThread::~TThread() {
  TerminateAndWait();
  // Freed by its own thread: nothing is left to wait for but the thread's return.
  if (FThread.joinable()) FThread.detach();
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(FJoin);
  if (FStarted.exchange(true)) return;
  FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    // A worker reports its failures in its status; nothing may cross the thread's end.
  }
  FFinished.store(true);
}

void TThread::Terminate() {
  FTerminated.store(true);
  Wake();
}

void TThread::WaitFor() {
  std::lock_guard<std::mutex> lock(FJoin);
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

QString TThread::FlagsText(bool ARecording) const {
  auto digit = [](bool AValue) { return AValue ? QLatin1Char('1') : QLatin1Char('0'); };
  return QString() + digit(Started()) + digit(Terminated()) + digit(Finished()) + digit(ARecording);
}
