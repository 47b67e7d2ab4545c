#include "media/UTimelinePlayer.h"

#include <chrono>
#include <cmath>

#include "foundation/UKMath.h"
#include "platform/HandOff.h"

namespace {

class TSteadyClock final : public ITimelinePlayerClock {
public:
  void Start() override {
    std::lock_guard g(FLock);
    FStart = std::chrono::steady_clock::now();
    FWoken = false;
  }
  double ElapsedMs() override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - FStart).count();
  }
  void WaitUntil(double ADueMs) override {
    const auto due = FStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double, std::milli>(ADueMs));
    std::unique_lock g(FLock);
    FWake.wait_until(g, due, [this] { return FWoken; });
  }
  void Wake() override {
    {
      std::lock_guard g(FLock);
      FWoken = true;
    }
    FWake.notify_all();
  }

private:
  std::mutex FLock;
  std::condition_variable FWake;
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  bool FWoken = false;
};

}  // namespace

std::unique_ptr<ITimelinePlayerClock> CreateSteadyTimelinePlayerClock() { return std::make_unique<TSteadyClock>(); }

// ---------------------------------------------------------------------------------------------

TTimelinePlayerThread::TTimelinePlayerThread(int AStartPos, int AEndPos, int ABefore, bool ARestore, int AFramePS,
                                             TTimelinePlayerProc AProcedure, TTimelinePlayerProc AEndProcedure,
                                             ITimelinePlayerClock& AClock, QObject* AReceiver,
                                             std::shared_ptr<TTimelinePlayerSync> ASync)
    : FStartPos(AStartPos),
      FEndPos(AEndPos),
      FBeforePos(ABefore),
      FFramePS(AFramePS > 0 ? AFramePS : 30),
      FRestore(ARestore),
      FProcedure(std::move(AProcedure)),
      FEndProcedure(std::move(AEndProcedure)),
      FCurrentPos(AStartPos),
      FClock(AClock),
      FReceiver(AReceiver),
      FSync(std::move(ASync)) {}

TTimelinePlayerThread::~TTimelinePlayerThread() {
  Terminate();
  WaitFor();
}

uint64_t TTimelinePlayerThread::Post(const TTimelinePlayerProc& AProc, int AValue) {
  uint64_t id;
  {
    std::lock_guard g(FSync->Lock);
    if (FSync->Cancelled) return 0;
    id = ++FSync->Requested;
  }
  // The call holds the hand-over, not the thread: a call that runs late (or never, when the player
  // is gone) touches nothing of the thread.
  std::shared_ptr<TTimelinePlayerSync> sync = FSync;
  TTimelinePlayerProc proc = AProc;
  PostCall(FReceiver, [sync, proc, AValue, id] {
    {
      std::lock_guard g(sync->Lock);
      if (sync->Cancelled) return;
    }
    if (proc) proc(AValue);
    {
      std::lock_guard g(sync->Lock);
      sync->Finished = id;
    }
    sync->Done.notify_all();
  });
  return id;
}

bool TTimelinePlayerThread::WaitDone(uint64_t AId) {
  std::unique_lock g(FSync->Lock);
  FSync->Done.wait(g, [this, AId] { return FSync->Finished >= AId || FSync->Cancelled; });
  return !FSync->Cancelled;
}

void TTimelinePlayerThread::Execute() {
  int last = -1;
  uint64_t posted = 0;
  double due = 0;  // the start is reported at once
  const double fps = FFramePS;
  while (!Terminated()) {
    if (FCurrentPos != last) {
      last = FCurrentPos;
      posted = Post(FProcedure, FCurrentPos);
      if (posted == 0) break;
    }
    // Asleep until the next frame is due while the callback runs; then the callback must have
    // returned before the clock goes on (mostly it has: a frame costs the thread one wake-up).
    FClock.WaitUntil(due);
    if (posted != 0 && !WaitDone(posted)) break;
    // Whole milliseconds of the stopwatch.
    const double e = std::floor(FClock.ElapsedMs());
    // The start of the frame after the current one.
    const int64_t frame = Round((e + FStartPos) * fps / 1000);
    FCurrentPos = int(Round(double(frame + 1) * 1000 / fps));
    if (FCurrentPos >= FEndPos) {
      FCurrentPos = FRestore ? FBeforePos : FEndPos;
      const uint64_t id = Post(FEndProcedure, FCurrentPos);
      if (id != 0) WaitDone(id);
      break;
    }
    // The position moves on at the first millisecond at or past the border where the rounding goes
    // to the next frame. Exactly on the border a half may round down to even: then the next one.
    due = std::ceil((double(frame) + 0.5) * 1000 / fps - FStartPos);
    if (due <= e) due = e + 1;
  }
}

// ---------------------------------------------------------------------------------------------

TTimelinePlayer::TTimelinePlayer(TTimelinePlayerProc AProcedure, TTimelinePlayerProc AEndProcedure,
                                 std::unique_ptr<ITimelinePlayerClock> AClock)
    : FProcedure(std::move(AProcedure)),
      FEndProcedure(std::move(AEndProcedure)),
      FClock(AClock ? std::move(AClock) : CreateSteadyTimelinePlayerClock()) {}

TTimelinePlayer::~TTimelinePlayer() { Stop(); }

void TTimelinePlayer::Play(int AStartPos, int AEndPos, int ABefore, bool ARestore, int AFramePS) {
  if (FThread) return;
  FSync = std::make_shared<TTimelinePlayerSync>();
  FClock->Start();
  FThread = std::make_unique<TTimelinePlayerThread>(AStartPos, AEndPos, ABefore, ARestore, AFramePS, FProcedure,
                                                    FEndProcedure, *FClock, &FReceiver, FSync);
  FThread->Start();
}

void TTimelinePlayer::Stop() {
  if (!FThread) return;
  FThread->Terminate();
  // The thread may be waiting for a callback, even for the one this Stop is called from: it is let
  // go instead of waited for, so that no wait here can wait on itself.
  {
    std::lock_guard g(FSync->Lock);
    FSync->Cancelled = true;
  }
  FSync->Done.notify_all();
  FClock->Wake();
  FThread->WaitFor();
  FThread.reset();
}
