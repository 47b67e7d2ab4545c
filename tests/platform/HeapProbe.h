#pragma once
// What a test may ask of the memory an operation takes: the bytes the C heap holds right now (the
// main thread's arena and the blocks mapped on their own), and the process's peak resident size.
// Both are bounds for limits far from the real figure, never exact measures.

#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORL_HEAP_OF_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORL_HEAP_OF_SANITIZER 1
#endif
#endif

#ifdef ORL_HEAP_OF_SANITIZER
// A sanitizer's allocator takes the blocks the C heap would hold, and counts them itself.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
inline int64_t HeapInUse() { return int64_t(__sanitizer_get_current_allocated_bytes()); }
#else
inline int64_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return int64_t(m.uordblks + m.hblkhd);
}
#endif

// Peak resident memory of the process so far, in bytes; it only grows, so the growth across an
// operation bounds what the operation touched beyond the peak before it.
inline int64_t PeakResident() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_maxrss) * 1024;
}
