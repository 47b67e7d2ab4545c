// Masks that clip pictures, and the project's progress bar: its values, brush, XML form and where
// it draws.

#include <QColor>
#include <functional>

#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "properties/UKPropMask.h"
#include "properties/UKPropProgressBar.h"

namespace {

// Checks masks and the progress bar partly by value and partly by pixel. The plain TEST cases look
// at defaults, easing and XML without initialising graphics; those on DrawingTest draw through the
// global device context into a bitmap that Render sets up, passes through a callback and reads
// back. ProgressBarDrawing builds on this to stroke one bar per picture. Render drops the target
// itself but leaves the last transform in place, so TearDown restores the identity for the next
// test.
class DrawingTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when there may be no context to restore.
    if (D2DContext) {
      D2DContext->SetTarget(nullptr);
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    }
  }
  // Draws into a fresh 200 x 100 target cleared to ABack and returns the pixels.
  QImage Render(const std::function<void(TD2DDeviceContext&)>& ADraw, D2D1_COLOR_F ABack = {0, 0, 0, 0}) {
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    const ID2D1Bitmap target = D2DContext->CreateBitmap({200, 100}, nullptr, 0, props);
    D2DContext->SetTarget(target);
    D2DContext->BeginDraw();
    D2DContext->Clear(ABack);
    ADraw(*D2DContext);
    EXPECT_EQ(D2DContext->EndDraw(), S_OK);
    D2DContext->SetTarget(nullptr);
    return target->Image().convertToFormat(QImage::Format_ARGB32);
  }
};

// ---- mask ----

TEST(MaskProperty, ANewMaskIsAPlainRectangle) {
  TKPropMask mask;
  EXPECT_EQ(mask.PropType(), ptMask);
  EXPECT_EQ(mask.ShapeName(), QStringLiteral("Rectangle"));
  EXPECT_EQ(mask.Roundness(), 0);
  EXPECT_FALSE(mask.UseCheckBox());
  EXPECT_TRUE(mask.GetChecked());
  EXPECT_FALSE(mask.Expanded());
  EXPECT_TRUE(std::dynamic_pointer_cast<TD2DRectangleGeometry>(mask.GetGeometry({0, 0, 200, 100}, -1)));
}

TEST_F(DrawingTest, AMaskClipsAPictureToItsShape) {
  QImage red(200, 100, QImage::Format_ARGB32_Premultiplied);
  red.fill(QColor(255, 0, 0));
  const ID2D1Bitmap picture = D2DContext->CreateBitmapFromImage(red);
  // The layer's mask limits what DrawBitmap leaves on the target. PushLayer and PopLayer have to
  // be paired before EndDraw, or that call reports an error.
  auto masked = [&](TKPropMask& AMask) {
    return Render([&](TD2DDeviceContext& C) {
      D2D1_LAYER_PARAMETERS1 layer;
      layer.geometricMask = AMask.GetGeometry({0, 0, 200, 100}, -1);
      C.PushLayer(layer);
      C.DrawBitmap(picture);
      C.PopLayer();
    });
  };
  TKPropMask plain;
  const QImage whole = masked(plain);
  EXPECT_EQ(whole.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(whole.pixel(198, 98), qRgb(255, 0, 0));

  TKPropMask ring;
  ring.SetShapeName(QStringLiteral("Circle"));
  ring.SetRoundness(0.25f);
  const QImage clipped = masked(ring);
  EXPECT_EQ(clipped.pixel(100, 10), qRgb(255, 0, 0));  // on the ring
  EXPECT_EQ(qAlpha(clipped.pixel(100, 50)), 0);        // its hole
  EXPECT_EQ(qAlpha(clipped.pixel(5, 5)), 0);           // outside the circle
  // This point is 60 pixels right of the centre, beyond a circle that fits the height of 100 with
  // radius 50.
  EXPECT_EQ(qAlpha(clipped.pixel(160, 50)), 0);
}

// ---- progress bar ----

TEST(ProgressBarProperty, Defaults) {
  TKPropProgressBar bar;
  EXPECT_EQ(bar.PropType(), ptProgressBar);
  EXPECT_TRUE(bar.UseCheckBox());
  EXPECT_FALSE(bar.GetChecked());
  EXPECT_FALSE(bar.Expanded());
  EXPECT_EQ(bar.ShapeName(), QStringLiteral("Bottom LR"));
  // The drawing takes roundness as half the progress, so 0.25 stands for a bar that is half grown.
  EXPECT_EQ(bar.Roundness(), 0.25f);
  EXPECT_EQ(bar.BrushStyle(), brsSolid);
  EXPECT_EQ(bar.Rotation(), 0);
  EXPECT_EQ(bar.Opacity(), 1);
  EXPECT_EQ(bar.Thickness(), 5);
  ASSERT_EQ(bar.NrColors(), 2);
  TKColor c;
  bar.GetColor(0, c);
  EXPECT_EQ(c, (TKColor{0xFFFFFF, 0, 1}));
  bar.GetColor(1, c);
  EXPECT_EQ(c, (TKColor{0, 1, 1}));
  bar.GetColor(2, c);
  EXPECT_EQ(c, (TKColor{0, 0, 0}));
  bar.SetColor(-1, 0x123456, 0.5f, 0.5f);
  bar.SetColor(2, 0x123456, 0.5f, 0.5f);
  EXPECT_EQ(bar.NrColors(), 2);
}

TEST(ProgressBarProperty, EaseKeepsTheStartKeyframesLook) {
  // Neither bar is checked, and easing writes all the same, unlike the background fill, where one
  // of the two must be on.
  TKPropProgressBar from, to, destination;
  from.SetShapeName(QStringLiteral("Top LR"));
  from.SetRoundness(0.1f);
  from.SetThickness(8);
  from.SetOpacity(0.6f);
  from.SetRotation(45);
  from.SetBrushStyle(brsGradientLinear);
  from.SetColor(0, 0x0000FF, 0.1f, 0.9f);
  from.SetColor(1, 0x00FF00, 0.8f, 0.7f);
  to.SetShapeName(QStringLiteral("Bottom RL"));
  to.SetRoundness(0.3f);
  to.SetThickness(20);
  to.SetOpacity(0.2f);
  to.SetColor(0, 0xFF0000, 0.5f, 0.5f);
  from.EaseTo(0.5f, &to, &destination);
  // The result takes neither shape's name: it is called Animation and carries both names beside
  // it, while the roundness does move, from 0.1 towards 0.3, giving 0.2 half way.
  EXPECT_EQ(destination.ShapeName(), QStringLiteral("Animation"));
  EXPECT_FLOAT_EQ(destination.Roundness(), 0.2f);
  EXPECT_EQ(destination.AShapeName, QStringLiteral("Top LR"));
  EXPECT_EQ(destination.BShapeName, QStringLiteral("Bottom RL"));
  // Held at the start value: half way to 20 would be 14, and the opacity would be 0.4.
  EXPECT_EQ(destination.Thickness(), 8);
  EXPECT_EQ(destination.Opacity(), 0.6f);
  EXPECT_EQ(destination.Rotation(), 45);
  EXPECT_EQ(destination.BrushStyle(), brsGradientLinear);
  EXPECT_EQ(destination.Colors(), from.Colors());

  // Only the first two stops are written.
  destination.AddColor(0x444444, 1, 1);
  from.EaseTo(0.5f, &to, &destination);
  EXPECT_EQ(destination.NrColors(), 3);
  TKColor c;
  destination.GetColor(2, c);
  EXPECT_EQ(c.Color, 0x444444u);
}

TEST(ProgressBarProperty, XmlFormWithColourStops) {
  TKPropProgressBar bar;
  bar.SetChecked(true);
  bar.SetShapeName(QStringLiteral("Rectangle AB"));
  bar.SetBrushStyle(brsGradientRadial);
  bar.SetRotation(30);
  bar.SetOpacity(0.75f);
  bar.SetThickness(12.5f);
  // Empties the two default stops; without it the element would get five children and not three.
  bar.BeginAddColors();
  bar.AddColor(0x112233, 0, 1);
  bar.AddColor(0x445566, 0.5f, 0.25f);
  bar.AddColor(0x778899, 1, 0.5f);
  bar.EndAddColors();
  TXmlDocument doc;
  bar.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  TXmlDocument reparsed;
  ASSERT_TRUE(reparsed.LoadFromXML(doc.SaveToXML()));
  const TXmlNode element = reparsed.DocumentElement().ChildElements().value(0);
  int32_t style = -1;
  ASSERT_TRUE(element.ReadAttribute(QStringLiteral("Style"), style));
  EXPECT_EQ(style, 2);
  EXPECT_EQ(element.ChildElements().size(), 3);
  TKPropProgressBar copy;
  copy.OpenFromXML(element, false);
  EXPECT_TRUE(copy.GetChecked());
  EXPECT_EQ(copy.ShapeName(), QStringLiteral("Rectangle AB"));
  EXPECT_EQ(copy.BrushStyle(), brsGradientRadial);
  EXPECT_EQ(copy.Rotation(), 30);
  EXPECT_EQ(copy.Opacity(), 0.75f);
  EXPECT_EQ(copy.Thickness(), 12.5f);
  EXPECT_EQ(copy.Colors(), bar.Colors());

  // A stop that lacks an attribute takes the previous stop's value.
  TXmlDocument partial;
  ASSERT_TRUE(partial.LoadFromXML(QByteArrayLiteral(
      "<P><Property Type=\"34\" Thickness=\"9\"><Color Color=\"255\" Position=\"0.2\" Opacity=\"0.5\"/>"
      "<Color Color=\"65280\"/><Color Color=\"16711680\" Position=\"1\"/></Property></P>")));
  TKPropProgressBar read;
  // Gaps are filled from stop to stop: the second takes 0.2 and 0.5 from the first, and the third,
  // which has its own position, takes the 0.5 that the second had inherited.
  read.OpenFromXML(partial.DocumentElement().ChildElements().value(0), false);
  EXPECT_EQ(read.Thickness(), 9);
  EXPECT_EQ(read.ShapeName(), QStringLiteral("Bottom LR"));  // absent: kept
  ASSERT_EQ(read.NrColors(), 3);
  TKColor c;
  read.GetColor(1, c);
  EXPECT_EQ(c, (TKColor{65280, 0.2f, 0.5f}));
  read.GetColor(2, c);
  EXPECT_EQ(c, (TKColor{16711680, 1, 0.5f}));

  // Without children the stops stay; a style number the program does not know is not taken.
  TXmlDocument bare;
  ASSERT_TRUE(bare.LoadFromXML(QByteArrayLiteral("<P><Property Type=\"34\" Style=\"77\"/></P>")));
  TKPropProgressBar kept;
  kept.OpenFromXML(bare.DocumentElement().ChildElements().value(0), false);
  EXPECT_EQ(kept.BrushStyle(), brsSolid);
  EXPECT_EQ(kept.NrColors(), 2);
}

TEST_F(DrawingTest, BrushesFromTheColourStops) {
  TKPropProgressBar bar;
  bar.SetColor(0, 0x0000FF, 0, 0.5f);  // red in the low byte
  // The stop's 0.5 times the bar's 0.5 gives the solid brush an alpha of 0.25.
  bar.SetOpacity(0.5f);
  auto solid = std::dynamic_pointer_cast<TD2DSolidColorBrush>(bar.Brush(200, 100, true));
  ASSERT_TRUE(solid);
  EXPECT_FLOAT_EQ(solid->GetColor().a, 0.25f);
  EXPECT_FLOAT_EQ(solid->GetColor().r, 1);
  EXPECT_FLOAT_EQ(solid->GetColor().b, 0);

  bar.SetBrushStyle(brsGradientLinear);
  bar.SetRotation(90);
  auto linear = std::dynamic_pointer_cast<TD2DLinearGradientBrush>(bar.Brush(200, 100, true));
  ASSERT_TRUE(linear);
  // Centred on the origin, the box runs from (-100, -50) to (100, 50). At 90 degrees the axis is
  // its top edge from left to right, so the brush needs no turning.
  EXPECT_EQ(linear->GetStartPoint(), Point2F(-100, -50));
  EXPECT_EQ(linear->GetEndPoint(), Point2F(100, -50));
  EXPECT_TRUE(linear->Transform().IsIdentity());
  EXPECT_FLOAT_EQ(linear->GetOpacity(), 0.5f);
  // The two stops of the list plus one for each end of the gradient.
  ASSERT_EQ(linear->GetGradientStopCollection()->GetGradientStopCount(), 4u);
  bar.SetRotation(0);
  linear = std::dynamic_pointer_cast<TD2DLinearGradientBrush>(bar.Brush(200, 100, false));
  ASSERT_TRUE(linear);
  EXPECT_EQ(linear->GetStartPoint(), Point2F(0, 0));
  // Seen from the centre (100, 50), the end of the axis is at (100, -50); a quarter turn takes it
  // to (50, 100), which is (150, 150) in the box. The gradient thus runs downwards and ends 50
  // below the box.
  const D2D1_POINT_2F turned = linear->Transform().TransformPoint({200, 0});  // a quarter turn about the centre
  EXPECT_NEAR(turned.x, 150, 1e-3);
  EXPECT_NEAR(turned.y, 150, 1e-3);

  bar.SetBrushStyle(brsGradientRadial);
  auto radial = std::dynamic_pointer_cast<TD2DRadialGradientBrush>(bar.Brush(200, 100, true));
  ASSERT_TRUE(radial);
  EXPECT_EQ(radial->GetCenter(), Point2F(0, 0));
  EXPECT_EQ(radial->GetRadiusX(), 200);
  EXPECT_EQ(radial->GetRadiusY(), 100);

  bar.SetBrushStyle(brsMediaLibrary);
  EXPECT_EQ(bar.Brush(200, 100, true), nullptr);
  bar.SetBrushStyle(brsSolid);
  bar.BeginAddColors();
  EXPECT_EQ(bar.Brush(200, 100, true), nullptr);  // no stop, no colour
}

// Strokes the bar over a black 200 x 100 frame as the project draws it: centred on the origin,
// Roundness half the progress, twice the thickness wide.
class ProgressBarDrawing : public DrawingTest {
public:
  QImage Bar(const char* AShape, float AProgress) {
    TKPropProgressBar bar;
    bar.SetChecked(true);
    bar.SetShapeName(QString::fromLatin1(AShape));
    return Render(
        [&](TD2DDeviceContext& C) {
          // Moves the origin to the middle of the target, so that the frame covers it exactly. The
          // call replaces the transform left by the previous picture and does not add to it.
          C.SetTransform(D2D1_MATRIX_3X2_F::Translation(100, 50));
          bar.SetRoundness(AProgress / 2);
          const ID2D1Geometry g = bar.GetGeometry({-100, -50, 100, 50}, -1);
          // With the default thickness of 5 the stroke is 10 wide and centred on the frame's edge.
          // Its outer half falls off the target, so 5 pixels stay visible: rows 0 to 4 at the top,
          // 95 to 99 at the bottom.
          C.DrawGeometry(g, bar.Brush(200, 100, true), 2 * bar.Thickness());
        },
        {0, 0, 0, 1});
  }
};

// Painted lists pixels on the bar and Clear pixels off it. Both are compared exactly, so they have
// to keep a few pixels away from the end of the stroke.
struct TBarCase {
  const char* Shape;
  float Progress;
  std::vector<QPoint> Painted, Clear;
};

TEST_F(ProgressBarDrawing, TheBarGrowsAlongTheFrame) {
  // Along a single edge the bar's length is the progress times 200: "Bottom LR" at 0.25 ends at x
  // = 50, so 45 is painted and 55 clear. "Rectangle AB" takes its share of the whole outline of
  // 600: half is 300, the top's 200 and the right side's 100. At progress 0 not even a dot may
  // appear at the start.
  const TBarCase cases[] = {
      // Half way along "Top LR": the left half of the top edge.
      {"Top LR", 0.5f, {{2, 2}, {50, 2}, {95, 4}}, {{105, 2}, {150, 2}, {50, 97}, {2, 50}, {197, 50}, {50, 10}}},
      {"Top RL", 0.5f, {{105, 2}, {197, 2}}, {{95, 2}, {50, 2}, {150, 97}}},
      {"Bottom LR", 0.25f, {{2, 97}, {45, 97}}, {{55, 97}, {150, 97}, {20, 2}}},
      {"Bottom RL", 1, {{2, 97}, {100, 97}, {197, 97}}, {{100, 2}, {2, 50}}},
      {"Rectangle AB", 1, {{100, 2}, {197, 50}, {100, 97}, {2, 50}}, {{100, 50}}},
      {"Rectangle AB", 0.5f, {{100, 2}, {197, 50}}, {{100, 97}, {2, 50}}},
      {"Rectangle LRB", 0.5f, {{2, 50}, {197, 10}, {197, 90}}, {{100, 2}, {100, 97}}},
      {"Rectangle TBB", 0.25f, {{100, 2}, {70, 97}}, {{20, 2}, {2, 50}, {197, 50}}},
      {"Top LR", 0, {}, {{2, 2}, {100, 2}, {2, 50}}},
  };
  for (const TBarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Shape << " at " << c.Progress);
    const QImage image = Bar(c.Shape, c.Progress);
    for (const QPoint& p : c.Painted) EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    for (const QPoint& p : c.Clear) EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
  }
  // Written to the output folder for viewing; the test compares nothing with it.
  Bar("Top LR", 0.5f).save(TestOutputFolder() + QStringLiteral("/progress-top-lr-half.png"));
}

}  // namespace
