#pragma once
// What a test may ask of the memory an operation takes: the bytes the C heap holds right now (the
// main thread's arena and the blocks mapped on their own), and the process's peak resident size.
// Both are bounds for limits far from the real figure, never exact measures.

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>

inline int64_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return int64_t(m.uordblks + m.hblkhd);
}

// Peak resident memory of the process so far, in bytes; it only grows, so the growth across an
// operation bounds what the operation touched beyond the peak before it.
inline int64_t PeakResident() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_maxrss) * 1024;
}
