#pragma once
// The tween engine of the user interface: timed runs shaped by a timing function, property
// animations that move a property of any object by name, one 16 ms clock that advances every
// running animation on the main thread, and a stack of default settings for new animations.

#include <QPointer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "uikit/IKTypes.h"

class QTimer;

enum TIKTimingFunctionKind { fkCubicBezier, fkSteps };

struct TIKTimingFunction {
  TIKTimingFunctionKind Kind = fkCubicBezier;
  // fkCubicBezier: the inner control points; the ends are (0, 0) and (1, 1).
  TIKPoint FirstPoint;
  TIKPoint SecondPoint;
  // fkSteps
  int Steps = 1;
  bool Ceil = false;
};

constexpr TIKTimingFunction TimingFunctionDefault{fkCubicBezier, {0.25f, 0.1f}, {0.25f, 1.0f}};
constexpr TIKTimingFunction TimingFunctionLinear{fkCubicBezier, {0, 0}, {1, 1}};
constexpr TIKTimingFunction TimingFunctionEaseIn{fkCubicBezier, {0.42f, 0}, {1, 1}};
constexpr TIKTimingFunction TimingFunctionEaseOut{fkCubicBezier, {0, 0}, {0.58f, 1}};

class EIKAnimationException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

TIKPoint CubicBezierPoint(const TIKPoint& P0, const TIKPoint& P1, const TIKPoint& P2, const TIKPoint& P3, double T);
// The curve's y where its x is X (bisection to within 1e-4).
double SolveCubicBezier(const TIKPoint& P1, const TIKPoint& P2, double X);
double ApplyTimingFunction(const TIKTimingFunction& TF, double X);

class TIKAnimation;
using TIKNotifyEvent = std::function<void(TIKAnimation* Sender)>;
using TAnimationProcess = std::function<void(TIKAnimation* Sender, double NormalizedTime)>;
using TProc = std::function<void()>;

// A timed run: Duration seconds after Delay seconds, repeated RepeatCount times. With
// FreeOnFinished (the default) the clock owns and frees the animation once it has finished or
// was stopped; otherwise its owner keeps it and may start it again.
class TIKAnimation {
public:
  explicit TIKAnimation(TProc FinishProc = {});
  virtual ~TIKAnimation();
  TIKAnimation(const TIKAnimation&) = delete;
  TIKAnimation& operator=(const TIKAnimation&) = delete;

  void Start();
  // Stops the first live run: OnFinish and OnFinishProc run before Stop returns.
  void Stop();

  double Duration = 0.25;
  double Delay = 0;
  int RepeatCount = 0;
  bool FreeOnFinished = true;
  TIKTimingFunction TimingFunction = TimingFunctionDefault;
  TIKNotifyEvent OnFinish;
  TIKNotifyEvent OnStart;
  TAnimationProcess OnProcess;
  TProc OnFinishProc;

  virtual void DoProcess(double NormalizedTime);
  virtual void DoFinish();
  virtual void DoStart();
};

// Moves Target's property PropertyName from its value at the start of the run to ToValue.
class TIKPropertyAnimation : public TIKAnimation {
public:
  TIKPropertyAnimation(QObject* ATarget, const QString& APropertyName, const TIKValue& AToValue, TProc FinishProc = {});

  QString PropertyName;
  TIKValue ToValue;
  TIKValue FromValue;
  QObject* Target() const { return FTarget.data(); }
  void SetTarget(QObject* ATarget) { FTarget = ATarget; }

  void DoProcess(double NormalizedTime) override;
  void DoStart() override;

private:
  // A target that is destroyed while the run goes on is no longer written.
  QPointer<QObject> FTarget;
};

enum TIKAnimationState { asUndefined, asWaiting, asRunning, asFinished, asStopped };

// One started run; owned by the clock's list.
struct TIKAnimationRec {
  double Duration = 0;
  double Delay = 0;
  double Current = 0;  // seconds since the run began, delay included
  int RepeatCount = 0;
  int CurrentRepeat = 0;
  TIKAnimationState State = asUndefined;
  TIKAnimation* Animation = nullptr;  // null once the animation was destroyed
};

// The clock. Each pass measures the time since the previous pass and, while runs exist, advances
// them on the main thread (a QTimer every 16 ms). Tests switch it to a manual clock and drive it.
class TIKAnimationThread {
public:
  TIKAnimationThread();
  ~TIKAnimationThread();

  void AddAnimation(TIKAnimation* Animation);
  bool FindAnimation(TIKAnimation* Animation, TIKAnimationRec*& Rec);
  void RemoveAnimation(TIKAnimation* Animation);
  // One step of every run by FDeltaTime; then finished and stopped runs leave the list.
  void Tick();
  // One pass of the clock: read the time, then Tick while runs exist.
  void Pass();
  int Count() const { return int(FAnimations.size()); }
  const std::vector<std::unique_ptr<TIKAnimationRec>>& Records() const { return FAnimations; }

  // Tests: stop the timer and read the time from a clock that only moves with Advance.
  void SetManualClock(bool AManual);
  bool ManualClock() const { return FManual; }
  // Moves the manual clock by ASeconds in passes of at most AStep seconds.
  void Advance(double ASeconds, double AStep = 0.016);
  // Sets the manual clock's reading; the next Pass measures from it.
  void SetManualTime(double ASeconds);
  double ManualTime() const { return FManualTime; }

  // Called by an animation's destructor: its runs end without events.
  void Detach(TIKAnimation* Animation);
  // Every run ends without events and leaves the list.
  void StopAll();

  double FSceneTime = 0;
  double FDeltaTime = 0;
  int FSleepTime = 16;

private:
  double Now() const;
  void StopRecord(TIKAnimationRec& ARec);
  void FinishRecord(TIKAnimationRec& ARec);
  void BeginRecord(TIKAnimationRec& ARec);
  void VisitRecord(TIKAnimationRec& ARec);
  void RemoveFinished();
  void UpdateTimer();

  std::vector<std::unique_ptr<TIKAnimationRec>> FAnimations;
  std::unique_ptr<QTimer> FTimer;
  bool FManual = false;
  double FManualTime = 0;
  bool FInTick = false;
};

// The single clock, created on first use.
TIKAnimationThread* AnimationThread();
// Seconds from a monotonic clock, in double precision so that steps stay even on a long uptime.
double AnimationTime();
// Ends every run and frees the clock; runs again at the application's end.
void FinalizeAnimations();

// The defaults that new animations copy.
class TIKTransaction {
public:
  float Duration = 0.25f;
  TIKTimingFunction TimingFunction = TimingFunctionDefault;
  float Delay = 0;
  int RepeatCount = 0;
  bool Enabled = true;

  static TIKTransaction& Current();
  // Pushes a transaction with the default settings (not a copy of the current one).
  static void BeginUpdate(bool AEnabled = true);
  // Raises EIKAnimationException when nothing was begun.
  static void EndUpdate();
  static void SetDuration(float AValue) { Current().Duration = AValue; }
  static void SetTimingFunction(const TIKTimingFunction& AValue) { Current().TimingFunction = AValue; }
  static void SetDelay(float AValue) { Current().Delay = AValue; }
  static void SetRepeatCount(int AValue) { Current().RepeatCount = AValue; }
  static void Enable() { Current().Enabled = true; }
  static void Disable() { Current().Enabled = false; }
  static int Depth();
};
