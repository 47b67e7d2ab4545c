// The zoom area: its default source, the cut-out of what lies below it, the flight of "Zoom In",
// the effect on the canvas picture, the source's hit test and drag.
#include <gtest/gtest.h>

#include "SceneKindsHelpers.h"
#include "foundation/UKDX12Base.h"
#include "objects/UKZoomArea.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropZoomSource.h"

namespace {

constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Grey = 0x404040;

class ZoomAreaTest : public TSceneKindsTest {
protected:
  // A 200 × 200 canvas with a red 20 × 20 block at (-50, -50), and a zoom area of 80 × 80 at
  // (50, 50) whose source (zoom 2, 40 × 40) is centred on the block; no border, no shadow, no
  // transitions.
  TKZoomArea* Zoom(TKProject& AProject, D2D1_POINT_2F APosition = {50, 50}, D2D1_POINT_2F ACentre = {-0.5f, -0.5f}) {
    TKObject* o = AddObject(AProject, otZoomArea, APosition, {80, 80});
    FirstProp<TKPropBackgroundBorder>(o, ptBackgroundBorder)->SetChecked(false);
    NoShadow(o);
    o->TrIn()->SetChecked(false);
    o->TrOut()->SetChecked(false);
    auto* source = FirstProp<TKPropZoomSource>(o, ptZoomSource);
    source->SetCenterPosition(ACentre);
    source->SetZoom(2);
    return dynamic_cast<TKZoomArea*>(o);
  }
  std::unique_ptr<TKProject> Scene() {
    auto project = NewProject(200, 200);
    AddBlock(*project, Red, {-50, -50}, {20, 20});
    return project;
  }
  static bool IsRed(QRgb APixel) { return ColorNear(APixel, Rgb(Red), 12); }
};

TEST_F(ZoomAreaTest, TheDefaultSourceLiesNearTheTopLeftCorner) {
  struct TCase {
    int W, H;
    float X, Y;
  };
  for (const TCase& c : {TCase{1280, 720, -0.9f, -0.9f}, TCase{640, 480, -0.81f, -0.85f}}) {
    SCOPED_TRACE(c.W);
    auto project = NewProject(c.W, c.H);
    TKObject* o = AddObject(*project, otZoomArea, {0, 0}, {100, 100});
    const D2D1_POINT_2F centre = FirstProp<TKPropZoomSource>(o, ptZoomSource)->CenterPosition();
    EXPECT_FLOAT_EQ(centre.x, c.X);
    EXPECT_FLOAT_EQ(centre.y, c.Y);
    EXPECT_TRUE(FirstProp<TKPropBackgroundBorder>(o, ptBackgroundBorder)->GetChecked());
    EXPECT_EQ(dynamic_cast<TKPropTransition*>(o->TrIn())->Name(), "Zoom In");
    EXPECT_EQ(dynamic_cast<TKPropTransition*>(o->TrOut())->Name(), "Zoom Out");
  }
}

TEST_F(ZoomAreaTest, ShowsItsSourceMagnifiedWithoutTheBackgroundOrWhatComesAfterIt) {
  auto project = Scene();
  SolidFill(project->GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true), Grey);
  TKZoomArea* z = Zoom(*project);
  // after the zoom area, a blue block on its source and one beside the area
  AddBlock(*project, Blue, {-40, -40}, {6, 6});
  const QImage frame = Frame(*project);
  // the 20 × 20 block, twice as large, in the middle of the area at (150, 150)
  EXPECT_TRUE(IsRed(frame.pixel(150 - 18, 150 - 18)));
  EXPECT_TRUE(IsRed(frame.pixel(150 + 18, 150 + 18)));  // where the blue block would show inside
  EXPECT_FALSE(IsRed(frame.pixel(150 + 23, 150)));
  // the blue block is painted over the source, but not inside the area
  EXPECT_TRUE(ColorNear(frame.pixel(60, 60), Rgb(Blue), 8));
  // around the block the area is transparent: the background is not part of the zoomed picture
  const QImage own = Pixels(z->Bitmap());
  EXPECT_EQ(own.size(), QSize(80, 80));
  EXPECT_EQ(qAlpha(own.pixel(3, 3)), 0);
  EXPECT_TRUE(IsRed(own.pixel(40, 40)));
}

TEST_F(ZoomAreaTest, AZoomOfNoneShowsTheSourceAtItsSize) {
  auto project = Scene();
  TKZoomArea* z = Zoom(*project);
  FirstProp<TKPropZoomSource>(z, ptZoomSource)->SetZoom(0);
  const QImage frame = Frame(*project);
  EXPECT_TRUE(IsRed(frame.pixel(150 - 8, 150 - 8)));
  EXPECT_TRUE(IsRed(frame.pixel(150 + 8, 150 + 8)));
  EXPECT_FALSE(IsRed(frame.pixel(150 + 13, 150)));
}

TEST_F(ZoomAreaTest, NestedAreasSeeTheAreasBeforeThem) {
  auto project = Scene();
  Zoom(*project);
  // the second area's source (zoom 2) is the middle of the first area, where the red block shows 40 × 40
  Zoom(*project, {-50, 50}, {0.5f, 0.5f});
  const QImage frame = Frame(*project);
  EXPECT_TRUE(IsRed(frame.pixel(50 - 35, 150 - 35)));
  EXPECT_TRUE(IsRed(frame.pixel(50 + 35, 150 + 35)));
}

TEST_F(ZoomAreaTest, TheSourceIsHitByItsEdgesSigns) {
  auto project = Scene();
  TKZoomArea* z = Zoom(*project);
  project->SetTimePosition(1000);
  auto* source = FirstProp<TKPropZoomSource>(z, ptZoomSource);
  struct TCase {
    float Zoom, Rotation;
    int X, Y;
    TKHitScene Hit;
  };
  const TCase cases[] = {
      {2, 0, -50, -50, hsZoomSource}, {2, 0, -31, -69, hsZoomSource},  {2, 0, -26, -50, hsNone},
      {2, 0, 50, 50, hsObject},       {2, 45, -26, -50, hsZoomSource}, {2, 45, -35, -35, hsNone},
      {0, 0, -15, -50, hsZoomSource},  // a zoom of 0 takes the object's size
      {0, 0, -5, -50, hsNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Zoom << " " << c.Rotation << " " << c.X << "," << c.Y);
    source->SetZoom(c.Zoom);
    source->SetRotation(c.Rotation);
    EXPECT_EQ(z->TestHitOnScene(c.X, c.Y, nullptr), c.Hit);
  }
  // through the scene's transform
  source->SetZoom(2);
  source->SetRotation(0);
  D2D1_MATRIX_3X2_F scene = D2D1_MATRIX_3X2_F::Scale(2, 2) * D2D1_MATRIX_3X2_F::Translation(200, 200);
  EXPECT_EQ(z->TestHitOnScene(100, 100, &scene), hsZoomSource);
  EXPECT_EQ(z->TestHitOnScene(200, 200, &scene), hsNone);
}

TEST_F(ZoomAreaTest, DraggingTheSourceStopsAtTheCanvasEdgeAndNotInsideAnAnimation) {
  auto project = Scene();
  TKZoomArea* z = Zoom(*project);
  project->SetTimePosition(1000);
  z->MoveZoomSource(20, -10);
  auto* source = FirstProp<TKPropZoomSource>(z, ptZoomSource);
  EXPECT_FLOAT_EQ(source->CenterX(), -0.3f);
  EXPECT_FLOAT_EQ(source->CenterY(), -0.6f);
  z->MoveZoomSource(1000, -1000);
  EXPECT_FLOAT_EQ(source->CenterX(), 1);
  EXPECT_FLOAT_EQ(source->CenterY(), -1);

  z->AddNewTransformation(3000);
  project->SetTimePosition(2800);
  ASSERT_TRUE(z->InAnimation());
  const D2D1_POINT_2F before = FirstProp<TKPropZoomSource>(z, ptZoomSource)->CenterPosition();
  z->MoveZoomSource(-50, 50);
  for (const auto& keyframe : z->Transformations()) {
    const D2D1_POINT_2F now = keyframe.Properties->Get<TKPropZoomSource>(ptZoomSource)->CenterPosition();
    EXPECT_FLOAT_EQ(now.x, before.x);
    EXPECT_FLOAT_EQ(now.y, before.y);
  }
}

TEST_F(ZoomAreaTest, ZoomInFliesOutOfTheSource) {
  auto project = Scene();
  TKZoomArea* z = Zoom(*project);
  auto* in = dynamic_cast<TKPropTransition*>(z->TrIn());
  in->SetChecked(true);
  in->SetName("Zoom In");
  in->SetDuration(1000);
  in->SetEase(0);
  project->Exporting = true;
  // At the start the area covers its source exactly: the frame is the plain one.
  const QImage start = Frame(*project, 0);
  EXPECT_TRUE(IsRed(start.pixel(50 - 8, 50 - 8)));
  EXPECT_TRUE(IsRed(start.pixel(50 + 8, 50 + 8)));
  EXPECT_FALSE(IsRed(start.pixel(50 + 13, 50)));
  EXPECT_EQ(qAlpha(start.pixel(150, 150)), 0);
  // Half way it stands half way, at 1/2 + 0.5 × (1 - 1/2) = 3/4 of its size: the block 30 × 30.
  const QImage half = Frame(*project, 500);
  EXPECT_TRUE(IsRed(half.pixel(100 - 13, 100 - 13)));
  EXPECT_TRUE(IsRed(half.pixel(100 + 13, 100 + 13)));
  EXPECT_FALSE(IsRed(half.pixel(100 + 18, 100)));
  // At its end it stands at its placement.
  const QImage end = Frame(*project, 1000);
  EXPECT_TRUE(IsRed(end.pixel(150 + 18, 150 + 18)));
  // Turned by the source rotation at the start and by half of it half way.
  FirstProp<TKPropZoomSource>(z, ptZoomSource)->SetRotation(90);
  project->SetTimePosition(500);
  TD2D_MATRIX_3X2_F T;
  float opacity = 0, rotation = 0, progress = 0;
  ID2D1Image out;
  z->ApplyZoomTransition(nullptr, 50, 50, 80, 80, T, opacity, rotation, out, progress);
  EXPECT_FLOAT_EQ(progress, 0.5f);
  EXPECT_FLOAT_EQ(rotation, 45);
  EXPECT_FLOAT_EQ(opacity, 1);
}

TEST_F(ZoomAreaTest, TheEffectFollowsTheZoomProgressAndClearsTheFrameUnlessItColorizes) {
  auto project = Scene();
  TKZoomArea* z = Zoom(*project);
  auto* in = dynamic_cast<TKPropTransition*>(z->TrIn());
  auto* out = dynamic_cast<TKPropTransition*>(z->TrOut());
  for (auto* t : {in, out}) {
    t->SetChecked(true);
    t->SetDuration(1000);
    t->SetEase(0);
  }
  struct TCase {
    const char* In;
    int32_t Position;
    float Progress;
  };
  const TCase cases[] = {{"Zoom In", 250, 0.25f}, {"Zoom In", 2500, 1}, {"Zoom In", 4750, 0.25f}, {"Slide", 250, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Position);
    in->SetName(c.In);
    project->SetTimePosition(c.Position);
    EXPECT_FLOAT_EQ(z->GetZoomProgress(), c.Progress);
  }

  // The effect weakened while the zoom flies, also in the idle editor, and put back after.
  SolidFill(project->GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true), Grey);
  in->SetName("Zoom In");
  auto* effect = FirstProp<TKPropEffect>(z, ptEffect);
  effect->SetChecked(true);
  effect->SetEffectName("Gaussian Blur");
  effect->SetIntensity(0.5f);
  const QImage blurred = Frame(*project, 250);
  EXPECT_FLOAT_EQ(effect->Intensity(), 0.5f);
  // everything painted before it is replaced by the effect's picture, which has no background
  EXPECT_EQ(qAlpha(blurred.pixel(5, 5)), 0);
  effect->SetEffectName("Colorize");
  effect->SetColor(0x00FF00);
  const QImage colorized = Frame(*project, 250);
  // the colour lies over the frame as painted, background and all
  EXPECT_EQ(qAlpha(colorized.pixel(5, 5)), 255);
  EXPECT_NEAR(qRed(colorized.pixel(5, 5)), qRed(Rgb(Grey)), 10);
}

TEST_F(ZoomAreaTest, TheSourceOutlineShowsForTheSelectedAreaInTheIdleEditorAndOnHover) {
  auto project = Scene();
  TKZoomArea* z = Zoom(*project);
  TKTimelineView timeline;
  timeline.m_brush_zoomsource = D2DContext->CreateSolidColorBrush({1, 1, 0, 1});
  timeline.m_brush_front = D2DContext->CreateSolidColorBrush({1, 1, 1, 1});
  EditorView.Timeline = &timeline;
  const QRgb yellow = qRgb(255, 255, 0);
  // the outline: the 40 × 40 source grown by a pixel, 3 pixels wide, its left edge at x = 29
  EXPECT_FALSE(ColorNear(Frame(*project).pixel(29, 50), yellow, 40));
  project->SelectedObject = z;
  EXPECT_TRUE(ColorNear(Frame(*project).pixel(29, 50), yellow, 40));
  project->Exporting = true;
  EXPECT_FALSE(ColorNear(Frame(*project).pixel(29, 50), yellow, 40));
  project->Exporting = false;
  project->SelectedObject = nullptr;
  project->SetTimePosition(1000);
  const QImage hover = Draw(200, 200, 1, [&] { z->PaintOnScene(true, true); });
  EXPECT_TRUE(ColorNear(hover.pixel(29, 50), yellow, 40));
  EXPECT_EQ(qAlpha(hover.pixel(150, 150)), 0);
}

}  // namespace
