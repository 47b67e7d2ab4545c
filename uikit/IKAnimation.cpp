/*
 * Plays timed animations and feeds their progress to handlers or to object properties. Starting an
 * animation adds a record to the list of one shared clock; each timer pass measures the time gone
 * by, visits the records and then drops the ended ones, freeing their animations if asked to. The
 * list, the clock pointer and the transaction stack have no locks, so all of it belongs on one
 * thread. A new animation copies the current transaction's settings in its constructor, so these
 * must be set before it is built.
 */
#include "uikit/IKAnimation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QtDebug>
#include <cmath>
#include <exception>

namespace {

// Null before first use and after FinalizeAnimations. Stop and the animation destructor test it
// directly, so that neither creates a clock just to leave it.
TIKAnimationThread* GThread = nullptr;

// Runs an event handler of the engine; an exception ends the run instead of the program.
template <class F>
bool Guarded(F&& AHandler) {
  try {
    AHandler();
    return true;
  } catch (const std::exception& e) {
    qWarning("Animation handler failed: %s", e.what());
  } catch (...) {
    qWarning("Animation handler failed");
  }
  return false;
}

// A run that was added but not yet visited (asUndefined) counts as live, so it can be stopped
// before its first tick.
bool Live(const TIKAnimationRec& ARec) { return ARec.State != asFinished && ARec.State != asStopped; }

// A time that is no number, negative or infinite counts as none.
double SaneSeconds(double AValue) { return std::isfinite(AValue) && AValue > 0 ? AValue : 0.0; }

}  // namespace

// ---- Timing functions ----------------------------------------------------------------------------

TIKPoint CubicBezierPoint(const TIKPoint& P0, const TIKPoint& P1, const TIKPoint& P2, const TIKPoint& P3, double T) {
  // The weights of the four points always sum to 1; at T = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
  const double u = 1.0 - T;
  auto at = [&](double a, double b, double c, double d) {
    return float(u * u * u * a + 3.0 * T * u * u * b + 3.0 * T * T * u * c + T * T * T * d);
  };
  return {at(P0.X, P1.X, P2.X, P3.X), at(P0.Y, P1.Y, P2.Y, P3.Y)};
}

double SolveCubicBezier(const TIKPoint& P1, const TIKPoint& P2, double X) {
  if (std::isnan(X)) return 0.0;
  const double x = std::clamp(X, 0.0, 1.0);
  const TIKPoint p0{0, 0}, p3{1, 1};
  double lower = 0, upper = 1, t = 0.5;
  // Bisection on t, which is passed in single precision: it cannot get finer than about 30 halvings,
  // so a curve that never reaches x (control points outside 0..1) ends here instead of looping.
  TIKPoint p{};
  for (int i = 0; i < 64; ++i) {
    // With the points (0, 0) and (1, 1) and X = 0.25, t = 0.5 gives x = 0.5, too far, so t becomes
    // 0.25; that gives 0.156, too near, so t becomes 0.375, and so on.
    p = CubicBezierPoint(p0, P1, P2, p3, double(float(t)));
    if (std::fabs(double(p.X) - x) <= 1e-4) break;
    if (x > p.X)
      lower = t;
    else
      upper = t;
    t = (lower + upper) / 2;
  }
  // Control points that yield no finite y fall back to linear progress.
  return std::isfinite(p.Y) ? double(p.Y) : x;
}

double ApplyTimingFunction(const TIKTimingFunction& TF, double X) {
  switch (TF.Kind) {
    case fkCubicBezier:
      return SolveCubicBezier(TF.FirstPoint, TF.SecondPoint, X);
    case fkSteps:
      // Guards the division below. With 4 steps, X = 0.3 scales to 1.2, which gives 0.5 with Ceil
      // and 0.25 without.
      if (TF.Steps < 1) return X;
      return TF.Ceil ? std::ceil(X * TF.Steps) / TF.Steps : std::floor(X * TF.Steps) / TF.Steps;
  }
  return X;
}

// ---- Animations ----------------------------------------------------------------------------------

TIKAnimation::TIKAnimation(TProc FinishProc) : OnFinishProc(std::move(FinishProc)) {
  Duration = TIKTransaction::Current().Duration;
  TimingFunction = TIKTransaction::Current().TimingFunction;
  Delay = TIKTransaction::Current().Delay;
  RepeatCount = TIKTransaction::Current().RepeatCount;
}

TIKAnimation::~TIKAnimation() {
  if (GThread) GThread->Detach(this);
}

// Every call adds a separate run. When one run of a FreeOnFinished animation ends and frees it,
// its destructor detaches the others.
void TIKAnimation::Start() { AnimationThread()->AddAnimation(this); }

void TIKAnimation::Stop() {
  if (GThread) GThread->RemoveAnimation(this);
}

void TIKAnimation::DoProcess(double NormalizedTime) {
  if (OnProcess) OnProcess(this, NormalizedTime);
}

// Reached by Stop as well as by a natural end, so these handlers run in both cases.
void TIKAnimation::DoFinish() {
  if (OnFinish) OnFinish(this);
  if (OnFinishProc) OnFinishProc();
}

void TIKAnimation::DoStart() {
  if (OnStart) OnStart(this);
}

TIKPropertyAnimation::TIKPropertyAnimation(QObject* ATarget, const QString& APropertyName, const TIKValue& AToValue,
                                           TProc FinishProc)
    : TIKAnimation(std::move(FinishProc)), PropertyName(APropertyName), ToValue(AToValue), FTarget(ATarget) {}

// Reads the start value after OnStart, so that handler can still set the property. Repeats do not
// come back here and all begin from the same FromValue.
void TIKPropertyAnimation::DoStart() {
  TIKAnimation::DoStart();
  FromValue = IKGetValue(FTarget.data(), PropertyName);
}

void TIKPropertyAnimation::DoProcess(double NormalizedTime) {
  TIKAnimation::DoProcess(NormalizedTime);
  if (FromValue.IsNull() || !FTarget) return;
  IKSetValue(FTarget.data(), PropertyName, IKInterpolateValue(FromValue, ToValue, NormalizedTime));
}

// ---- Clock ---------------------------------------------------------------------------------------

TIKAnimationThread::TIKAnimationThread() : FTimer(std::make_unique<QTimer>()) {
  // The interval is taken from FSleepTime here only; changing the field later does not alter the
  // timer.
  FTimer->setInterval(FSleepTime);
  FTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Pass(); });
  FSceneTime = Now();
}

TIKAnimationThread::~TIKAnimationThread() {
  StopAll();
  FTimer->stop();
}

double TIKAnimationThread::Now() const { return FManual ? FManualTime : AnimationTime(); }

// Duration, Delay and RepeatCount are copied, so later changes to them do not affect this run,
// while TimingFunction is read from the animation at each step. No handler runs here: OnStart
// waits for a tick.
void TIKAnimationThread::AddAnimation(TIKAnimation* Animation) {
  if (!Animation) return;
  auto rec = std::make_unique<TIKAnimationRec>();
  rec->Duration = SaneSeconds(Animation->Duration);
  rec->Delay = SaneSeconds(Animation->Delay);
  rec->RepeatCount = Animation->RepeatCount;
  rec->Animation = Animation;
  FAnimations.push_back(std::move(rec));
  UpdateTimer();
}

bool TIKAnimationThread::FindAnimation(TIKAnimation* Animation, TIKAnimationRec*& Rec) {
  Rec = nullptr;
  for (const auto& r : FAnimations)
    if (r->Animation == Animation) {
      Rec = r.get();
      return true;
    }
  return false;
}

void TIKAnimationThread::RemoveAnimation(TIKAnimation* Animation) {
  // The first run that is still going: a run that already ended is not ended twice.
  for (const auto& r : FAnimations)
    if (r->Animation == Animation && Live(*r)) {
      StopRecord(*r);
      // Leaves the loop at once, because a finish handler may have added runs and so invalidated
      // the iteration.
      return;
    }
}

// Sets the state before calling DoFinish, so a nested Stop does not end this run again. DoProcess
// is not called: a property stays where the last step left it.
void TIKAnimationThread::StopRecord(TIKAnimationRec& ARec) {
  ARec.State = asStopped;
  ARec.Current = ARec.Duration;
  if (ARec.Animation) Guarded([&] { ARec.Animation->DoFinish(); });
}

void TIKAnimationThread::FinishRecord(TIKAnimationRec& ARec) {
  // Marked first, so that a handler that stops the animation finds nothing left to stop.
  ARec.State = asFinished;
  ARec.Current = ARec.Duration;
  ARec.Animation->DoProcess(1.0);
  // The last DoProcess may have destroyed the animation, in which case Detach has cleared the
  // pointer.
  if (ARec.Animation) ARec.Animation->DoFinish();
}

void TIKAnimationThread::BeginRecord(TIKAnimationRec& ARec) {
  ARec.Current = 0;
  if (ARec.Delay != 0) {
    ARec.State = asWaiting;
    return;
  }
  ARec.State = asRunning;
  ARec.Animation->DoStart();
  // A run without delay and duration ends in its first visit, whatever its RepeatCount. The state
  // is tested again because OnStart may have stopped it.
  if (ARec.Animation && ARec.State == asRunning && std::fabs(ARec.Duration) < 1e-12) FinishRecord(ARec);
}

void TIKAnimationThread::VisitRecord(TIKAnimationRec& ARec) {
  if (!Live(ARec)) return;
  if (!ARec.Animation) {
    ARec.State = asStopped;
    return;
  }
  if (ARec.State == asUndefined) {
    BeginRecord(ARec);
    if (!ARec.Animation) return;
  }
  // The first visit already counts this tick: with no delay, a 0.25 s run and a 0.016 s tick, the
  // first progress value is 0.064 before shaping.
  ARec.Current += FDeltaTime;
  if (ARec.State == asWaiting && ARec.Current >= ARec.Delay) {
    ARec.State = asRunning;
    ARec.Animation->DoStart();
    if (!ARec.Animation) return;
  }
  if (ARec.State != asRunning) return;
  const double elapsed = ARec.Current - ARec.Delay;
  if (ARec.Duration <= elapsed) {
    // RepeatCount is the total number of passes, with 0 and 1 both playing once. At 3, the first
    // two ends rewind to just after the delay, dropping any overshoot, and the third finishes.
    if (ARec.RepeatCount < 1) {
      FinishRecord(ARec);
    } else {
      ++ARec.CurrentRepeat;
      if (ARec.CurrentRepeat >= ARec.RepeatCount)
        FinishRecord(ARec);
      else
        ARec.Current = ARec.Delay;  // the next pass starts with the next tick
    }
  } else if (ARec.Current > ARec.Delay && ARec.Duration > 0) {
    ARec.Animation->DoProcess(ApplyTimingFunction(ARec.Animation->TimingFunction, elapsed / ARec.Duration));
  }
}

void TIKAnimationThread::Tick() {
  // A handler that runs a nested event loop must not start a second tick over the same list.
  if (FInTick) return;
  FInTick = true;
  if (FDeltaTime > 0) {
    // The count is fixed before the loop, so runs added by handlers wait for the next tick.
    // Nothing is erased while FInTick is set, which keeps the indexes valid.
    const size_t n = FAnimations.size();
    for (size_t i = 0; i < n; ++i) {
      TIKAnimationRec* rec = FAnimations[i].get();
      if (!Guarded([&] { VisitRecord(*rec); })) rec->State = asStopped;  // a failing run ends quietly
    }
  }
  // Still under FInTick, so a destructor that runs an event loop cannot start another tick.
  RemoveFinished();
  FInTick = false;
  UpdateTimer();
  // What the handlers asked of the window system (an opacity, a place) goes out now: from a timer
  // under the GLib event loop nothing else sends it, and a fade would stop on screen half way.
  if (FDeltaTime > 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::sync();
}

void TIKAnimationThread::Pass() {
  // Returns before reading the time, so what a nested loop used up is counted by the next full
  // pass.
  if (FInTick) return;
  const double now = Now();
  if (std::isfinite(now)) {
    FDeltaTime = now - FSceneTime;
    FSceneTime = now;
  } else {
    FDeltaTime = 0;
  }
  if (!FAnimations.empty()) Tick();
}

// Walks backwards so that erasing does not shift entries still to be visited. The size is checked
// again because deleting an animation can run code that shrinks the list.
void TIKAnimationThread::RemoveFinished() {
  for (size_t i = FAnimations.size(); i-- > 0;) {
    if (i >= FAnimations.size() || Live(*FAnimations[i])) continue;
    std::unique_ptr<TIKAnimationRec> rec = std::move(FAnimations[i]);
    FAnimations.erase(FAnimations.begin() + ptrdiff_t(i));
    if (rec->Animation && rec->Animation->FreeOnFinished) {
      TIKAnimation* animation = rec->Animation;
      // The record has already left the list, so Detach can no longer clear this pointer.
      rec->Animation = nullptr;
      Guarded([&] { delete animation; });
    }
  }
}

// Ends all runs of the animation, but leaves the records in place because a tick further up the
// stack may be using one.
void TIKAnimationThread::Detach(TIKAnimation* Animation) {
  for (const auto& r : FAnimations)
    if (r->Animation == Animation) {
      r->Animation = nullptr;
      r->State = asStopped;
    }
}

void TIKAnimationThread::StopAll() {
  for (const auto& r : FAnimations) r->State = asStopped;
  // Inside a tick the records are only marked; that tick removes them itself.
  if (!FInTick) RemoveFinished();
}

void TIKAnimationThread::UpdateTimer() {
  if (FManual || FAnimations.empty()) {
    FTimer->stop();
    return;
  }
  // A running timer is left alone. Without the new start time, ten idle seconds would count as the
  // first step and finish a 0.25 s run at once.
  if (!FTimer->isActive()) {
    // The clock sleeps while nothing runs; waking, it counts from now.
    FSceneTime = Now();
    FTimer->start();
  }
}

void TIKAnimationThread::SetManualClock(bool AManual) {
  FManual = AManual;
  FManualTime = 0;
  // Must follow the change of FManual, which decides the clock Now reads; otherwise the next step
  // would span two unrelated clocks.
  FSceneTime = Now();
  FDeltaTime = 0;
  FTimer->stop();
  UpdateTimer();
}

void TIKAnimationThread::SetManualTime(double ASeconds) { FManualTime = ASeconds; }

void TIKAnimationThread::Advance(double ASeconds, double AStep) {
  if (!FManual || !(AStep > 0)) return;
  double left = ASeconds;
  while (left > 1e-12) {
    // Advance(0.04) makes passes of 0.016, 0.016 and 0.008; the tolerance in the loop condition
    // absorbs rounding left by the subtractions.
    const double d = std::min(AStep, left);
    FManualTime += d;
    left -= d;
    Pass();
  }
}

TIKAnimationThread* AnimationThread() {
  if (!GThread) {
    GThread = new TIKAnimationThread();
    // Qt calls the routine as the application object is destroyed, so the timer does not outlive
    // it.
    if (QCoreApplication::instance()) qAddPostRoutine(FinalizeAnimations);
  }
  return GThread;
}

double AnimationTime() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return double(timer.nsecsElapsed()) / 1e9;
}

void FinalizeAnimations() {
  TIKAnimationThread* thread = GThread;
  if (!thread) return;
  // Done while GThread is still set, so that animations freed here can detach from the clock.
  // Those kept by their owners later find a null pointer.
  thread->StopAll();
  GThread = nullptr;
  delete thread;
}

// ---- Transactions --------------------------------------------------------------------------------

namespace {
// Holding pointers keeps a reference from Current valid while further transactions are pushed,
// until its own is popped.
std::vector<std::unique_ptr<TIKTransaction>>& TransactionStack() {
  static std::vector<std::unique_ptr<TIKTransaction>> stack;
  return stack;
}
}  // namespace

// With an empty stack, setters change the shared default transaction, and that change lasts for
// the rest of the program.
TIKTransaction& TIKTransaction::Current() {
  static TIKTransaction defaultTransaction;
  auto& stack = TransactionStack();
  return stack.empty() ? defaultTransaction : *stack.back();
}

void TIKTransaction::BeginUpdate(bool AEnabled) {
  auto t = std::make_unique<TIKTransaction>();
  t->Enabled = AEnabled;
  TransactionStack().push_back(std::move(t));
}

// Restores the enclosing settings; animations built in between keep their copies.
void TIKTransaction::EndUpdate() {
  auto& stack = TransactionStack();
  if (stack.empty()) throw EIKAnimationException("Invalid transaction BeginUpdate/EndUpdate pair");
  stack.pop_back();
}

int TIKTransaction::Depth() { return int(TransactionStack().size()); }
