#pragma once
// Small facts about the machine that the program asks the system for.

#include <cstdint>

bool CpuHasSSSE3();
bool CpuHasAVX2();
// Milliseconds since boot, wrapping like a 32-bit tick counter.
uint32_t GetTickCount32();

// The recording clock: monotonic milliseconds that every recording thread and the recorder panel
// read, so that times taken on different threads can be subtracted from each other.
class IMonotonicClock {
public:
  virtual ~IMonotonicClock() = default;
  virtual int64_t NowMs() = 0;
};
int64_t MonotonicMs();
// Installs AClock for the whole process (tests drive their own); nullptr restores the system's.
// The caller keeps AClock alive until it is replaced and no thread reads it any more.
void SetMonotonicClock(IMonotonicClock* AClock);
