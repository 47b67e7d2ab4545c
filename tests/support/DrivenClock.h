#pragma once
// A recording clock that the test moves by hand, installed for as long as it lives, and a wait for
// states the test can observe.

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/SystemInfo.h"

class TDrivenClock final : public IMonotonicClock {
public:
  explicit TDrivenClock(int64_t AStart = 0) : FNow(AStart) { SetMonotonicClock(this); }
  ~TDrivenClock() override { SetMonotonicClock(nullptr); }
  int64_t NowMs() override { return FNow.load(); }
  void Set(int64_t AMs) { FNow.store(AMs); }
  void Advance(int64_t AMs) { FNow.fetch_add(AMs); }

private:
  std::atomic<int64_t> FNow;
};

// Polls APredicate until it holds. The deadline only guards against a fault that never lets it hold;
// it is far beyond what a loaded machine needs.
template <class TPredicate>
bool WaitUntil(TPredicate APredicate, int ADeadlineMs = 120000) {
  QElapsedTimer timer;
  timer.start();
  while (!APredicate()) {
    if (timer.elapsed() > ADeadlineMs) return APredicate();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
