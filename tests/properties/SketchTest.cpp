// The sketch property: its defaults, how much of the stroke shows over time under each timing
// rule (and with timings that have no length), the stroke drawn segment by segment or all at once,
// its mirror and blur steps, its interpolation and its XML form.

#include <QPainter>
#include <functional>

#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKEasing.h"
#include "foundation/UKSettings.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropSketch.h"

namespace {

class SketchTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
    Saved = Settings;
    Settings.DefaultAnimationDuration = 500;
  }
  void TearDown() override {
    Settings = Saved;
    if (D2DContext) {
      D2DContext->SetTarget(nullptr);
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    }
  }
  TKSettings Saved;

  // The stroke of ARect drawn at AFraction into a transparent 220 x 120 target, shifted by the
  // thickness as the sketch object shifts it.
  static QImage Stroke(TKPropSketch& ASketch, const TD2D_RECT_F& ARect, float AFraction) {
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    const ID2D1Bitmap target = D2DContext->CreateBitmap({220, 120}, nullptr, 0, props);
    D2DContext->SetTarget(target);
    D2DContext->BeginDraw();
    D2DContext->Clear({0, 0, 0, 0});
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(ASketch.Thickness(), ASketch.Thickness()));
    ASketch.DrawStroke(ARect, AFraction);
    EXPECT_EQ(D2DContext->EndDraw(), S_OK);
    D2DContext->SetTarget(nullptr);
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    return target->Image().convertToFormat(QImage::Format_ARGB32);
  }
};

struct TSketchProbe : TKPropSketch {
  using TKPropSketch::blureffect;
  using TKPropSketch::flipeffect;
};

bool Inked(const QImage& AImage, int x, int y) { return qAlpha(AImage.pixel(x, y)) > 128; }

TXmlNode ReadBack(TXmlDocument& ADocument, const QByteArray& AText) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

}  // namespace

TEST_F(SketchTest, ANewSketchIsAWhiteCheckThatDrawsOnceInTheDefaultAnimationTime) {
  for (const int duration : {500, 750}) {
    SCOPED_TRACE(duration);
    Settings.DefaultAnimationDuration = duration;
    TSketchProbe s;
    EXPECT_EQ(s.PropType(), ptSketch);
    EXPECT_FALSE(s.UseCheckBox());
    EXPECT_TRUE(s.GetChecked());
    EXPECT_FALSE(s.Expanded());
    EXPECT_EQ(s.ShapeName(), QStringLiteral("Check"));
    EXPECT_EQ(s.Roundness(), 0.25f);
    EXPECT_EQ(s.BrushStyle(), brsSolid);
    EXPECT_EQ(s.Rotation(), 0.f);
    EXPECT_EQ(s.Opacity(), 1.f);
    EXPECT_EQ(s.Thickness(), 5.f);
    EXPECT_EQ(s.Blur(), 0.f);
    EXPECT_FALSE(s.FlipH());
    EXPECT_FALSE(s.FlipV());
    EXPECT_EQ(s.DrawTime(), float(duration));
    EXPECT_EQ(s.PauseTime(), float(duration));
    EXPECT_FALSE(s.Parallel());
    EXPECT_FALSE(s.Loop());
    EXPECT_FALSE(s.Revert());
    EXPECT_EQ(s.Ease(), 0);
    ASSERT_EQ(s.NrColors(), 2);
    EXPECT_EQ(s.Colors().Colors()[0], (TKColor{0xFFFFFF, 0, 1}));
    EXPECT_EQ(s.Colors().Colors()[1], (TKColor{0, 1, 1}));
    // Effects come with the first drawing that needs them.
    EXPECT_EQ(s.blureffect, nullptr);
    EXPECT_EQ(s.flipeffect, nullptr);
  }
}

TEST_F(SketchTest, TheDrawnFractionFollowsEachTimingRule) {
  // D = 1000, P = 500, an object from 2000 to 12000 (10000 ms); times below are since its start.
  struct TRow {
    const char* Rule;
    bool Loop, Revert;
    int T;
    float P;
  } const rows[] = {
      {"once", false, false, 0, 0},
      {"once", false, false, 250, 0.25f},
      {"once", false, false, 999, 0.999f},
      {"once", false, false, 1000, 1},
      {"once", false, false, 9999, 1},
      // period 1500: draw, then hold the whole stroke through the pause
      {"loop", true, false, 500, 0.5f},
      {"loop", true, false, 1200, 1},
      {"loop", true, false, 1500, 0},
      {"loop", true, false, 2000, 0.5f},
      {"loop", true, false, 9100, 0.1f},
      {"loop", true, false, 9999, 0.999f},
      // drawn in over D at the start, drawn out to vanish at the end
      {"revert", false, true, 500, 0.5f},
      {"revert", false, true, 999, 0.999f},
      {"revert", false, true, 5000, 1},
      {"revert", false, true, 9500, 0.5f},
      {"revert", false, true, 10000, 0},
      // period 3000: draw, hold, erase, hold empty; the last period from 9000 has k = 500
      {"both", true, true, 500, 0.5f},
      {"both", true, true, 1200, 1},
      {"both", true, true, 2000, 0.5f},
      {"both", true, true, 2600, 0},
      {"both", true, true, 3250, 0.25f},
      {"both", true, true, 9250, 0.25f},
      {"both", true, true, 9499, 0.499f},
      {"both", true, true, 9500, 0.5f},
      {"both", true, true, 9750, 0.25f},
      {"both", true, true, 10000, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Rule) + " at " + std::to_string(row.T));
    TKPropSketch s;
    s.SetDrawTime(1000);
    s.SetPauseTime(500);
    s.SetLoop(row.Loop);
    s.SetRevert(row.Revert);
    EXPECT_NEAR(s.DrawnFraction(2000 + row.T, 2000, 12000), row.P, 1e-6);
  }

  // Revert alone with the draw time longer than half the object: in until the middle, then out.
  TKPropSketch s;
  s.SetDrawTime(1000);
  s.SetRevert(true);
  EXPECT_FLOAT_EQ(s.DrawnFraction(300, 0, 1000), 0.3f);
  EXPECT_FLOAT_EQ(s.DrawnFraction(600, 0, 1000), 0.4f);
}

TEST_F(SketchTest, ATimingWithoutLengthFromAProjectShowsTheWholeStroke) {
  struct TRow {
    const char* Name;
    const char* DrawTime;
    const char* PauseTime;
    bool Loop, Revert;
  } const rows[] = {
      {"no draw time", "0", "500", false, false},        {"negative draw time", "-40", "500", true, false},
      {"no draw time, both", "0", "0", true, true},      {"D + P rounds to 0 in a loop", "0.3", "0.1", true, false},
      {"2D + 2P rounds to 0", "0.2", "0", true, true},   {"pause cancels the drawing", "100", "-100", true, false},
      {"pause cancels both", "100", "-100", true, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TXmlDocument doc;
    const QByteArray text = QByteArray("<Transformation><Property Type=\"") + QByteArray::number(int(ptSketch)) +
                            "\" DrawTime=\"" + row.DrawTime + "\" PauseTime=\"" + row.PauseTime + "\" Loop=\"" +
                            (row.Loop ? "true" : "false") + "\" Revert=\"" + (row.Revert ? "true" : "false") +
                            "\"/></Transformation>";
    TKPropSketch s;
    s.OpenFromXML(ReadBack(doc, text), false);
    for (const int t : {0, 1, 7, 450, 4999, 9999, 10000})
      EXPECT_EQ(s.DrawnFraction(1000 + t, 1000, 11000), 1.f) << "at " << t;
  }
}

TEST_F(SketchTest, RectangleCornerBracketsDrawOneAfterAnotherOrAllAtOnce) {
  // Brackets of arm 30 on 200 x 100 (a = 0.3 x the shorter side), stroke 6 shifted by 6.
  // Probes: the middle of each bracket's first arm and of its second arm.
  TKPropSketch s;
  s.SetShapeName(QStringLiteral("Rectangle CB"));
  s.SetRoundness(0.3f);
  s.SetThickness(6);
  const TD2D_RECT_F rect{0, 0, 200, 100};
  ASSERT_EQ(s.GetNrSegments(), 4);
  const int o = 6;
  const QPoint firstArm[] = {{o + 0, o + 15}, {o + 185, o + 0}, {o + 200, o + 85}, {o + 15, o + 100}};
  const QPoint secondArm[] = {{o + 15, o + 0}, {o + 200, o + 15}, {o + 185, o + 100}, {o + 0, o + 85}};
  struct TRow {
    const char* Name;
    bool Parallel;
    float Fraction;
    const char* First;  // per bracket: whether its first arm shows
    const char* Second;
  } const rows[] = {
      {"one after another, a quarter", false, 0.25f, "1000", "1000"},
      {"one after another, five eighths", false, 0.625f, "1110", "1100"},
      {"one after another, whole", false, 1, "1111", "1111"},
      {"all at once, a quarter", true, 0.25f, "1111", "0000"},
      {"all at once, three quarters", true, 0.75f, "1111", "1111"},
      {"nothing yet", true, 0, "0000", "0000"},
  };
  // The drawings side by side, for a person to look at.
  QImage sheet(220, 120 * int(std::size(rows)), QImage::Format_ARGB32);
  sheet.fill(Qt::black);
  QPainter painter(&sheet);
  int n = 0;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    s.SetParallel(row.Parallel);
    const QImage img = Stroke(s, rect, row.Fraction);
    painter.drawImage(0, 120 * n++, img);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Inked(img, firstArm[i].x(), firstArm[i].y()), row.First[i] == '1') << "bracket " << i << " first";
      EXPECT_EQ(Inked(img, secondArm[i].x(), secondArm[i].y()), row.Second[i] == '1') << "bracket " << i << " second";
    }
  }
  painter.end();
  EXPECT_TRUE(sheet.save(TestOutputFolder() + QStringLiteral("/rectangle-cb.png")));
  // A quarter all at once: every bracket has drawn its first 15 pixels, none its corner's far side.
  s.SetParallel(true);
  const QImage quarter = Stroke(s, rect, 0.25f);
  EXPECT_TRUE(Inked(quarter, o + 0, o + 25));
  EXPECT_FALSE(Inked(quarter, o + 0, o + 5));
}

TEST_F(SketchTest, TheStrokeHasTheBrushAndThicknessAndAnUnknownShapeDrawsARectangle) {
  TKPropSketch s;
  s.SetShapeName(QStringLiteral("Line"));
  s.SetThickness(10);
  s.BeginAddColors();
  s.AddColor(0x0000FF, 0, 0.5f);  // red, at half opacity
  s.AddColor(0x00FF00, 1, 1);
  s.EndAddColors();
  const TD2D_RECT_F rect{0, 0, 200, 100};
  // Half of the straight line through the middle, from the left.
  QImage img = Stroke(s, rect, 0.5f);
  const QRgb mid = img.pixel(10 + 50, 10 + 50);
  EXPECT_NEAR(qAlpha(mid), 128, 2);
  EXPECT_GT(qRed(mid), 200);  // un-premultiplied: pure red
  EXPECT_EQ(qGreen(mid), 0);
  EXPECT_FALSE(Inked(img, 10 + 150, 10 + 50));
  EXPECT_EQ(qAlpha(img.pixel(10 + 50, 10 + 50 - 7)), 0);  // beyond half the thickness

  // Thickness 0 draws nothing.
  s.SetThickness(0);
  img = Stroke(s, rect, 1);
  int inked = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) inked += qAlpha(img.pixel(x, y)) != 0;
  EXPECT_EQ(inked, 0);

  // A name the catalogue does not know draws as a rectangle, growing from the top left corner.
  s.SetShapeName(QStringLiteral("Squiggle"));
  s.SetRoundness(0);
  s.SetColor(0, 0x0000FF, 0, 1);
  s.SetThickness(4);
  ASSERT_EQ(s.GetNrSegments(), 1);
  img = Stroke(s, rect, 0.25f);
  EXPECT_TRUE(Inked(img, 4 + 100, 4 + 0));
  EXPECT_FALSE(Inked(img, 4 + 200, 4 + 50));
  img = Stroke(s, rect, 1);
  EXPECT_TRUE(Inked(img, 4 + 200, 4 + 50));
  EXPECT_TRUE(Inked(img, 4 + 0, 4 + 50));
}

TEST_F(SketchTest, TheEaseShapesTheDrawnLength) {
  TKPropSketch s;
  s.SetShapeName(QStringLiteral("Line"));
  s.SetThickness(4);
  s.SetEase(9);  // cubic in: half the time draws an eighth
  ASSERT_NEAR(ApplyEasing(0.5, 9, 0, 1), 0.125, 1e-9);
  const QImage img = Stroke(s, {0, 0, 200, 0}, 0.5f);
  EXPECT_TRUE(Inked(img, 4 + 20, 4));
  EXPECT_FALSE(Inked(img, 4 + 35, 4));
}

TEST_F(SketchTest, FlipsMirrorThePictureAndBlurSoftensItAndBothPassItWhenOff) {
  // A 3 x 3 red block at (8..10, 4..6) of a 40 x 30 picture.
  QImage src(40, 30, QImage::Format_ARGB32_Premultiplied);
  src.fill(Qt::transparent);
  for (int y = 4; y < 7; ++y)
    for (int x = 8; x < 11; ++x) src.setPixel(x, y, qRgba(255, 0, 0, 255));
  const ID2D1Bitmap picture = D2DContext->CreateBitmapFromImage(src);
  auto red = [](const ID2D1Image& AImage, int x, int y) {
    return (D2DRealizeImage(AImage, {0, 0, 40, 30}).At(x, y) >> 24) > 200;
  };

  TSketchProbe s;
  EXPECT_EQ(s.DrawFlip(picture, 40, 30), ID2D1Image(picture));
  EXPECT_EQ(s.DrawBlur(picture), ID2D1Image(picture));
  EXPECT_EQ(s.flipeffect, nullptr);
  EXPECT_EQ(s.blureffect, nullptr);

  struct TRow {
    bool H, V;
    int X, Y;  // where the block's middle (9, 5) lands
  } const rows[] = {{true, false, 30, 5}, {false, true, 9, 24}, {true, true, 30, 24}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.H) + std::to_string(row.V));
    s.SetFlipH(row.H);
    s.SetFlipV(row.V);
    const ID2D1Image out = s.DrawFlip(picture, 40, 30);
    EXPECT_NE(out, ID2D1Image(picture));
    EXPECT_TRUE(red(out, row.X, row.Y));
    EXPECT_FALSE(red(out, 9, 5));
    EXPECT_EQ(s.flipeffect->GetValue<uint32_t>(D2D1_3DTRANSFORM_PROP_INTERPOLATION_MODE),
              uint32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
  }
  // Both flips: (x, y) goes to (W - x, H - y).
  const D2D1_MATRIX_4X4_F m = s.flipeffect->GetValue<D2D1_MATRIX_4X4_F>(D2D1_3DTRANSFORM_PROP_TRANSFORM_MATRIX);
  for (const auto& [x, y] : {std::pair{0.f, 0.f}, {10.f, 5.f}, {40.f, 30.f}, {12.5f, 29.f}}) {
    const float w = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    EXPECT_NEAR((x * m.m[0][0] + y * m.m[1][0] + m.m[3][0]) / w, 40 - x, 1e-4);
    EXPECT_NEAR((x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]) / w, 30 - y, 1e-4);
  }
  const ID2D1Effect flip = s.flipeffect;
  s.DrawFlip(picture, 40, 30);
  EXPECT_EQ(s.flipeffect, flip);  // made once

  s.SetBlur(3);
  const ID2D1Image soft = s.DrawBlur(picture);
  EXPECT_NE(soft, ID2D1Image(picture));
  EXPECT_EQ(s.blureffect->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 3.f);
  EXPECT_EQ(s.blureffect->GetValue<uint32_t>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE), uint32_t(D2D1_BORDER_MODE_SOFT));
  EXPECT_FALSE(red(soft, 9, 5));  // spread out
  EXPECT_GT(D2DRealizeImage(soft, {0, 0, 40, 30}).At(9, 5) >> 24, 0u);
}

TEST_F(SketchTest, BetweenKeyframesOnlyTheRoundnessMovesAndTheStartKeyframesLookHolds) {
  TKPropSketch a, b, d;
  a.SetShapeName(QStringLiteral("Rectangle CB"));
  a.SetRoundness(0.2f);
  a.SetBrushStyle(brsGradientRadial);
  a.SetRotation(30);
  a.SetOpacity(0.6f);
  a.SetColor(0, 0x112233, 0.1f, 0.9f);
  a.SetColor(1, 0x445566, 0.8f, 0.7f);
  a.SetThickness(9);
  a.SetBlur(2);
  a.SetFlipH(true);
  a.SetDrawTime(1200);
  a.SetParallel(true);
  a.SetLoop(true);
  a.SetEase(4);
  a.SetPauseTime(300);
  b.SetShapeName(QStringLiteral("Rectangle CB"));
  b.SetRoundness(0.4f);
  b.SetThickness(1);
  b.SetDrawTime(100);
  b.SetRevert(true);
  b.SetFlipV(true);
  a.EaseTo(0.5f, &b, &d);
  EXPECT_EQ(d.ShapeName(), QStringLiteral("Animation"));
  EXPECT_FLOAT_EQ(d.Roundness(), 0.3f);
  EXPECT_EQ(d.BrushStyle(), brsGradientRadial);
  EXPECT_EQ(d.Rotation(), 30.f);
  EXPECT_EQ(d.Opacity(), 0.6f);
  EXPECT_EQ(d.Colors().Colors()[0], (TKColor{0x112233, 0.1f, 0.9f}));
  EXPECT_EQ(d.Colors().Colors()[1], (TKColor{0x445566, 0.8f, 0.7f}));
  EXPECT_EQ(d.Thickness(), 9.f);
  EXPECT_EQ(d.Blur(), 2.f);
  EXPECT_TRUE(d.FlipH());
  EXPECT_FALSE(d.FlipV());
  EXPECT_EQ(d.DrawTime(), 1200.f);
  EXPECT_TRUE(d.Parallel());
  EXPECT_TRUE(d.Loop());
  EXPECT_FALSE(d.Revert());
  EXPECT_EQ(d.Ease(), 4);
  EXPECT_EQ(d.PauseTime(), 300.f);
}

TEST_F(SketchTest, TheXmlFormKeepsEveryValueAndReadsOnlyWhatIsThere) {
  TKPropSketch s;
  s.SetShapeName(QStringLiteral("Arrow"));
  s.SetRoundness(0.5f);
  s.SetBrushStyle(brsGradientLinear);
  s.SetRotation(45);
  s.SetOpacity(0.75f);
  s.SetThickness(7.5f);
  s.SetBlur(1.5f);
  s.SetFlipH(true);
  s.SetDrawTime(1250);
  s.SetParallel(true);
  s.SetLoop(true);
  s.SetRevert(true);
  s.SetEase(3);
  s.SetPauseTime(250);
  s.SetColor(1, 0x00FF00, 0.9f, 0.5f);
  TXmlDocument doc;
  s.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  const QByteArray text = doc.SaveToXML();
  EXPECT_TRUE(text.contains(
      "ShapeName=\"Arrow\" Roundness=\"0.5\" Style=\"1\" Rotation=\"45\" Opacity=\"0.75\" Thickness=\"7.5\" "
      "Blur=\"1.5\" FlipH=\"true\" FlipV=\"false\" DrawTime=\"1250\" Parallel=\"true\" Loop=\"true\" "
      "Revert=\"true\" Ease=\"3\" PauseTime=\"250\">"))
      << text.constData();
  EXPECT_TRUE(text.contains("<Color Color=\"65280\" Position=\"0.9\" Opacity=\"0.5\"/>")) << text.constData();

  TXmlDocument back;
  TKPropSketch r;
  r.OpenFromXML(ReadBack(back, text), false);
  EXPECT_EQ(r.ShapeName(), QStringLiteral("Arrow"));
  EXPECT_EQ(r.BrushStyle(), brsGradientLinear);
  EXPECT_EQ(r.Rotation(), 45.f);
  EXPECT_EQ(r.Opacity(), 0.75f);
  EXPECT_EQ(r.Thickness(), 7.5f);
  EXPECT_EQ(r.Blur(), 1.5f);
  EXPECT_TRUE(r.FlipH());
  EXPECT_FALSE(r.FlipV());
  EXPECT_EQ(r.DrawTime(), 1250.f);
  EXPECT_TRUE(r.Parallel());
  EXPECT_TRUE(r.Loop());
  EXPECT_TRUE(r.Revert());
  EXPECT_EQ(r.Ease(), 3);
  EXPECT_EQ(r.PauseTime(), 250.f);
  EXPECT_EQ(r.Colors(), s.Colors());

  // "Loop" alone keeps the default draw time, the stops and the rest.
  TXmlDocument part;
  TKPropSketch p;
  p.OpenFromXML(ReadBack(part, "<Transformation><Property Loop=\"true\"/></Transformation>"), false);
  EXPECT_TRUE(p.Loop());
  EXPECT_EQ(p.DrawTime(), 500.f);
  EXPECT_EQ(p.PauseTime(), 500.f);
  EXPECT_EQ(p.Thickness(), 5.f);
  EXPECT_EQ(p.NrColors(), 2);
  // A brush style the program does not know is not taken over.
  TXmlDocument odd;
  p.OpenFromXML(ReadBack(odd, "<Transformation><Property Style=\"77\"/></Transformation>"), false);
  EXPECT_EQ(p.BrushStyle(), brsSolid);
}
