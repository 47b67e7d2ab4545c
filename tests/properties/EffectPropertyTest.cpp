// The effect property: its catalogue, what each of the twelve names sets on its effect, the
// automatic radius, names it does not know, its interpolation and XML form, and pictures of every
// effect at the default intensity and at half intensity.

#include <QPainter>
#include <cmath>

#include "CustomEffectsOnce.h"
#include "TestSupport.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropEffect.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

class EffectPropertyTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Graphics stay up for the whole test program, so only the first test that needs them starts
    // them.
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
    QString code;
    // The registration runs once per program, but its code is handed out on each call, so every
    // test that fails here can print it.
    ASSERT_TRUE(RegisterCustomEffectsOnce(&code)) << code.toStdString();
  }
};

// The property with its effects in reach.
struct TEffectProbe : TKPropEffect {
  using TKPropEffect::blureffect;
  using TKPropEffect::colorizeeffect;
  using TKPropEffect::compositeeffect;
  using TKPropEffect::dirblureffect;
  using TKPropEffect::dissolveeffect;
  using TKPropEffect::fisheyelensffect;
  using TKPropEffect::genieeffect;
  using TKPropEffect::grayscaleeffect;
  using TKPropEffect::magnifyeffect;
  using TKPropEffect::pixelateeffect;
  using TKPropEffect::radialblureffect;
  using TKPropEffect::spinblureffect;
  using TKPropEffect::swirleffect;
  using TKPropEffect::turbulenceeffect;
};

// Pixels are packed with alpha in the top byte, then red, green and blue: 0x80400020 gives 128,
// 64, 0 and 32.
int A(uint32_t p) { return int(p >> 24); }
int R(uint32_t p) { return int((p >> 16) & 0xff); }
int G(uint32_t p) { return int((p >> 8) & 0xff); }
int B(uint32_t p) { return int(p & 0xff); }

ID2D1Bitmap Blank(int AWidth, int AHeight) {
  QImage img(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  return D2DContext->CreateBitmapFromImage(img);
}

// A test card with shapes and lines, so blurs, twists and lenses show.
ID2D1Bitmap Card() {
  QImage img(160, 100, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(245, 240, 225));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 30, 30), 2));
  for (int x = 10; x < 160; x += 20) p.drawLine(x, 0, x, 100);
  for (int y = 10; y < 100; y += 20) p.drawLine(0, y, 160, y);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(210, 40, 40));
  p.drawEllipse(QPointF(50, 50), 26, 26);
  p.setBrush(QColor(40, 120, 220));
  p.drawRect(92, 18, 46, 34);
  p.setBrush(QColor(40, 170, 70));
  p.drawPolygon(QPolygonF({QPointF(95, 88), QPointF(150, 88), QPointF(122, 58)}));
  // The painter has to finish before the image is handed over, since it is still drawing on it
  // until then.
  p.end();
  return D2DContext->CreateBitmapFromImage(img);
}

// The caller passes the document in so that it outlives the node returned from it.
TXmlNode ReadBack(TXmlDocument& ADocument, const QByteArray& AText) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

}  // namespace

TEST_F(EffectPropertyTest, TheCatalogueListsTwelveNamesAndTheObjectKindsThatOfferEach) {
  const char* names[] = {"Gaussian Blur", "Directional Blur", "Radial Blur", "Spin Blur", "Colorize", "Grayscale",
                         "Pixelate",      "Dissolve",         "Genie",       "Magnify",   "Swirl",    "Fisheye Lens"};
  // An assertion, because the loops below index arrays of twelve with the catalogue's size.
  ASSERT_EQ(EffectCatalogue.size(), 12u);
  for (size_t i = 0; i < EffectCatalogue.size(); ++i) EXPECT_EQ(EffectCatalogue[i].Name, QLatin1String(names[i]));

  // Turns the availability flags into text such as "2 3 4", so a failure shows which object kinds
  // differ and not just that one does.
  auto kinds = [](const TKEffectInfo& AInfo) {
    QString s;
    for (int k = 0; k < ObjectTypeCount; ++k)
      if (AInfo.Available[size_t(k)]) s += QString::number(k) + QLatin1Char(' ');
    return s.trimmed();
  };
  // otShape 2, otImage 3, otVideo 4, otScreenRecorder 5, otBlur 6, otText 7, otSketch 9, otZoomArea 10.
  const QString eight = QStringLiteral("2 3 4 5 6 7 9 10");
  // Listed in catalogue order. Spin Blur, Swirl and Fisheye Lens leave out the zoom area, Dissolve
  // the blur object, Genie both, and Magnify is offered only for images, blurs, texts and
  // sketches.
  const QString expected[] = {eight,
                              eight,
                              eight,
                              QStringLiteral("2 3 4 5 6 7 9"),
                              eight,
                              eight,
                              eight,
                              QStringLiteral("2 3 4 5 7 9 10"),
                              QStringLiteral("2 3 4 5 7 9"),
                              QStringLiteral("3 6 7 9"),
                              QStringLiteral("2 3 4 5 6 7 9"),
                              QStringLiteral("2 3 4 5 6 7 9")};
  for (size_t i = 0; i < EffectCatalogue.size(); ++i) EXPECT_EQ(kinds(EffectCatalogue[i]), expected[i]) << names[i];
}

TEST_F(EffectPropertyTest, ANewEffectIsAnUncheckedGaussianBlurWithAStandardDeviationOfTwo) {
  TEffectProbe e;
  EXPECT_EQ(e.PropType(), ptEffect);
  EXPECT_TRUE(e.UseCheckBox());
  EXPECT_FALSE(e.GetChecked());
  EXPECT_FALSE(e.Expanded());
  EXPECT_EQ(e.EffectName(), QStringLiteral("Gaussian Blur"));
  EXPECT_EQ(e.Intensity(), 0.1f);
  EXPECT_EQ(e.Color(), clBlack);
  EXPECT_EQ(e.Angle(), 90.f);
  EXPECT_FALSE(e.Invert());

  const ID2D1Bitmap picture = Blank(40, 30);
  // Draw returns the effect's output and not the picture it was given. It also sets the effect's
  // values, so they can only be checked after it.
  const ID2D1Image out = e.Draw(picture, 20, 15, true, 0, 0);
  EXPECT_NE(out, picture);
  // The default intensity of 0.1 times 20 gives the 2.
  EXPECT_FLOAT_EQ(e.blureffect->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 2);
  EXPECT_EQ(e.blureffect->GetValue<uint32_t>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE), uint32_t(D2D1_BORDER_MODE_SOFT));
  // Soft edges: the blur spreads beyond the picture.
  const D2D1_RECT_L b = D2DImageBoundsL(out);
  EXPECT_LT(b.left, 0);
  EXPECT_GT(b.right, 40);
}

TEST_F(EffectPropertyTest, EachNameSetsItsEffectFromTheIntensityCentreAndRadii) {
  TEffectProbe e;
  // The sides 300 and 400 have a diagonal of 500, which makes the automatic radius a round 250.
  const ID2D1Bitmap picture = Blank(300, 400);  // half-diagonal 250
  auto f = [](const ID2D1Effect& AEffect, uint32_t AIndex) { return AEffect->GetValue<float>(AIndex); };
  auto v2 = [](const ID2D1Effect& AEffect, uint32_t AIndex) { return AEffect->GetValue<D2D1_VECTOR_2F>(AIndex); };
  // Draws at the centre 100, 120, which is not the picture's middle, so a centre taken from the
  // picture would be noticed. A radius of 0 asks for the automatic one. The probe is shared by all
  // draws, so every value read below must come after the draw that sets it.
  auto draw = [&](const char* AName, float AIntensity, float ARadiusout = 0, float ARadiusin = 0) {
    e.SetEffectName(QString::fromLatin1(AName));
    e.SetIntensity(AIntensity);
    const ID2D1Image out = e.Draw(picture, 100, 120, true, ARadiusout, ARadiusin);
    EXPECT_NE(out, picture) << AName;
    EXPECT_NE(out, nullptr) << AName;
  };

  draw("Gaussian Blur", 0.5f);
  EXPECT_FLOAT_EQ(f(e.blureffect, D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 10);

  // The angle is turned into Direct2D's as 90 minus the property's: 90 becomes 0 here and 0
  // becomes 90 below. The deviation is again 20 times the intensity, 0.25 * 20 = 5.
  e.SetAngle(90);
  draw("Directional Blur", 0.25f);
  EXPECT_FLOAT_EQ(f(e.dirblureffect, D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION), 5);
  EXPECT_FLOAT_EQ(f(e.dirblureffect, D2D1_DIRECTIONALBLUR_PROP_ANGLE), 0);
  EXPECT_EQ(e.dirblureffect->GetValue<uint32_t>(D2D1_DIRECTIONALBLUR_PROP_BORDER_MODE),
            uint32_t(D2D1_BORDER_MODE_SOFT));
  e.SetAngle(0);
  draw("Directional Blur", 0.25f);
  EXPECT_FLOAT_EQ(f(e.dirblureffect, D2D1_DIRECTIONALBLUR_PROP_ANGLE), 90);

  draw("Pixelate", 0.3f);
  // The size is 20 times the intensity, 0.3 * 20 = 6.
  EXPECT_FLOAT_EQ(f(e.pixelateeffect, 0), 6);
  // The maximum size keeps what the instance has had since its creation.
  EXPECT_EQ(f(e.pixelateeffect, 1), 0.f);

  draw("Grayscale", 0.7f);
  EXPECT_FLOAT_EQ(f(e.grayscaleeffect, 0), 0.7f);

  draw("Genie", 0.4f);
  EXPECT_FLOAT_EQ(f(e.genieeffect, 0), 0.4f);
  EXPECT_FLOAT_EQ(f(e.genieeffect, 1), 0.9f);

  // The factor is 1 / (5 * intensity + 1): intensity 0 gives 1, which leaves the size alone, and
  // intensity 1 gives 1/6.
  draw("Magnify", 0);
  EXPECT_FLOAT_EQ(f(e.magnifyeffect, 0), 1);
  draw("Magnify", 1);
  EXPECT_FLOAT_EQ(f(e.magnifyeffect, 0), 1.f / 6);
  EXPECT_EQ(v2(e.magnifyeffect, 1), (D2D1_VECTOR_2F{100, 120}));
  EXPECT_EQ(f(e.magnifyeffect, 2), 0.f);

  draw("Swirl", 0.5f, 0, 12);
  EXPECT_FLOAT_EQ(f(e.swirleffect, 0), 12);
  EXPECT_EQ(v2(e.swirleffect, 1), (D2D1_VECTOR_2F{100, 120}));
  // With an outer radius of 0 the half-diagonal of 250 is used; the draw with 80 below shows that
  // a given radius wins over it.
  EXPECT_FLOAT_EQ(f(e.swirleffect, 2), 250);
  EXPECT_FLOAT_EQ(f(e.swirleffect, 3), 12);
  draw("Swirl", 0.5f, 80, 0);
  EXPECT_FLOAT_EQ(f(e.swirleffect, 2), 80);

  draw("Fisheye Lens", 0.6f, 0, 5);
  EXPECT_FLOAT_EQ(f(e.fisheyelensffect, 0), 0.6f);
  EXPECT_EQ(v2(e.fisheyelensffect, 1), (D2D1_VECTOR_2F{100, 120}));
  EXPECT_FLOAT_EQ(f(e.fisheyelensffect, 2), 250);
  EXPECT_FLOAT_EQ(f(e.fisheyelensffect, 3), 5);

  // The outer radius is passed as 60 here, so the automatic 250 must not appear.
  draw("Radial Blur", 0.2f, 60);
  EXPECT_FLOAT_EQ(f(e.radialblureffect, 0), 0.2f);
  EXPECT_EQ(v2(e.radialblureffect, 1), (D2D1_VECTOR_2F{100, 120}));
  EXPECT_FLOAT_EQ(f(e.radialblureffect, 2), 60);

  draw("Spin Blur", 0.5f);
  EXPECT_FLOAT_EQ(f(e.spinblureffect, 0), 1.57f);  // 3.14, not pi
  EXPECT_EQ(v2(e.spinblureffect, 1), (D2D1_VECTOR_2F{100, 120}));
  EXPECT_FLOAT_EQ(f(e.spinblureffect, 2), 250);

  draw("Dissolve", 1);
  EXPECT_FLOAT_EQ(f(e.dissolveeffect, 0), 0.35f);
  // The noise is square, with twice the picture's longer side: 2 * 400 = 800.
  EXPECT_EQ(v2(e.turbulenceeffect, D2D1_TURBULENCE_PROP_SIZE), (D2D1_VECTOR_2F{800, 800}));
  EXPECT_EQ(v2(e.turbulenceeffect, D2D1_TURBULENCE_PROP_BASE_FREQUENCY), (D2D1_VECTOR_2F{0.6f, 0.6f}));
}

TEST_F(EffectPropertyTest, LargePicturesTakeTheRadiusAndNoiseSizeFromTheCentre) {
  TEffectProbe e;
  // In the two smaller rows the radius is the half-diagonal, about 1101.5 and 734.3. In the two
  // larger ones it is twice the larger centre coordinate and the noise four times: the centre at
  // 1000 gives 2000 and 4000. The half-diagonal of 4000 x 300 would be about 2005.6, which the
  // tolerance of 0.01 tells apart.
  struct TRow {
    const char* Name;
    int W, H;
    float Cx, Cy;
    float Radius, Noise;
  } const rows[] = {
      {"full HD: the half-diagonal", 1920, 1080, 960, 540, float(std::sqrt(1920.0 * 1920 + 1080.0 * 1080) / 2), 3840},
      {"720p", 1280, 720, 640, 360, float(std::sqrt(1280.0 * 1280 + 720.0 * 720) / 2), 2560},
      {"4K: twice the centre's larger coordinate", 3840, 2160, 1920, 1080, 3840, 7680},
      {"wider than 3840, centre off the middle", 4000, 300, 1000, 150, 2000, 4000},
  };
  for (const TRow& row : rows) {
    QImage img(row.W, row.H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    const ID2D1Bitmap picture = D2DContext->CreateBitmapFromImage(img);
    e.SetEffectName(QStringLiteral("Swirl"));
    // The result is not used; drawing is what puts the radius into the effect.
    e.Draw(picture, row.Cx, row.Cy, true, 0, 0);
    EXPECT_NEAR(e.swirleffect->GetValue<float>(2), row.Radius, 1e-2) << row.Name;
    e.SetEffectName(QStringLiteral("Dissolve"));
    e.Draw(picture, row.Cx, row.Cy, true, 0, 0);
    EXPECT_EQ(e.turbulenceeffect->GetValue<D2D1_VECTOR_2F>(D2D1_TURBULENCE_PROP_SIZE),
              (D2D1_VECTOR_2F{row.Noise, row.Noise}))
        << row.Name;
  }
}

TEST_F(EffectPropertyTest, ColorizeLaysTheColourOverThePictureWithTheIntensityAsWeight) {
  TEffectProbe e;
  e.SetEffectName(QStringLiteral("Colorize"));
  e.SetIntensity(0.5f);
  e.SetColor(0xFF0000);  // blue: red is the low byte
  const ID2D1Bitmap picture = Blank(20, 20);
  // Premultiplied by the intensity: full blue times 0.5 in the third place and the weight itself
  // as alpha.
  const D2D1_VECTOR_4F flood{0, 0, 0.5f, 0.5f};

  // Alone: the colour, whatever the picture.
  const ID2D1Image alone = e.Draw(picture, 10, 10, false, 0, 0);
  EXPECT_EQ(e.colorizeeffect->GetValue<D2D1_VECTOR_4F>(D2D1_FLOOD_PROP_COLOR), flood);
  // An alpha of 0.5 is 127.5 of 255, hence 128 with a tolerance of 1 for rounding.
  const uint32_t c = D2DRealizeImage(alone, {0, 0, 20, 20}).At(5, 5);
  EXPECT_NEAR(A(c), 128, 1);
  EXPECT_EQ(R(c) + G(c), 0);
  EXPECT_GT(B(c), 0);
  EXPECT_EQ(D2DRealizeImage(alone, {500, 500, 501, 501}).At(500, 500), c);  // a flood has no edge

  // Over the white picture: white shows through half.
  const uint32_t over = D2DRealizeImage(e.Draw(picture, 10, 10, true, 0, 0), {0, 0, 20, 20}).At(5, 5);
  // The flood covers half and the opaque white fills the rest, so alpha is full again. Red and
  // green come from the white alone, 255 * 0.5, while blue gets a share from both.
  EXPECT_EQ(A(over), 255);
  EXPECT_NEAR(R(over), 128, 1);
  EXPECT_NEAR(G(over), 128, 1);
  EXPECT_GT(B(over), R(over));
}

TEST_F(EffectPropertyTest, NamesOutsideTheCatalogueAreKeptAndDrawNothing) {
  const ID2D1Bitmap picture = Blank(20, 20);
  // Names are matched exactly: a change of case or a trailing space is enough to make one unknown.
  for (const char* name : {"gaussian blur", "GAUSSIAN BLUR", "Gaussian blur", "Sepia", "", "Gaussian Blur "}) {
    TKPropEffect e;
    e.SetEffectName(QString::fromLatin1(name));
    e.SetIntensity(1);
    // The very same picture comes back, not a copy of it, even at full intensity.
    EXPECT_EQ(e.Draw(picture, 10, 10, true, 0, 0), picture) << name;
  }

  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromXML("<Transformation><Property Type=\"15\" EffectName=\"Oil Paint\"/></Transformation>"));
  TKPropEffect e;
  e.OpenFromXML(doc.DocumentElement().ChildNode(QStringLiteral("Property")), false);
  EXPECT_EQ(e.EffectName(), QStringLiteral("Oil Paint"));
  EXPECT_EQ(e.Draw(picture, 10, 10, true, 0, 0), picture);
  TXmlDocument saved;
  e.SaveToXML(saved.CreateRoot(QStringLiteral("Transformation")));
  // The unknown name survives loading and saving, so a project that uses it does not lose it here.
  EXPECT_TRUE(saved.SaveToXML().contains("EffectName=\"Oil Paint\""));

  // Without its effects every name gives the picture back.
  const ID2D1DeviceContext context = D2DContext;
  D2DContext = nullptr;
  TKPropEffect bare;
  D2DContext = context;
  for (const TKEffectInfo& info : EffectCatalogue) {
    bare.SetEffectName(info.Name);
    EXPECT_EQ(bare.Draw(picture, 10, 10, true, 0, 0), picture) << info.Name.data();
  }
}

TEST_F(EffectPropertyTest, IntensitiesOutOfRangeFromAProjectDrawWithoutFailing) {
  // Magnify divides by 5 × intensity + 1, which is 0 at -0.2.
  const ID2D1Bitmap picture = Card();
  // Reaches 20 pixels beyond the card on each side, so whatever an effect spreads outside the
  // picture is read as well.
  const D2D1_RECT_L r{-20, -20, 180, 120};
  for (const char* intensity : {"-0.2", "-5", "1e30", "40"}) {
    for (const TKEffectInfo& info : EffectCatalogue) {
      TXmlDocument doc;
      // The values go in through XML, the way a project file brings them, together with an angle
      // far outside any circle.
      const QByteArray text = QByteArray("<Transformation><Property EffectName=\"") + info.Name.data() +
                              "\" Intensity=\"" + intensity + "\" Angle=\"1e20\"/></Transformation>";
      TKPropEffect e;
      e.OpenFromXML(ReadBack(doc, text), false);
      const TD2DPixels p = D2DRealizeImage(e.Draw(picture, 80, 50, true, 0, 0), r);
      // A coarse grid of 29 columns and 16 rows is enough to find bad pixels and keeps the 48
      // pictures quick to check.
      for (int y = r.top; y < r.bottom; y += 9)
        for (int x = r.left; x < r.right; x += 7) {
          const uint32_t px = p.At(x, y);
          // In premultiplied pixels no colour may exceed its alpha, which holds for any valid
          // result, so no expected picture is needed for these values.
          ASSERT_LE(std::max({R(px), G(px), B(px)}), A(px)) << info.Name.data() << " at " << intensity;
        }
    }
  }
}

TEST_F(EffectPropertyTest, BetweenKeyframesTheEarlierEffectHoldsAndItsIntensityMovesOrFades) {
  TKPropEffect a, b;
  a.SetEffectName(QStringLiteral("Swirl"));
  a.SetIntensity(0.8f);
  a.SetAngle(40);
  a.SetColor(0x0000FF);
  b.SetEffectName(QStringLiteral("Pixelate"));
  b.SetIntensity(0.4f);
  b.SetAngle(0);
  b.SetColor(0x00FF00);
  b.SetInvert(true);
  // At a quarter of the way, both checked gives 0.8 - 0.4 * 0.25 = 0.7 and an angle of 40 - 10 =
  // 30. Only the earlier gives 0.8 * 0.75 = 0.6, only the later 0.4 * 0.25 = 0.1, each with its
  // own angle. The colour is not mixed in any row.
  struct TRow {
    const char* Name;
    bool A, B;
    const char* Effect;
    float Intensity, Angle;
    TColor Color;
    bool Invert;
  } const rows[] = {
      {"both: numbers move, the name holds", true, true, "Swirl", 0.7f, 30, 0x0000FF, false},
      {"only the earlier: it fades out", true, false, "Swirl", 0.6f, 40, 0x0000FF, false},
      {"only the later: it fades in", false, true, "Pixelate", 0.1f, 0, 0x00FF00, true},
      {"neither: nothing written", false, false, "Genie", 5, 6, 0x070707, true},
  };
  for (const TRow& row : rows) {
    a.SetChecked(row.A);
    b.SetChecked(row.B);
    TKPropEffect d;
    // The target starts with values that neither keyframe has, apart from the invert flag, so a
    // field left unwritten shows, and the last row can prove that nothing was touched.
    d.SetEffectName(QStringLiteral("Genie"));
    d.SetIntensity(5);
    d.SetAngle(6);
    d.SetColor(0x070707);
    d.SetInvert(true);
    a.EaseTo(0.25f, &b, &d);
    EXPECT_EQ(d.EffectName(), QString::fromLatin1(row.Effect)) << row.Name;
    EXPECT_FLOAT_EQ(d.Intensity(), row.Intensity) << row.Name;
    EXPECT_FLOAT_EQ(d.Angle(), row.Angle) << row.Name;
    EXPECT_EQ(d.Color(), row.Color) << row.Name;
    EXPECT_EQ(d.Invert(), row.Invert) << row.Name;
  }
}

TEST_F(EffectPropertyTest, TheXmlFormKeepsEveryValueInItsOrder) {
  TKPropEffect e;
  e.SetChecked(true);
  e.SetEffectName(QStringLiteral("Directional Blur"));
  e.SetIntensity(0.35f);
  e.SetAngle(-20);
  e.SetColor(0x102030);
  e.SetInvert(true);
  TXmlDocument doc;
  e.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  const QByteArray text = doc.SaveToXML();
  // The attributes are compared as one string because their order counts too. The colour is
  // written in decimal: 0x102030 is 16 * 65536 + 32 * 256 + 48 = 1056816.
  EXPECT_TRUE(
      text.contains("<Property Type=\"15\" Version=\"1\" UseCheckBox=\"true\" Checked=\"true\" "
                    "Expanded=\"false\" EffectName=\"Directional Blur\" Intensity=\"0.35\" Angle=\"-20\" "
                    "Color=\"1056816\" Invert=\"true\"/>"))
      << text.data();
  TXmlDocument back;
  TKPropEffect r;
  r.OpenFromXML(ReadBack(back, text), false);
  EXPECT_TRUE(r.GetChecked());
  EXPECT_EQ(r.EffectName(), e.EffectName());
  EXPECT_EQ(r.Intensity(), e.Intensity());
  EXPECT_EQ(r.Angle(), e.Angle());
  EXPECT_EQ(r.Color(), e.Color());
  EXPECT_TRUE(r.Invert());

  // Missing attributes leave the values as they are.
  TXmlDocument part;
  // Loads into the property that already holds the values from above, so the kept name and angle
  // are not just defaults. The intensity of 2 also shows that loading does not limit it to 1.
  r.OpenFromXML(ReadBack(part, "<Transformation><Property Intensity=\"2\"/></Transformation>"), false);
  EXPECT_EQ(r.Intensity(), 2.f);
  EXPECT_EQ(r.EffectName(), e.EffectName());
  EXPECT_EQ(r.Angle(), -20.f);
}

TEST_F(EffectPropertyTest, PicturesOfTheTwelveEffectsAtTheDefaultAndAtHalfIntensity) {
  // Left: the effect at the default intensity 0.1; right: at 0.5. Each panel is clipped to the
  // card, as a painter clips to the object; the centre is the card's.
  const ID2D1Bitmap card = Card();
  const D2D1_RECT_F cardRect{0, 0, 160, 100};
  for (const TKEffectInfo& info : EffectCatalogue) {
    D2D1_BITMAP_PROPERTIES1 props;
    // Direct2D only accepts a bitmap as a target if it was created with this option.
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    // Two cards of 160 pixels with a gap of 20 between them make the width of 340.
    const ID2D1Bitmap target = D2DContext->CreateBitmap({340, 100}, nullptr, 0, props);
    D2DContext->SetTarget(target);
    D2DContext->BeginDraw();
    D2DContext->Clear({1, 1, 1, 1});
    int panel = 0;
    for (const float intensity : {0.1f, 0.5f}) {
      // A fresh property for each panel, so the second picture cannot depend on values left by the
      // first.
      TKPropEffect e;
      e.SetEffectName(info.Name);
      e.SetIntensity(intensity);
      const ID2D1Image out = e.Draw(card, 80, 50, true, 0, 0);
      // The first panel starts at 0 and the second at 180, the card's width plus the gap.
      const D2D1_POINT_2F at{float(180 * panel++), 0};
      D2DContext->DrawImage(out, &at, &cardRect);
    }
    // Direct2D reports errors from the drawing calls only here, so this check covers everything
    // since BeginDraw.
    EXPECT_EQ(D2DContext->EndDraw(), S_OK);
    // The context is shared by all tests, so the target is taken out again before the next effect
    // or test uses it.
    D2DContext->SetTarget(nullptr);
    // The file name comes from the catalogue, "Gaussian Blur" giving effect-gaussian-blur, so
    // renaming an effect also means renaming its stored picture.
    QString name = QStringLiteral("effect-") + QString(info.Name).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    EXPECT_TRUE(MatchesGolden(target->Image().copy(), name)) << info.Name.data();
  }
}
