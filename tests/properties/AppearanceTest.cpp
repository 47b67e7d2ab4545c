// The appearance models: drop shadow, blur, the media adjustments (flip and opacity, zoom and pan,
// colour adjustment, chroma key) and the placement's turn and opacity, drawn through the effect
// graph and measured on their pixels; their interpolation between keyframes and their XML forms.

#include <QPainter>
#include <cmath>
#include <functional>

#include "CustomEffectsOnce.h"
#include "TestSupport.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropBlur.h"
#include "properties/UKPropChromaKey.h"
#include "properties/UKPropColorAdjust.h"
#include "properties/UKPropFlipOpacity.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropZoomAndPan.h"

namespace {

// The fixture behind the tests below, which need the global D2DContext and the custom effects. A
// fatal failure in SetUp makes gtest skip the test body, so no test draws without them.
class AppearanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // GraphicsReady outlives a single test, so the set-up runs for the first test that finds it
    // false and later ones go straight on.
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
    QString code;
    // The text that comes back in code goes into the failure message, which would otherwise say no
    // more than that a call gave false.
    ASSERT_TRUE(RegisterCustomEffectsOnce(&code)) << code.toStdString();
  }
};

// The models with their effects in reach, to read back what a drawing call set.
struct TShadowProbe : TKPropShadow {
  using TKPropShadow::affineTransform;
  using TKPropShadow::shadoweffect;
};
struct TBlurProbe : TKPropBlur {
  using TKPropBlur::blureffect;
};
struct TChromaKeyProbe : TKPropChromaKey {
  using TKPropChromaKey::chromekeyeffect;
};

// The four channel readers take a pixel laid out as QRgb: alpha in the top byte, blue in the
// lowest. Pixels here are premultiplied, so a colour byte means little without its alpha. They
// return int so that sums and differences cannot wrap as unsigned ones would.
int A(uint32_t p) { return int(p >> 24); }
int R(uint32_t p) { return int((p >> 16) & 0xff); }
int G(uint32_t p) { return int((p >> 8) & 0xff); }
int B(uint32_t p) { return int(p & 0xff); }

// Asks APixel for each pixel, row by row, and uploads the result. The format is premultiplied, so
// APixel must give premultiplied values: an opaque qRgb and a plain 0 (transparent) are so
// already, a translucent colour has to pass through qPremultiply first.
ID2D1Bitmap Picture(int AWidth, int AHeight, const std::function<QRgb(int, int)>& APixel) {
  QImage img(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) reinterpret_cast<QRgb*>(img.scanLine(y))[x] = APixel(x, y);
  // The upload goes through the global D2DContext, so a picture has to be made while that is set.
  return D2DContext->CreateBitmapFromImage(img);
}

// Red rises with x, green with y: any sample has a known value, also between pixels.
ID2D1Bitmap Gradient(int AWidth, int AHeight) {
  return Picture(AWidth, AHeight, [=](int x, int y) {
    // The divisor is the last index, so the last column and row reach 255; the max keeps a picture
    // one pixel wide or high from dividing by zero. The division is an integer one: column 10 of
    // 300 gives 2550 / 299 = 8.
    return qRgb(x * 255 / std::max(1, AWidth - 1), y * 255 / std::max(1, AHeight - 1), 90);
  });
}

// Renders the part of the image inside ARect, whose right and bottom are exclusive. The rectangle
// may reach past the picture, and At then takes the same coordinates as the rectangle, negative
// ones included.
TD2DPixels Pixels(const ID2D1Image& AImage, const D2D1_RECT_L& ARect) { return D2DRealizeImage(AImage, ARect); }

// The mean position of the alpha, with Weight as its sum. A Weight of 0 means nothing was drawn,
// and X and Y then stay 0.
struct TCentroid {
  double X = 0, Y = 0, Weight = 0;
};
// Weights each pixel's centre by its alpha. The half pixel matters: columns 30 to 69 have their
// centres at 30.5 to 69.5, so their mean is 50, the true middle of the square from 30 to 70.
TCentroid AlphaCentroid(const TD2DPixels& APixels) {
  TCentroid c;
  for (int y = APixels.Rect.top; y < APixels.Rect.bottom; ++y)
    for (int x = APixels.Rect.left; x < APixels.Rect.right; ++x) {
      const double a = A(APixels.At(x, y));
      c.X += a * (x + 0.5);
      c.Y += a * (y + 0.5);
      c.Weight += a;
    }
  // A wholly transparent picture has no centroid; without this test the division would give NaN.
  if (c.Weight > 0) {
    c.X /= c.Weight;
    c.Y /= c.Weight;
  }
  return c;
}

// Writes the property under a fresh root with the element name that ReadBack's input uses too. The
// callers go on with the document's text, so the round trip covers the written form and not just
// the nodes in memory.
TXmlNode SaveOne(TXmlDocument& ADocument, const TKPropBase& AProperty) {
  TXmlNode root = ADocument.CreateRoot(QStringLiteral("Transformation"));
  return AProperty.SaveToXML(root);
}

// The document is the caller's, so it is still there while the returned node is read. EXPECT is
// used because the ASSERT macros need a function that returns void.
TXmlNode ReadBack(TXmlDocument& ADocument, const QByteArray& AText) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

// Puts hand-written attributes into the shape ReadBack expects, a root with one Property child, so
// that a test can leave attributes out or give values no setter call here would.
QByteArray PropertyXml(const char* AAttributes) {
  return QByteArray("<Transformation><Property ") + AAttributes + "/></Transformation>";
}

// Whether (x, y) lies inside the convex polygon of corners 1 to 4, or within AMargin of it.
bool InsideOutline(const TKTransformedPoints& AOutline, double x, double y, double AMargin) {
  // The shoelace sum gives twice the signed area, and its sign tells which way round the corners
  // run. Multiplying by that sign later makes inside positive for either direction. For (0,0),
  // (10,0), (10,10), (0,10) the sum is 200, so the sign is 1.
  double area = 0;
  for (int i = 1; i <= 4; ++i) {
    // Corners count from 1, and i % 4 + 1 joins corner 4 back to corner 1, which closes the
    // outline.
    const D2D1_POINT_2F a = AOutline[size_t(i)], b = AOutline[size_t(i % 4 + 1)];
    area += double(a.x) * b.y - double(a.y) * b.x;
  }
  const double sign = area < 0 ? -1 : 1;
  for (int i = 1; i <= 4; ++i) {
    const D2D1_POINT_2F a = AOutline[size_t(i)], b = AOutline[size_t(i % 4 + 1)];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len = std::hypot(ex, ey);
    // Two corners that coincide give an edge without a direction; it bounds nothing, and dividing
    // by its length would spoil the test.
    if (len == 0) continue;
    // Signed distance to the edge's line, positive inside.
    const double d = sign * (ex * (y - a.y) - ey * (x - a.x)) / len;
    // One edge is enough to rule a point out, which holds for convex outlines only. A positive
    // margin widens the outline; a negative one shrinks it, so that -2 asks for a point at least 2
    // pixels inside each edge.
    if (d < -AMargin) return false;
  }
  return true;
}

}  // namespace

// ----- shadow -----------------------------------------------------------------------------------------

TEST_F(AppearanceTest, AShadowFallsInTheDirectionItsAngleGivesWhateverTheImageIsTurnedBy) {
  TKPropShadow s;
  EXPECT_EQ(s.PropType(), ptShadow);
  EXPECT_TRUE(s.UseCheckBox());
  EXPECT_TRUE(s.GetChecked());
  EXPECT_FALSE(s.Expanded());
  EXPECT_EQ(s.Color(), clBlack);
  EXPECT_EQ(s.Offset(), 10.f);
  EXPECT_EQ(s.Angle(), -135.f);
  EXPECT_EQ(s.Opacity(), 0.5f);
  EXPECT_EQ(s.Blur(), 10.f);

  // The default offset of 10 split evenly over both axes, 7.07 each. With y pointing down, the
  // rows fit dx = -10 sin t and dy = -10 cos t, where t is Angle minus Rotation. The last row has
  // t = -135 + 30 = -105, which gives 9.66 and 2.59.
  const double r2 = 10 / std::sqrt(2.0);
  struct TRow {
    const char* Name;
    float Angle, Rotation;
    double Dx, Dy;
  } const rows[] = {
      {"default: down and to the right", -135, 0, r2, r2},
      {"45: up and to the left", 45, 0, -r2, -r2},
      {"-180: straight down", -180, 0, 0, 10},
      {"0: straight up (a = 270)", 0, 0, 0, -10},
      // 15 degrees in the image, which the painter turns by 30: 45 on screen.
      {"image turned by 30", -135, -30, 10 * std::cos(M_PI / 12), 10 * std::sin(M_PI / 12)},
  };
  for (const TRow& row : rows) {
    s.SetAngle(row.Angle);
    const D2D1_POINT_2F d = s.ShadowOffset(row.Rotation);
    EXPECT_NEAR(d.x, row.Dx, 1e-4) << row.Name;
    EXPECT_NEAR(d.y, row.Dy, 1e-4) << row.Name;
  }
}

TEST_F(AppearanceTest, TheDrawnShadowIsTheBlurredSilhouetteMovedByTheOffsetInItsColourAndOpacity) {
  // A white square of 40 × 40 in the middle of a 100 × 100 picture.
  const ID2D1Bitmap square =
      Picture(100, 100, [](int x, int y) { return x >= 30 && x < 70 && y >= 30 && y < 70 ? qRgb(255, 255, 255) : 0; });
  // Wide enough for the whole blur: the square ends at 70, the move adds up to 10 and three
  // deviations add 30, which makes 110. Cutting off part of the shadow would pull the centroid
  // aside.
  const D2D1_RECT_L all{-60, -60, 160, 160};

  TShadowProbe s;
  // Straight down first: a whole-pixel move.
  s.SetAngle(-180);
  // A blur spreads evenly to both sides and leaves the centroid where it was, so the centroid
  // shows the move alone: from (50, 50) to (50, 60).
  const TCentroid down = AlphaCentroid(Pixels(s.ComputeShadow(square, 0, 1), all));
  EXPECT_NEAR(down.X, 50, 1e-3);
  EXPECT_NEAR(down.Y, 60, 1e-3);
  // The default: 7.07 down and to the right. Resampling a smooth 8-bit picture by a fraction of a
  // pixel loses a little of the fraction, hence the tolerance.
  s.SetAngle(-135);
  const TD2DPixels shadow = Pixels(s.ComputeShadow(square, 0, 1), all);
  const TCentroid c = AlphaCentroid(shadow);
  EXPECT_NEAR(c.X, 50 + 10 / std::sqrt(2.0), 0.1);
  EXPECT_NEAR(c.Y, 50 + 10 / std::sqrt(2.0), 0.1);
  // Black at half opacity, blurred: the middle of a 40-pixel square under a deviation of 10 keeps
  // erf(sqrt 2)^2 = 0.911 of it.
  const uint32_t middle = shadow.At(57, 57);
  // The square reaches 20 pixels, two deviations, to each side of its middle, and each axis keeps
  // erf(sqrt 2) = 0.954. The move of 7.07 brings that middle to about (57, 57), where the alpha is
  // then about 116.
  EXPECT_NEAR(A(middle), 0.5 * 0.911 * 255, 2);
  // Premultiplied black has zero colour bytes at whatever alpha, so the sum tells that no white of
  // the square has come through.
  EXPECT_EQ(R(middle) + G(middle) + B(middle), 0);
  // The blur reaches beyond the square: three deviations out there is still some shadow.
  EXPECT_GT(A(shadow.At(57, 57 + 20 + 15)), 0);
  // The moved edge lies near 77, so this point is about 4.5 deviations outside it, and the shadow
  // has ended.
  EXPECT_EQ(A(shadow.At(57, 57 + 20 + 45)), 0);

  // The colour's bytes (red low) and the opacity factor: 0.5 × 0.4 = 0.2.
  s.SetColor(0xFF0000);  // blue
  // The third argument multiplies the model's own opacity, as the effect's colour shows below; the
  // model's other settings are still the defaults.
  const ID2D1Image faint = s.ComputeShadow(square, 0, 0.4f);
  const D2D1_VECTOR_4F colour = s.shadoweffect->GetValue<D2D1_VECTOR_4F>(D2D1_SHADOW_PROP_COLOR);
  EXPECT_EQ(colour, (D2D1_VECTOR_4F{0, 0, 1, 0.2f}));
  // The model's Blur is handed to the effect as the standard deviation itself, without a
  // conversion.
  EXPECT_EQ(s.shadoweffect->GetValue<float>(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION), 10.f);
  const uint32_t blue = Pixels(faint, all).At(57, 57);
  EXPECT_NEAR(A(blue), 0.2 * 0.911 * 255, 2);
  // In pure blue at full strength the premultiplied blue byte equals the alpha, here about 46.
  EXPECT_EQ(B(blue), A(blue));
  EXPECT_EQ(R(blue), 0);
}

TEST_F(AppearanceTest, BetweenKeyframesAShadowInterpolatesOrFadesAndWritesNothingWhenBothAreOff) {
  TKPropShadow a, b;
  a.SetColor(0x0000FF);
  a.SetOffset(20);
  a.SetAngle(-90);
  a.SetOpacity(0.8f);
  a.SetBlur(4);
  b.SetColor(0x00FF00);
  b.SetOffset(10);
  b.SetAngle(0);
  b.SetOpacity(0.4f);
  b.SetBlur(8);
  // What EaseTo should write a quarter of the way from a to b. With both on, the offset is 20 - 10
  // / 4 = 17.5 and the opacity 0.8 - 0.4 / 4 = 0.7. With one on, that one's values hold and its
  // opacity alone is scaled: 0.8 × 0.75 = 0.6 going out, 0.4 × 0.25 = 0.1 coming in.
  struct TRow {
    const char* Name;
    bool A, B;
    TColor Color;
    float Offset, Angle, Opacity, Blur;
  } const rows[] = {
      {"both: numbers move, the colour holds", true, true, 0x0000FF, 17.5f, -67.5f, 0.7f, 5},
      {"only the earlier: it fades out", true, false, 0x0000FF, 20, -90, 0.6f, 4},
      {"only the later: it fades in", false, true, 0x00FF00, 10, 0, 0.1f, 8},
      {"neither: nothing written", false, false, 0x123456, 1, 2, 3, 4},
  };
  for (const TRow& row : rows) {
    a.SetChecked(row.A);
    b.SetChecked(row.B);
    // A new target for each row, filled with values that the other rows do not expect. The last
    // row can thus tell fields left alone from fields that were written.
    TKPropShadow d;
    d.SetColor(0x123456);
    d.SetOffset(1);
    d.SetAngle(2);
    d.SetOpacity(3);
    d.SetBlur(4);
    a.EaseTo(0.25f, &b, &d);
    EXPECT_EQ(d.Color(), row.Color) << row.Name;
    EXPECT_FLOAT_EQ(d.Offset(), row.Offset) << row.Name;
    EXPECT_FLOAT_EQ(d.Angle(), row.Angle) << row.Name;
    EXPECT_FLOAT_EQ(d.Opacity(), row.Opacity) << row.Name;
    EXPECT_FLOAT_EQ(d.Blur(), row.Blur) << row.Name;
  }
  a.EaseTo(0.5f, nullptr, &a);  // no partner: nothing happens
  EXPECT_EQ(a.Offset(), 20.f);
}

TEST_F(AppearanceTest, ShadowAndBlurKeepTheirValuesInTheirXmlForms) {
  TKPropShadow s;
  s.SetColor(0x804020);
  s.SetOffset(12.5f);
  s.SetAngle(30);
  s.SetOpacity(0.25f);
  s.SetBlur(3);
  TXmlDocument doc;
  SaveOne(doc, s);
  const QByteArray text = doc.SaveToXML();
  // Pins names, order and number format in one go. The colour is written as a decimal number:
  // 0x804020 is 8405024.
  EXPECT_TRUE(text.contains("Color=\"8405024\" Offset=\"12.5\" Angle=\"30\" Opacity=\"0.25\" Blur=\"3\""))
      << text.data();
  TXmlDocument back;
  TKPropShadow t;
  // A fresh property with its defaults reads the text, and each value set above differs from its
  // default, so a field that is not read back shows.
  t.OpenFromXML(ReadBack(back, text), false);
  EXPECT_EQ(t.Color(), s.Color());
  EXPECT_EQ(t.Offset(), s.Offset());
  EXPECT_EQ(t.Angle(), s.Angle());
  EXPECT_EQ(t.Opacity(), s.Opacity());
  EXPECT_EQ(t.Blur(), s.Blur());

  // Missing attributes leave the values; a blur read with hard edges at 4 blurs that way.
  TXmlDocument part;
  TBlurProbe blur;
  EXPECT_EQ(blur.PropType(), ptBlur);
  EXPECT_FALSE(blur.GetChecked());
  EXPECT_EQ(blur.Size(), 10.f);
  EXPECT_TRUE(blur.Border());
  blur.OpenFromXML(ReadBack(part, PropertyXml("Size=\"4\" Border=\"false\"")), false);
  EXPECT_EQ(blur.Size(), 4.f);
  EXPECT_FALSE(blur.Border());
  const ID2D1Bitmap square = Picture(20, 20, [](int, int) { return qRgb(255, 255, 255); });
  const ID2D1Image hard = blur.Draw(square);
  EXPECT_EQ(blur.blureffect->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 4.f);
  EXPECT_EQ(blur.blureffect->GetValue<uint32_t>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE), uint32_t(D2D1_BORDER_MODE_HARD));
  // With a hard border the blurred image keeps the bounds of its input.
  EXPECT_EQ(D2DImageBoundsL(hard), (D2D1_RECT_L{0, 0, 20, 20}));
  blur.SetBorder(true);
  const D2D1_RECT_L soft = D2DImageBoundsL(blur.Draw(square));
  // With a soft border the blur grows the image on each side. The test asks for more than 8
  // pixels, two deviations of 4, and leaves the exact reach to the effect.
  EXPECT_LT(soft.left, -8);
  EXPECT_GT(soft.right, 28);

  TXmlDocument saved;
  SaveOne(saved, blur);
  EXPECT_TRUE(saved.SaveToXML().contains("Size=\"4\" Border=\"true\""));
}

TEST_F(AppearanceTest, WithoutTheirEffectsTheDrawingStepsGiveTheirInputUnchanged) {
  const ID2D1Bitmap picture = Gradient(16, 9);
  const ID2D1DeviceContext saved = D2DContext;
  // The models are built while there is no context, which leaves them without effects. The picture
  // has to come before this line, since making it needs the context.
  D2DContext = nullptr;
  TKPropShadow shadow;
  TKPropBlur blur;
  TKPropFlipOpacity media;
  TKPropZoomAndPan zoom;
  TKPropColorAdjust colour;
  TKPropChromaKey key;
  // Put back before the drawing calls, so that what they lack is the effects and not the context.
  // The variable is global, and later tests would find it null otherwise.
  D2DContext = saved;
  // Settings that would change the picture, so that getting the input back cannot come from
  // neutral values.
  media.SetFlipH(true);
  media.SetOpacity(0.5f);
  zoom.SetZoom(2);
  colour.SetSaturation(0);
  // Starting at 1 shows that Draw sets the centre and the pan to 0 even when it hands its input
  // back.
  float cx = 1, cy = 1, dx = 1, dy = 1;
  EXPECT_EQ(shadow.ComputeShadow(picture, 0, 1), picture);
  EXPECT_EQ(blur.Draw(picture), picture);
  EXPECT_EQ(media.DrawFlip(picture, 16, 9), picture);
  EXPECT_EQ(media.DrawOpacity(picture), picture);
  EXPECT_EQ(zoom.Draw(picture, 32, 18, 16, 9, cx, cy, dx, dy), picture);
  EXPECT_EQ(cx + cy + dx + dy, 0.f);
  EXPECT_EQ(colour.Draw(picture), picture);
  EXPECT_EQ(key.Draw(picture), picture);
}

// ----- flip and media opacity -------------------------------------------------------------------------

TEST_F(AppearanceTest, FlipsMirrorThePictureWithinItsOwnSize) {
  TKPropFlipOpacity m;
  EXPECT_EQ(m.PropType(), ptFlipOpacity);
  EXPECT_FALSE(m.UseCheckBox());
  EXPECT_TRUE(m.GetChecked());
  EXPECT_TRUE(m.Expanded());
  EXPECT_TRUE(m.Scale());
  EXPECT_EQ(m.Opacity(), 1.f);
  EXPECT_EQ(m.Speed(), 1.f);

  const ID2D1Bitmap picture = Gradient(300, 200);
  EXPECT_EQ(m.DrawFlip(picture, 300, 200), picture);  // no flip, no effect in the chain
  const TD2DPixels source = Pixels(picture, {0, 0, 300, 200});
  struct TRow {
    const char* Name;
    bool H, V;
    D2D1_POINT_2F Point;  // where the point (10, 20) goes
  } const rows[] = {
      {"horizontal", true, false, {290, 20}},
      {"vertical", false, true, {10, 180}},
      {"both", true, true, {290, 180}},
  };
  for (const TRow& row : rows) {
    m.SetFlipH(row.H);
    m.SetFlipV(row.V);
    // A point is a row vector multiplied from the left, so the translation stands in the fourth
    // row. Mirrored across a width of 300, x = 10 goes to 300 - 10 = 290.
    const D2D1_MATRIX_4X4_F f = m.GetFlipMatrix(300, 200);
    const float x = 10, y = 20;
    EXPECT_NEAR(x * f.m[0][0] + y * f.m[1][0] + f.m[3][0], row.Point.x, 1e-3) << row.Name;
    EXPECT_NEAR(x * f.m[0][1] + y * f.m[1][1] + f.m[3][1], row.Point.y, 1e-3) << row.Name;

    // Drawn: the picture keeps its place, and every pixel shows its mirror image.
    const ID2D1Image flipped = m.DrawFlip(picture, 300, 200);
    EXPECT_EQ(D2DImageBoundsL(flipped), (D2D1_RECT_L{0, 0, 300, 200})) << row.Name;
    const TD2DPixels out = Pixels(flipped, {0, 0, 300, 200});
    for (const auto& [px, py] : {std::pair{10, 20}, {0, 0}, {150, 99}, {299, 199}}) {
      // Pixel indices mirror about 299 where coordinates mirror about 300: pixel 10 has its centre
      // at 10.5, which goes to 289.5, the centre of pixel 289.
      const int mx = row.H ? 299 - px : px, my = row.V ? 199 - py : py;
      const uint32_t want = source.At(px, py), got = out.At(mx, my);
      EXPECT_NEAR(R(got), R(want), 1) << row.Name << " " << px << "," << py;
      EXPECT_NEAR(G(got), G(want), 1) << row.Name << " " << px << "," << py;
      // Two of the points are corners, so a flip that softened the picture's border would show
      // here as a lower alpha.
      EXPECT_EQ(A(got), 255) << row.Name << " " << px << "," << py;
    }
  }
}

TEST_F(AppearanceTest, MediaOpacityScalesTheAlphaAndIsLeftOutAtOne) {
  TKPropFlipOpacity m;
  const ID2D1Bitmap picture = Gradient(8, 8);
  EXPECT_EQ(m.DrawOpacity(picture), picture);
  m.SetOpacity(0.5f);
  const TD2DPixels out = Pixels(m.DrawOpacity(picture), {0, 0, 8, 8});
  // Column 7 is the last of 8, where the gradient's red is 255. Opacity scales premultiplied
  // pixels as a whole, so red falls by half along with the alpha.
  const uint32_t was = Pixels(picture, {0, 0, 8, 8}).At(7, 3), now = out.At(7, 3);
  EXPECT_NEAR(A(now), 128, 1);
  EXPECT_NEAR(R(now), R(was) / 2.0, 1);
}

TEST_F(AppearanceTest, BetweenKeyframesTheMediaTellsHowFarAChangeOfFittingHasGone) {
  TKPropFlipOpacity a, b;
  a.SetFlipH(true);
  b.SetFlipV(true);
  a.SetOpacity(1);
  b.SetOpacity(0.5f);
  // Progress carries its direction in its sign: positive when leaving the fitted size, negative
  // when going to it. At position 0 a negative progress would lose its sign, hence -0.01 there.
  // Scale is true as soon as either end is fitted, and between two ends of the same kind the
  // progress is 0.
  struct TRow {
    const char* Name;
    bool FromFitted, ToFitted;
    float Pos;
    bool Scale;
    float Progress;
  } const rows[] = {
      {"fitted to own size", true, false, 0.25f, true, 0.25f},
      {"own size to fitted", false, true, 0.25f, true, -0.25f},
      {"own size to fitted, at its start", false, true, 0, true, -0.01f},
      {"fitted to own size, at its end", true, false, 1, true, 1},
      {"own size to fitted, at its end", false, true, 1, true, -1},
      {"own size both", false, false, 0.5f, false, 0},
      {"fitted both", true, true, 0.5f, true, 0},
  };
  // Sharing it between the rows makes them depend on a reset: the row with own size at both ends
  // follows one that left the progress at -1 and must find 0.
  TKPropFlipOpacity d;  // one scratch property, as an object keeps it
  for (const TRow& row : rows) {
    a.SetScale(row.FromFitted);
    b.SetScale(row.ToFitted);
    a.EaseTo(row.Pos, &b, &d);
    EXPECT_EQ(d.Scale(), row.Scale) << row.Name;
    EXPECT_FLOAT_EQ(d.ScaleProcAnimation, row.Progress) << row.Name;
    // Flips do not interpolate; the earlier keyframe's hold for the whole way, even at position 1.
    EXPECT_TRUE(d.FlipH()) << row.Name;
    EXPECT_FALSE(d.FlipV()) << row.Name;
    EXPECT_FLOAT_EQ(d.Opacity(), 1 - 0.5f * row.Pos) << row.Name;
  }

  // The XML form; the speed and the progress are not stored.
  d.SetOpacity(0.3f);
  TXmlDocument doc;
  SaveOne(doc, d);
  const QByteArray text = doc.SaveToXML();
  // The closing "/>" belongs to the pattern: it shows that nothing is written after Scale.
  EXPECT_TRUE(text.contains("FlipH=\"true\" FlipV=\"false\" Opacity=\"0.3\" Scale=\"true\"/>")) << text.data();
  TXmlDocument back;
  TKPropFlipOpacity r;
  r.OpenFromXML(ReadBack(back, text), false);
  EXPECT_TRUE(r.FlipH());
  EXPECT_FALSE(r.FlipV());
  EXPECT_EQ(r.Opacity(), 0.3f);
  EXPECT_TRUE(r.Scale());
  EXPECT_EQ(r.Speed(), 1.f);
  EXPECT_EQ(r.ScaleProcAnimation, 0.f);
}

// ----- zoom and pan -----------------------------------------------------------------------------------

TEST_F(AppearanceTest, ZoomAndPanGiveTheCentreAndPanTheyUse) {
  // W and H are the area, BW and BH the picture. The rows fit a pan of Left × (W - BW) / 2 cut
  // towards zero, so 0.5 × 199 / 2 = 49.75 gives 49, and a zoom centre of W / 2 + Left × BW / 2,
  // so 200 + 100 = 300 in the last row. The vertical values follow in the same way. At zoom 1 the
  // centre is given as 0.
  struct TRow {
    const char* Name;
    float Zoom, Left, Top;
    float W, H, BW, BH;
    float Cx, Cy, Dx, Dy;
    bool Unchanged;
  } const rows[] = {
      {"zoom 2 about the top-right corner", 2, 1, -1, 400, 300, 400, 300, 400, 0, 0, 0, false},
      {"zoom 2 about the centre", 2, 0, 0, 400, 300, 400, 300, 200, 150, 0, 0, false},
      {"zoom 1 fitted: nothing", 1, 0.5f, 0.5f, 400, 300, 400, 300, 0, 0, 0, 0, true},
      {"pan a smaller picture", 1, 0.5f, 0, 400, 300, 200, 100, 0, 0, 50, 0, false},
      {"pan by a fraction: truncated", 1, 0.5f, 0, 399, 300, 200, 100, 0, 0, 49, 0, false},
      {"pan the other way: towards zero", 1, -0.5f, -1, 399, 300, 200, 99, 0, 0, -49, -100, false},
      {"zoom and pan a smaller picture", 3, 1, 0, 400, 300, 200, 100, 300, 150, 100, 0, false},
  };
  const ID2D1Bitmap picture = Gradient(40, 30);
  for (const TRow& row : rows) {
    TKPropZoomAndPan z;
    z.SetZoom(row.Zoom);
    z.SetZoomLeft(row.Left);
    z.SetZoomTop(row.Top);
    // Starting at -1, a value no row expects, shows that Draw writes each of the four, also when
    // it changes nothing.
    float cx = -1, cy = -1, dx = -1, dy = -1;
    const ID2D1Image out = z.Draw(picture, row.W, row.H, row.BW, row.BH, cx, cy, dx, dy);
    EXPECT_EQ(cx, row.Cx) << row.Name;
    EXPECT_EQ(cy, row.Cy) << row.Name;
    EXPECT_EQ(dx, row.Dx) << row.Name;
    EXPECT_EQ(dy, row.Dy) << row.Name;
    // The input itself comes back when there is neither a zoom nor a pan. An anchor off the centre
    // does not count when the picture fills the area, since there is no room to move it.
    EXPECT_EQ(out == picture, row.Unchanged) << row.Name;
  }
}

TEST_F(AppearanceTest, AZoomKeepsItsAnchorInPlaceAndAPanMovesByWholePixels) {
  const ID2D1Bitmap picture = Gradient(400, 300);
  const TD2DPixels source = Pixels(picture, {0, 0, 400, 300});
  TKPropZoomAndPan z;
  z.SetZoom(2);
  z.SetZoomLeft(1);
  z.SetZoomTop(-1);
  float cx, cy, dx, dy;
  const TD2DPixels out = Pixels(z.Draw(picture, 400, 300, 400, 300, cx, cy, dx, dy), {0, 0, 400, 300});
  // Each point p of the area shows the picture at anchor + (p - anchor) / 2, the anchor (400, 0).
  for (const auto& [x, y] : {std::pair{396, 4}, {300, 100}, {203, 295}, {250, 17}}) {
    // Works back from the centre of an output pixel to the place it samples. For (396, 4) that is
    // x = 400 - 3.5 / 2 = 398.25 and y = 2.25, so pixel (398, 2). The gradient rises by less than
    // one level per pixel, so a tolerance of 2 covers the filtering.
    const double sx = 400 + (x + 0.5 - 400) / 2, sy = (y + 0.5) / 2;
    const uint32_t want = source.At(int(sx), int(sy)), got = out.At(x, y);
    EXPECT_NEAR(R(got), R(want), 2) << x << "," << y;
    EXPECT_NEAR(G(got), G(want), 2) << x << "," << y;
  }
  // The top-right corner stays where it was; at the very edge the picture fades (soft border), so
  // its colour is compared unpremultiplied.
  const uint32_t corner = out.At(399, 0);
  // Fatal, since the next lines divide by this alpha: 0 would break them, and a small one would
  // magnify rounding beyond their tolerance.
  ASSERT_GT(A(corner), 100);
  EXPECT_NEAR(R(corner) * 255.0 / A(corner), 255, 2);
  EXPECT_NEAR(G(corner) * 255.0 / A(corner), 0, 2);

  // A smaller picture is moved by whole pixels, unresampled.
  TKPropZoomAndPan pan;
  pan.SetZoomLeft(0.5f);
  const ID2D1Bitmap small = Gradient(200, 100);
  const ID2D1Image moved = pan.Draw(small, 399, 300, 200, 100, cx, cy, dx, dy);
  // The pan is 0.5 × (399 - 200) / 2 = 49.75, cut to 49. Without the cut, the picture would lie
  // between pixels and be filtered.
  EXPECT_EQ(D2DImageBoundsL(moved), (D2D1_RECT_L{49, 0, 249, 100}));
  const TD2DPixels m = Pixels(moved, {49, 0, 249, 100});
  // Exact equality is possible because a move by whole pixels copies values; a resampled gradient
  // would need a tolerance.
  EXPECT_EQ(m.At(49 + 123, 45), Pixels(small, {0, 0, 200, 100}).At(123, 45));
}

TEST_F(AppearanceTest, BetweenKeyframesZoomMovesToOrFromNoZoom) {
  TKPropZoomAndPan a, b;
  a.SetZoom(3);
  a.SetZoomLeft(0.5f);
  a.SetZoomTop(-0.5f);
  b.SetZoom(2);
  b.SetZoomLeft(-1);
  b.SetZoomTop(1);
  // A quarter of the way with both on, the zoom is 3 - 1 / 4 = 2.75 and the left anchor 0.5 - 1.5
  // / 4 = 0.125. With one off, the zoom runs to or from 1, while the anchor of the one that is on
  // holds still.
  struct TRow {
    const char* Name;
    bool A, B;
    float Zoom, Left, Top;
  } const rows[] = {
      {"both", true, true, 2.75f, 0.125f, -0.125f},
      {"only the earlier: towards 1", true, false, 2.5f, 0.5f, -0.5f},
      {"only the later: from 1", false, true, 1.25f, -1, 1},
      {"neither", false, false, 7, 7, 7},
  };
  for (const TRow& row : rows) {
    a.SetChecked(row.A);
    b.SetChecked(row.B);
    TKPropZoomAndPan d;
    d.SetZoom(7);
    d.SetZoomLeft(7);
    d.SetZoomTop(7);
    a.EaseTo(0.25f, &b, &d);
    EXPECT_FLOAT_EQ(d.Zoom(), row.Zoom) << row.Name;
    EXPECT_FLOAT_EQ(d.ZoomLeft(), row.Left) << row.Name;
    EXPECT_FLOAT_EQ(d.ZoomTop(), row.Top) << row.Name;
  }

  TXmlDocument doc;
  // The last row has left a unchecked; its values are written all the same.
  SaveOne(doc, a);
  const QByteArray text = doc.SaveToXML();
  EXPECT_TRUE(text.contains("Zoom=\"3\" ZoomLeft=\"0.5\" ZoomTop=\"-0.5\"/>")) << text.data();
  TXmlDocument back;
  TKPropZoomAndPan r;
  r.OpenFromXML(ReadBack(back, text), false);
  EXPECT_EQ(r.Zoom(), 3.f);
  EXPECT_EQ(r.ZoomLeft(), 0.5f);
  EXPECT_EQ(r.ZoomTop(), -0.5f);
}

// ----- colour adjustment ----------------------------------------------------------------------------------

TEST_F(AppearanceTest, ANeutralColourAdjustmentLeavesEveryPixelAsItWas) {
  TKPropColorAdjust c;
  EXPECT_EQ(c.PropType(), ptColorAdjust);
  EXPECT_FALSE(c.GetChecked());
  // Every straight colour level at full opacity, and translucent pixels too.
  const ID2D1Bitmap picture = Picture(256, 6, [](int x, int y) {
    // The lower three rows have alphas 215, 175 and 135, so the exact comparison also covers the
    // way from premultiplied to straight colours and back.
    const int alpha = y < 3 ? 255 : 255 - 40 * (y - 2);
    return qPremultiply(qRgba(x, 255 - x, (x * 7) & 255, alpha));
  });
  const D2D1_RECT_L r{0, 0, 256, 6};
  const TD2DPixels before = Pixels(picture, r), after = Pixels(c.Draw(picture), r);
  // Differences are counted and tested once, so that a broken effect gives one failure and not up
  // to 1536.
  int differ = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 256; ++x) differ += before.At(x, y) != after.At(x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(AppearanceTest, ColourAdjustmentChangesBrightnessAndGreysAtSaturationZero) {
  const ID2D1Bitmap picture = Picture(4, 1, [](int x, int) {
    return std::array<QRgb, 4>{qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200), qRgb(128, 128, 128)}[size_t(x)];
  });
  TKPropColorAdjust c;
  c.SetSaturation(0);
  const TD2DPixels grey = Pixels(c.Draw(picture), {0, 0, 4, 1});
  // Equal channels are what makes a grey; how light each one turns out depends on the effect's
  // weights and is left open.
  for (int x = 0; x < 4; ++x) {
    EXPECT_NEAR(R(grey.At(x, 0)), G(grey.At(x, 0)), 1) << x;
    EXPECT_NEAR(G(grey.At(x, 0)), B(grey.At(x, 0)), 1) << x;
  }
  // Back to the neutral saturation, so that the steps below measure brightness and contrast by
  // themselves.
  c.SetSaturation(1);
  c.SetBrightness(0.2f);
  const uint32_t lighter = Pixels(c.Draw(picture), {0, 0, 4, 1}).At(3, 0);
  // Brightness is a share of the full range: 0.2 × 255 = 51, added to the grey of 128.
  EXPECT_NEAR(R(lighter), 128 + 51, 2);
  c.SetBrightness(0);
  c.SetContrast(1);  // twice the distance from the middle grey
  const uint32_t contrast = Pixels(c.Draw(picture), {0, 0, 4, 1}).At(0, 0);
  // Red 200 lies 72.5 above the middle of 127.5 and would land at 272.5; green 40 would land at
  // -47.5. Both are held to the range of a byte.
  EXPECT_NEAR(R(contrast), 255, 1);
  EXPECT_NEAR(G(contrast), 0, 1);
}

TEST_F(AppearanceTest, BetweenKeyframesAnUncheckedColourAdjustmentCountsAsNeutral) {
  TKPropColorAdjust a, b;
  a.SetBrightness(0.4f);
  a.SetContrast(-0.2f);
  a.SetSaturation(0);
  b.SetBrightness(-0.4f);
  b.SetContrast(0.6f);
  b.SetSaturation(2);
  // Halfway with both on, brightness is (0.4 - 0.4) / 2 = 0 and contrast (-0.2 + 0.6) / 2 = 0.2.
  // An unchecked side stands in with brightness 0, contrast 0 and saturation 1, so the saturation
  // of 0 alone goes to 0.5 and the one of 2 comes from 1 to 1.5.
  struct TRow {
    const char* Name;
    bool A, B;
    float Brightness, Contrast, Saturation;
  } const rows[] = {
      {"both", true, true, 0, 0.2f, 1},
      {"only the earlier: halfway to neutral", true, false, 0.2f, -0.1f, 0.5f},
      {"only the later: halfway from neutral", false, true, -0.2f, 0.3f, 1.5f},
      {"neither", false, false, 9, 9, 9},
  };
  for (const TRow& row : rows) {
    a.SetChecked(row.A);
    b.SetChecked(row.B);
    TKPropColorAdjust d;
    d.SetBrightness(9);
    d.SetContrast(9);
    d.SetSaturation(9);
    a.EaseTo(0.5f, &b, &d);
    EXPECT_FLOAT_EQ(d.Brightness(), row.Brightness) << row.Name;
    EXPECT_FLOAT_EQ(d.Contrast(), row.Contrast) << row.Name;
    EXPECT_FLOAT_EQ(d.Saturation(), row.Saturation) << row.Name;
  }

  TXmlDocument doc;
  SaveOne(doc, a);
  const QByteArray text = doc.SaveToXML();
  EXPECT_TRUE(text.contains("Brightness=\"0.4\" Contrast=\"-0.2\" Saturation=\"0\"/>")) << text.data();
  TXmlDocument back;
  TKPropColorAdjust r;
  r.OpenFromXML(ReadBack(back, text), false);
  EXPECT_EQ(r.Brightness(), 0.4f);
  EXPECT_EQ(r.Contrast(), -0.2f);
  EXPECT_EQ(r.Saturation(), 0.f);
}

// ----- chroma key ---------------------------------------------------------------------------------------

TEST_F(AppearanceTest, ChromaKeyTakesOutTheKeyColourAndAtToleranceHundredEverything) {
  TChromaKeyProbe k;
  EXPECT_EQ(k.PropType(), ptChromaKey);
  EXPECT_FALSE(k.GetChecked());
  EXPECT_EQ(k.Color(), TColor(0x00FF00));
  EXPECT_EQ(k.Tolerance(), 10.f);
  // One case per row of the picture. The translucent row takes part in the last step alone, where
  // nothing may be left.
  const ID2D1Bitmap picture = Picture(64, 4, [](int x, int y) {
    if (y == 0) return qRgb(0, 255, 0);              // the key
    if (y == 1) return qRgb(10, 245, 5);             // close to it
    if (y == 2) return qRgb(255 - x, x * 3, 128);    // far from it
    return qPremultiply(qRgba(x * 4, 255, 0, 160));  // greenish, translucent
  });
  const D2D1_RECT_L r{0, 0, 64, 4};
  // The key is unchecked at this point and Draw applies it all the same: whether to call Draw is
  // up to the caller.
  const TD2DPixels out = Pixels(k.Draw(picture), r);
  EXPECT_EQ(A(out.At(5, 0)), 0);
  EXPECT_EQ(A(out.At(5, 1)), 0);
  EXPECT_EQ(A(out.At(40, 2)), 255);
  // The settings the effect got: tolerance in 0 to 255, the key's bytes, the switch.
  EXPECT_FLOAT_EQ(k.chromekeyeffect->GetValue<float>(0), 25.5f);
  // Inputs 1 to 3 are the key's red, green and blue in 0 to 255, here those of the default green;
  // input 4 is the inversion, off so far.
  EXPECT_EQ(k.chromekeyeffect->GetValue<float>(1), 0.f);
  EXPECT_EQ(k.chromekeyeffect->GetValue<float>(2), 255.f);
  EXPECT_EQ(k.chromekeyeffect->GetValue<float>(3), 0.f);
  EXPECT_EQ(k.chromekeyeffect->GetValue<float>(4), 0.f);

  k.SetInvert(true);
  const TD2DPixels inverted = Pixels(k.Draw(picture), r);
  EXPECT_EQ(k.chromekeyeffect->GetValue<float>(4), 1.f);
  // Inverted, the roles change over: the key colour is kept, and the colour far from it goes.
  EXPECT_EQ(A(inverted.At(5, 0)), 255);
  EXPECT_EQ(A(inverted.At(40, 2)), 0);

  k.SetInvert(false);
  k.SetTolerance(100);
  const TD2DPixels none = Pixels(k.Draw(picture), r);
  EXPECT_EQ(k.chromekeyeffect->GetValue<float>(0), 255.f);
  int left = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) left += none.At(x, y) != 0;
  EXPECT_EQ(left, 0);
}

TEST_F(AppearanceTest, BetweenKeyframesTheChromaKeyToleranceMovesAndTheKeyHolds) {
  TKPropChromaKey a, b;
  a.SetColor(0x0000FF);
  a.SetTolerance(40);
  b.SetColor(0xFF0000);
  b.SetTolerance(20);
  b.SetInvert(true);
  // A quarter of the way the tolerance is 40 - 20 / 4 = 35 with both on. With one off it runs to
  // or from 0: 40 × 0.75 = 30, or 20 × 0.25 = 5. Colour and inversion are taken whole, from the
  // earlier key if that is on, otherwise from the later.
  struct TRow {
    const char* Name;
    bool A, B;
    TColor Color;
    float Tolerance;
    bool Invert;
  } const rows[] = {
      {"both", true, true, 0x0000FF, 35, false},
      {"only the earlier: towards 0", true, false, 0x0000FF, 30, false},
      {"only the later: from 0", false, true, 0xFF0000, 5, true},
      {"neither", false, false, 0x111111, 1, true},
  };
  for (const TRow& row : rows) {
    a.SetChecked(row.A);
    b.SetChecked(row.B);
    TKPropChromaKey d;
    d.SetColor(0x111111);
    d.SetTolerance(1);
    // Preset to true, so that the first two rows show the inversion being written as false.
    d.SetInvert(true);
    a.EaseTo(0.25f, &b, &d);
    EXPECT_EQ(d.Color(), row.Color) << row.Name;
    EXPECT_FLOAT_EQ(d.Tolerance(), row.Tolerance) << row.Name;
    EXPECT_EQ(d.Invert(), row.Invert) << row.Name;
  }

  TXmlDocument doc;
  SaveOne(doc, b);
  const QByteArray text = doc.SaveToXML();
  EXPECT_TRUE(text.contains("Color=\"16711680\" Tolerance=\"20\" Invert=\"true\"/>")) << text.data();
  TXmlDocument back;
  TKPropChromaKey r;
  r.OpenFromXML(ReadBack(back, text), false);
  EXPECT_EQ(r.Color(), b.Color());
  EXPECT_EQ(r.Tolerance(), 20.f);
  EXPECT_TRUE(r.Invert());
}

// ----- values a project file may hold ---------------------------------------------------------------

TEST_F(AppearanceTest, OutOfRangeValuesFromAProjectDrawWithoutFailing) {
  const ID2D1Bitmap picture = Gradient(64, 48);
  // Reaches 64 pixels past the picture on each side, to take in what an effect draws beyond its
  // input.
  const D2D1_RECT_L r{-64, -64, 128, 112};
  TXmlDocument d1, d2, d3, d4, d5;
  TKPropShadow shadow;
  shadow.OpenFromXML(ReadBack(d1, PropertyXml("Offset=\"1e30\" Blur=\"1e9\" Opacity=\"-4\" Color=\"-1\"")), false);
  // A colour of -1 is read as the unsigned value with the same bits, which is also the 4294967295
  // given to the key below.
  EXPECT_EQ(shadow.Color(), 0xFFFFFFFFu);
  TKPropChromaKey key;
  key.OpenFromXML(ReadBack(d2, PropertyXml("Tolerance=\"250\" Color=\"4294967295\"")), false);
  TKPropZoomAndPan zoom;
  zoom.OpenFromXML(ReadBack(d3, PropertyXml("Zoom=\"-3\" ZoomLeft=\"1e20\" ZoomTop=\"-7\"")), false);
  TKPropColorAdjust colour;
  colour.OpenFromXML(ReadBack(d4, PropertyXml("Brightness=\"50\" Contrast=\"-9\" Saturation=\"1e10\"")), false);
  TKPropFlipOpacity media;
  media.OpenFromXML(ReadBack(d5, PropertyXml("Opacity=\"7\" FlipH=\"1\" FlipV=\"0\"")), false);
  EXPECT_TRUE(media.FlipH());

  float cx, cy, dx, dy;
  // The second zoom call has an area larger than the picture. In the first the two are equal, so
  // there is no room to pan and the huge ZoomLeft has no effect on the pan.
  for (const ID2D1Image& image :
       {shadow.ComputeShadow(picture, 0, 1), key.Draw(picture), zoom.Draw(picture, 64, 48, 64, 48, cx, cy, dx, dy),
        zoom.Draw(picture, 100, 80, 64, 48, cx, cy, dx, dy), colour.Draw(picture), media.DrawOpacity(picture),
        media.DrawFlip(picture, 64, 48)}) {
    // Realizing the image is what makes the effects run; up to here they have been set up and
    // linked.
    const TD2DPixels p = Pixels(image, r);
    // Whatever shows is a valid premultiplied pixel.
    for (int y = r.top; y < r.bottom; y += 7)
      for (int x = r.left; x < r.right; x += 5) {
        const uint32_t px = p.At(x, y);
        // In premultiplied form no colour byte may exceed the alpha. Pixels are sampled in steps
        // of 5 and 7 to keep the run short.
        EXPECT_LE(std::max({R(px), G(px), B(px)}), A(px));
      }
  }
  // A text that is no number is refused, and the value stays.
  TXmlDocument bad;
  EXPECT_THROW(key.OpenFromXML(ReadBack(bad, PropertyXml("Tolerance=\"lots\"")), false), EConvertError);
  // The 250 read earlier is still there, which also shows that reading does not cut a tolerance to
  // 100.
  EXPECT_EQ(key.Tolerance(), 250.f);
}

// ----- the placement's turn and opacity ------------------------------------------------------------------

TEST_F(AppearanceTest, ATurnedPlacementDrawsItsPixelsInsideItsOutline) {
  struct TRow {
    const char* Name;
    D2D1_POINT_2F Position;
    float RX, RY, RZ;
  } const rows[] = {
      {"in the plane", {0, 0}, 0, 0, 30},
      {"about Y, off centre", {300, -100}, 0, 50, 0},
      {"all three axes", {-150, 80}, 25, -35, 20},
  };
  const int W = 240, H = 135;
  // The comparison below reads the alpha alone; the two colours have no part in it.
  const ID2D1Bitmap card = Picture(W, H, [](int x, int) { return x < W / 2 ? qRgb(200, 30, 30) : qRgb(30, 30, 200); });
  for (const TRow& row : rows) {
    TKPropPlacement p;
    p.SetPosition(row.Position);
    p.SetRotationX(row.RX);
    p.SetRotationY(row.RY);
    p.SetRotationZ(row.RZ);
    const TKTransformedPoints outline = p.GetTransformedPoints(0);
    // One card size of room on each side, so that pixels drawn outside the outline are seen and
    // counted.
    const D2D1_RECT_L r{-W, -H, 2 * W, 2 * H};
    const TD2DPixels out = Pixels(p.DrawRotations(card, W, H), r);
    int drawn = 0, outside = 0, holes = 0, inner = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        // Image pixel centre to object coordinates (centred on the origin).
        const double ox = x + 0.5 - W / 2.0, oy = y + 0.5 - H / 2.0;
        // Two checks on one alpha: no pixel drawn outside the outline, and no gap well within it.
        const int a = A(out.At(x, y));
        if (a > 0) {
          ++drawn;
          // The margin of 1.5 pixels leaves room for the softened edge, which may colour pixels
          // just past the outline.
          if (!InsideOutline(outline, ox, oy, 1.5)) ++outside;
        }
        // Shrinking the outline by 2 pixels keeps clear of the fading edge; within it the card has
        // to be practically opaque, hence the limit of 250.
        if (InsideOutline(outline, ox, oy, -2)) {
          ++inner;
          if (a < 250) ++holes;
        }
      }
    EXPECT_GT(drawn, 0) << row.Name;
    EXPECT_EQ(outside, 0) << row.Name;
    // Makes sure that the count of holes means something: an outline fallen to a line would have
    // no inner pixels and so no holes either.
    EXPECT_GT(inner, 1000) << row.Name;
    EXPECT_EQ(holes, 0) << row.Name;
  }
}

TEST_F(AppearanceTest, ThePlacementOpacityTimesTheTransitionsFactorScalesTheAlpha) {
  TKPropPlacement p;
  p.SetOpacity(0.5f);
  const ID2D1Bitmap card = Picture(8, 8, [](int, int) { return qRgb(200, 100, 50); });
  // The two factors multiply to 0.25, so the alpha becomes 63.75, red 200 / 4 = 50 and blue 50 / 4
  // = 12.5, all premultiplied.
  const uint32_t px = Pixels(p.DrawOpacity(card, 0.5f), {0, 0, 8, 8}).At(4, 4);
  EXPECT_NEAR(A(px), 64, 1);
  EXPECT_NEAR(R(px), 50, 1);
  EXPECT_NEAR(B(px), 12.5, 1);
}
