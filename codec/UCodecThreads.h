#pragma once
// Runs the slice and row-group jobs of the codec on a thread pool and waits for all of them.

#include <functional>

// Runs AJob(0) .. AJob(ACount - 1). With AMultiThread they run on the codec's pool (the calling
// thread takes the last one); otherwise one after the other on the calling thread. Returns
// when every job has finished.
void RunCodecJobs(int ACount, bool AMultiThread, const std::function<void(int)>& AJob);

// Ends the pool's idle threads at once (they would after 30 s); new ones are made when needed.
void ReleaseCodecThreads();

// Logical processors, as the slicing rules count them.
int CodecProcessorCount();

// Processor time the calling thread has used, in milliseconds.
double CodecThreadCpuMs();
