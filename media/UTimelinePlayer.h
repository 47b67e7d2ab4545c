#pragma once
// The preview clock: a thread that measures the time since Play, turns it into positions on the
// project's frame grid, and calls the editor on the thread that made the player each time the
// position moves to a new frame, and once at the end. The clock goes on only once a callback has
// returned, so a slow callback makes it skip frames, never drift.
//
// Between frames the thread sleeps until the next one is due. Stop ends the thread without an end
// callback; it may also be called from inside a callback.

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/UKWorkerThread.h"

// Value: a position on the timeline in ms.
using TTimelinePlayerProc = std::function<void(int Value)>;

// The stopwatch of the clock thread and its wait for the next frame.
class ITimelinePlayerClock {
public:
  virtual ~ITimelinePlayerClock() = default;
  // Starts measuring from 0; undoes Wake.
  virtual void Start() = 0;
  virtual double ElapsedMs() = 0;
  // Returns once ElapsedMs() has reached ADueMs, or earlier after Wake.
  virtual void WaitUntil(double ADueMs) = 0;
  // Ends the present wait and lets every later one return at once, until Start.
  virtual void Wake() = 0;
};

// The wall clock (a monotonic one).
std::unique_ptr<ITimelinePlayerClock> CreateSteadyTimelinePlayerClock();

// Hand-over of one call from the clock thread to the player's thread.
struct TTimelinePlayerSync {
  std::mutex Lock;
  std::condition_variable Done;
  uint64_t Requested = 0, Finished = 0;
  bool Cancelled = false;  // the player stopped: no further call runs, no waiting goes on
};

class TTimelinePlayerThread final : public TKWorkerThread {
public:
  TTimelinePlayerThread(int AStartPos, int AEndPos, int ABefore, bool ARestore, int AFramePS,
                        TTimelinePlayerProc AProcedure, TTimelinePlayerProc AEndProcedure, ITimelinePlayerClock& AClock,
                        QObject* AReceiver, std::shared_ptr<TTimelinePlayerSync> ASync);
  ~TTimelinePlayerThread() override;

protected:
  void Execute() override;

private:
  // Queues AProc(AValue) to the receiver's thread; 0 when the player stopped, else the call's number.
  uint64_t Post(const TTimelinePlayerProc& AProc, int AValue);
  // Waits until call AId has returned; false when the player stopped.
  bool WaitDone(uint64_t AId);

  int FStartPos, FEndPos, FBeforePos, FFramePS;
  bool FRestore;
  TTimelinePlayerProc FProcedure, FEndProcedure;
  int FCurrentPos;
  ITimelinePlayerClock& FClock;
  QObject* FReceiver;
  std::shared_ptr<TTimelinePlayerSync> FSync;
};

class TTimelinePlayer {
public:
  // AClock: the stopwatch (the wall clock when none is given).
  TTimelinePlayer(TTimelinePlayerProc AProcedure, TTimelinePlayerProc AEndProcedure,
                  std::unique_ptr<ITimelinePlayerClock> AClock = nullptr);
  virtual ~TTimelinePlayer();
  TTimelinePlayer(const TTimelinePlayer&) = delete;
  TTimelinePlayer& operator=(const TTimelinePlayer&) = delete;

  // Plays from AStartPos to AEndPos at AFramePS; at the end the end callback gets ABefore when
  // ARestore is set, else AEndPos. Ignored while running.
  void Play(int AStartPos, int AEndPos, int ABefore, bool ARestore, int AFramePS);
  // Ends playing without an end callback.
  void Stop();
  // True from Play until Stop, also after the end was reached.
  bool Running() const { return FThread != nullptr; }

private:
  TTimelinePlayerProc FProcedure, FEndProcedure;
  std::unique_ptr<ITimelinePlayerClock> FClock;
  QObject FReceiver;
  std::shared_ptr<TTimelinePlayerSync> FSync;
  std::unique_ptr<TTimelinePlayerThread> FThread;
};
