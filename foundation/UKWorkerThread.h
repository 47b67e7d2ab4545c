#pragma once
// A worker thread in the manner of the program's owner objects: made stopped, started once, asked
// to terminate (a request the body polls), waited for. Its flags can be read from any thread, for
// status texts. Sleeps of the body end early when it is asked to terminate.
//
// A derived class calls WaitFor in its own destructor (the body uses its members); the base
// destructor only catches an owner that forgot, by terminating and waiting.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TKWorkerThread {
public:
  TKWorkerThread() = default;
  virtual ~TKWorkerThread();
  TKWorkerThread(const TKWorkerThread&) = delete;
  TKWorkerThread& operator=(const TKWorkerThread&) = delete;

  // Runs Execute on a thread of its own; once only.
  void Start();
  void Terminate();
  // Waits until Execute has returned; at once when the thread never started.
  void WaitFor();

  bool Started() const { return FStarted.load(); }
  bool Terminated() const { return FTerminated.load(); }
  bool Finished() const { return FFinished.load(); }

protected:
  virtual void Execute() = 0;
  // Sleeps AMs milliseconds, or less when asked to terminate; false when terminated.
  bool SleepUnlessTerminated(int AMs);

private:
  std::thread FThread;
  std::atomic<bool> FStarted{false}, FTerminated{false}, FFinished{false};
  std::mutex FLock;  // guards the wake-up of sleeps
  std::condition_variable FWake;
};
