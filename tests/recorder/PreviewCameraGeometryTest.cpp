/*
 * Checks the arithmetic of the webcam preview against tables of worked results: its size, its
 * place on the capture rectangle, whether it can be moved, its fitted bounds with their animation,
 * and the looping time of a background video. The functions take plain values, so the tests need
 * no window or camera. Each table row runs under its own trace and with EXPECT, so a failure
 * identifies its row and the remaining rows still run.
 */
#include "recorder/UKPreviewCameraGeometry.h"
#include "recording/UKCameraOverlay.h"
#include "TestSupport.h"

namespace {
// The corner is away from 0,0 so that a result which forgets the capture offset fails.
const TRect kCapture{100, 50, 1380, 770};  // 1280 × 720
}

TEST(PreviewCameraGeometry, SizeFromTheCameraFormatAndTheScale) {
  struct Case {
    const char* Name;
    bool Direct;
    int CamW, CamH, Scale;
    bool Fit;
    TRect Capture;
    int W, H;
  };
  // Project sizes shrink into 320 × 240 and never grow: 1920 × 1080 is divided by 6 to 320 × 180.
  // Direct sizes take a percentage by scale index, or with Fit the smaller side ratio, as a whole
  // percent. For 320 × 200 that is 200 / 480 = 41.7 %, so 42 %, and 268.8 × 201.6 is cut to 268 ×
  // 201. At 12.5 % the half goes to the even 12, giving 76 × 57; rounding up to 13 would give 83 ×
  // 62.
  const Case cases[] = {
      {"project, large format", false, 1920, 1080, 0, false, kCapture, 320, 180},
      {"project, small format stays", false, 160, 120, 0, false, kCapture, 160, 120},
      {"project, no format", false, 0, 0, 9, false, kCapture, 320, 240},
      {"project, one side 0", false, 640, 0, 9, false, kCapture, 320, 240},
      {"project, tall format", false, 480, 640, 0, false, kCapture, 180, 240},
      {"direct, index 0 is 10 %", true, 640, 480, 0, false, kCapture, 64, 48},
      {"direct, index 4 is 50 %", true, 640, 480, 4, false, kCapture, 320, 240},
      {"direct, index 12 is 100 %", true, 640, 480, 12, false, kCapture, 640, 480},
      {"direct, index -1 is 100 %", true, 640, 480, -1, false, kCapture, 640, 480},
      {"direct, no format", true, 0, 0, 4, false, kCapture, 160, 120},
      {"direct, fit never enlarges", true, 640, 480, 0, true, kCapture, 640, 480},
      {"direct, fit 41.7 % rounds to 42", true, 640, 480, 9, true, TRect{0, 0, 320, 200}, 268, 201},
      {"direct, fit 12.5 % rounds to even", true, 640, 480, 9, true, TRect{0, 0, 80, 1000}, 76, 57},
      {"direct, fit without a capture area", true, 640, 480, 0, true, TRect{5, 5, 5, 300}, 640, 480},
      {"a format no camera has", true, 100000, 100000, 9, false, kCapture, 320, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PreviewSizeOf(c.Direct, c.CamW, c.CamH, c.Scale, c.Fit, c.Capture), QSize(c.W, c.H));
  }
}

TEST(PreviewCameraGeometry, PositionOnTheCaptureRectangle) {
  struct Case {
    const char* Name;
    int W, H, Position, MX, MY, Mask;
    bool Fit;
    int Left, Top;
  };
  // Margins count inwards from the chosen edges: top-right is 1380 - 320 - 10 = 1050. With mask 3
  // they count from the circle inscribed in the window, so a 400 × 300 window moves out by (400 -
  // 300) / 2 = 50 and its left is 100 + 5 - 50 = 55. Odd differences are halved downwards, 81 to
  // 40. Large margins are not clamped to the capture area.
  const Case cases[] = {
      {"custom stays", 320, 240, 0, 10, 20, 0, false, 7, 9},
      {"top-left", 320, 240, 1, 10, 20, 0, false, 110, 70},
      {"top-right", 320, 240, 2, 10, 20, 0, false, 1050, 70},
      {"centre", 320, 240, 3, 10, 20, 0, false, 580, 290},
      {"bottom-left", 320, 240, 4, 10, 20, 0, false, 110, 510},
      {"bottom-right", 320, 240, 5, 10, 20, 0, false, 1050, 510},
      {"unknown preset stays", 320, 240, 6, 10, 20, 0, false, 7, 9},
      {"fitted is centred", 320, 240, 1, 10, 20, 0, true, 580, 290},
      {"circle, margins from the circle", 400, 300, 1, 5, 5, 3, false, 55, 55},
      {"circle, bottom-right", 400, 300, 5, 5, 5, 3, false, 1025, 465},
      {"circle, tall window", 300, 401, 1, 5, 5, 3, false, 105, 5},
      {"circle, odd window", 321, 240, 1, 5, 5, 3, false, 65, 55},
      {"ellipse keeps the margins", 400, 300, 1, 5, 5, 2, false, 105, 55},
      {"margins -3840", 320, 240, 1, -3840, -3840, 0, false, -3740, -3790},
      {"margins 3840", 320, 240, 5, 3840, 3840, 0, false, -2780, -3310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The point 7, 9 is the current position, which comes back unchanged for position 0 and for
    // unknown presets.
    EXPECT_EQ(PreviewPositionOf(QPoint(7, 9), QSize(c.W, c.H), kCapture, c.Position, c.MX, c.MY, c.Mask, c.Fit),
              QPoint(c.Left, c.Top));
  }
}

TEST(PreviewCameraGeometry, MovableUnlessPlacedOnTheRecordedScreen) {
  struct Case {
    bool Direct, Screen;
    int Position;
    bool Move;
  };
  // Only a direct preview on the recorded screen with a position other than 0 is fixed, and that
  // includes 9, which the placement table does not use.
  const Case cases[] = {{false, true, 1, true}, {false, false, 0, true}, {true, true, 0, true},
                        {true, true, 1, false}, {true, true, 5, false}, {true, true, 9, false},
                        {true, false, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Direct << c.Screen << c.Position);
    EXPECT_EQ(PreviewCanMove(c.Direct, c.Screen, c.Position), c.Move);
  }
}

TEST(PreviewCameraGeometry, FitBoundsAndTheirAnimation) {
  struct Case {
    const char* Name;
    int CamW, CamH;
    TRect Capture;
    QRect Bounds;
  };
  // One missing side is enough to count as no format. The 640 × 320 default then shrinks to 320 ×
  // 160 in a 320 × 200 capture, with its top at 50 + (200 - 160) / 2 = 70. An empty capture area
  // leaves the size alone and centres it on that point: 100 - 160 = -60.
  const Case cases[] = {
      {"no format: 640 × 320 proportions", 0, 0, kCapture, QRect(420, 250, 640, 320)},
      {"no format, small capture", 0, 480, TRect{100, 50, 420, 250}, QRect(100, 70, 320, 160)},
      {"scaled down to the capture", 1920, 1080, kCapture, QRect(100, 50, 1280, 720)},
      {"never enlarged", 320, 240, kCapture, QRect(580, 290, 320, 240)},
      {"no capture area", 320, 240, TRect{100, 50, 100, 50}, QRect(-60, -70, 320, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PreviewFitBoundsOf(c.CamW, c.CamH, c.Capture), c.Bounds);
  }
  const QRect from(10, 20, 100, 50), to(-10, 120, 301, 250);
  EXPECT_EQ(PreviewAnimatedBounds(from, to, 0), from);
  EXPECT_EQ(PreviewAnimatedBounds(from, to, 1), to);
  // Each value truncated towards zero: 10 − 10 = 0, 20 + 50, 100 + 100.5, 50 + 100.
  EXPECT_EQ(PreviewAnimatedBounds(from, to, 0.5), QRect(0, 70, 200, 150));
  // Left is 10 - 11 = -1, and the width 100 + 110.55 is cut to 210.
  EXPECT_EQ(PreviewAnimatedBounds(from, to, 0.55), QRect(-1, 75, 210, 160));
}

TEST(PreviewCameraGeometry, BackgroundVideoTimeLoops) {
  struct Case {
    int64_t Elapsed;
    int Duration, Time;
  };
  // Exactly one duration stays at the end, 4000, instead of wrapping to 0. A negative time counts
  // by its magnitude, and a duration of 0 or less gives 0. The last row needs the remainder taken
  // in 64 bits, because the low 32 bits of 2^40 are all zero.
  const Case cases[] = {{500, 4000, 500},   {4000, 4000, 4000}, {4500, 4000, 500}, {11500, 4000, 3500},
                        {-1500, 4000, 1500}, {700, 0, 0},       {700, -5, 0},      {int64_t(1) << 40, 4000, 3776}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Elapsed);
    EXPECT_EQ(BackgroundVideoTime(c.Elapsed, c.Duration), c.Time);
  }
}
