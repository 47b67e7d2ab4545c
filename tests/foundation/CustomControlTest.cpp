// The back-buffer control: sizes, pixel ratios, painting and the shared context's target.

#include "foundation/UKCustomControl.h"

#include <gtest/gtest.h>

namespace {

class CustomControlTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
  }
};

TEST_F(CustomControlTest, BackBufferFollowsTheSize) {
  QWidget owner;
  owner.resize(1200, 100);
  TKCustomControl c(&owner);
  owner.show(); // resizes of a shown widget arrive at once
  c.resize(0, 10);
  EXPECT_FALSE(c.TargetBitmap());
  EXPECT_EQ(c.UpdateSwapChain(), S_FALSE);
  c.resize(1, 1);
  ASSERT_TRUE(c.TargetBitmap());
  EXPECT_EQ(c.TargetBitmap()->GetPixelSize(), (D2D1_SIZE_U{1, 1}));
  c.resize(40, 30);
  const auto made = c.TargetBitmap();
  // the same size again makes nothing new
  EXPECT_EQ(c.UpdateSwapChain(), S_FALSE);
  c.resize(40, 30);
  EXPECT_EQ(c.TargetBitmap(), made);
  EXPECT_EQ(made->GetPixelSize(), (D2D1_SIZE_U{40, 30}));
}

TEST_F(CustomControlTest, PixelRatiosGiveDeviceIndependentUnits) {
  QWidget owner;
  owner.resize(1200, 100);
  TKCustomControl c(&owner);
  owner.show(); // resizes of a shown widget arrive at once
  c.SetPixelRatioForTest(1.25);
  c.resize(960, 10);
  ASSERT_TRUE(c.TargetBitmap());
  EXPECT_EQ(c.TargetBitmap()->GetPixelSize().width, 1200u);
  float seenWidth = 0;
  c.FOnPaint = [&](TKCustomControl*) { seenWidth = D2DContext->GetSize().width; };
  c.repaint();
  (void)c.grab();
  EXPECT_NEAR(seenWidth, 960, 1e-3);
}

TEST_F(CustomControlTest, PaintDrawsAndRestoresThePreviousTarget) {
  QWidget owner;
  owner.resize(1200, 100);
  TKCustomControl c(&owner);
  owner.show(); // resizes of a shown widget arrive at once
  c.resize(20, 20);
  D2D1_BITMAP_PROPERTIES1 p;
  auto other = D2DContext->CreateBitmap({4, 4}, nullptr, 0, p);
  D2DContext->SetTarget(other);
  int paints = 0;
  c.FOnPaint = [&](TKCustomControl* ASender) {
    EXPECT_EQ(ASender, &c);
    ++paints;
    D2DContext->FillRectangle({0, 0, 10, 20}, D2DContext->CreateSolidColorBrush({0, 1, 0, 1}));
    throw std::runtime_error("a failing subclass"); // must not leave the event handler
  };
  const QImage shot = c.grab().toImage();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(D2DContext->GetTarget(), other);
  EXPECT_FALSE(D2DContext->Drawing());
  EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(shot.pixel(15, 5), qRgb(0, 0, 0)); // cleared, and shown as black
  D2DContext->SetTarget(nullptr);
}

} // namespace
