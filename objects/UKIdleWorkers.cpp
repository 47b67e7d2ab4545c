#include "objects/UKIdleWorkers.h"

#include "codec/UCodecThreads.h"
#include "platform/FreeMemory.h"
#include "platform/d2d/D2DKernelWorkers.h"

void ReleaseIdleWorkers() {
  D2DReleaseKernelWorkers();
  ReleaseCodecThreads();
  // Every thread's heap, also those of the threads that just ended.
  ReturnFreedMemory();
}
