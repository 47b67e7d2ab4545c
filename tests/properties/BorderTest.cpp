// The border: how far it reaches, its easing between keyframes, its XML form, its stroke style and
// its blur laid over the object image, drawn against a reference picture.

#include <functional>

#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "objects/UKObjectFactory.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropBackgroundBorder.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Exercises the border's numbers, its XML and its drawing through the shared D2DContext. SetUp
// registers the object kinds and initialises graphics if that has not happened yet, so later tests
// reuse the same context. NewTarget makes bitmaps that can be drawn on, and Render runs a drawing
// callback on one and returns the pixels. Each drawing sequence sets a target, begins, clears,
// draws, ends and then detaches the target, because the context outlives the test.
class BorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterObjectKinds();
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(D2DContext);
  }
};

// The target option is what allows the bitmap to be passed to SetTarget. No pixel data is
// supplied, so callers clear it before drawing on it.
ID2D1Bitmap NewTarget(int AWidth, int AHeight) {
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  return D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
}

// The background is opaque white. EndDraw reports errors from the drawing calls since BeginDraw,
// so a failure inside the callback shows up here. The transform is reset because a callback may
// leave its own behind, which would shift whatever the context draws next.
QImage Render(int AWidth, int AHeight, const std::function<void()>& ADraw) {
  const ID2D1Bitmap target = NewTarget(AWidth, AHeight);
  D2DContext->SetTarget(target);
  D2DContext->BeginDraw();
  D2DContext->Clear({1, 1, 1, 1});
  ADraw();
  EXPECT_EQ(D2DContext->EndDraw(), S_OK);
  D2DContext->SetTarget(nullptr);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  return target->Image().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(BorderTest, TheDeltaIsHalfTheThicknessPlusInflateAndNeverNegative) {
  TKPropBackgroundBorder border;
  EXPECT_FALSE(border.GetChecked());
  EXPECT_EQ(border.GetDeltaBorder(), 0.f);
  border.SetChecked(true);
  EXPECT_EQ(border.GetDeltaBorder(), 2.5f);
  // The rows follow max(0, Thickness / 2 + Inflate): 4 / 2 + 3 = 5 and 10 / 2 - 4 = 1, while 4 / 2
  // - 10 = -8 is held at 0.
  struct TRow {
    float Thickness, Inflate, Delta;
  } rows[] = {{4, -10, 0}, {4, -2, 0}, {4, 3, 5}, {10, -4, 1}};
  for (const TRow& r : rows) {
    border.SetThickness(r.Thickness);
    border.SetInflate(r.Inflate);
    EXPECT_EQ(border.GetDeltaBorder(), r.Delta) << r.Thickness << " " << r.Inflate;
  }
}

TEST_F(BorderTest, EasingToAnUncheckedBorderKeepsTheStrokeAndFadesItOut) {
  TKPropBackgroundBorder from, to, dest;
  from.SetChecked(true);
  from.SetThickness(10);
  from.SetDashStyle(2);
  from.SetInflate(4);
  to.SetThickness(2);
  to.SetDashStyle(1);
  // A quarter of the way towards an unchecked border, the opacity is 1 - 0.25 = 0.75. Thickness,
  // dash and inflate stay those of the start, so the stroke does not change shape while it
  // disappears.
  from.EaseTo(0.25f, &to, &dest);
  EXPECT_EQ(dest.Thickness(), 10.f);
  EXPECT_EQ(dest.Inflate(), 4.f);
  EXPECT_EQ(dest.DashStyle(), 2);
  EXPECT_FLOAT_EQ(dest.Opacity(), 0.75f);
  // Fading in takes everything from the target.
  TKPropBackgroundBorder in;
  to.SetChecked(true);
  from.SetChecked(false);
  from.EaseTo(0.25f, &to, &in);
  EXPECT_EQ(in.Thickness(), 2.f);
  EXPECT_EQ(in.DashStyle(), 1);
  EXPECT_FLOAT_EQ(in.Opacity(), 0.25f);
  // Both on: numbers interpolate, styles come from the start.
  from.SetChecked(true);
  TKPropBackgroundBorder both;
  // Half way, the thickness is 10 + (2 - 10) × 0.5 = 6 and the inflate is 4 × 0.5 = 2, as the
  // target's inflate was left at 0.
  from.EaseTo(0.5f, &to, &both);
  EXPECT_EQ(both.Thickness(), 6.f);
  EXPECT_EQ(both.Inflate(), 2.f);
  EXPECT_EQ(both.DashStyle(), 2);
  // Neither on: nothing is written.
  from.SetChecked(false);
  to.SetChecked(false);
  TKPropBackgroundBorder untouched;
  // 33 is a marker: it is neither border's thickness, so any write to the destination would show.
  untouched.SetThickness(33);
  from.EaseTo(0.5f, &to, &untouched);
  EXPECT_EQ(untouched.Thickness(), 33.f);
}

TEST_F(BorderTest, XmlKeepsEveryValueInItsOrder) {
  TKPropBackgroundBorder border;
  border.SetChecked(true);
  border.SetBrushStyle(brsGradientLinear);
  border.SetRotation(30);
  border.SetOpacity(0.5f);
  border.SetThickness(7);
  border.SetInflate(-1.5f);
  border.SetDashStyle(3);
  border.SetCapStyle(2);
  border.SetBlur(4);
  border.SetColor(1, 0x123456, 0.75f, 0.5f);
  TXmlDocument doc;
  border.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  const QByteArray text = doc.SaveToXML();
  // The closing bracket straight after Blur shows that it is the last attribute and that the
  // element has content nested in it. The colours are not among these attributes and are compared
  // after reading back.
  EXPECT_TRUE(
      text.contains("Style=\"1\" Rotation=\"30\" Opacity=\"0.5\" Thickness=\"7\" Inflate=\"-1.5\" Dash=\"3\" "
                    "Cap=\"2\" Blur=\"4\">"))
      << text.constData();
  TXmlDocument back;
  ASSERT_TRUE(back.LoadFromXML(text));
  TKPropBackgroundBorder read;
  read.OpenFromXML(back.DocumentElement().ChildNode(QStringLiteral("Property")), false);
  EXPECT_TRUE(read.GetChecked());
  EXPECT_EQ(read.BrushStyle(), brsGradientLinear);
  EXPECT_EQ(read.Thickness(), 7.f);
  EXPECT_EQ(read.Inflate(), -1.5f);
  EXPECT_EQ(read.DashStyle(), 3);
  EXPECT_EQ(read.CapStyle(), 2);
  EXPECT_EQ(read.Blur(), 4.f);
  EXPECT_EQ(read.Colors(), border.Colors());
}

TEST_F(BorderTest, OnlyTheFiveDashStylesAndFourCapsMakeAStrokeStyle) {
  TKPropBackgroundBorder border;
  for (int dash = 0; dash <= 4; ++dash)
    for (int cap = 0; cap <= 3; ++cap) {
      border.SetDashStyle(dash);
      border.SetCapStyle(cap);
      EXPECT_TRUE(border.GetStrokeStyle()) << dash << " " << cap;
    }
  // The cap goes back to a valid value, so the dash alone can be the reason for an empty style.
  // The dash is reset in the same way before cap 4 is tried.
  border.SetCapStyle(0);
  for (int dash : {5, -1, 99}) {
    border.SetDashStyle(dash);
    EXPECT_FALSE(border.GetStrokeStyle()) << dash;
  }
  border.SetDashStyle(0);
  border.SetCapStyle(4);
  EXPECT_FALSE(border.GetStrokeStyle());
}

TEST_F(BorderTest, BlurAndCompositeLayTheBorderOverTheImage) {
  TKPropBackgroundBorder border;
  const ID2D1Bitmap ring = NewTarget(40, 40);
  D2DContext->SetTarget(ring);
  D2DContext->BeginDraw();
  D2DContext->Clear({0, 0, 0, 0});
  // A stroke 4 wide is centred on the rectangle's edge, so the left side covers x from 3 to 7. The
  // point (5, 20) is therefore red and the middle stays transparent.
  D2DContext->DrawRectangle({5, 5, 35, 35}, D2DContext->CreateSolidColorBrush({1, 0, 0, 1}), 4);
  D2DContext->EndDraw();
  const ID2D1Bitmap image = NewTarget(40, 40);
  D2DContext->SetTarget(image);
  D2DContext->BeginDraw();
  D2DContext->Clear({0, 0, 1, 1});
  D2DContext->EndDraw();
  D2DContext->SetTarget(nullptr);

  // No image: the border itself; no blur: no effect in between.
  EXPECT_EQ(border.DrawBlurAndComposite(nullptr, ring), ID2D1Image(ring));
  EXPECT_EQ(border.DrawBlur(ring), ID2D1Image(ring));
  const QImage sharp = Render(40, 40, [&] { D2DContext->DrawImage(border.DrawBlurAndComposite(image, ring)); });
  EXPECT_EQ(sharp.pixel(5, 20), qRgb(255, 0, 0));
  EXPECT_EQ(sharp.pixel(20, 20), qRgb(0, 0, 255));
  border.SetBlur(3);
  const ID2D1Image blurred = border.DrawBlurAndComposite(nullptr, ring);
  EXPECT_NE(blurred, ID2D1Image(ring));
  const QImage soft = Render(40, 40, [&] { D2DContext->DrawImage(border.DrawBlurAndComposite(image, ring)); });
  // Blurring mixes the red edge with the blue beneath it. The middle is 13 pixels from the
  // stroke's inner edge and still shows pure blue.
  EXPECT_NE(soft.pixel(5, 20), qRgb(255, 0, 0));
  EXPECT_EQ(soft.pixel(20, 20), qRgb(0, 0, 255));
}

TEST_F(BorderTest, BordersOfEachStyleDrawLikeTheirReferencePicture) {
  const QImage img = Render(360, 200, [&] {
    TKPropBackgroundBorder border;
    border.SetChecked(true);
    int i = 0;
    auto cell = [&](const ID2D1Brush& ABrush) {
      // Cells fill rows of five, 70 apart across and 64 down; the integer division picks the row.
      // Cell 7 lands at x = 12 + 2 × 70 = 152 and y = 12 + 64 = 76. The twelve cells end at y =
      // 184, inside the 200 pixel height. Adding, removing or reordering a cell moves those after
      // it and so changes the picture being compared.
      const float x = 12 + (i % 5) * 70, y = 12 + (i / 5) * 64;
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(x, y));
      D2DContext->DrawRectangle({0, 0, 56, 44}, ABrush, border.Thickness(), border.GetStrokeStyle());
      ++i;
    };
    border.SetThickness(4);
    for (int dash = 0; dash <= 4; ++dash) {
      border.SetDashStyle(dash);
      cell(border.Brush(56, 44, false));
    }
    border.SetDashStyle(1);
    for (int cap = 0; cap <= 3; ++cap) {
      border.SetCapStyle(cap);
      cell(border.Brush(56, 44, false));
    }
    // Cap and dash return to 0 so that the last three cells differ by brush and opacity rather
    // than by stroke style.
    border.SetCapStyle(0);
    border.SetDashStyle(0);
    border.SetThickness(8);
    border.SetBrushStyle(brsGradientLinear);
    cell(border.Brush(56, 44, false));
    border.SetBrushStyle(brsGradientRadial);
    cell(border.Brush(56, 44, false));
    border.SetBrushStyle(brsSolid);
    border.SetOpacity(0.4f);
    cell(border.Brush(56, 44, false));
  });
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("border-styles")));
}

}  // namespace
