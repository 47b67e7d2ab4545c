#pragma once
// The drawing kernels' worker threads, as a whole.

// Ends the kernels' idle worker threads and frees the scratch they keep (a closed project's
// largest pictures); they are made again when next needed.
void D2DReleaseKernelWorkers();
