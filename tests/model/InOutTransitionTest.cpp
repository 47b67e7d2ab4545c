// What object painting takes from the transition and sketch models: an object's own in and out
// transitions applied to its picture (which one runs at a position, at what progress, with the
// project's size, and when neither does), and a sketch's stroke width as its outline margin.

#include "ModelFixture.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "model/UKPaintModels.h"
#include "objects/UKObjectFactory.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropTransition.h"

namespace {

class InOutTransitionTest : public TModelTest {
protected:
  void SetUp() override {
    TModelTest::SetUp();
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(D2DContext);
    ASSERT_TRUE(PaintModels());
    static QString code;
    static const bool registered = RegisterCustomEffects(code);
    ASSERT_TRUE(registered) << code.toStdString();
    Owner = std::make_unique<TKProject>();
    Owner->SetProjectSize(640, 360);
    QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    Picture = D2DContext->CreateBitmapFromImage(img);
  }

  // A shape from 1000 to 5000; its in transition fades (500 ms), its out transition turns (1000 ms),
  // neither blurs, so each shows in its own result.
  TKObject& Object(int32_t AStart = 1000, int32_t AEnd = 5000) {
    Owner->Objects.push_back(CreateObjectOfType(Owner.get(), otShape));
    TKObject& o = *Owner->Objects.back();
    o.SetTimeStartField(AStart);
    o.SetTimeEnd(AEnd);
    In(o).SetDuration(500);
    In(o).SetBorderSize(0);
    Out(o).SetDuration(1000);
    Out(o).SetBorderSize(0);
    Out(o).SetFade(false);
    Out(o).SetSpin(true);
    return o;
  }
  static TKPropTransition& In(TKObject& AObject) { return *dynamic_cast<TKPropTransition*>(AObject.TrIn()); }
  static TKPropTransition& Out(TKObject& AObject) { return *dynamic_cast<TKPropTransition*>(AObject.TrOut()); }

  struct TResult {
    D2D1_MATRIX_3X2_F Transform;
    float Opacity = -1, Rotation = -1;
    ID2D1Image Output;
  };
  TResult Apply(TKObject& AObject, int32_t APosition, float APosX = 0, float APosY = 0) {
    AObject.SetTimePosition(APosition);
    TResult r;
    r.Transform = D2D1_MATRIX_3X2_F::Scale(3, 3);
    AObject.ApplyInOutTransition(Picture, APosX, APosY, 200, 100, r.Transform, r.Opacity, r.Rotation, r.Output);
    return r;
  }

  std::unique_ptr<TKProject> Owner;
  ID2D1Bitmap Picture;
};

}  // namespace

TEST_F(InOutTransitionTest, TheInTransitionRunsAfterTheStartAndTheOutTransitionBeforeTheEnd) {
  TKObject& o = Object();
  struct TRow {
    int32_t Position;
    float Opacity, Rotation;  // in: opacity = progress; out: rotation = -360 x (1 - eased)
  } const rows[] = {
      {1000, 0, 0},       // in at 0
      {1250, 0.5f, 0},    // in half way
      {1499, 0.998f, 0},  // in almost done
      {1500, 1, 0},       // neither
      {3000, 1, 0},       // neither
      {4000, 1, 0},       // neither: the out range starts after TimeEnd - duration
      {4250, 1, -90},     // out at a quarter
      {4500, 1, -180},    // out half way
      {5000, 1, -360},    // out at its end
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Position);
    const TResult r = Apply(o, row.Position);
    EXPECT_NEAR(r.Opacity, row.Opacity, 1e-6);
    EXPECT_NEAR(r.Rotation, row.Rotation, 1e-3);
    EXPECT_EQ(r.Output, ID2D1Image(Picture));  // no blur: the picture itself
    if (row.Rotation == 0) {
      EXPECT_EQ(r.Transform, D2D1_MATRIX_3X2_F::Identity());
    }
  }
}

TEST_F(InOutTransitionTest, WhereBothRangesHoldOnlyTheInTransitionRuns) {
  TKObject& o = Object(1000, 1600);  // in 1000..1500, out 600..1600
  TResult r = Apply(o, 1200);
  EXPECT_NEAR(r.Opacity, 0.4f, 1e-6);
  EXPECT_EQ(r.Rotation, 0);
  // Unchecked, the in transition gives way to the out one.
  In(o).SetChecked(false);
  r = Apply(o, 1200);
  EXPECT_EQ(r.Opacity, 1);
  EXPECT_NEAR(r.Rotation, -360 * 0.6f, 1e-3);  // out at 0.6: e = 0.4
}

TEST_F(InOutTransitionTest, UncheckedOrZeroLengthTransitionsPassThePictureThrough) {
  struct TRow {
    const char* Name;
    bool InChecked, OutChecked;
    int32_t InDuration, OutDuration;
  } const rows[] = {
      {"both unchecked", false, false, 500, 1000},
      {"no length", true, true, 0, 0},
      {"negative length", true, true, -300, -1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TKObject& o = Object();
    In(o).SetChecked(row.InChecked);
    Out(o).SetChecked(row.OutChecked);
    In(o).SetDuration(row.InDuration);
    Out(o).SetDuration(row.OutDuration);
    for (const int32_t p : {1000, 1100, 4900, 5000}) {
      const TResult r = Apply(o, p);
      EXPECT_EQ(r.Output, ID2D1Image(Picture)) << p;
      EXPECT_EQ(r.Transform, D2D1_MATRIX_3X2_F::Identity()) << p;
      EXPECT_EQ(r.Opacity, 1) << p;
      EXPECT_EQ(r.Rotation, 0) << p;
    }
  }
}

TEST_F(InOutTransitionTest, TheTransitionSeesThePicturesPlaceAndTheProjectSize) {
  // Moving in from the right: at the start the picture's centre lies just past the project's
  // right edge (320 + 100 + twice the blur of 0), wherever the object stands.
  TKObject& o = Object();
  In(o).SetMoveDirection(1);
  const TResult r = Apply(o, 1000, 40, -30);
  EXPECT_EQ(r.Transform, D2D1_MATRIX_3X2_F::Translation(320 + 100 - 40, 0));
  // A picture through an effect: the circle of "Circle Open" over the picture.
  In(o).SetName(QStringLiteral("Circle Open"));
  const TResult c = Apply(o, 1250);
  EXPECT_NE(c.Output, ID2D1Image(Picture));
  EXPECT_EQ(D2DRealizeImage(c.Output, {100, 50, 101, 51}).At(100, 50) >> 24, 255u);
  EXPECT_EQ(D2DRealizeImage(c.Output, {0, 0, 1, 1}).At(0, 0) >> 24, 0u);
}

TEST_F(InOutTransitionTest, ASketchsOutlinesLieHalfItsStrokeOutside) {
  Owner->Objects.push_back(CreateObjectOfType(Owner.get(), otSketch));
  TKObject& sketch = *Owner->Objects.back();
  EXPECT_EQ(sketch.GetDeltaBorder(), 2.5f);  // the default stroke of 5
  auto* s = sketch.GetProperty(ptSketch, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PaintModels()->SketchThickness(s), 5.f);
}
