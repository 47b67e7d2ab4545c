#include <QFile>

#include "DrivenClock.h"
#include "PreviewCameraFixture.h"
#include "media/UMFEncoderH264.h"
#include "recorder/UKPreviewCameraPaint.h"

using namespace preview;

namespace {

constexpr QRgb kClear = 0x00000000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr TColor kGreenKey = 0x00FF00;

class PreviewCameraPaintTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    ASSERT_TRUE(GraphicsUp());
    Painter = std::make_unique<TKPreviewCameraPainter>(D2DContext);
    ASSERT_TRUE(Painter->HasChromaKey());
    ASSERT_TRUE(Painter->CreateBitmaps(80, 60));
    Direct.Direct = true;
    Direct.ScreenOn = true;
    Values.Opacity = 100;
  }
  const QImage& Paint(const QImage& ACamera, const TKCameraOverlayValues& V, const TKPreviewPaintState& S) {
    EXPECT_TRUE(Painter->PaintCamera(ACamera, V, S));
    return Painter->Picture();
  }
  std::unique_ptr<TKPreviewCameraPainter> Painter;
  TKPreviewPaintState Direct;
  TKCameraOverlayValues Values;
  QTemporaryDir Dir;
};

struct TPixel {
  int X, Y;
  QRgb Color;
};

void ExpectPixels(const QImage& AImage, std::initializer_list<TPixel> APixels, int ATolerance = 3) {
  for (const TPixel& p : APixels) {
    SCOPED_TRACE(testing::Message() << "(" << p.X << ", " << p.Y << ")");
    EXPECT_TRUE(Near(Straight(AImage, p.X, p.Y), p.Color, ATolerance))
        << Hex(Straight(AImage, p.X, p.Y)) << " is not " << Hex(p.Color);
  }
}

}  // namespace

TEST_F(PreviewCameraPaintTest, MasksCutTheCameraToTheirShape) {
  // 80 × 60: the rounded corners have the radius 60 div 10 = 6, the circle the diameter 60.
  struct Case {
    int Mask;
    std::vector<TPixel> Pixels;
  };
  const Case cases[] = {
      {0, {{0, 0, kTL}, {79, 0, kTR}, {0, 59, kBL}, {79, 59, kBR}}},
      {1, {{0, 0, kClear}, {6, 0, kTL}, {0, 6, kTL}, {79, 59, kClear}, {73, 59, kBR}, {40, 30, kBR}}},
      {2, {{0, 0, kClear}, {79, 59, kClear}, {40, 1, kTR}, {1, 30, kBL}, {78, 30, kBR}, {12, 5, kClear}}},
      {3, {{5, 30, kClear}, {74, 30, kClear}, {12, 30, kBL}, {40, 1, kTR}, {40, 58, kBR}, {15, 5, kClear}, {20, 10, kTL}}},
      {7, {{0, 0, kTL}, {79, 0, kTR}, {0, 59, kBL}, {79, 59, kBR}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask);
    Values.Mask = c.Mask;
    const QImage& picture = Paint(Quadrants(80, 60), Values, Direct);
    for (const TPixel& p : c.Pixels) ExpectPixels(picture, {p});
    if (c.Mask == 1) {
      // The corner's edge pixels tell the radius: 6 covers little of (1, 1) and most of (1, 2);
      // 5 would cover both, 7 or more almost none of (1, 2).
      EXPECT_LT(qAlpha(Straight(picture, 1, 1)), 64);
      EXPECT_GT(qAlpha(Straight(picture, 1, 2)), 128);
      EXPECT_LT(qAlpha(Straight(picture, 1, 2)), 250);
    }
  }
}

TEST_F(PreviewCameraPaintTest, BorderLiesItsWidthInsideTheShape) {
  const QRgb border = 0xFFFF00FF;
  Values.BorderWidth = 3;
  Values.BorderColor = 0xFF00FF;  // red in the low byte
  struct Case {
    int Mask;
    std::vector<TPixel> Pixels;
  };
  const Case cases[] = {
      {0, {{0, 30, border}, {2, 30, border}, {3, 30, kBL}, {40, 0, border}, {40, 2, border}, {40, 3, kTR}, {79, 59, border}}},
      {3, {{40, 0, border}, {40, 2, border}, {40, 4, kTR}, {10, 30, border}, {14, 30, kBL}, {5, 30, kClear}}},
      // No outline: no border either.
      {7, {{0, 30, kBL}, {40, 0, kTR}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask);
    Values.Mask = c.Mask;
    const QImage& picture = Paint(Quadrants(80, 60), Values, Direct);
    for (const TPixel& p : c.Pixels) ExpectPixels(picture, {p}, 8);
  }
}

TEST_F(PreviewCameraPaintTest, FlipsMirrorTheCamera) {
  struct Case {
    bool H, V;
    QRgb TopLeft, BottomRight;
  };
  const Case cases[] = {{false, false, kTL, kBR}, {true, false, kTR, kBL}, {false, true, kBL, kTR}, {true, true, kBR, kTL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.H << c.V);
    Values.FlipH = c.H;
    Values.FlipV = c.V;
    for (const bool key : {false, true}) {
      SCOPED_TRACE(key ? "keyed" : "plain");
      Values.ChromaKey = key;
      Values.KeyColor = kGreenKey;
      Values.KeyTolerance = 10;
      ExpectPixels(Paint(Quadrants(80, 60), Values, Direct), {{5, 5, c.TopLeft}, {74, 54, c.BottomRight}});
    }
  }
}

TEST_F(PreviewCameraPaintTest, OpacityOnlyInDirectModeAndOnlyWithinRange) {
  struct Case {
    bool Direct;
    int Opacity, Alpha;
  };
  const Case cases[] = {{true, 50, 128}, {true, 10, 26}, {true, 100, 255}, {true, 5, 255},
                        {true, 150, 255}, {true, 0, 255}, {false, 50, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Direct << " " << c.Opacity);
    Values.Opacity = c.Opacity;
    TKPreviewPaintState s = Direct;
    s.Direct = c.Direct;
    const QImage& picture = Paint(Quadrants(80, 60), Values, s);
    EXPECT_NEAR(qAlpha(Straight(picture, 10, 10)), c.Alpha, 2);
    EXPECT_TRUE(Near(Straight(picture, 10, 10) | 0xFF000000u, kTL, 4)) << Hex(Straight(picture, 10, 10));
  }
}

TEST_F(PreviewCameraPaintTest, ChromaKeyCutsTheKeyColourWithinTheTolerance) {
  // Left half pure green, right top a green near the key, right bottom red.
  const QImage frame = Quadrants(80, 60, kGreen, 0xFF00C800, kGreen, kTL);
  Values.ChromaKey = true;
  Values.KeyColor = kGreenKey;
  struct Case {
    int Tolerance;
    QRgb Near;
  };
  const Case cases[] = {{10, 0xFF00C800}, {20, kClear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tolerance);
    Values.KeyTolerance = c.Tolerance;
    ExpectPixels(Paint(frame, Values, Direct), {{10, 10, kClear}, {10, 50, kClear}, {70, 10, c.Near}, {70, 50, kTL}});
  }
  // The key is drawn only in direct mode: a project preview shows the camera as it is.
  TKPreviewPaintState project = Direct;
  project.Direct = false;
  ExpectPixels(Paint(frame, Values, project), {{10, 10, kGreen}, {70, 10, 0xFF00C800}});
}

TEST_F(PreviewCameraPaintTest, BackgroundFitsBehindTheKeyedCamera) {
  // A 20 × 30 picture with four colours, behind a camera keyed out entirely (80 × 60 window).
  const QRgb cyan = 0xFF00FFFF, orange = 0xFFFF8000, navy = 0xFF000080, grey = 0xFF808080;
  Values.ChromaKey = true;
  Values.KeyColor = kGreenKey;
  Values.KeyTolerance = 10;
  Values.Background = true;
  Values.BackgroundFile = SaveImage(Dir, QStringLiteral("back.png"), Quadrants(20, 30, cyan, orange, navy, grey));
  const QImage green = Quadrants(80, 60, kGreen, kGreen, kGreen, kGreen);
  struct Case {
    int Fit;
    std::vector<TPixel> Pixels;
  };
  const Case cases[] = {
      // scale to fill: stretched over 80 × 60, upright
      {0, {{10, 10, cyan}, {70, 10, orange}, {10, 50, navy}, {70, 50, grey}}},
      // aspect centre: 20 × 30 at (30, 15)
      {1, {{5, 5, kClear}, {32, 18, cyan}, {47, 18, orange}, {32, 42, navy}, {47, 42, grey}, {52, 30, kClear}}},
      // aspect fit: scale 2, 40 × 60 at (20, 0)
      {2, {{10, 30, kClear}, {22, 5, cyan}, {57, 5, orange}, {22, 55, navy}, {57, 55, grey}, {70, 30, kClear}}},
      // aspect fill: scale 4, 80 × 120 at (0, −30)
      {3, {{10, 5, cyan}, {70, 5, orange}, {10, 55, navy}, {70, 55, grey}}},
      // any other value stretches
      {9, {{10, 10, cyan}, {70, 50, grey}}},
  };
  for (const int blur : {0, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "fit " << c.Fit << " blur " << blur);
      Values.BackgroundFit = c.Fit;
      Values.BackgroundBlur = blur;
      const QImage& picture = Paint(green, Values, Direct);
      // Blurred, the colours far from an edge stay; near the middle of a fill they mix.
      for (const TPixel& p : c.Pixels) ExpectPixels(picture, {p}, blur > 0 ? 12 : 3);
      if (blur > 0 && c.Fit == 0) {
        const QRgb mid = Straight(picture, 40, 10);
        EXPECT_FALSE(Near(mid, cyan, 40) || Near(mid, orange, 40)) << Hex(mid);
        // The hard border keeps the picture's edge opaque.
        EXPECT_EQ(qAlpha(Straight(picture, 0, 0)), 255);
      }
    }
  }
  // Without the key the background setting changes nothing.
  Values.ChromaKey = false;
  ExpectPixels(Paint(green, Values, Direct), {{10, 10, kGreen}});
}

TEST_F(PreviewCameraPaintTest, ScreenOffFillsTheShapeWithTheBackColour) {
  // A camera with a transparent left half shows what lies under it.
  QImage frame = Quadrants(80, 60).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x) frame.setPixel(x, y, 0);
  const QRgb back = 0xFF102030;
  TKPreviewPaintState s = Direct;
  s.ScreenOn = false;
  s.VideoBackColor = 0x302010;
  Values.Mask = 3;
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "project");
    s.Direct = direct;
    // The circle's fill follows the mask in both modes; the camera's own corners only in a project.
    ExpectPixels(Paint(frame, Values, s), {{20, 30, back}, {5, 30, kClear}, {70, 50, direct ? kClear : kBR}});
  }
  // The fill lies under the faded layer and stays opaque.
  s.Direct = true;
  Values.Opacity = 50;
  EXPECT_EQ(qAlpha(Straight(Paint(Quadrants(80, 60), Values, s), 40, 30)), 255);
  // Without an outline there is no fill.
  Values.Mask = 7;
  Values.Opacity = 100;
  ExpectPixels(Paint(frame, Values, s), {{20, 30, kClear}});
  // The screen on: nothing under the camera.
  s.ScreenOn = true;
  Values.Mask = 0;
  ExpectPixels(Paint(frame, Values, s), {{20, 30, kClear}, {70, 50, kBR}});
}

TEST_F(PreviewCameraPaintTest, ProjectModeDrawsThePlainCamera) {
  Values.Mask = 3;
  Values.BorderWidth = 4;
  Values.BorderColor = 0xFF00FF;
  Values.FlipH = Values.FlipV = true;
  Values.Opacity = 50;
  Values.ChromaKey = true;
  Values.KeyColor = 0x0000FF;  // the top-left red
  Values.KeyTolerance = 10;
  TKPreviewPaintState project;
  project.Direct = false;
  ExpectPixels(Paint(Quadrants(80, 60), Values, project), {{0, 0, kTL}, {79, 0, kTR}, {0, 59, kBL}, {79, 59, kBR}, {5, 5, kTL}});
}

TEST_F(PreviewCameraPaintTest, NothingIsDrawnWithoutAFrameOrATarget) {
  ExpectPixels(Paint(Quadrants(80, 60), Values, Direct), {{5, 5, kTL}});
  const QImage before = Painter->Picture();
  EXPECT_FALSE(Painter->PaintCamera(QImage(), Values, Direct));
  EXPECT_EQ(Painter->Picture(), before);
  // A window of no size or a size beyond any picture has no target.
  EXPECT_FALSE(Painter->CreateBitmaps(0, 60));
  EXPECT_FALSE(Painter->PaintCamera(Quadrants(80, 60), Values, Direct));
  EXPECT_FALSE(Painter->CreateBitmaps(100000, 100000));
  // A new camera size mid-session fills the window all the same, keyed or not.
  ASSERT_TRUE(Painter->CreateBitmaps(81, 61));
  for (const bool key : {false, true}) {
    Values.ChromaKey = key;
    Values.KeyColor = kGreenKey;
    ExpectPixels(Paint(Quadrants(40, 30), Values, Direct), {{3, 3, kTL}, {78, 3, kTR}, {3, 58, kBL}, {78, 58, kBR}});
  }
}

TEST_F(PreviewCameraPaintTest, PaintLeavesTheSharedContextAsItFoundIt) {
  const D2D1_MATRIX_3X2_F m = D2D1_MATRIX_3X2_F::Translation(3, 4);
  ID2D1Bitmap other = D2DContext->CreateBitmap({8, 8}, nullptr, 0, D2D1_BITMAP_PROPERTIES1());
  D2DContext->SetTarget(other);
  D2DContext->SetTransform(m);
  Values.FlipH = true;
  Paint(Quadrants(80, 60), Values, Direct);
  EXPECT_EQ(D2DContext->GetTarget(), ID2D1Image(other));
  EXPECT_TRUE(D2DContext->GetTransform() == m);
  D2DContext->SetTarget(nullptr);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
}

TEST_F(PreviewCameraPaintTest, BackgroundImageLoadsOncePerFileName) {
  const QString file = SaveImage(Dir, QStringLiteral("b.png"), Quadrants(8, 8, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF));
  Painter->LoadBackground(file);
  ASSERT_TRUE(Painter->HasBackground());
  EXPECT_EQ(Painter->BackFile(), file);
  Values.ChromaKey = true;
  Values.KeyColor = kGreenKey;
  Values.KeyTolerance = 10;
  Values.Background = true;
  Values.BackgroundFile = file;
  const QImage green = Quadrants(80, 60, kGreen, kGreen, kGreen, kGreen);
  ExpectPixels(Paint(green, Values, Direct), {{40, 30, 0xFF00FFFF}});
  // Changed on disk under the same name: still the picture that was loaded.
  SaveImage(Dir, QStringLiteral("b.png"), Quadrants(8, 8, kTL, kTL, kTL, kTL));
  ExpectPixels(Paint(green, Values, Direct), {{40, 30, 0xFF00FFFF}});
  // Deleted: no background, keyed areas clear; made again: loaded anew.
  QFile::remove(file);
  ExpectPixels(Paint(green, Values, Direct), {{40, 30, kClear}});
  EXPECT_FALSE(Painter->HasBackground());
  SaveImage(Dir, QStringLiteral("b.png"), Quadrants(8, 8, kTL, kTL, kTL, kTL));
  ExpectPixels(Paint(green, Values, Direct), {{40, 30, kTL}});
  // Not a picture: nothing drawn, nothing kept.
  const QString bad = Dir.filePath(QStringLiteral("bad.png"));
  WriteBytes(bad, QByteArray("not a picture at all"));
  Values.BackgroundFile = bad;
  ExpectPixels(Paint(green, Values, Direct), {{40, 30, kClear}});
  EXPECT_FALSE(Painter->HasBackground());
  Painter->CleanUpBackgroundMemory();
  EXPECT_TRUE(Painter->BackFile().isEmpty());
}

TEST_F(PreviewCameraPaintTest, BackgroundVideoLoopsByTheClock) {
  // Four seconds at 10 frames a second: red, blue, yellow, white, a second each.
  const QString name = Dir.filePath(QStringLiteral("back"));
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFFFFFFu};
  {
    TMFEncoderH264Ex enc;
    enc.SetParams(64, 64, 10, 90, false, 44100, 16000, name);
    ASSERT_EQ(enc.StartEncode(), 0);
    std::vector<uint32_t> frame(64 * 64);
    for (int i = 0; i < 40; ++i) {
      std::fill(frame.begin(), frame.end(), colours[i / 10]);
      ASSERT_EQ(enc.AddVideoFrame(reinterpret_cast<const uint8_t*>(frame.data())), 0);
    }
    ASSERT_EQ(enc.StopEncode(), 0);
  }
  TDrivenClock clock(100000);
  Values.ChromaKey = true;
  Values.KeyColor = kGreenKey;
  Values.KeyTolerance = 10;
  Values.Background = true;
  Values.BackgroundFile = name + QStringLiteral(".mp4");
  const QImage green = Quadrants(80, 60, kGreen, kGreen, kGreen, kGreen);
  ExpectPixels(Paint(green, Values, Direct), {{40, 30, colours[0]}}, 40);
  ASSERT_TRUE(Painter->BackgroundIsVideo());
  const struct {
    int Elapsed, Colour;
  } cases[] = {{500, 0}, {1500, 1}, {2500, 2}, {3500, 3}, {4500, 0}, {6500, 2}, {11500, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Elapsed);
    clock.Set(100000 + c.Elapsed);
    ExpectPixels(Paint(green, Values, Direct), {{40, 30, colours[c.Colour]}}, 40);
  }
  // Not a video: no background, the keyed camera stays clear.
  const QString bad = Dir.filePath(QStringLiteral("bad.mp4"));
  WriteBytes(bad, QByteArray(4096, 'x'));
  Values.BackgroundFile = bad;
  ExpectPixels(Paint(green, Values, Direct), {{40, 30, kClear}});
  EXPECT_FALSE(Painter->HasBackground());
  EXPECT_FALSE(Painter->BackgroundIsVideo());
}
