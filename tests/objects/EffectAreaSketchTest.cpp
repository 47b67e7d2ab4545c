// The effect area (its effect on what lies below it, inside or outside its shape) and the sketch
// (its growing stroke and its composition).
#include <gtest/gtest.h>

#include <cmath>

#include "SceneKindsHelpers.h"
#include "foundation/UKDX12Base.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropSketch.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Renders small projects and probes pixels to pin down an area whose effect changes what was
// painted before it, and a sketch whose stroke grows with time. Area tests lay the area over red
// and blue stripes, so the middle of a stripe tells by its colour whether the effect reached it.
// Sketch tests count covered pixels in the object's own bitmap or compare a whole frame with a
// stored picture. Scene positions count from the canvas centre, pixel probes from its top left
// corner.
constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00;

class EffectAreaTest : public TSceneKindsTest {
protected:
  // A 200 × 120 canvas of red and blue stripes 10 pixels wide, sharp everywhere.
  std::unique_ptr<TKProject> Stripes() {
    auto project = NewProject(200, 120);
    // The first stripe is centred at -95 and spans -100 to -90, which is columns 0 to 9 of the
    // frame. Even stripes are red and odd ones blue, the rule that Sharp relies on.
    for (int i = 0; i < 20; ++i) AddBlock(*project, i % 2 ? Blue : Red, {-95.f + 10 * float(i), 0}, {10, 120});
    return project;
  }
  // Square corners and no border leave the effect as the one thing that alters the stripes. A test
  // that needs another effect sets its name and intensity again on the returned object.
  TKObject* AddArea(TKProject& AProject, const QString& AShape, D2D1_SIZE_F ASize, bool AInvert) {
    TKObject* o = AddObject(AProject, otBlur, {0, 0}, ASize);
    FirstProp<TKPropShape>(o, ptShape)->SetShapeName(AShape);
    FirstProp<TKPropShape>(o, ptShape)->SetRoundness(0);
    FirstProp<TKPropBackgroundBorder>(o, ptBackgroundBorder)->SetChecked(false);
    auto* effect = FirstProp<TKPropEffect>(o, ptEffect);
    effect->SetEffectName("Gaussian Blur");
    effect->SetIntensity(0.5f);
    effect->SetInvert(AInvert);
    return o;
  }
  // Whether a pixel in the middle of a stripe still has its stripe's pure colour.
  static bool Sharp(const QImage& AFrame, int X, int Y) {
    // The probe moves to the middle of the stripe that X falls in, away from its neighbours: X =
    // 80 gives stripe 8, red, read at column 85. A mixed colour there means the effect reached it.
    const int stripe = X / 10;
    return ColorNear(AFrame.pixel(stripe * 10 + 5, Y), stripe % 2 ? Rgb(Blue) : Rgb(Red), 10);
  }
};

TEST_F(EffectAreaTest, BlursTheDiscOrAllButTheDiscAndLeavesLaterObjectsAlone) {
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    auto project = Stripes();
    TKObject* area = AddArea(*project, "Ellipse", {80, 80}, invert);
    // The area's effect has no check box, so AddArea ticks nothing and the blur still applies.
    EXPECT_FALSE(FirstProp<TKPropEffect>(area, ptEffect)->UseCheckBox());
    EXPECT_FALSE(area->TrIn()->GetChecked());
    // painted after the area, in the middle of the disc
    AddBlock(*project, Green, {0, 0}, {10, 10});
    const QImage frame = Frame(*project);
    EXPECT_EQ(Sharp(frame, 80, 60), invert);     // inside the disc
    EXPECT_EQ(Sharp(frame, 115, 40), invert);    // inside, off the axes
    EXPECT_EQ(Sharp(frame, 10, 60), !invert);    // far outside
    EXPECT_EQ(Sharp(frame, 150, 110), !invert);  // outside, beside the disc's bounding box corner
    EXPECT_TRUE(ColorNear(frame.pixel(100, 60), Rgb(Green), 2));
  }
}

TEST_F(EffectAreaTest, TheEffectReachesHalfTheShorterSideFromTheCentre) {
  // A swirl turns only what lies nearer its centre than the radius it is given, its twist fading
  // to nothing at that radius: inside the rectangle, nothing beyond half its shorter side moves.
  struct TCase {
    D2D1_SIZE_F Size;
    double Radius;
  };
  const TCase cases[] = {{{160, 40}, 20}, {{40, 100}, 20}, {{60, 60}, 30}};
  auto project = Stripes();
  const QImage plain = Frame(*project);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size.width * 1000 + c.Size.height);
    auto swirled = Stripes();
    TKObject* area = AddArea(*swirled, "Rectangle", c.Size, false);
    FirstProp<TKPropEffect>(area, ptEffect)->SetEffectName("Swirl");
    FirstProp<TKPropEffect>(area, ptEffect)->SetIntensity(1);
    const QImage frame = Frame(*swirled);
    double farthest = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        const QRgb a = frame.pixel(x, y), b = plain.pixel(x, y);
        // A pixel counts as moved when red and blue together differ by more than 60; a full change
        // of stripe colour gives 510. The distance runs from the pixel's centre, hence the 0.5, to
        // the canvas centre at (100, 60).
        if (std::abs(qRed(a) - qRed(b)) + std::abs(qBlue(a) - qBlue(b)) > 60)
          farthest = std::max(farthest, std::hypot(x + 0.5 - 100, y + 0.5 - 60));
      }
    // moved up to near the radius (the twist is still large at 0.7 of it), never past it
    EXPECT_GT(farthest, 0.7 * c.Radius);
    EXPECT_LE(farthest, c.Radius + 1);
  }
}

TEST_F(EffectAreaTest, TurningTheAreaTurnsTheRegion) {
  auto project = Stripes();
  TKObject* area = AddArea(*project, "Rectangle", {100, 20}, false);
  const QImage flat = Frame(*project);
  // The flat bar covers columns 50 to 149 and rows 50 to 69; after a quarter turn it covers
  // columns 90 to 109 and rows 10 to 109. Each probe lies in one of the two bars and outside the
  // other.
  FirstProp<TKPropPlacement>(area, ptPlacement)->SetRotationZ(90);
  const QImage turned = Frame(*project);
  // (140, 60) lies in the flat bar; (100, 100) in the turned one
  EXPECT_FALSE(Sharp(flat, 140, 60));
  EXPECT_TRUE(Sharp(flat, 100, 100));
  EXPECT_TRUE(Sharp(turned, 140, 60));
  EXPECT_FALSE(Sharp(turned, 100, 100));
}

TEST_F(EffectAreaTest, TheHoverPassDrawsNothing) {
  auto project = Stripes();
  TKObject* area = AddArea(*project, "Ellipse", {80, 80}, false);
  TKTimelineView timeline;
  timeline.m_brush_front = D2DContext->CreateSolidColorBrush({1, 1, 1, 1});
  EditorView.Timeline = &timeline;
  project->SetTimePosition(1000);
  const QImage hover = Draw(200, 120, 1, [&] { area->PaintOnScene(true, true); });
  for (int y = 0; y < hover.height(); ++y)
    for (int x = 0; x < hover.width(); ++x) ASSERT_EQ(qAlpha(hover.pixel(x, y)), 0);
}

class SketchTest : public TSceneKindsTest {
protected:
  // The stroke takes 1000 ms to draw, at an even pace, once and forwards, so the share drawn at a
  // position is that position divided by 1000. Two equal colour stops make it plain red.
  TKObject* AddSketch(TKProject& AProject, const QString& AShape, D2D1_POINT_2F APosition, D2D1_SIZE_F ASize,
                      float AThickness) {
    TKObject* o = AddObject(AProject, otSketch, APosition, ASize);
    auto* s = FirstProp<TKPropSketch>(o, ptSketch);
    s->SetChecked(true);
    s->SetShapeName(AShape);
    s->SetThickness(AThickness);
    s->SetDrawTime(1000);
    s->SetEase(0);
    s->SetLoop(false);
    s->SetRevert(false);
    s->BeginAddColors();
    s->AddColor(0x0000FF, 0, 1);
    s->AddColor(0x0000FF, 1, 1);
    s->EndAddColors();
    NoShadow(o);
    return o;
  }
  // Rebuilds the bitmap first, so the count reflects the properties and position set just before.
  // The threshold leaves out edge pixels that are at most half covered.
  static int Covered(TKObject* AObject) {
    AObject->UpdateBitmap();
    const QImage px = Pixels(AObject->Bitmap());
    int n = 0;
    for (int y = 0; y < px.height(); ++y)
      for (int x = 0; x < px.width(); ++x) n += qAlpha(px.pixel(x, y)) > 128;
    return n;
  }
};

TEST_F(SketchTest, TheStrokeGrowsOnlyWhilePlayingScrubbingOrExporting) {
  auto project = NewProject(300, 200);
  TKObject* o = AddSketch(*project, "Line", {0, 0}, {200, 20}, 6);
  EXPECT_FALSE(o->TrIn()->GetChecked());
  project->SetTimePosition(250);
  const int whole = Covered(o);
  // The idle count is the divisor of the shares below, so a nearly empty stroke must stop the test
  // here. A line of 200 by 6 pixels covers about 1200.
  ASSERT_GT(whole, 600);
  bool playing = false;
  EditorView.PlayerRunning = [&] { return playing; };
  TKTimelineView timeline;
  struct TCase {
    const char* Name;
    bool Playing, Scrubbing, Exporting;
    int32_t Position;
    double Share;  // of the whole stroke
  };
  const TCase cases[] = {
      {"idle", false, false, false, 250, 1},           {"playing", true, false, false, 250, 0.25},
      {"scrubbing", false, true, false, 250, 0.25},    {"exporting", false, false, true, 250, 0.25},
      {"playing, drawn", true, false, false, 1000, 1}, {"playing, start", true, false, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    playing = c.Playing;
    timeline.MovingPlayhead = c.Scrubbing;
    EditorView.Timeline = c.Scrubbing ? &timeline : nullptr;
    project->Exporting = c.Exporting;
    project->SetTimePosition(c.Position);
    // the round caps add a little
    EXPECT_NEAR(double(Covered(o)) / whole, c.Share, 0.04);
  }
}

TEST_F(SketchTest, TheBitmapGrowsByTheThicknessAndAStrokeOfNoWidthDrawsNothing) {
  auto project = NewProject(300, 200);
  TKObject* o = AddSketch(*project, "Ellipse", {0, 0}, {100, 50}, 8);
  o->UpdateBitmap();
  ASSERT_TRUE(o->Bitmap());
  // The thickness is added on each side: 100 + 2 × 8 = 116 across and 50 + 2 × 8 = 66 down.
  EXPECT_EQ(o->Bitmap()->GetPixelSize().width, 116u);
  EXPECT_EQ(o->Bitmap()->GetPixelSize().height, 66u);
  FirstProp<TKPropSketch>(o, ptSketch)->SetThickness(0);
  // Covered also rebuilds the bitmap, so the width read after it is the new one, without any
  // margin.
  EXPECT_EQ(Covered(o), 0);
  EXPECT_EQ(o->Bitmap()->GetPixelSize().width, 100u);
}

TEST_F(SketchTest, FlipBlurRotationsShadowAndOpacityComposeTheStroke) {
  auto project = NewProject(320, 120);
  SolidFill(project->GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true), 0xE0E0E0);
  TKObject* flipped = AddSketch(*project, "Arrow", {-120, 0}, {60, 40}, 6);
  FirstProp<TKPropSketch>(flipped, ptSketch)->SetFlipH(true);
  TKObject* blurred = AddSketch(*project, "Check", {-40, 0}, {60, 40}, 6);
  FirstProp<TKPropSketch>(blurred, ptSketch)->SetBlur(3);
  TKObject* turned = AddSketch(*project, "Cross", {40, 0}, {50, 50}, 6);
  FirstProp<TKPropPlacement>(turned, ptPlacement)->SetRotationZ(30);
  auto* shadow = FirstProp<TKPropShadow>(turned, ptShadow);
  // AddSketch switched the shadow off, so it has to be checked again here.
  shadow->SetChecked(true);
  TKObject* faint = AddSketch(*project, "Ellipse", {120, 0}, {60, 40}, 6);
  FirstProp<TKPropPlacement>(faint, ptPlacement)->SetOpacity(0.4f);
  EXPECT_TRUE(MatchesGolden(Frame(*project), "sketches"));
}

}  // namespace
