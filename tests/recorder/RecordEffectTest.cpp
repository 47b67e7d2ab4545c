// The dimming overlay fades in each time it is shown, on the animation clock the test drives.

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "recorder/UKRecordEffect.h"
#include "uikit/IKAnimation.h"

namespace {

class RecordEffectTest : public ::testing::Test {
protected:
  void SetUp() override {
    AnimationThread()->SetManualClock(true);
    Effect = std::make_unique<TrecordEffect>();
  }
  void TearDown() override {
    Effect.reset();
    AnimationThread()->StopAll();
    AnimationThread()->SetManualClock(false);
  }
  std::unique_ptr<TrecordEffect> Effect;
};

}  // namespace

TEST_F(RecordEffectTest, FadesInToFiftyOver0Point3SecondsEasingIn) {
  // the window keeps its opacity in 1/255 steps
  const double step = 1.0 / 255.0;
  for (int showing = 1; showing <= 2; ++showing) {
    SCOPED_TRACE(showing);
    Effect->show();
    EXPECT_NEAR(Effect->windowOpacity(), 0.0, step);
    AnimationThread()->Advance(0.15);
    EXPECT_NEAR(Effect->windowOpacity(), TrecordEffect::Dimmed * ApplyTimingFunction(TimingFunctionEaseIn, 0.5), step);
    // easing in: less than halfway at half the time
    EXPECT_LT(Effect->windowOpacity(), TrecordEffect::Dimmed / 2);
    AnimationThread()->Advance(0.2);
    EXPECT_NEAR(Effect->windowOpacity(), TrecordEffect::Dimmed, step / 2);
    EXPECT_EQ(AnimationThread()->Count(), 0);
    Effect->hide();
  }
}

TEST_F(RecordEffectTest, ShownAgainDuringTheFadeStartsOverWithOneRun) {
  Effect->show();
  AnimationThread()->Advance(0.2);
  Effect->hide();
  Effect->show();
  EXPECT_NEAR(Effect->windowOpacity(), 0.0, 1.0 / 255.0);
  AnimationThread()->Advance(0.1);
  EXPECT_LT(Effect->windowOpacity(), TrecordEffect::Dimmed / 2);
  AnimationThread()->Advance(0.25);
  EXPECT_NEAR(Effect->windowOpacity(), TrecordEffect::Dimmed, 0.5 / 255.0);
  EXPECT_EQ(AnimationThread()->Count(), 0);
}
