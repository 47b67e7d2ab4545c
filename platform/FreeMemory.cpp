#include "platform/FreeMemory.h"

#include <malloc.h>

void ReturnFreedMemory() {
  // Every thread's heap, not only the main one: decoders and kernels free from threads of their own.
  malloc_trim(0);
}
