// The placement: bounds, transforms, the turned outline in perspective, the hit test, its
// interpolation and its XML form.

#include <cmath>

#include "TestSupport.h"
#include "foundation/UKCEOpacity.h"
#include "foundation/UKDX12Base.h"
#include "objects/UKObjectFactory.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropPlacement.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Fixture behind the placement tests. SetUp runs before each test, so a test can build placements
// and draw through the shared D2DContext and D2DFactory straight away. Those objects are globals
// that outlive a test, so a test that changes them has to put them back, as the opacity test does.
class PlacementTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Called again for each test in the process, so the registration has to tolerate being
    // repeated. The graphics setup below is guarded by GraphicsReady instead and is skipped once
    // it has been done.
    RegisterObjectKinds();
    if (!GraphicsReady) InitializeGraphics();
  }
};

// The defaults equal the state of a new placement. Rows fill this by position and leave off
// trailing fields, so the field order matters: {{0, 0}, {240, 135}, 1, 0, 60} means scale 1, RX 0
// and RY 60, with RZ left at 0. Inserting a field would silently shift the rows.
struct TPlace {
  D2D1_POINT_2F Position{0, 0};
  D2D1_SIZE_F Size{240, 135};
  float Scale = 1;
  float RX = 0, RY = 0, RZ = 0;
};

// Writes all six values, including those a row left at their default. Opacity, aspect ratio,
// original size and the lock are not touched, so tests that need them set them separately.
void Apply(TKPropPlacement& APlacement, const TPlace& APlace) {
  APlacement.SetPosition(APlace.Position);
  APlacement.SetSize(APlace.Size);
  APlacement.SetScale(APlace.Scale);
  APlacement.SetRotationX(APlace.RX);
  APlacement.SetRotationY(APlace.RY);
  APlacement.SetRotationZ(APlace.RZ);
}

// A test card: four coloured quarters and a dark frame, so turns and mirrors show.
ID2D1Bitmap Card(int AWidth, int AHeight) {
  // qRgb gives opaque pixels, for which premultiplied and straight colour values are the same, so
  // setPixel needs no conversion.
  QImage img(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      // The frame is 4 pixels wide on each side; on a 160 by 90 card it covers columns 0 to 3 and
      // 156 to 159, and rows 0 to 3 and 86 to 89.
      const bool frame = x < 4 || y < 4 || x >= AWidth - 4 || y >= AHeight - 4;
      // Red is top left, blue top right, green bottom left and yellow bottom right. No two
      // quarters match, so a left-right mirror swaps red with blue, while a half turn swaps red
      // with yellow.
      const QRgb quarter = x < AWidth / 2 ? (y < AHeight / 2 ? qRgb(220, 40, 40) : qRgb(40, 160, 60))
                                          : (y < AHeight / 2 ? qRgb(40, 80, 220) : qRgb(240, 200, 40));
      img.setPixel(x, y, frame ? qRgb(20, 20, 20) : quarter);
    }
  return D2DContext->CreateBitmapFromImage(img);
}

// AImage drawn with its origin at AOffset on a white target.
QImage Render(int AWidth, int AHeight, const ID2D1Image& AImage, D2D1_POINT_2F AOffset) {
  D2D1_BITMAP_PROPERTIES1 props;
  // Direct2D accepts a bitmap in SetTarget only if it was created with the target option.
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
  D2DContext->SetTarget(target);
  D2DContext->BeginDraw();
  // The opaque white ground gives translucent images a known colour to blend with; the opacity
  // test's expected values depend on it.
  D2DContext->Clear({1, 1, 1, 1});
  D2DContext->DrawImage(AImage, &AOffset);
  // Direct2D reports errors from the drawing calls since BeginDraw here, so this check covers
  // Clear and DrawImage too. It is an EXPECT, so the function still goes on to release the target
  // and return an image.
  EXPECT_EQ(D2DContext->EndDraw(), S_OK);
  // The context is shared between tests, so the target is unbound rather than left selected for
  // the next user.
  D2DContext->SetTarget(nullptr);
  // copy() gives the caller its own pixels, independent of the target, whose local handle ends
  // with this function.
  return target->Image().copy();
}

// Parses AText and returns the "Property" child of the root, whatever the root is called; the
// tests use both "Transformation" and "T". The caller passes in the document so that it lives on
// while the returned node is being read.
TXmlNode ReadBack(TXmlDocument& ADocument, const QByteArray& AText) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

}  // namespace

TEST_F(PlacementTest, ANewPlacementIsAnUnturnedBoxOf240By135AtTheCentre) {
  TKPropPlacement p;
  EXPECT_EQ(p.PropType(), ptPlacement);
  EXPECT_FALSE(p.UseCheckBox());
  EXPECT_TRUE(p.GetChecked());
  EXPECT_TRUE(p.Expanded());
  // The bounds are centred on the position, so a 240 by 135 box at (0, 0) reaches 120 and 67.5
  // each way. The zero bounds below have the same size but start at the origin.
  EXPECT_EQ(p.GetBoundsRect(), RectF(-120, -67.5f, 120, 67.5f));
  EXPECT_EQ(p.GetZeroBoundsRect(), RectF(0, 0, 240, 135));
  EXPECT_EQ(p.OriginalSize(), SizeF(240, 135));
  EXPECT_FALSE(p.HasRotations());
  EXPECT_FALSE(p.Locked());
  EXPECT_EQ(p.Opacity(), 1.f);

  // Without a turn the image is not touched.
  const ID2D1Bitmap image = D2DContext->CreateBitmap({8, 8}, nullptr, 0, {});
  // Compares the image handles, not pixels: the very same image has to come back.
  EXPECT_EQ(p.DrawRotations(image, 8, 8), image);
}

TEST_F(PlacementTest, ScaledSizeDividesByTheScaleAndIgnoresScaleZero) {
  TKPropPlacement p;
  p.SetScale(2);
  // The stored size is the scaled size divided by the scale: 480 / 2 = 240 and 270 / 2 = 135. The
  // getter multiplies back, and the bounds use the scaled size.
  p.SetScaledSize({480, 270});
  EXPECT_EQ(p.Size(), SizeF(240, 135));
  EXPECT_EQ(p.GetScaledSize(), SizeF(480, 270));
  EXPECT_EQ(p.GetBoundsRect(), RectF(-240, -135, 240, 135));
  p.SetScale(0);
  // With scale 0 there is no size that would give 100 by 100, so the call leaves the old size in
  // place. The bounds still multiply by the scale and shrink to a point.
  p.SetScaledSize({100, 100});
  EXPECT_EQ(p.Size(), SizeF(240, 135));
  EXPECT_EQ(p.GetBoundsRect(), RectF(0, 0, 0, 0));
}

TEST_F(PlacementTest, TheTransformsMoveToThePositionAndTurnInThePlaneFirst) {
  TKPropPlacement p;
  p.SetPosition({100, -40});
  p.SetRotationZ(90);
  // This matrix only translates, so (1, 0) lands on (101, -40) in spite of the 90 degree turn set
  // above.
  const D2D1_POINT_2F moved = p.GetTransformMatrix().TransformPoint({1, 0});
  EXPECT_FLOAT_EQ(moved.x, 101);
  EXPECT_FLOAT_EQ(moved.y, -40);
  // Clockwise on screen: the object's x axis points down.
  const D2D1_POINT_2F turned = p.GetTransformMatrixWithRZ().TransformPoint({1, 0});
  // The order of the two steps shows in the numbers: turning first takes (1, 0) to (0, 1), and
  // moving then gives (100, -39). Moving first and turning about the origin afterwards would give
  // (40, 101).
  EXPECT_NEAR(turned.x, 100, 1e-5);
  EXPECT_NEAR(turned.y, -39, 1e-5);
}

// Each corner is scaled, turned, placed at its position and projected by 1000 / (1000 - depth
// towards the viewer). For Y 60 the left edge goes to x = -120 * cos 60 = -60 at depth 120 * sin
// 60 = 103.92, so the factor is 1.116 and x becomes -66.96. At position 300 the same edge is (300
// - 60) * 1.116 = 267.83, and taking off 300 leaves -32.17.
TEST_F(PlacementTest, TheOutlineIsTheBoxTurnedAndSeenFromAThousandPixelsInFrontOfTheCanvasCentre) {
  struct TRow {
    const char* Name;
    TPlace Place;
    // Border width added to the half size after scaling: with scale 2 and a border of 5 the half
    // width is 120 * 2 + 5 = 245, not 250.
    float Delta;
    // Point 0 is the centre. Points 1 to 4 are the corners in the order top left, top right,
    // bottom right, bottom left of the unturned box. All are relative to the position, so the
    // "plain" row at (100, 50) has the same numbers as one at the origin.
    TKTransformedPoints Expected;
  };
  const TRow rows[] = {
      {"plain", {{100, 50}}, 0, {{{0, 0}, {-120, -67.5f}, {120, -67.5f}, {120, 67.5f}, {-120, 67.5f}}}},
      {"scaled, with border",
       {{0, 0}, {240, 135}, 2},
       5,
       {{{0, 0}, {-245, -140}, {245, -140}, {245, 140}, {-245, 140}}}},
      {"scale 0", {{0, 0}, {240, 135}, 0}, 0, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
      {"quarter turn in the plane",
       {{0, 0}, {240, 135}, 1, 0, 0, 90},
       0,
       {{{0, 0}, {67.5f, -120}, {67.5f, 120}, {-67.5f, 120}, {-67.5f, -120}}}},
      // The left edge turns towards the viewer and grows; the outline stays symmetric.
      {"Y 60 at the centre",
       {{0, 0}, {240, 135}, 1, 0, 60},
       0,
       {{{0, 0}, {-66.9585f, -75.3284f}, {54.3516f, -61.1456f}, {54.3516f, 61.1456f}, {-66.9585f, 75.3284f}}}},
      // Off centre the camera at the canvas centre sees the object from the side.
      {"Y 60 off centre",
       {{300, 0}, {240, 135}, 1, 0, 60},
       0,
       {{{0, 0}, {-32.1659f, -75.3284f}, {26.1097f, -61.1456f}, {26.1097f, 61.1456f}, {-32.1659f, 75.3284f}}}},
      {"steep X 80",
       {{0, 0}, {240, 135}, 1, 80},
       0,
       {{{0, 0}, {-112.5203f, -10.9907f}, {112.5203f, -10.9907f}, {128.5450f, 12.5559f}, {-128.5450f, 12.5559f}}}},
      {"all three axes, scaled, with border",
       {{100, -50}, {200, 100}, 1.5f, 20, -35, 15},
       4,
       {{{0, 0}, {-88.8944f, -85.3893f}, {174.1847f, -41.0741f}, {110.9725f, 106.5969f}, {-152.5553f, 35.9737f}}}},
  };
  for (const TRow& row : rows) {
    TKPropPlacement p;
    Apply(p, row.Place);
    const TKTransformedPoints points = p.GetTransformedPoints(row.Delta);
    for (size_t i = 0; i < points.size(); ++i) {
      // The expected values are rounded to four decimals, and the tolerance leaves room for that
      // and for float arithmetic.
      EXPECT_NEAR(points[i].x, row.Expected[i].x, 2e-3) << row.Name << ", point " << i;
      EXPECT_NEAR(points[i].y, row.Expected[i].y, 2e-3) << row.Name << ", point " << i;
    }
  }
}

TEST_F(PlacementTest, TheHitTestIsInsideTheOutlineInViewCoordinates) {
  // Scales first and translates second, so scene point (100, 0) appears at (50 + 400, 0 + 300) =
  // (450, 300). The half width of 120 becomes 60 and puts the right edge at 510, between the rows
  // for 509 and 511. The half height of 33.75 puts the bottom edge between 333 and 334.
  const D2D1_MATRIX_3X2_F view = D2D1_MATRIX_3X2_F::Scale(0.5f, 0.5f) * D2D1_MATRIX_3X2_F::Translation(400, 300);
  const TPlace centre;
  // Same placement and border as the last row of the outline test, so its corners can be reused:
  // the top right one, (174.18, -41.07), plus the position (100, -50) gives (274.18, -91.07). The
  // rows at x = 270 and x = 280 lie on either side of it.
  const TPlace mixed{{100, -50}, {200, 100}, 1.5f, 20, -35, 15};
  struct TRow {
    const char* Name;
    TPlace Place;
    // Maps scene to view coordinates; with nullptr the point is taken as a scene point directly.
    const D2D1_MATRIX_3X2_F* Matrix;
    float Delta;
    // The point to test, in view coordinates. For the box turned by 45 degrees, (70, 70) lies 99
    // along the long axis and hits, while (100, 0) lies 70.7 across it, beyond the half height of
    // 67.5, and misses.
    int X, Y;
    TKHitScene Expected;
  };
  const TRow rows[] = {
      {"centre", centre, nullptr, 0, 0, 0, hsObject},
      {"on the right edge", centre, nullptr, 0, 120, 0, hsObject},
      {"on the corner", centre, nullptr, 0, -120, 67, hsObject},
      {"just right of the edge", centre, nullptr, 0, 121, 0, hsNone},
      {"below the bottom edge", centre, nullptr, 0, 0, 68, hsNone},
      {"3 px outside, border 5", centre, nullptr, 5, 123, 0, hsObject},
      {"6 px outside, border 5", centre, nullptr, 5, 0, -74, hsNone},
      {"view centre", {{100, 0}}, &view, 0, 450, 300, hsObject},
      {"view, inside the half width", {{100, 0}}, &view, 0, 509, 300, hsObject},
      {"view, beyond the half width", {{100, 0}}, &view, 0, 511, 300, hsNone},
      {"view, half height", {{100, 0}}, &view, 0, 450, 333, hsObject},
      {"view, beyond the half height", {{100, 0}}, &view, 0, 450, 334, hsNone},
      {"turned 45, along the diagonal", {{0, 0}, {240, 135}, 1, 0, 0, 45}, nullptr, 0, 70, 70, hsObject},
      {"turned 45, an unturned corner", {{0, 0}, {240, 135}, 1, 0, 0, 45}, nullptr, 0, 100, 0, hsNone},
      {"turned 90, long axis upright", {{0, 0}, {240, 135}, 1, 0, 0, 90}, nullptr, 0, 0, 110, hsObject},
      {"turned 90, short axis across", {{0, 0}, {240, 135}, 1, 0, 0, 90}, nullptr, 0, 80, 0, hsNone},
      {"Y 60, left edge grown", {{0, 0}, {240, 135}, 1, 0, 60}, nullptr, 0, -66, 74, hsObject},
      {"Y 60, beyond the left edge", {{0, 0}, {240, 135}, 1, 0, 60}, nullptr, 0, -68, 0, hsNone},
      {"Y 60, beyond the shrunk right edge", {{0, 0}, {240, 135}, 1, 0, 60}, nullptr, 0, 56, 0, hsNone},
      {"three axes, centre", mixed, nullptr, 4, 100, -50, hsObject},
      {"three axes, near a corner", mixed, nullptr, 4, 270, -90, hsObject},
      {"three axes, past that corner", mixed, nullptr, 4, 280, -90, hsNone},
      {"three axes, inside the bottom left", mixed, nullptr, 4, -45, -15, hsObject},
      {"three axes, outside the bottom left", mixed, nullptr, 4, -55, -15, hsNone},
      {"mirrored, inside", {{0, 0}, {240, 135}, -1}, nullptr, 0, 100, 60, hsObject},
      {"mirrored, outside", {{0, 0}, {240, 135}, -1}, nullptr, 0, 130, 0, hsNone},
      // An object of scale 0 has no area: nothing hits it, but its border still can.
      {"scale 0, at its position", {{0, 0}, {240, 135}, 0}, nullptr, 0, 0, 0, hsNone},
      {"scale 0, far away", {{0, 0}, {240, 135}, 0}, nullptr, 0, 500, -300, hsNone},
      {"scale 0, inside the border", {{0, 0}, {240, 135}, 0}, nullptr, 5, 3, -3, hsObject},
      {"edge-on, X 90", {{0, 0}, {240, 135}, 1, 90}, nullptr, 0, 0, 5, hsNone},
  };
  for (const TRow& row : rows) {
    // A new placement for each row keeps rotations and other state of one row out of the next.
    TKPropPlacement p;
    Apply(p, row.Place);
    EXPECT_EQ(p.TestHitOnScene(row.X, row.Y, row.Matrix, row.Delta), row.Expected) << row.Name;
  }
}

TEST_F(PlacementTest, AnOutlineReachingPastTheViewpointNeverHitsTheWholeScene) {
  // The left end of a 2,000 px wide object turned 90 degrees about Y lies in the viewer's plane.
  TKPropPlacement p;
  // The half width is 1000, so after the 90 degree turn the left end is 1000 in front of the
  // canvas, exactly as far as the viewer. The divisor 1000 - 1000 is then 0 or a tiny rounding
  // remainder of either sign, and the projected corner may land almost anywhere.
  Apply(p, {{0, 0}, {2000, 100}, 1, 0, 90});
  int hits = 0;
  for (int y = -2000; y <= 2000; y += 400)
    for (int x = -2000; x <= 2000; x += 400)
      if (p.TestHitOnScene(x, y, nullptr, 0) == hsObject) ++hits;
  // The grid has 11 by 11 = 121 points. The limit is loose because the exact outline depends on
  // rounding at the viewer's plane; what matters is that the object does not take hits across the
  // scene.
  EXPECT_LT(hits, 5);
}

TEST_F(PlacementTest, TheImageTurnMatchesTheOutline) {
  // The matrix given to the 3D transform maps the image's corners onto the outline, moved into
  // image coordinates.
  TKPropPlacement p;
  Apply(p, {{-200, 120}, {160, 90}, 1, 25, -40, 10});
  // The image is flat with z = 0, so the third row of the matrix has no part in the mapping, and
  // the third column, which only yields depth, is ignored below.
  const D2D1_MATRIX_4X4_F m = p.GetDrawRotationsMatrix(160, 90);
  const TKTransformedPoints outline = p.GetTransformedPoints(0);
  const D2D1_POINT_2F corners[4] = {{0, 0}, {160, 0}, {160, 90}, {0, 90}};
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i].x, y = corners[i].y;
    // Points are row vectors, so the fourth column gives the perspective divisor. Without dividing
    // by w the result would be an affine picture that differs from the outline.
    const float w = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    // The outline is relative to the centre and the image starts at its top left, hence half of
    // 160 by 90 is added. Index i + 1 skips the centre stored at point 0; the corners above are
    // listed in the outline's order.
    EXPECT_NEAR((x * m.m[0][0] + y * m.m[1][0] + m.m[3][0]) / w, outline[size_t(i) + 1].x + 80, 1e-2) << i;
    EXPECT_NEAR((x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]) / w, outline[size_t(i) + 1].y + 45, 1e-2) << i;
  }
}

TEST_F(PlacementTest, BetweenKeyframesNumbersMoveTheSwitchesHoldAndThePlacementIsLocked) {
  TKPropPlacement a, b, dest;
  Apply(a, {{0, 0}, {100, 50}, 1, 0, 10, 20});
  a.SetOpacity(1);
  a.SetAspectRatio(true);
  a.SetOriginalSize({640, 360});
  Apply(b, {{200, -100}, {300, 150}, 3, 90, -10, 380});
  b.SetOpacity(0);
  b.SetAspectRatio(false);
  b.SetOriginalSize({1, 1});
  // Each number is start + 0.25 * (end - start): the x position is 0 + 0.25 * 200 = 50 and the
  // opacity 1 - 0.25 = 0.75.
  a.EaseTo(0.25f, &b, &dest);
  EXPECT_EQ(dest.Position(), Point2F(50, -25));
  EXPECT_EQ(dest.Size(), SizeF(150, 75));
  EXPECT_FLOAT_EQ(dest.Scale(), 1.5f);
  EXPECT_FLOAT_EQ(dest.RotationX(), 22.5f);
  EXPECT_FLOAT_EQ(dest.RotationY(), 5);
  // Angles are treated as plain numbers, not reduced to the shortest way round: 20 + 0.25 * 360 =
  // 110. Going from 20 to 380 is therefore a full turn instead of no movement.
  EXPECT_FLOAT_EQ(dest.RotationZ(), 110);
  EXPECT_FLOAT_EQ(dest.Opacity(), 0.75f);
  // The aspect switch and the original size come from the start placement, whatever the end holds;
  // b was given different values to show this.
  EXPECT_TRUE(dest.AspectRatio());
  EXPECT_EQ(dest.OriginalSize(), SizeF(640, 360));
  // Only the destination is locked; the two ends stay editable.
  EXPECT_FALSE(a.Locked());
  EXPECT_FALSE(b.Locked());
  EXPECT_TRUE(dest.Locked());

  // Nothing is written without both ends.
  TKPropPlacement untouched;
  a.EaseTo(0.5f, nullptr, &untouched);
  EXPECT_EQ(untouched.Position(), Point2F(0, 0));
  EXPECT_FALSE(untouched.Locked());
}

TEST_F(PlacementTest, TheXmlFormRoundTripsAndReadsTheOlderRotationName) {
  TKPropPlacement p;
  Apply(p, {{12.5f, -7.25f}, {320, 180}, 0.8f, 1, 2, 3});
  p.SetOpacity(0.4f);
  p.SetAspectRatio(true);
  p.SetOriginalSize({1920, 1080});
  p.SetLocked(true);
  TXmlDocument doc;
  p.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  const QByteArray text = doc.SaveToXML();
  // Floats are expected in short form, 0.8 and not the longer expansion of the stored float. The
  // list is also the order in which the elements have to appear.
  const char* const order[] = {"<Position X=\"12.5\" Y=\"-7.25\"/>",
                               "<Size Width=\"320\" Height=\"180\"/>",
                               "<RotationX>1</RotationX>",
                               "<RotationY>2</RotationY>",
                               "<RotationZ>3</RotationZ>",
                               "<IntrinsicRotations>false</IntrinsicRotations>",
                               "<Opacity>0.4</Opacity>",
                               "<Scale>0.8</Scale>",
                               "<AspectRatio>true</AspectRatio>",
                               "<OriginalSize Width=\"1920\" Height=\"1080\"/>",
                               "<Locked>true</Locked>"};
  qsizetype at = 0;
  for (const char* part : order) {
    // Searching from the last match enforces the order while allowing other text in between. A
    // missing part gives -1, which is below any valid position, and the ASSERT stops before -1
    // could be used as the next start.
    const qsizetype next = text.indexOf(part, at);
    ASSERT_GE(next, at) << part << "\n" << text.constData();
    at = next;
  }
  TXmlDocument back;
  TKPropPlacement q;
  q.OpenFromXML(ReadBack(back, text), false);
  EXPECT_EQ(q.Position(), p.Position());
  EXPECT_EQ(q.Size(), p.Size());
  // Exact comparison is intended: the short text has to parse back to the same float.
  EXPECT_EQ(q.Scale(), p.Scale());
  EXPECT_EQ(q.RotationZ(), 3.f);
  EXPECT_EQ(q.Opacity(), p.Opacity());
  EXPECT_EQ(q.OriginalSize(), p.OriginalSize());
  EXPECT_TRUE(q.AspectRatio());
  EXPECT_TRUE(q.Locked());

  struct TRow {
    const char* Children;
    float RotationZ;
  };
  // RotationZ wins over Rotation whichever comes first, so reading must not simply let the last
  // element overwrite. The 5 set before loading shows up where no usable value is given.
  const TRow rows[] = {
      {"<Rotation>30</Rotation>", 30},
      {"<Rotation>30</Rotation><RotationZ>10</RotationZ>", 10},
      {"<RotationZ>10</RotationZ><Rotation>30</Rotation>", 10},
      {"<RotationZ></RotationZ>", 5},  // no value: kept
      {"", 5},
  };
  for (const TRow& row : rows) {
    TKPropPlacement r;
    r.SetRotationZ(5);
    r.SetOpacity(0.3f);
    TXmlDocument d;
    // Size carries only a Width, so the height has to stay at the default 135, and the absent
    // Opacity has to leave 0.3 alone.
    r.OpenFromXML(
        ReadBack(d, QByteArray("<T><Property Type=\"4\">") + row.Children + "<Size Width=\"50\"/></Property></T>"),
        false);
    EXPECT_EQ(r.RotationZ(), row.RotationZ) << row.Children;
    // Missing children and attributes keep what was there.
    EXPECT_EQ(r.Size(), SizeF(50, 135)) << row.Children;
    EXPECT_EQ(r.Opacity(), 0.3f) << row.Children;
  }
}

TEST_F(PlacementTest, TurningClearsTheStoredIntrinsicSwitch) {
  TXmlDocument doc;
  TKPropPlacement p;
  p.OpenFromXML(ReadBack(doc,
                         "<T><Property Type=\"4\"><RotationY>30</RotationY>"
                         "<IntrinsicRotations>true</IntrinsicRotations></Property></T>"),
                false);
  // Loading alone keeps the switch as stored.
  EXPECT_TRUE(p.IntrinsicRotations());
  p.GetBoundsRect();  // bounds do not turn
  EXPECT_TRUE(p.IntrinsicRotations());
  // The hit test has to turn the outline, and that clears the switch as a side effect. A query can
  // therefore change what SaveToXML writes afterwards, although the file was loaded with true.
  p.TestHitOnScene(0, 0, nullptr, 0);
  TXmlDocument saved;
  p.SaveToXML(saved.CreateRoot(QStringLiteral("T")));
  EXPECT_TRUE(saved.SaveToXML().contains("<IntrinsicRotations>false</IntrinsicRotations>"));
}

TEST_F(PlacementTest, TurnedImagesAreDrawnInPerspectiveThroughTheEffectGraph) {
  const ID2D1Bitmap card = Card(160, 90);
  struct TRow {
    const char* Golden;
    TPlace Place;
  };
  // Turned about Y at the centre, about X off centre (seen from below), and about all three.
  const TRow rows[] = {
      {"placement-rotate-y", {{0, 0}, {160, 90}, 1, 0, 50}},
      {"placement-rotate-x-off-centre", {{0, -300}, {160, 90}, 1, 60}},
      {"placement-rotate-xyz", {{0, 0}, {160, 90}, 1, 30, -40, 20}},
  };
  for (const TRow& row : rows) {
    TKPropPlacement p;
    Apply(p, row.Place);
    const ID2D1Image turned = p.DrawRotations(card, 160, 90);
    // Fatal, because a null image must not reach Render below.
    ASSERT_NE(turned, nullptr);
    EXPECT_NE(turned, card) << row.Golden;
    // The offset centres the unturned card in the target: (240 - 160) / 2 = 40 and (180 - 90) / 2
    // = 45. The margin leaves room for edges that grow in perspective.
    EXPECT_TRUE(MatchesGolden(Render(240, 180, turned, {40, 45}), QString::fromLatin1(row.Golden))) << row.Golden;
  }
}

TEST_F(PlacementTest, OpacityGoesThroughTheOpacityEffectOnlyWhenItIsRegistered) {
  const ID2D1Bitmap card = Card(16, 9);
  // Remembers whether the effect was there at the start, so that the test can leave the
  // registration as it found it.
  const bool registered = bool(D2DContext->CreateEffect(CLSID_CEOpacity));
  if (registered) {
    ASSERT_EQ(D2DFactory->UnregisterEffect(CLSID_CEOpacity), S_OK);
  }
  {
    // Without the effect the step is left out.
    TKPropPlacement p;
    p.SetOpacity(0.5f);
    // The combined opacity would be 0.25, yet the same image comes back: a missing effect means no
    // fading, not an error or a null image.
    EXPECT_EQ(p.DrawOpacity(card, 0.5f), card);
  }
  ASSERT_EQ(TKCEOpacity::RegisterEffect(D2DFactory), S_OK);
  // A second placement, made after the registration, because a placement settles which effects it
  // has when it is constructed; the last part of this test relies on the same rule.
  TKPropPlacement p;
  p.SetOpacity(0.5f);
  // The placement's opacity times the transition's.
  const ID2D1Image faded = p.DrawOpacity(card, 0.5f);
  ASSERT_NE(faded, card);
  // Both images go through the same target, so the unfaded pixel serves as the reference for the
  // faded one.
  const QImage img = Render(16, 9, faded, {0, 0});
  const QImage plain = Render(16, 9, card, {0, 0});
  for (const QPoint at : {QPoint(0, 0), QPoint(6, 3), QPoint(12, 7)}) {
    // The opacity is 0.5 * 0.5 = 0.25, so each channel should be (full + 3 * 255) / 4. A frame
    // value of 20 becomes 196.25; the tolerance of 2 absorbs rounding to 8 bits.
    const QRgb a = img.pixel(at), b = plain.pixel(at);
    // A quarter of the card over white.
    for (const auto& [got, full] : {std::pair{qRed(a), qRed(b)}, {qGreen(a), qGreen(b)}, {qBlue(a), qBlue(b)}})
      EXPECT_NEAR(got, (full + 3 * 255) / 4.0, 2) << at.x() << "," << at.y();
  }
  // If the effect was registered at the start, the registration made above already restores that
  // state.
  if (!registered) {
    ASSERT_EQ(D2DFactory->UnregisterEffect(CLSID_CEOpacity), S_OK);
  }

  // A placement made without a drawing context has neither effect and draws its input as it is.
  const ID2D1DeviceContext saved = D2DContext;
  D2DContext = nullptr;
  TKPropPlacement bare;
  // Restored right after construction, since Card's users and later tests need the context. The
  // calls below run with a valid context, which shows that its absence at construction is what
  // counts.
  D2DContext = saved;
  bare.SetRotationY(30);
  EXPECT_EQ(bare.DrawRotations(card, 16, 9), card);
  EXPECT_EQ(bare.DrawOpacity(card, 1), card);
}
