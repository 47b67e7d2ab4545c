// The fill: its brush (solid, linear and radial gradients from colour stops) drawn through the
// drawing layer, its interpolation between keyframes and the XML form of its stops.

#include <functional>

#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropBackgroundFill.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Checks the background fill by the pixels its brush leaves, by the values easing writes and by
// the XML it saves and reads. A test sets up a fill, often through Stops; Fill then asks it for a
// brush inside the callback that Render runs between BeginDraw and EndDraw, and Near compares
// pixels with a small tolerance. The drawing context is global, so SetUp initialises graphics if
// that has not been done yet, and Render leaves the context without a target and with the identity
// transform.
class FillTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterObjectKinds();
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(D2DContext);
  }
};

// A TColor keeps red in the low byte, while qRgb takes red first. In the XML the same numbers
// stand in decimal: 255 is red, 65280 green and 16711680 blue.
constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x00FF00;
constexpr TColor Blue = 0xFF0000;

// Returns the picture with straight alpha, so half opaque green reads as (0, 255, 0, 128). EndDraw
// is checked with EXPECT, so the clean-up after it runs even when drawing failed. Without the
// final transform reset, a callback that moves its drawing would shift the next picture as well.
QImage Render(int AWidth, int AHeight, const std::function<void()>& ADraw, D2D1_COLOR_F ABack = {0, 0, 0, 0}) {
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
  D2DContext->SetTarget(target);
  D2DContext->BeginDraw();
  D2DContext->Clear(ABack);
  ADraw();
  EXPECT_EQ(D2DContext->EndDraw(), S_OK);
  D2DContext->SetTarget(nullptr);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  return target->Image().convertToFormat(QImage::Format_ARGB32);
}

// The fill's brush over a box of AWidth × AHeight with its top-left corner at the target's origin.
QImage Fill(TKPropBackgroundFill& AFill, int AWidth, int AHeight) {
  return Render(AWidth, AHeight, [&] {
    const ID2D1Brush brush = AFill.Brush(float(AWidth), float(AHeight), false);
    // ASSERT leaves only this callback when there is no brush; Render still ends the drawing, and
    // the picture comes back fully transparent.
    ASSERT_TRUE(brush);
    D2DContext->FillRectangle({0, 0, float(AWidth), float(AHeight)}, brush);
  });
}

::testing::AssertionResult Near(QRgb AActual, QRgb AExpected, int ATolerance = 3) {
  const int d = std::max({std::abs(qRed(AActual) - qRed(AExpected)), std::abs(qGreen(AActual) - qGreen(AExpected)),
                          std::abs(qBlue(AActual) - qBlue(AExpected)), std::abs(qAlpha(AActual) - qAlpha(AExpected))});
  if (d <= ATolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "argb " << std::hex << AActual << " instead of " << AExpected;
}

// BeginAddColors empties the list, so the two stops of a new fill do not stay in front of the ones
// given here.
void Stops(TKPropBackgroundFill& AFill, std::initializer_list<TKColor> AStops) {
  AFill.BeginAddColors();
  for (const TKColor& c : AStops) AFill.AddColor(c.Color, c.Position, c.Opacity);
  AFill.EndAddColors();
}

TXmlNode ReadBack(TXmlDocument& ADocument, const QByteArray& AText) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

}  // namespace

TEST_F(FillTest, ANewFillIsOffSolidAndWhite) {
  TKPropBackgroundFill fill;
  EXPECT_EQ(fill.PropType(), ptBackgroundFill);
  EXPECT_TRUE(fill.UseCheckBox());
  EXPECT_FALSE(fill.GetChecked());
  EXPECT_TRUE(fill.Expanded());
  EXPECT_EQ(fill.BrushStyle(), brsSolid);
  ASSERT_EQ(fill.NrColors(), 2);
  EXPECT_EQ(fill.Colors().Colors()[0], (TKColor{clWhite, 0, 1}));
  EXPECT_EQ(fill.Colors().Colors()[1], (TKColor{Red, 1, 1}));
  // The fill is still unchecked, yet it gives a brush: Brush does not depend on the check box, so
  // the caller decides about that.
  const QImage img = Fill(fill, 20, 10);
  EXPECT_TRUE(Near(img.pixel(10, 5), qRgba(255, 255, 255, 255)));

  // Turned into a linear gradient at 90 degrees: white at the left, red at the right.
  fill.SetBrushStyle(brsGradientLinear);
  fill.SetRotation(90);
  const QImage lin = Fill(fill, 200, 20);
  EXPECT_TRUE(Near(lin.pixel(0, 10), qRgb(255, 255, 255), 4));
  EXPECT_TRUE(Near(lin.pixel(199, 10), qRgb(255, 0, 0), 4));
  EXPECT_TRUE(Near(lin.pixel(100, 10), qRgb(255, 128, 128), 4));
}

TEST_F(FillTest, TheFirstColourFillsBeforeTheFirstStopAndTheLastAfterTheLast) {
  TKPropBackgroundFill fill;
  fill.SetBrushStyle(brsGradientLinear);
  fill.SetRotation(90);
  // Over 200 pixels the stops lie at x = 40 and x = 160. Columns up to 38 and from 162 on are in
  // the flat ends, and x = 100 is half way between.
  Stops(fill, {{Red, 0.2f, 1}, {Blue, 0.8f, 1}});
  const QImage img = Fill(fill, 200, 10);
  for (const int x : {0, 20, 38}) EXPECT_TRUE(Near(img.pixel(x, 5), qRgb(255, 0, 0))) << x;
  for (const int x : {162, 180, 199}) EXPECT_TRUE(Near(img.pixel(x, 5), qRgb(0, 0, 255))) << x;
  EXPECT_TRUE(Near(img.pixel(100, 5), qRgb(128, 0, 128), 4));

  // Stops out of order are passed as they come: the ends take the first and the last in the list,
  // and the gradient sorts them by position.
  Stops(fill, {{Blue, 0.8f, 1}, {Red, 0.2f, 1}});
  // Sorted, the gradient runs blue at 0, red at 0.2, blue at 0.8 and red at 1. Pixel 0 has its
  // centre at 0.0025, already 1.25 % of the way to red, a difference of about 3 that the tolerance
  // of 4 admits.
  const QImage swapped = Fill(fill, 200, 10);
  EXPECT_TRUE(Near(swapped.pixel(0, 5), qRgb(0, 0, 255), 4));
  EXPECT_TRUE(Near(swapped.pixel(40, 5), qRgb(255, 0, 0), 4));
  EXPECT_TRUE(Near(swapped.pixel(160, 5), qRgb(0, 0, 255), 4));
  EXPECT_TRUE(Near(swapped.pixel(199, 5), qRgb(255, 0, 0), 4));
}

// A solid brush takes its colour from the first stop alone: here green at the fill's 0.5, with the
// stop's 0.1 left out. The progress bar's solid brush differs, as it multiplies the two opacities.
TEST_F(FillTest, ASolidFillTakesTheFillsOpacityNotTheStops) {
  TKPropBackgroundFill fill;
  fill.SetOpacity(0.5f);
  Stops(fill, {{Green, 0, 0.1f}, {Red, 1, 1}});
  const ID2D1Brush brush = fill.Brush(10, 10, false);
  auto* solid = dynamic_cast<TD2DSolidColorBrush*>(brush.get());
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->GetColor(), ColorF(0, 1, 0, 0.5f));
  EXPECT_TRUE(Near(Fill(fill, 10, 10).pixel(5, 5), qRgba(0, 255, 0, 128), 2));
}

TEST_F(FillTest, GradientGeometryFollowsTheAngleAndTheBox) {
  TKPropBackgroundFill fill;
  fill.SetBrushStyle(brsGradientLinear);
  Stops(fill, {{clBlack, 0, 1}, {clWhite, 1, 1}});
  // At 0 degrees from top to bottom, over the box's width centred on its centre: the top edge of a
  // 200 × 100 box lies a quarter of the way along, the bottom edge three quarters.
  fill.SetRotation(0);
  // The axis is as long as the box is wide, 200, and centred on y = 50, so it runs from -50 to
  // 150. Row 0 is 50 along it: 0.25 × 255 is about 64.
  QImage img = Fill(fill, 200, 100);
  EXPECT_TRUE(Near(img.pixel(100, 0), qRgb(64, 64, 64), 4));
  EXPECT_TRUE(Near(img.pixel(100, 99), qRgb(191, 191, 191), 4));
  EXPECT_TRUE(Near(img.pixel(0, 50), img.pixel(199, 50), 1));
  // At 180 from bottom to top.
  fill.SetRotation(180);
  img = Fill(fill, 200, 100);
  EXPECT_TRUE(Near(img.pixel(100, 0), qRgb(191, 191, 191), 4));
  EXPECT_TRUE(Near(img.pixel(100, 99), qRgb(64, 64, 64), 4));

  // Radial about the centre with the full width and height as radii: the right edge of a
  // 200 × 100 box shows the colour halfway along, the centre the first colour.
  fill.SetBrushStyle(brsGradientRadial);
  // The radii are 200 and 100 from the centre (100, 50). Pixel 199 is 99.5 away across and row 99
  // is 49.5 away down, so both lie just under half way.
  img = Fill(fill, 200, 100);
  EXPECT_TRUE(Near(img.pixel(100, 50), qRgb(0, 0, 0), 4));
  EXPECT_TRUE(Near(img.pixel(199, 50), qRgb(128, 128, 128), 4));
  EXPECT_TRUE(Near(img.pixel(100, 99), qRgb(128, 128, 128), 4));

  // A box centred on the origin gives the same picture.
  for (const TKBrushStyle style : {brsGradientLinear, brsGradientRadial}) {
    fill.SetBrushStyle(style);
    fill.SetRotation(30);
    const QImage corner = Fill(fill, 120, 80);
    const QImage centred = Render(120, 80, [&] {
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(60, 40));
      D2DContext->FillRectangle({-60, -40, 60, 40}, fill.Brush(120, 80, true));
    });
    EXPECT_TRUE(Near(corner.pixel(3, 3), centred.pixel(3, 3), 1)) << int(style);
    EXPECT_TRUE(Near(corner.pixel(110, 70), centred.pixel(110, 70), 1)) << int(style);
  }
}

TEST_F(FillTest, OnlyTheThreeDrawnStylesMakeABrush) {
  TKPropBackgroundFill fill;
  for (const TKBrushStyle style : {brsMediaLibrary, brsEraseBackGround}) {
    fill.SetBrushStyle(style);
    EXPECT_EQ(fill.Brush(10, 10, false), nullptr) << int(style);
  }
  // A brush replaces the one before; an empty stop list paints nothing.
  fill.SetBrushStyle(brsGradientRadial);
  // Holding the first brush keeps its object alive, so the second cannot come back at the same
  // address and the comparison really tells two objects apart.
  const ID2D1Brush first = fill.Brush(10, 10, false);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(fill.Brush(10, 10, false), first);
  for (const TKBrushStyle style : {brsSolid, brsGradientLinear, brsGradientRadial}) {
    fill.SetBrushStyle(style);
    fill.BeginAddColors();
    EXPECT_EQ(fill.Brush(10, 10, false), nullptr) << int(style);
  }
}

TEST_F(FillTest, FillsDrawLikeTheirReferencePictures) {
  // The grey backdrop is opaque, so translucent fills show as a blend. Settings carry over from
  // box to box: a style, angle or opacity holds until it is set again, so moving or removing one
  // call changes the later boxes too.
  const QImage img = Render(320, 160,
                            [&] {
                              TKPropBackgroundFill fill;
                              auto box = [&](float x, float y, float w, float h) {
                                // Rectangle and brush both use coordinates from the box's own
                                // corner; the transform carries them to (x, y) together and
                                // replaces the previous box's.
                                D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(x, y));
                                D2DContext->FillRectangle({0, 0, w, h}, fill.Brush(w, h, false));
                              };
                              fill.SetOpacity(0.8f);
                              Stops(fill, {{0x336699, 0, 1}});
                              box(8, 8, 96, 64);
                              fill.SetOpacity(1);
                              fill.SetBrushStyle(brsGradientLinear);
                              fill.SetRotation(90);
                              Stops(fill, {{Red, 0, 1}, {Green, 0.5f, 0.5f}, {Blue, 1, 1}});
                              box(112, 8, 96, 64);
                              fill.SetRotation(45);
                              Stops(fill, {{clWhite, 0.3f, 1}, {0x202020, 0.7f, 1}});
                              box(216, 8, 96, 64);
                              fill.SetBrushStyle(brsGradientRadial);
                              // The last stop is transparent, so the colour fades from half way
                              // on. With the full width and height as radii, even the corners
                              // reach only about 0.71, and the end of the gradient lies outside
                              // the box.
                              Stops(fill, {{0x00FFFF, 0, 1}, {0x800080, 0.5f, 1}, {0x000000, 1, 0}});
                              box(8, 88, 144, 64);
                              fill.SetOpacity(0.6f);
                              Stops(fill, {{clWhite, 0, 1}, {Red, 1, 1}});
                              box(168, 88, 144, 64);
                            },
                            {0.9f, 0.9f, 0.9f, 1});
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("fill-styles")));
}

TEST_F(FillTest, BetweenKeyframesPositionsAndOpacitiesMoveWhileColoursHold) {
  TKPropBackgroundFill a, b;
  a.SetChecked(true);
  a.SetRotation(0);
  a.SetOpacity(1);
  Stops(a, {{Red, 0, 1}, {Blue, 1, 0.5f}});
  b.SetChecked(true);
  b.SetBrushStyle(brsGradientLinear);
  b.SetRotation(90);
  b.SetOpacity(0.5f);
  Stops(b, {{Green, 0.5f, 0}, {clWhite, 0.5f, 1}});

  struct TRow {
    const char* Name;
    bool FromOn, ToOn;
    TKBrushStyle Style;
    float Rotation, Opacity;
    TKColor First, Second;
  };
  // At a quarter of the way with both on, the angle is 0.25 × 90 = 22.5 and the opacity 1 - 0.25 ×
  // 0.5 = 0.875, while style and colours come from a. With one side off, the other gives the
  // values and just its opacity is scaled: 1 × 0.75 fading out, 0.5 × 0.25 = 0.125 fading in.
  const TRow rows[] = {
      {"both on", true, true, brsSolid, 22.5f, 0.875f, {Red, 0.125f, 0.75f}, {Blue, 0.875f, 0.625f}},
      {"fading out", true, false, brsSolid, 0, 0.75f, {Red, 0, 1}, {Blue, 1, 0.5f}},
      {"fading in", false, true, brsGradientLinear, 90, 0.125f, {Green, 0.5f, 0}, {clWhite, 0.5f, 1}},
  };
  for (const TRow& row : rows) {
    a.SetChecked(row.FromOn);
    b.SetChecked(row.ToOn);
    TKPropBackgroundFill dest;
    // The first two stops start as zeros, so a value left unwritten would show; the third is there
    // to reveal whether easing touches or drops further stops.
    Stops(dest, {{0, 0, 0}, {0, 0, 0}, {0x123456, 0.9f, 0.9f}});
    a.EaseTo(0.25f, &b, &dest);
    EXPECT_EQ(dest.BrushStyle(), row.Style) << row.Name;
    EXPECT_FLOAT_EQ(dest.Rotation(), row.Rotation) << row.Name;
    EXPECT_FLOAT_EQ(dest.Opacity(), row.Opacity) << row.Name;
    ASSERT_EQ(dest.NrColors(), 3) << row.Name;
    EXPECT_EQ(dest.Colors().Colors()[0], row.First) << row.Name;
    EXPECT_EQ(dest.Colors().Colors()[1], row.Second) << row.Name;
    // Only the first two stops are written.
    EXPECT_EQ(dest.Colors().Colors()[2], (TKColor{0x123456, 0.9f, 0.9f})) << row.Name;
  }

  // Neither on: nothing is written.
  a.SetChecked(false);
  b.SetChecked(false);
  TKPropBackgroundFill dest;
  dest.SetOpacity(0.3f);
  a.EaseTo(0.5f, &b, &dest);
  EXPECT_EQ(dest.Opacity(), 0.3f);
  EXPECT_EQ(dest.Colors().Colors()[1], (TKColor{Red, 1, 1}));
}

TEST_F(FillTest, StopsAreColorChildrenAndMissingAttributesRepeatThePreviousStop) {
  TKPropBackgroundFill fill;
  fill.SetChecked(true);
  fill.SetBrushStyle(brsGradientRadial);
  fill.SetRotation(12.5f);
  fill.SetOpacity(0.25f);
  Stops(fill, {{Red, 0, 1}, {Green, 0.4f, 0.5f}, {0xFFFFFFFF, 1, 0}});
  TXmlDocument doc;
  fill.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  const QByteArray text = doc.SaveToXML();
  EXPECT_TRUE(text.contains("Style=\"2\" Rotation=\"12.5\" Opacity=\"0.25\">")) << text.constData();
  EXPECT_TRUE(text.contains("<Color Color=\"65280\" Position=\"0.4\" Opacity=\"0.5\"/>")) << text.constData();
  TXmlDocument back;
  TKPropBackgroundFill read;
  read.OpenFromXML(ReadBack(back, text), false);
  EXPECT_TRUE(read.GetChecked());
  EXPECT_EQ(read.BrushStyle(), brsGradientRadial);
  EXPECT_EQ(read.Rotation(), 12.5f);
  EXPECT_EQ(read.Opacity(), 0.25f);
  EXPECT_EQ(read.Colors(), fill.Colors());

  struct TRow {
    const char* Property;
    std::vector<TKColor> Expected;
  };
  const TRow rows[] = {
      // The second child lacks "Opacity" and takes the first one's.
      {"<Property Type=\"6\"><Color Color=\"255\" Position=\"0\" Opacity=\"0.3\"/><Color Color=\"0\" Position=\"1\"/>"
       "</Property>",
       {{Red, 0, 0.3f}, {0, 1, 0.3f}}},
      // Any child counts, whatever its name; the first starts from black at 0, fully opaque.
      {"<Property Type=\"6\"><Stop Position=\"0.5\"/><Other Color=\"16711680\"/></Property>",
       {{0, 0.5f, 1}, {Blue, 0.5f, 1}}},
      // A single stop from a file is doubled, since drawing and easing take two.
      {"<Property Type=\"6\"><Color Color=\"65280\" Position=\"0.3\" Opacity=\"0.7\"/></Property>",
       {{Green, 0.3f, 0.7f}, {Green, 0.3f, 0.7f}}},
      // No children: the stops stay, and so do the missing attributes.
      {"<Property Type=\"6\"> </Property>", {{clWhite, 0, 1}, {Red, 1, 1}}},
  };
  for (const TRow& row : rows) {
    TKPropBackgroundFill f;
    // Set beforehand, so that a missing Rotation attribute is seen to leave the value alone and
    // not reset it.
    f.SetRotation(7);
    TXmlDocument d;
    f.OpenFromXML(ReadBack(d, QByteArray("<T>") + row.Property + "</T>"), false);
    EXPECT_EQ(f.Colors().Colors(), row.Expected) << row.Property;
    EXPECT_EQ(f.Rotation(), 7.f) << row.Property;
    EXPECT_EQ(f.BrushStyle(), brsSolid) << row.Property;
  }
}

TEST_F(FillTest, StopIndexesOutsideTheListReadZerosAndWriteNothing) {
  TKPropBackgroundFill fill;
  // Starts from values other than zero, so the zeros must come from GetColor: a bad index clears
  // the result and does not leave it as it was.
  TKColor c{1, 2, 3};
  fill.GetColor(5, c);
  EXPECT_EQ(c, (TKColor{0, 0, 0}));
  fill.GetColor(-1, c);
  EXPECT_EQ(c, (TKColor{0, 0, 0}));
  // A bad index is ignored: the list neither grows nor changes, so SetColor cannot add a stop.
  fill.SetColor(5, Blue, 0.5f, 0.5f);
  fill.SetColor(-1, Blue, 0.5f, 0.5f);
  EXPECT_EQ(fill.Colors().Colors(), (std::vector<TKColor>{{clWhite, 0, 1}, {Red, 1, 1}}));
  fill.SetColor(1, Blue, 0.5f, 0.25f);
  fill.GetColor(1, c);
  EXPECT_EQ(c, (TKColor{Blue, 0.5f, 0.25f}));
}
