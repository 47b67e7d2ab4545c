#pragma once
// The worker threads of the recording engine: created suspended, started once by their owner, asked
// to end with Terminate and joined with WaitFor; the one worker thread of the program under the name
// the recording engine uses.

#include "foundation/UKWorkerThread.h"

using TThread = TKWorkerThread;
