#pragma once
// A recording clock that the test moves by hand, installed for as long as it lives, and a wait for
// states the test can observe.

#include <atomic>
#include <functional>

#include "TestSupport.h"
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

// Waits until APredicate holds, running this thread's events meanwhile (the shared wait of the tests).
template <class TPredicate>
bool WaitUntil(TPredicate APredicate, int ADeadlineMs = 120000) {
  return WaitFor(std::function<bool()>(APredicate), ADeadlineMs);
}
