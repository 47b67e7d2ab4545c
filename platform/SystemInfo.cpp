/*
 * Asks the processor for two instruction sets and reads the system's monotonic clock, which a
 * clock installed for the whole process can replace in MonotonicMs but not in GetTickCount32.
 */
#include "platform/SystemInfo.h"

#include <time.h>

#include <atomic>

bool CpuHasSSSE3() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

bool CpuHasAVX2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

uint32_t GetTickCount32() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast keeps the low 32 bits: after 4294967295, about 49.7 days, the count starts again at
  // 0.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

namespace {
std::atomic<IMonotonicClock*> gClock{nullptr};
}

int64_t MonotonicMs() {
  if (IMonotonicClock* clock = gClock.load(std::memory_order_acquire)) return clock->NowMs();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetMonotonicClock(IMonotonicClock* AClock) { gClock.store(AClock, std::memory_order_release); }
