#pragma once
// What a closed project leaves behind in the process: the drawing kernels' and the codec's worker
// threads, idle now, with the scratch they keep for the largest pictures they worked on, and the
// heap those freed. Giving it back brings the program to what its start page holds.

// Ends the idle worker threads (they are made again when next needed) and returns the freed heap
// to the system.
void ReleaseIdleWorkers();
