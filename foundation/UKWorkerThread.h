#pragma once
// A worker thread in the manner of the program's owner objects: made stopped, started once, asked
// to terminate (a request the body polls or is woken by), waited for. Its flags can be read from any
// thread, for status texts. No exception leaves Execute: a worker reports failures in its status.
//
// A derived class whose Execute uses its own members ends the thread in its own destructor
// (TerminateAndWait), before those members go; the base destructor only catches an owner that forgot.

#include <QString>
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

  // Runs Execute on a thread of its own; a second call does nothing.
  void Start();
  // Asks Execute to end: ends a SleepUnlessTerminated at once and calls Wake.
  void Terminate();
  // Waits until Execute has returned; at once when the thread never started. Never from the thread itself.
  void WaitFor();
  void TerminateAndWait() {
    Terminate();
    WaitFor();
  }

  bool Started() const { return FStarted.load(); }
  bool Terminated() const { return FTerminated.load(); }
  bool Finished() const { return FFinished.load(); }

  // The flags of a worker status text: the digits 0 or 1 of started, terminated, finished and ARecording.
  QString FlagsText(bool ARecording) const;

protected:
  virtual void Execute() = 0;
  // Called by Terminate, on the terminating thread: ends a wait of Execute's own early.
  virtual void Wake() {}
  // Sleeps AMs milliseconds, or less when asked to terminate; false when terminated.
  bool SleepUnlessTerminated(int AMs);

private:
  void Run();

  std::thread FThread;
  std::mutex FJoin;  // Start and WaitFor from different threads
  std::atomic<bool> FStarted{false}, FTerminated{false}, FFinished{false};
  std::mutex FLock;  // guards the wake-up of sleeps
  std::condition_variable FWake;
};
