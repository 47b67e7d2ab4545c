#pragma once
// A preview clock on a stopwatch the test moves by hand; the test sees what the clock thread waits for.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "media/UTimelinePlayer.h"

// A stopwatch that only moves when the test moves it, and shows what the clock thread waits for.
struct TTestTime {
  std::mutex Lock;
  std::condition_variable Changed;
  double Now = 0;
  double Due = -1;
  bool Woken = false;
  int Starts = 0;  // how often a clock started on it

  double WaitingFor() {
    std::lock_guard g(Lock);
    return Due;
  }
  void Set(double AMs) {
    {
      std::lock_guard g(Lock);
      Now = AMs;
    }
    Changed.notify_all();
  }
};

class TTestClock final : public ITimelinePlayerClock {
public:
  explicit TTestClock(std::shared_ptr<TTestTime> ATime) : FTime(std::move(ATime)) {}
  void Start() override {
    std::lock_guard g(FTime->Lock);
    FTime->Now = 0;
    FTime->Woken = false;
    ++FTime->Starts;
  }
  double ElapsedMs() override {
    std::lock_guard g(FTime->Lock);
    return FTime->Now;
  }
  void WaitUntil(double ADueMs) override {
    std::unique_lock g(FTime->Lock);
    FTime->Due = ADueMs;
    FTime->Changed.wait(g, [&] { return FTime->Now >= ADueMs || FTime->Woken; });
    FTime->Due = -1;
  }
  void Wake() override {
    {
      std::lock_guard g(FTime->Lock);
      FTime->Woken = true;
    }
    FTime->Changed.notify_all();
  }

private:
  std::shared_ptr<TTestTime> FTime;
};
