// The process-wide graphics objects: stages, failures and worker-thread drawing.

#include "foundation/UKDX12Base.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

class GraphicsTest : public ::testing::Test {
protected:
  // Runs after each test, also after a failed one. The failure setting has to be cleared before
  // the objects are made again, or the next test would inherit graphics that stopped at the chosen
  // stage.
  void TearDown() override {
    SetGraphicsStageFailure(0);
    InitializeGraphics();
  }
};

TEST_F(GraphicsTest, CreationSucceedsAndEndsAtStageZero) {
  InitializeGraphics();
  EXPECT_TRUE(GraphicsReady);
  EXPECT_EQ(GraphicsInitStage, 0);
  ASSERT_TRUE(D2DContext);
  // a second call makes new objects and gives the same result
  const auto first = D2DContext;
  InitializeGraphics();
  EXPECT_TRUE(GraphicsReady);
  EXPECT_EQ(GraphicsInitStage, 0);
  EXPECT_NE(D2DContext, first);
}

TEST_F(GraphicsTest, AFailingStageIsRecordedAndStopsCreation) {
  // The failure stays set while InitializeGraphics runs, so GraphicsInitStage keeps the number of
  // the stage that failed, for example 4, and returns to 0 only after a full run.
  for (int stage = 1; stage <= 9; ++stage) {
    SetGraphicsStageFailure(stage);
    InitializeGraphics();
    EXPECT_FALSE(GraphicsReady) << stage;
    EXPECT_EQ(GraphicsInitStage, stage);
    // the text factory failing means no device is made at all
    if (stage <= 3) {
      EXPECT_FALSE(D2DDevice) << stage;
      EXPECT_FALSE(D2DContext) << stage;
    }
  }
}

TEST_F(GraphicsTest, WorkerThreadsDrawWithObjectsOfTheirOwn) {
  InitializeGraphics();
  auto draw = [](QImage& AOut, ID2D1DeviceContext& AContext) {
    auto g = CreateThreadGraphics();
    ASSERT_TRUE(g);
    AContext = g->Context;
    D2D1_BITMAP_PROPERTIES1 p;
    auto bmp = g->Context->CreateBitmap({64, 64}, nullptr, 0, p);
    g->Context->SetTarget(bmp);
    auto fmt = g->DWrite->CreateTextFormat(QStringLiteral("Arial"), nullptr, 400, 0, 5, 14, QString());
    // Each round starts with Clear, so thirty rounds leave the same picture as one. The repeats
    // give the two threads time to overlap.
    for (int i = 0; i < 30; ++i) {
      g->Context->BeginDraw();
      g->Context->Clear({0, 0, 0, 1});
      g->Context->FillEllipse({{32, 32}, 20, 10}, g->Context->CreateSolidColorBrush({1, 0.5f, 0, 1}));
      TD2DSimpleTextRenderer r(*g->Context, g->Context->CreateSolidColorBrush({1, 1, 1, 1}));
      g->DWrite->CreateTextLayout(QStringLiteral("ab"), fmt, 60, 20)->Draw(nullptr, &r, 2, 2);
      EXPECT_EQ(g->Context->EndDraw(), S_OK);
    }
    // The deep copy keeps the pixels after the thread's own bitmap and context are gone.
    AOut = bmp->Image().copy();
  };
  // Each thread writes only its own pair, and the main thread reads them after both joins, so no
  // lock is needed.
  QImage a, b;
  ID2D1DeviceContext ca, cb;
  std::thread t1([&] { draw(a, ca); });
  std::thread t2([&] { draw(b, cb); });
  t1.join();
  t2.join();
  EXPECT_FALSE(a.isNull());
  EXPECT_EQ(a, b);
  EXPECT_NE(ca, cb);
  EXPECT_NE(ca, D2DContext);
}

} // namespace
