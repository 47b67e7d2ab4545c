#pragma once
// The worker threads of the recording engine: created suspended, started once by their owner, asked
// to end with Terminate and joined with WaitFor. Execute runs on the thread; no exception leaves it.

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

class TThread {
public:
  TThread() = default;
  // Joins a thread still running. A descendant whose Execute uses its own members must end the thread
  // in its own destructor (TerminateAndWait), before those members go.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Execute on a new thread; a second call does nothing.
  void Start();
  // Asks Execute to end and wakes it when it waits.
  void Terminate();
  // Returns when Execute has ended (at once when the thread never started). Never from the thread itself.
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
  // Called by Terminate, on the terminating thread: end a wait of Execute early.
  virtual void Wake() {}

private:
  void Run();

  std::thread FThread;
  std::mutex FJoin;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
};
