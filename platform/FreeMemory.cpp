#include "platform/FreeMemory.h"

#include <malloc.h>

void ReturnFreedMemory() {
  // Every thread's heap, not only the main one: decoders and kernels free from threads of their own.
  malloc_trim(0);
}

void ShareWorkerHeaps() { mallopt(M_ARENA_MAX, 1); }
