/*
 * Drives the animation engine through a clock that the tests move by hand, so each tick comes at a
 * known time and nothing waits for real time. The fixture switches the shared clock to manual,
 * Step adds seconds and makes one pass, and an event log notes what the handlers were told.
 * Animations free themselves when finished unless told otherwise, so a test either creates one
 * with new and lets it go, or switches that off and owns it. The later tests feed the engine bad
 * times, throwing handlers, animations freed in mid-tick and a nested pass.
 */
#include <cmath>
#include <limits>

#include "KitTestObjects.h"
#include "TestSupport.h"
#include "uikit/IKAnimation.h"
#include "uikit/UKWidgets.h"

namespace {

// An animation that tells when it is freed.
template <class Base>
class TTracked : public Base {
public:
  using Base::Base;
  ~TTracked() override {
    if (Freed) *Freed = true;
  }
  // The flag is written from the destructor, which may run a tick after Stop, so it must outlive
  // the animation.
  bool* Freed = nullptr;
};

// What an animation's events did, in order.
struct TEventLog {
  QStringList Events;
  // Gets one entry for each "process" event, so Times[0] belongs to the first step and back() to
  // the last.
  std::vector<double> Times;
  // The handlers keep a pointer to this log, so it has to stay in place while events can still
  // come. Handlers that were set before are replaced.
  void Attach(TIKAnimation& A) {
    A.OnStart = [this](TIKAnimation*) { Events << QStringLiteral("start"); };
    A.OnProcess = [this](TIKAnimation*, double T) {
      Events << QStringLiteral("process");
      Times.push_back(T);
    };
    A.OnFinish = [this](TIKAnimation*) { Events << QStringLiteral("finish"); };
    A.OnFinishProc = [this] { Events << QStringLiteral("finishproc"); };
  }
  // Compares whole names: "finish" does not count "finishproc".
  int Count(const char* AName) const { return int(Events.count(QLatin1String(AName))); }
};

class AnimationTest : public ::testing::Test {
protected:
  void SetUp() override { Clock()->SetManualClock(true); }
  void TearDown() override {
    // Ends whatever a test that broke off has left on the shared clock, because the tests check
    // exact counts of runs.
    Clock()->StopAll();
    Clock()->SetManualClock(true);
  }
  static TIKAnimationThread* Clock() { return AnimationThread(); }
  // One pass of the clock after ASeconds.
  static void Step(double ASeconds) {
    // The time must move before the pass: a pass at an unchanged time moves no animation.
    Clock()->SetManualTime(Clock()->ManualTime() + ASeconds);
    Clock()->Pass();
  }
  // A kept animation with a linear timing.
  static std::unique_ptr<TIKAnimation> Kept(double ADuration, double ADelay = 0, int ARepeat = 0) {
    auto a = std::make_unique<TIKAnimation>();
    // The unique_ptr owns the animation; if the engine freed it as well, it would be deleted
    // twice.
    a->FreeOnFinished = false;
    a->Duration = ADuration;
    a->Delay = ADelay;
    a->RepeatCount = ARepeat;
    a->TimingFunction = TimingFunctionLinear;
    return a;
  }
};

}  // namespace

TEST_F(AnimationTest, ZeroDurationRunsStartProcessAndFinishInTheFirstTick) {
  bool freed = false;
  // Made with new and left to the engine, which frees it at the end of its run. After the step
  // below the pointer must not be used.
  auto* a = new TTracked<TIKAnimation>();
  a->Freed = &freed;
  a->Duration = 0;
  TEventLog log;
  log.Attach(*a);
  a->Start();
  EXPECT_EQ(Clock()->Count(), 1);
  Step(0.016);
  EXPECT_EQ(log.Events, (QStringList{"start", "process", "finish", "finishproc"}));
  // With no duration there is nothing to interpolate: the only step reports the end, 1.0.
  EXPECT_EQ(log.Times, std::vector<double>{1.0});
  EXPECT_EQ(Clock()->Count(), 0);
  EXPECT_TRUE(freed);
}

TEST_F(AnimationTest, ADelayHoldsEveryEventBackUntilItHasPassed) {
  auto a = Kept(1.0, 0.5);
  TEventLog log;
  log.Attach(*a);
  a->Start();
  for (int i = 0; i < 30; ++i) Step(0.016);  // 0.48 s
  EXPECT_TRUE(log.Events.isEmpty());
  Step(0.05);  // 0.53 s: the run starts and takes its first step in the same tick
  EXPECT_EQ(log.Events, (QStringList{"start", "process"}));
  // The time beyond the delay is not lost: 0.53 - 0.5 leaves 0.03 s of a run of 1 s, which gives
  // 0.03.
  EXPECT_NEAR(log.Times[0], 0.03, 1e-3);
}

TEST_F(AnimationTest, RepeatsRestartNearZeroAndFinishOnce) {
  // Binary-exact steps so that every pass ends on a tick.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {3, 3}};
  // A repeat count of 0 and one of 1 both mean a single pass.
  for (const auto& [repeatCount, passes] : cases) {
    auto a = Kept(0.125, 0, repeatCount);
    TEventLog log;
    log.Attach(*a);
    a->Start();
    // A pass of 0.125 s takes 4 ticks, so three passes take 12. The limit of 40 keeps a run that
    // never ends from hanging the test.
    for (int i = 0; i < 40 && Clock()->Count() > 0; ++i) Step(0.03125);
    int restarts = 0;
    for (size_t i = 1; i < log.Times.size(); ++i)
      if (log.Times[i] < log.Times[i - 1]) ++restarts;
    EXPECT_EQ(restarts + 1, passes) << repeatCount;
    EXPECT_EQ(log.Count("start"), 1);
    EXPECT_EQ(log.Count("finish"), 1);
    // Only the last pass reports 1.0. An earlier pass that ends on a tick goes straight on to the
    // start of the next.
    EXPECT_EQ(std::count(log.Times.begin(), log.Times.end(), 1.0), 1);
    EXPECT_EQ(log.Times.back(), 1.0);
    EXPECT_EQ(log.Events.back(), QStringLiteral("finishproc"));
  }
}

TEST_F(AnimationTest, AnIntegerPropertyEndsExactlyOnItsTarget) {
  TTestTarget t;
  TIKPropertyAnimation a(&t, QStringLiteral("Height"), TIKValue(255));
  a.FreeOnFinished = false;
  a.Duration = 0.25;
  a.TimingFunction = TimingFunctionEaseOut;
  TEventLog log;
  log.Attach(a);
  a.Start();
  // 0.1 s of 0.25 s: the height must be on its way between its first value, 40, and the target.
  Clock()->Advance(0.1);
  EXPECT_GT(t.FHeight, 40);
  EXPECT_LT(t.FHeight, 255);
  Clock()->Advance(0.3);
  // The last step lands on the target itself, although the tick came 0.15 s after the run's end.
  EXPECT_EQ(t.FHeight, 255);
  EXPECT_EQ(log.Times.back(), 1.0);
  // A widget's property the same way: a panel's height and a glyph's angle.
  TKPanel panel;
  panel.SetHeight(25);
  TIKPropertyAnimation grow(&panel, QStringLiteral("Height"), TIKValue(100));
  grow.FreeOnFinished = false;
  // With no Duration set, the animation has the 0.25 s that apply outside any transaction, so 0.5
  // s is enough to finish it.
  grow.Start();
  Clock()->Advance(0.5);
  EXPECT_EQ(panel.height(), 100);
}

// Stop sends the finish events before it returns, but the animation itself is freed only by the
// next pass. Until then the pointer is still good, which the second Stop relies on.
TEST_F(AnimationTest, StopEndsTheRunAtOnceAndKeepsTheValueReached) {
  TTestTarget t;
  bool freed = false;
  auto* a = new TTracked<TIKPropertyAnimation>(&t, QStringLiteral("Height"), TIKValue(140));
  a->Freed = &freed;
  a->Duration = 1.0;
  a->TimingFunction = TimingFunctionLinear;
  TEventLog log;
  log.Attach(*a);
  a->Start();
  Clock()->Advance(0.5);
  const int reached = t.FHeight;
  // Half of a linear run from 40 to 140 is near 90, so both limits leave ample room.
  EXPECT_GT(reached, 40);
  EXPECT_LT(reached, 140);
  a->Stop();
  EXPECT_EQ(log.Events.mid(log.Events.size() - 2), (QStringList{"finish", "finishproc"}));
  EXPECT_EQ(t.FHeight, reached);
  EXPECT_FALSE(freed);
  a->Stop();  // nothing left to stop
  EXPECT_EQ(log.Count("finish"), 1);
  Step(0.016);
  EXPECT_TRUE(freed);
  EXPECT_EQ(t.FHeight, reached);
  EXPECT_EQ(Clock()->Count(), 0);
}

TEST_F(AnimationTest, ARunStartsFromThePropertysValueNotAPresetFromValue) {
  TTestTarget t;
  TIKPropertyAnimation a(&t, QStringLiteral("Height"), TIKValue(200));
  a.FreeOnFinished = false;
  a.Duration = 1;
  a.TimingFunction = TimingFunctionLinear;
  a.FromValue = TIKValue(100);
  a.Start();
  Step(0.016);
  // The start value is read from the property when the run begins and replaces the preset 100.
  EXPECT_EQ(a.FromValue.AsInt(), 40);
  // 0.016 s of 1 s from 40 towards 200 gives about 42.6; a run from 100 would already be above
  // 100.
  EXPECT_LT(t.FHeight, 100);
  // A missing property leaves the run without a start value: it writes nothing.
  TIKPropertyAnimation none(&t, QStringLiteral("Nothing"), TIKValue(1));
  none.FreeOnFinished = false;
  TEventLog log;
  log.Attach(none);
  none.Start();
  Clock()->Advance(0.5);
  // Finding no property does not keep the run from ending: its finish event still comes.
  EXPECT_TRUE(none.FromValue.IsNull());
  EXPECT_EQ(log.Count("finish"), 1);
}

TEST_F(AnimationTest, TimingFunctions) {
  // Four steps cut the way into quarters. 0.3 * 4 = 1.2, which goes down to 1 (0.25) or, with
  // Ceil, up to 2 (0.5). 0.5 * 4 is exactly 2, so Ceil changes nothing there.
  TIKTimingFunction steps{fkSteps, {}, {}, 4, false};
  struct Case {
    double X;
    bool Ceil;
    double Expected;
  };
  for (const Case c : {Case{0.3, false, 0.25}, Case{0.3, true, 0.5}, Case{0.5, false, 0.5}, Case{0.5, true, 0.5}}) {
    steps.Ceil = c.Ceil;
    EXPECT_DOUBLE_EQ(ApplyTimingFunction(steps, c.X), c.Expected) << c.X << " " << c.Ceil;
  }
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(ApplyTimingFunction(TimingFunctionLinear, i / 10.0), i / 10.0, 1e-4);
  // Ease-out is ahead of linear at half time and ease-in behind it.
  EXPECT_GT(ApplyTimingFunction(TimingFunctionEaseOut, 0.5), 0.5);
  EXPECT_LT(ApplyTimingFunction(TimingFunctionEaseIn, 0.5), 0.5);
  EXPECT_NEAR(ApplyTimingFunction(TimingFunctionDefault, 1.0), 1.0, 1e-3);
}

TEST_F(AnimationTest, TransactionsStackFreshDefaults) {
  EXPECT_EQ(TIKTransaction::Depth(), 0);
  TIKTransaction::BeginUpdate();
  TIKTransaction::SetDuration(1.0f);
  TIKTransaction::SetDelay(0.5f);
  // The inner transaction starts from the defaults, not from the outer one's 1.0 and 0.5.
  TIKTransaction::BeginUpdate(false);
  EXPECT_FLOAT_EQ(TIKTransaction::Current().Duration, 0.25f);
  EXPECT_FLOAT_EQ(TIKTransaction::Current().Delay, 0.0f);
  EXPECT_FALSE(TIKTransaction::Current().Enabled);
  TIKTransaction::EndUpdate();
  {
    // Built after the inner transaction has ended, so its constructor takes the outer values,
    // which are in force again.
    TIKAnimation a;
    EXPECT_DOUBLE_EQ(a.Duration, 1.0);
    EXPECT_DOUBLE_EQ(a.Delay, 0.5);
    EXPECT_TRUE(a.FreeOnFinished);
  }
  TIKTransaction::EndUpdate();
  EXPECT_EQ(TIKTransaction::Depth(), 0);
  EXPECT_FLOAT_EQ(TIKTransaction::Current().Duration, 0.25f);
  try {
    // Nothing is open any more, so this must throw, and the depth must stay at 0 rather than go
    // below it.
    TIKTransaction::EndUpdate();
    ADD_FAILURE() << "a third EndUpdate must raise";
  } catch (const EIKAnimationException& e) {
    EXPECT_STREQ(e.what(), "Invalid transaction BeginUpdate/EndUpdate pair");
  }
  EXPECT_EQ(TIKTransaction::Depth(), 0);
}

TEST_F(AnimationTest, ATickWithoutTimeMovesNothingButRemovesEndedRuns) {
  auto stopped = Kept(1.0);
  auto running = Kept(1.0);
  TEventLog log;
  log.Attach(*running);
  stopped->Start();
  running->Start();
  Step(0.016);
  stopped->Stop();
  const int steps = log.Count("process");
  // A stopped run keeps its place on the clock until the next pass, so both are still counted.
  EXPECT_EQ(Clock()->Count(), 2);
  Clock()->Pass();  // the manual clock did not move
  EXPECT_EQ(Clock()->Count(), 1);
  EXPECT_EQ(log.Count("process"), steps);
}

// ---- Faults the engine must survive -------------------------------------------------------------

TEST_F(AnimationTest, BadTimingInputNeverHangsOrStallsTheClock) {
  // Curves and steps outside the callers' limits still give an answer.
  const TIKTimingFunction wild{fkCubicBezier, {2.0f, -1.0f}, {-1.0f, 2.0f}};
  const TIKTimingFunction broken{fkCubicBezier, {NAN, 0}, {1, 1}};
  const TIKTimingFunction noSteps{fkSteps, {}, {}, 0, false};
  // Inputs outside 0 to 1, NaN and infinity are included. For these only a finite answer is
  // required, not a particular value.
  for (double x : {-1.0, 0.0, 0.37, 1.0, 5.0, double(NAN), std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(std::isfinite(ApplyTimingFunction(wild, x))) << x;
    EXPECT_TRUE(std::isfinite(ApplyTimingFunction(broken, x))) << x;
    EXPECT_TRUE(std::isfinite(ApplyTimingFunction(TimingFunctionEaseOut, x))) << x;
  }
  // With no steps to divide by, the input comes back unchanged.
  EXPECT_DOUBLE_EQ(ApplyTimingFunction(noSteps, 0.3), 0.3);

  // Runs with nonsense times end at once instead of never.
  TTestTarget t;
  TIKPropertyAnimation odd(&t, QStringLiteral("Height"), TIKValue(90));
  odd.FreeOnFinished = false;
  odd.Duration = NAN;
  odd.Delay = -3;
  odd.TimingFunction = wild;
  odd.Start();
  Step(0.016);
  // The first tick puts the property on its target, just as a run with no duration would.
  EXPECT_EQ(t.FHeight, 90);
  EXPECT_EQ(Clock()->Count(), 0);

  // A clock that reads no number, infinity or runs backwards moves nothing; the run goes on once
  // the clock is sane again.
  auto a = Kept(0.5);
  TEventLog log;
  log.Attach(*a);
  a->Start();
  Step(0.016);
  const int steps = log.Count("process");
  const double now = Clock()->ManualTime();
  for (double reading : {double(NAN), std::numeric_limits<double>::infinity(), now - 10.0}) {
    Clock()->SetManualTime(reading);
    Clock()->Pass();
  }
  EXPECT_EQ(log.Count("process"), steps);
  Clock()->SetManualTime(now - 10.0);
  Clock()->Pass();
  // The clock is left 10 s in the past and reaches only now - 9.4 here. The run must still finish,
  // so it counts the time that passes from the new reading and does not wait for the old one to
  // come round.
  Clock()->Advance(0.6);
  EXPECT_EQ(log.Count("finish"), 1);
  EXPECT_EQ(Clock()->Count(), 0);
}

TEST_F(AnimationTest, AThrowingHandlerEndsOnlyItsOwnRun) {
  TTestTarget t;
  auto failing = Kept(0.3);
  failing->OnProcess = [](TIKAnimation*, double) { throw std::runtime_error("handler failed"); };
  TIKPropertyAnimation fine(&t, QStringLiteral("Height"), TIKValue(70));
  fine.FreeOnFinished = false;
  // Started first, so its handler throws before the other run has had its step in the same tick.
  // That step must still take place.
  failing->Start();
  fine.Start();
  EXPECT_NO_THROW(Clock()->Advance(0.5));
  EXPECT_EQ(t.FHeight, 70);
  EXPECT_EQ(Clock()->Count(), 0);

  auto stopping = Kept(1.0);
  stopping->OnFinish = [](TIKAnimation*) { throw std::runtime_error("finish failed"); };
  stopping->Start();
  Step(0.016);
  // Here the handler is called from Stop and not from a pass, and its exception must not reach the
  // caller either.
  EXPECT_NO_THROW(stopping->Stop());
  Step(0.016);
  EXPECT_EQ(Clock()->Count(), 0);
}

TEST_F(AnimationTest, AnAnimationFreedDuringATickIsNotTouchedAgain) {
  // a stops and frees b, which comes later in the same tick; c frees itself in its own step;
  // d is stopped and freed by its owner between two ticks.
  auto b = std::make_unique<TIKAnimation>();
  b->FreeOnFinished = false;
  b->Duration = 1;
  int bSteps = 0;
  b->OnProcess = [&](TIKAnimation*, double) { ++bSteps; };

  auto a = Kept(1.0);
  a->OnProcess = [&](TIKAnimation*, double) {
    // This handler runs again on later ticks, when b is already gone.
    if (!b) return;
    b->Stop();
    b.reset();
  };
  auto* c = new TIKAnimation();
  c->FreeOnFinished = false;
  c->Duration = 1;
  // Deleting c also destroys the handler that is running, so nothing may follow the delete. The
  // engine, too, must not look at c once the handler returns.
  c->OnProcess = [c](TIKAnimation*, double) { delete c; };
  auto d = Kept(1.0);

  a->Start();
  b->Start();
  c->Start();
  d->Start();
  Step(0.016);
  // a was started first and freed b before its turn, so b never took a step.
  EXPECT_EQ(bSteps, 0);
  EXPECT_FALSE(b);
  d->Stop();
  // Freed before the pass that would have removed the stopped run, so the clock must not reach for
  // it in the next one.
  d.reset();
  Step(0.016);
  Step(0.016);
  EXPECT_EQ(Clock()->Count(), 1);  // only a still runs
  a->Stop();
  Step(0.016);
  EXPECT_EQ(Clock()->Count(), 0);
}

TEST_F(AnimationTest, AHandlerThatRunsTheClockDoesNotStartASecondTick) {
  auto a = Kept(1.0);
  int steps = 0;
  a->OnProcess = [&](TIKAnimation*, double) {
    ++steps;
    // Moves the time and asks for a pass while one is under way. If that inner pass stepped the
    // animation, the handler would call itself again and again until the run of 1 s was over, and
    // steps would not stay at 1.
    Step(0.1);  // as a nested event loop would
  };
  a->Start();
  Step(0.016);
  EXPECT_EQ(steps, 1);
}
