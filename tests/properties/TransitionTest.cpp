// Transitions: the catalogue, the defaults, what each name sets on its effect coming in and going
// out, the start and end states, the custom movement, the flip's direction rule, names that leave
// the picture alone, effects made once on first use, the XML form, and a contact sheet of every
// name for a person to look at.

#include <QPainter>
#include <cmath>

#include "CustomEffectsOnce.h"
#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKEasing.h"
#include "foundation/UKSettings.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropTransition.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Every test runs with graphics started, the custom effects registered and a default duration of
// 500. Settings is a global, so the fixture copies it whole and puts the copy back afterwards,
// which lets a test change the default duration without affecting the next one.
class TransitionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The flag outlives a single test, so a run of many tests does not start the graphics again
    // once they are ready.
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
    QString code;
    // The custom effects have to be known to Direct2D before a transition tries to create one. A
    // fatal assertion here skips the test body, and code is printed with the failure.
    ASSERT_TRUE(RegisterCustomEffectsOnce(&code)) << code.toStdString();
    // The copy is taken before the duration is overwritten. The other way round, TearDown would
    // put 500 back instead of the earlier value.
    Saved = Settings;
    Settings.DefaultTransitionDuration = 500;
  }
  void TearDown() override { Settings = Saved; }
  TKSettings Saved;
};

// A transition with its effects in reach.
template <class T>
struct TProbe : T {
  using T::blureffect;
  using T::circulareffect;
  using T::dirblureffect;
  using T::dissolveeffect;
  using T::fisheyelensffect;
  using T::flipeffect;
  using T::genieeffect;
  using T::magnifyeffect;
  using T::pixelateeffect;
  using T::pusheffect;
  using T::radialblureffect;
  using T::spinblureffect;
  using T::swirleffect;
  using T::turbulenceeffect;
  // Returns the effects in a fixed order, with an empty entry where one has not been made yet. The
  // position matters: the reuse test skips index 3, which is blureffect, so inserting or moving an
  // entry means changing that number too.
  std::vector<ID2D1Effect> Effects() const {
    return {circulareffect,   pusheffect,       flipeffect,       blureffect,    dirblureffect,
            pixelateeffect,   dissolveeffect,   turbulenceeffect, magnifyeffect, swirleffect,
            fisheyelensffect, radialblureffect, spinblureffect,   genieeffect};
  }
};
using TInProbe = TProbe<TKPropTransitionIn>;

// Gathers what Draw hands back through its four output references, so that a test can check one
// frame as a whole.
struct TResult {
  D2D1_MATRIX_3X2_F Transform;
  float Opacity = 0, Rotation = 0;
  ID2D1Image Output;
};

// The picture is 200 x 100 in a project of 640 x 360 unless a test says otherwise.
TResult DrawAt(TKPropTransition& ATransition, TKPropertyType AKind, const ID2D1Image& AInput, float APos,
               float APosX = 0, float APosY = 0, float AWidth = 200, float AHeight = 100, float AProjW = 640,
               float AProjH = 360) {
  TResult r;
  r.Transform = D2D1_MATRIX_3X2_F::Scale(7, 7);  // anything but the identity, to see it reset
  // No test expects -3 as an opacity or a rotation, so an output that Draw leaves unwritten fails
  // the comparison instead of passing by luck.
  r.Opacity = r.Rotation = -3;
  ATransition.Draw(AKind, AInput, APos, APosX, APosY, AWidth, AHeight, AProjW, AProjH, r.Transform, r.Opacity,
                   r.Rotation, r.Output);
  return r;
}

// One flat colour is enough where a test reads effect properties or alpha. With the default opaque
// white, a pixel that is not at alpha 255 was changed by the transition.
ID2D1Bitmap Plain(int AWidth, int AHeight, QColor AColor = Qt::white) {
  QImage img(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(AColor);
  return D2DContext->CreateBitmapFromImage(img);
}

// A test card with lines and shapes, so every transition shows.
ID2D1Bitmap Card(int AWidth, int AHeight) {
  QImage img(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(245, 240, 225));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 30, 30), 2));
  for (int x = 8; x < AWidth; x += 16) p.drawLine(x, 0, x, AHeight);
  for (int y = 8; y < AHeight; y += 16) p.drawLine(0, y, AWidth, y);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(210, 40, 40));
  p.drawEllipse(QPointF(AWidth * 0.3, AHeight * 0.5), AHeight * 0.3, AHeight * 0.3);
  p.setBrush(QColor(40, 120, 220));
  p.drawRect(QRectF(AWidth * 0.58, AHeight * 0.15, AWidth * 0.3, AHeight * 0.35));
  p.setBrush(QColor(40, 170, 70));
  p.drawPolygon(QPolygonF({QPointF(AWidth * 0.6, AHeight * 0.9), QPointF(AWidth * 0.95, AHeight * 0.9),
                           QPointF(AWidth * 0.77, AHeight * 0.55)}));
  // The painter is ended first, so nothing is still drawing on the image when the bitmap is made
  // from it.
  p.end();
  return D2DContext->CreateBitmapFromImage(img);
}

// Compares exactly, with no tolerance. Even the custom transition, which computes its transform,
// must arrive at precisely scale 1 and offset 0 at its end.
bool IsIdentity(const D2D1_MATRIX_3X2_F& M) { return M == D2D1_MATRIX_3X2_F::Identity(); }

// The custom effects are read here with kinds and flags held as floats too, which is why a test
// compares the invert property with 1 or 0 rather than with a bool.
float F(const ID2D1Effect& AEffect, uint32_t AIndex) { return AEffect->GetValue<float>(AIndex); }
D2D1_VECTOR_2F V2(const ID2D1Effect& AEffect, uint32_t AIndex) { return AEffect->GetValue<D2D1_VECTOR_2F>(AIndex); }
D2D1_VECTOR_3F V3(const ID2D1Effect& AEffect, uint32_t AIndex) { return AEffect->GetValue<D2D1_VECTOR_3F>(AIndex); }
D2D1_VECTOR_4F V4(const ID2D1Effect& AEffect, uint32_t AIndex) { return AEffect->GetValue<D2D1_VECTOR_4F>(AIndex); }

// Realizes a single pixel, since the right and bottom of the rectangle are exclusive, and shifts
// the top byte down: 0xFF000000 gives 255. Each call runs the effect chain again, so tests that
// look at many pixels realize the whole picture once instead.
int Alpha(const ID2D1Image& AImage, int x, int y) {
  return int(D2DRealizeImage(AImage, {x, y, x + 1, y + 1}).At(x, y) >> 24);
}

// Circular effect property indexes.
constexpr uint32_t cType = 0, cCenter = 2, cRadius = 3, cBorderWidth = 4, cInvert = 5, cRect = 6, cBorderType = 7,
                   cRed = 8, cGreen = 9, cBlue = 10;

// The document is passed in by the caller so that it is still alive while the returned node is
// being read. A text that does not parse is reported, but the test carries on.
TXmlNode ReadBack(TXmlDocument& ADocument, const QByteArray& AText) {
  EXPECT_TRUE(ADocument.LoadFromXML(AText));
  return ADocument.DocumentElement().ChildNode(QStringLiteral("Property"));
}

}  // namespace

// Joins the names in catalogue order with a bar after each, so one comparison per list catches a
// name that is missing, added, moved or offered in the wrong place.
TEST_F(TransitionTest, TheCatalogueOffersEachNameWhereItBelongs) {
  QString in, out, obj;
  for (const TKTransitionInfo& info : TransitionCatalogue) {
    if (info.AllowIn) in += QString(info.Name) + QLatin1Char('|');
    if (info.AllowOut) out += QString(info.Name) + QLatin1Char('|');
    if (info.AllowObj) obj += QString(info.Name) + QLatin1Char('|');
  }
  // These ten names close all three lists in the same order; what differs between in, out and
  // object transitions comes before them.
  const QString shared =
      QStringLiteral("Slide|Flip|Radial Blur|Spin Blur|Pixelate|Dissolve|Genie|Swirl|Magnify|Fisheye Lens|");
  EXPECT_EQ(in,
            QStringLiteral("Zoom In|Custom|Circle Open|Circle Close|Rectangle Open|Rectangle Close|Reveal|") + shared);
  EXPECT_EQ(out,
            QStringLiteral("Zoom Out|Custom|Circle Open|Circle Close|Rectangle Open|Rectangle Close|Wipe|") + shared);
  EXPECT_EQ(obj, QStringLiteral("Custom In|Custom Out|Circle Open|Circle Close|Rectangle Open|Rectangle Close|"
                                "Reveal|") +
                     shared);
}

TEST_F(TransitionTest, NewTransitionsTakeTheDefaultDurationUnlessItIsTooShortToSee) {
  struct TRow {
    int32_t Default;
    bool Checked;
    int32_t Duration;
  } const rows[] = {{500, true, 500}, {100, true, 100}, {99, false, 500}, {0, false, 500}, {-20, false, 500}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Default);
    // The setting is changed before the two transitions are constructed, because they take their
    // duration from it when new.
    Settings.DefaultTransitionDuration = row.Default;
    TKPropTransitionIn in;
    TKPropTransitionOut out;
    EXPECT_EQ(in.PropType(), ptTrIn);
    EXPECT_EQ(out.PropType(), ptTrOut);
    for (const TKPropTransition* t : {static_cast<TKPropTransition*>(&in), static_cast<TKPropTransition*>(&out)}) {
      EXPECT_TRUE(t->UseCheckBox());
      EXPECT_EQ(t->GetChecked(), row.Checked);
      EXPECT_EQ(t->Duration(), row.Duration);
      EXPECT_FALSE(t->Expanded());
      EXPECT_EQ(t->Name(), QStringLiteral("Custom"));
      EXPECT_EQ(t->BorderSize(), 10.f);
      EXPECT_EQ(t->Direction(), 1);
      EXPECT_EQ(t->Scale(), 1.f);
      EXPECT_TRUE(t->Fade());
    }
  }
  // The object transition departs from the other two: it starts as Custom In, has no check box and
  // is expanded.
  TKPropTransitionObj obj;
  EXPECT_EQ(obj.PropType(), ptTransitionObj);
  EXPECT_EQ(obj.Name(), QStringLiteral("Custom In"));
  EXPECT_FALSE(obj.UseCheckBox());
  EXPECT_TRUE(obj.Expanded());
}

TEST_F(TransitionTest, InTransitionsStartInTheirStartStateAndEndWholeAndOutTransitionsRunBack) {
  const ID2D1Bitmap picture = Plain(200, 100);
  // The distance from the centre (100, 50) to a corner, about 111.8. A circle of this radius just
  // covers the picture.
  const float rmax = float(std::hypot(100.0, 50.0));
  struct TRow {
    const char* Name;
    TKPropertyType Kind;
    float Pos;
    std::function<void(TInProbe&, const TResult&)> Check;
  };
  // Builds a check for the expected radius and invert flag. The inner lambda captures by value
  // because it runs long after this call has returned. Invert 0 shows the inside of the circle,
  // invert 1 shows what lies outside it.
  auto radius = [](float AValue, float AInvert) {
    return [=](TInProbe& t, const TResult& r) {
      EXPECT_EQ(r.Output, t.circulareffect->GetOutput());
      EXPECT_FLOAT_EQ(F(t.circulareffect, cRadius), AValue);
      EXPECT_EQ(F(t.circulareffect, cInvert), AInvert);
    };
  };
  auto rect = [](D2D1_VECTOR_4F AValue) {
    return [=](TInProbe& t, const TResult&) { EXPECT_EQ(V4(t.circulareffect, cRect), AValue); };
  };
  auto pixels = [](float AValue) {
    return [=](TInProbe& t, const TResult&) { EXPECT_FLOAT_EQ(F(t.pixelateeffect, 0), AValue); };
  };
  // The empty rectangle has left equal to right, so it has no width and sits on the right edge.
  // With the default direction 1 a reveal grows from there towards the left until it is whole.
  const D2D1_VECTOR_4F empty{200, 0, 200, 100}, whole{0, 0, 200, 100};
  // Circle Open has the same radii in and out and differs in the invert flag alone; Circle Close
  // runs the radii the other way. The 10 in the Pixelate rows is the default border size acting as
  // the strength.
  const TRow rows[] = {
      {"Circle Open", ptTrIn, 0, radius(0, 0)},
      {"Circle Open", ptTrIn, 1, radius(rmax, 0)},
      {"Circle Open", ptTrOut, 0, radius(0, 1)},     // a hole of nothing
      {"Circle Open", ptTrOut, 1, radius(rmax, 1)},  // a hole as large as the picture
      {"Circle Close", ptTrIn, 0, radius(rmax, 1)},
      {"Circle Close", ptTrIn, 1, radius(0, 1)},  // a hole of nothing
      {"Circle Close", ptTrOut, 0, radius(rmax, 0)},
      {"Circle Close", ptTrOut, 1, radius(0, 0)},
      {"Reveal", ptTrIn, 0, rect(empty)},
      {"Reveal", ptTrIn, 1, rect(whole)},
      {"Wipe", ptTrOut, 0, rect(whole)},
      {"Wipe", ptTrOut, 1, rect({0, 0, 0, 100})},  // leaves to the left: its right edge runs to 0
      {"Pixelate", ptTrIn, 0, pixels(10)},
      {"Pixelate", ptTrIn, 1, pixels(0)},
      {"Pixelate", ptTrOut, 0, pixels(0)},
      {"Pixelate", ptTrOut, 1, pixels(10)},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Name) + (row.Kind == ptTrIn ? " in at " : " out at ") + std::to_string(row.Pos));
    // A new transition for each row, so the properties read by the check come from this one frame
    // and not from an earlier row.
    TInProbe t;
    t.SetName(QString::fromLatin1(row.Name));
    const TResult r = DrawAt(t, row.Kind, picture, row.Pos);
    EXPECT_TRUE(IsIdentity(r.Transform));
    EXPECT_EQ(r.Opacity, 1);
    EXPECT_EQ(r.Rotation, 0);
    row.Check(t, r);
  }

  // The custom transition: from FScale just past the project's right edge (plus twice the blur)
  // and faded out, to the picture in place.
  TInProbe custom;
  custom.SetScale(0.5f);
  custom.SetMoveDirection(1);
  // Works out to 320 + 100 + 20 - 30 = 410. The picture already stands 30 right of the project
  // centre, so that part is taken off and the start is the same point of the project wherever the
  // picture is placed.
  const float posX = 30, start = 640 / 2 + 200 / 2 + 2 * 10 - posX;
  TResult r = DrawAt(custom, ptTrIn, picture, 0, posX, 40);
  // Scale comes first and translation second, so the offset is not scaled. The vertical position
  // of 40 plays no part in a horizontal movement.
  EXPECT_EQ(r.Transform, D2D1_MATRIX_3X2_F::Scale(0.5f, 0.5f) * D2D1_MATRIX_3X2_F::Translation(start, 0));
  EXPECT_EQ(r.Opacity, 0);
  r = DrawAt(custom, ptTrIn, picture, 1, posX, 40);
  EXPECT_TRUE(IsIdentity(r.Transform));
  EXPECT_EQ(r.Opacity, 1);
  // Going out it leaves the other way: to beyond the left edge.
  r = DrawAt(custom, ptTrOut, picture, 1, posX, 40);
  // The offset is -320 - 100 - 20 - 30 = -470. The picture's own position is subtracted here as
  // well, so this is not simply the negative of the 410 used coming in.
  EXPECT_EQ(r.Transform,
            D2D1_MATRIX_3X2_F::Scale(0.5f, 0.5f) * D2D1_MATRIX_3X2_F::Translation(-640 / 2 - 100 - 20 - posX, 0));
  EXPECT_EQ(r.Opacity, 0);

  // Past its end a transition stays in its end state.
  TInProbe late;
  late.SetName(QStringLiteral("Pixelate"));
  // A progress of 1.7 acts as 1. Without that limit the strength left would be (1 - 1.7) * 10 = -7
  // instead of 0.
  DrawAt(late, ptTrIn, picture, 1.7f);
  EXPECT_EQ(F(late.pixelateeffect, 0), 0.f);
  // A progress that is not a number falls back to the start state, where the full default strength
  // of 10 applies.
  DrawAt(late, ptTrIn, picture, std::nanf(""));
  EXPECT_EQ(F(late.pixelateeffect, 0), 10.f);
}

TEST_F(TransitionTest, CirclesOpenAndCloseOnTheRightSideAndACornerCentreOpensToTheFarCorner) {
  // The visible disc or hole at half way, seen at the centre and at a corner.
  const ID2D1Bitmap picture = Plain(200, 100);
  // Centre and Corner say whether that spot is fully visible at half way. There the radius is
  // about 55.9, while the pixel at (2, 2) is about 109 from the centre, so the two spots lie
  // clearly on opposite sides of the edge.
  struct TRow {
    const char* Name;
    TKPropertyType Kind;
    bool Centre, Corner;
  } const rows[] = {
      {"Circle Open", ptTrIn, true, false},    // a growing disc
      {"Circle Close", ptTrIn, false, true},   // a shrinking hole
      {"Circle Close", ptTrOut, true, false},  // the disc shrinks to nothing
      {"Circle Open", ptTrOut, false, true},   // a growing hole
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Name) + (row.Kind == ptTrIn ? " in" : " out"));
    TKPropTransitionIn t;
    t.SetName(QString::fromLatin1(row.Name));
    // With no border, the alpha at the two spots comes from the cut alone.
    t.SetBorderSize(0);
    const TResult r = DrawAt(t, row.Kind, picture, 0.5f);
    EXPECT_EQ(Alpha(r.Output, 100, 50) == 255, row.Centre);
    EXPECT_EQ(Alpha(r.Output, 2, 2) == 255, row.Corner);
    // Together with the line above this rules out a half-transparent corner: it has to be exactly
    // 255 or exactly 0.
    EXPECT_EQ(Alpha(r.Output, 2, 2) == 0, !row.Corner);
  }

  // Centred top right, the circle reaches the bottom left corner at the end: every pixel shows.
  TInProbe t;
  t.SetName(QStringLiteral("Circle Open"));
  // The centre runs from -1 to 1 across the picture: x = (1 + 1) / 2 * 200 = 200 and y = (-1 + 1)
  // / 2 * 100 = 0.
  t.SetCenterX(1);
  t.SetCenterY(-1);
  t.SetBorderSize(0);
  const TResult r = DrawAt(t, ptTrIn, picture, 1);
  EXPECT_EQ(V2(t.circulareffect, cCenter), (D2D1_VECTOR_2F{200, 0}));
  // From (200, 0) the farthest corner is (0, 100), about 223.6 away. Half the diagonal, which
  // suits a centred circle, would leave the far side hidden at the end.
  EXPECT_FLOAT_EQ(F(t.circulareffect, cRadius), float(std::hypot(200.0, 100.0)));
  const TD2DPixels px = D2DRealizeImage(r.Output, {0, 0, 200, 100});
  // Counting gives one result for 20000 pixels instead of one failure for each. The tightest one
  // is at the bottom left, whose middle (0.5, 99.5) lies about 222.9 from the centre, just inside
  // the radius.
  int hidden = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) hidden += (px.At(x, y) >> 24) != 255;
  EXPECT_EQ(hidden, 0);
  // Half way the far corner is still hidden, the near one shown.
  const TResult half = DrawAt(t, ptTrIn, picture, 0.5f);
  // The radius is now about 111.8. Pixel (1, 98) is about 222 away and hidden; pixel (198, 1) is
  // about 2 away and shown.
  EXPECT_EQ(Alpha(half.Output, 1, 98), 0);
  EXPECT_EQ(Alpha(half.Output, 198, 1), 255);
}

TEST_F(TransitionTest, EachGroupSetsItsEffectFromProgressStrengthCentreAndSize) {
  // In at a quarter (linear): e = 0.25; strength 20; centre (0.5, -0.5) of 200 x 100 is (150, 25).
  const ID2D1Bitmap picture = Plain(200, 100);
  // Gives each block a transition of its own with the same settings, so the expected numbers below
  // differ by name alone. The remaining share at this progress is 1 - 0.25 = 0.75, which makes the
  // remaining strength 0.75 * 20 = 15.
  auto make = [](const char* AName) {
    auto t = std::make_unique<TInProbe>();
    t->SetName(QString::fromLatin1(AName));
    t->SetBorderSize(20);
    t->SetCenterX(0.5f);
    t->SetCenterY(-0.5f);
    t->SetBorderType(2);
    // Red is 0xFF and becomes 1, green is 0x80 and becomes 128 / 255, blue is 0. Three different
    // values show a swap of channels at once.
    t->SetColor(0x0080FF);  // red in the low byte
    t->SetDirection(2);
    return t;
  };
  const D2D1_VECTOR_2F c{150, 25};
  // Checks both ends of the chain: the picture goes in as input 0 and the effect's own output
  // comes back.
  auto input0 = [&](const ID2D1Effect& AEffect, const TResult& r) {
    EXPECT_EQ(AEffect->GetInput(0), ID2D1Image(picture));
    EXPECT_EQ(r.Output, AEffect->GetOutput());
  };

  {
    SCOPED_TRACE("Circle Open");
    auto t = make("Circle Open");
    const TResult r = DrawAt(*t, ptTrIn, picture, 0.25f);
    input0(t->circulareffect, r);
    EXPECT_EQ(F(t->circulareffect, cType), 0);
    EXPECT_EQ(V2(t->circulareffect, cCenter), c);
    EXPECT_FLOAT_EQ(F(t->circulareffect, cRadius), 0.25f * float(std::hypot(150.0, 75.0)));  // to (0, 100)
    EXPECT_EQ(F(t->circulareffect, cBorderWidth), 20);
    EXPECT_EQ(F(t->circulareffect, cBorderType), 2);
    EXPECT_FLOAT_EQ(F(t->circulareffect, cRed), 1);
    EXPECT_FLOAT_EQ(F(t->circulareffect, cGreen), 128.f / 255);
    EXPECT_EQ(F(t->circulareffect, cBlue), 0);
    EXPECT_EQ(F(t->circulareffect, cInvert), 0);
  }
  {
    SCOPED_TRACE("Rectangle Close");
    auto t = make("Rectangle Close");
    const TResult r = DrawAt(*t, ptTrIn, picture, 0.25f);
    input0(t->circulareffect, r);
    EXPECT_EQ(F(t->circulareffect, cType), 1);
    // The half sizes reach to the farther sides: 150 to the left edge and 75 to the bottom. Three
    // quarters of them is 112.5 and 56.25, so the hole spans 150 ± 112.5 and 25 ± 56.25. It may
    // extend past the picture and is not clipped to it.
    EXPECT_EQ(V2(t->circulareffect, cCenter), c);
    // Half sizes 150 and 75, a hole at three quarters.
    EXPECT_EQ(V4(t->circulareffect, cRect), (D2D1_VECTOR_4F{37.5f, -31.25f, 262.5f, 81.25f}));
    EXPECT_EQ(F(t->circulareffect, cInvert), 1);
    EXPECT_EQ(F(t->circulareffect, cBorderWidth), 20);
  }
  {
    SCOPED_TRACE("Reveal and Wipe, direction down");
    auto t = make("Reveal");
    DrawAt(*t, ptTrIn, picture, 0.25f);
    EXPECT_EQ(F(t->circulareffect, cType), 4);
    EXPECT_EQ(V4(t->circulareffect, cRect), (D2D1_VECTOR_4F{0, 0, 200, 25}));
    EXPECT_EQ(F(t->circulareffect, cInvert), 0);
    // The opposite direction moves the top edge instead of the bottom one: a quarter of the
    // height, 25, has gone and the rest down to 100 still shows.
    auto w = make("Wipe");  // going out, down becomes up
    DrawAt(*w, ptTrOut, picture, 0.25f);
    EXPECT_EQ(F(w->circulareffect, cType), 5);
    EXPECT_EQ(V4(w->circulareffect, cRect), (D2D1_VECTOR_4F{0, 25, 200, 100}));
  }
  {
    SCOPED_TRACE("Slide");
    auto t = make("Slide");
    const TResult r = DrawAt(*t, ptTrIn, picture, 0.25f);
    input0(t->pusheffect, r);
    EXPECT_EQ(F(t->pusheffect, 0), 2);
    EXPECT_EQ(V2(t->pusheffect, 1), (D2D1_VECTOR_2F{200, 100}));
    EXPECT_EQ(F(t->pusheffect, 2), 1);
    EXPECT_EQ(F(t->pusheffect, 3), 20);
    EXPECT_EQ(F(t->pusheffect, 4), 0.25f);
    // Going out swaps the direction within the pairs 1 and 4, and 2 and 3: direction 3 gives 3
    // coming in but 2 going out. An unknown direction such as 9 gives 0 both ways. Progress runs
    // backwards going out, so a quarter of the way is passed as 0.75.
    for (const auto& [direction, in, out] : {std::tuple{1, 1.f, 0.f}, {4, 0.f, 1.f}, {3, 3.f, 2.f}, {9, 0.f, 0.f}}) {
      t->SetDirection(direction);
      DrawAt(*t, ptTrIn, picture, 0.25f);
      EXPECT_EQ(F(t->pusheffect, 0), in) << direction;
      DrawAt(*t, ptTrOut, picture, 0.25f);
      EXPECT_EQ(F(t->pusheffect, 0), out) << direction;
      EXPECT_EQ(F(t->pusheffect, 4), 0.75f);
    }
  }
  {
    SCOPED_TRACE("Pixelate and Genie");
    auto t = make("Pixelate");
    const TResult r = DrawAt(*t, ptTrIn, picture, 0.25f);
    input0(t->pixelateeffect, r);
    EXPECT_EQ(F(t->pixelateeffect, 0), 15);
    EXPECT_EQ(F(t->pixelateeffect, 1), 200);
    EXPECT_EQ(F(t->pixelateeffect, 2), 100);
    auto g = make("Genie");
    input0(g->genieeffect, DrawAt(*g, ptTrIn, picture, 0.25f));
    // The genie is fed the remaining share, 1 - 0.25, and so runs backwards while the picture
    // comes in.
    EXPECT_EQ(F(g->genieeffect, 0), 0.75f);
    EXPECT_FLOAT_EQ(F(g->genieeffect, 1), 0.2f);
  }
  {
    SCOPED_TRACE("Dissolve");
    auto t = make("Dissolve");
    const TResult r = DrawAt(*t, ptTrIn, picture, 0.25f);
    input0(t->dissolveeffect, r);
    EXPECT_EQ(F(t->dissolveeffect, 0), 0.25f);
    // The noise goes into the second input of the dissolve and the picture stays on the first, so
    // this name needs two effects to draw.
    EXPECT_EQ(t->dissolveeffect->GetInput(1), t->turbulenceeffect->GetOutput());
    EXPECT_EQ(V2(t->turbulenceeffect, D2D1_TURBULENCE_PROP_SIZE), (D2D1_VECTOR_2F{400, 400}));
    EXPECT_EQ(V2(t->turbulenceeffect, D2D1_TURBULENCE_PROP_BASE_FREQUENCY), (D2D1_VECTOR_2F{0.1f, 0.1f}));
  }
  {
    SCOPED_TRACE("Magnify");
    auto t = make("Magnify");
    input0(t->magnifyeffect, DrawAt(*t, ptTrIn, picture, 0.25f));
    // The divisor is 1 + 0.75 * 20 / 50 = 1.3. At progress 1 nothing of the strength remains and
    // the value returns to 1, as checked below.
    EXPECT_FLOAT_EQ(F(t->magnifyeffect, 0), 1 / 1.3f);
    EXPECT_EQ(V2(t->magnifyeffect, 1), c);
    EXPECT_EQ(F(t->magnifyeffect, 2), 0);
    DrawAt(*t, ptTrIn, picture, 1);
    EXPECT_EQ(F(t->magnifyeffect, 0), 1);
    // A strength that makes the divisor 0 gives no enlargement rather than a division by 0.
    t->SetBorderSize(-50);
    // At progress 0 the full strength applies, so the divisor is 1 + 1 * -50 / 50 = 0.
    DrawAt(*t, ptTrIn, picture, 0);
    EXPECT_EQ(F(t->magnifyeffect, 0), 1);
  }
  {
    SCOPED_TRACE("Swirl, Radial Blur, Spin Blur, Fisheye Lens");
    auto s = make("Swirl");
    input0(s->swirleffect, DrawAt(*s, ptTrIn, picture, 0.25f));
    // The remaining strength of 15 is expected as 3 here, and as 0.15 for the two blurs and the
    // lens below.
    EXPECT_EQ(F(s->swirleffect, 0), 3);
    EXPECT_EQ(V2(s->swirleffect, 1), c);
    EXPECT_EQ(F(s->swirleffect, 2), 200);
    EXPECT_EQ(F(s->swirleffect, 3), 0);
    EXPECT_EQ(F(s->swirleffect, 4), 200);
    EXPECT_EQ(F(s->swirleffect, 5), 100);
    auto rb = make("Radial Blur");
    input0(rb->radialblureffect, DrawAt(*rb, ptTrIn, picture, 0.25f));
    EXPECT_FLOAT_EQ(F(rb->radialblureffect, 0), 0.15f);
    EXPECT_EQ(V2(rb->radialblureffect, 1), c);
    EXPECT_EQ(F(rb->radialblureffect, 2), 200);
    auto sb = make("Spin Blur");
    input0(sb->spinblureffect, DrawAt(*sb, ptTrIn, picture, 0.25f));
    EXPECT_FLOAT_EQ(F(sb->spinblureffect, 0), 0.15f);
    EXPECT_EQ(V2(sb->spinblureffect, 1), c);
    EXPECT_EQ(F(sb->spinblureffect, 2), 200);
    EXPECT_EQ(F(sb->spinblureffect, 3), 200);
    EXPECT_EQ(F(sb->spinblureffect, 4), 100);
    auto fl = make("Fisheye Lens");
    input0(fl->fisheyelensffect, DrawAt(*fl, ptTrIn, picture, 0.25f));
    EXPECT_FLOAT_EQ(F(fl->fisheyelensffect, 0), 0.15f);
    EXPECT_EQ(V2(fl->fisheyelensffect, 1), c);
    EXPECT_EQ(F(fl->fisheyelensffect, 2), 200);
    EXPECT_EQ(F(fl->fisheyelensffect, 3), 0);
    // A picture of no size (never passed by the painters) reaches half its diagonal: 300 x 400 → 250.
    const ID2D1Bitmap other = Plain(300, 400);
    // The effect already exists from the frame above, so this also shows that radius and centre
    // are set anew for a different picture. With no size to scale by, the centre becomes (0, 0).
    DrawAt(*s, ptTrIn, other, 0.25f, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(F(s->swirleffect, 2), 250);
    EXPECT_EQ(V2(s->swirleffect, 1), (D2D1_VECTOR_2F{0, 0}));
  }
}

TEST_F(TransitionTest, TheEasingShapesTheProgressExceptOnTransitionObjects) {
  const ID2D1Bitmap picture = Plain(200, 100);
  const int ease = 17;  // a curve that differs from linear at the half
  const float eased = float(ApplyEasing(0.5, ease, 0, 1));
  // Guards the test itself: if the curve met the straight line at one half, eased and linear
  // progress would give the same numbers and the checks below would prove nothing.
  ASSERT_GT(std::fabs(eased - 0.5f), 0.05f);
  TInProbe in;
  TProbe<TKPropTransitionObj> obj;
  for (TKPropTransition* t : {static_cast<TKPropTransition*>(&in), static_cast<TKPropTransition*>(&obj)}) {
    t->SetName(QStringLiteral("Pixelate"));
    t->SetEase(ease);
    t->SetBorderSize(20);
  }
  // Coming in leaves (1 - eased) of the strength and going out builds up eased of it. The curve is
  // applied to the progress first and the result is then reversed; it is not the curve of the
  // reversed progress.
  DrawAt(in, ptTrIn, picture, 0.5f);
  EXPECT_FLOAT_EQ(F(in.pixelateeffect, 0), (1 - eased) * 20);
  DrawAt(in, ptTrOut, picture, 0.5f);
  EXPECT_FLOAT_EQ(F(in.pixelateeffect, 0), eased * 20);
  // The same curve is set on the object transition but has no effect: the block size is (1 - 0.5)
  // * 20 = 10.
  DrawAt(obj, ptTrIn, picture, 0.5f);
  EXPECT_FLOAT_EQ(F(obj.pixelateeffect, 0), 10);
}

TEST_F(TransitionTest, CustomTransitionsMoveScaleTurnFadeAndBlurAlongTheMovement) {
  // Picture 200 x 100 at (30, -20) in 640 x 360, blur 10; a quarter in: k = 0.75.
  const ID2D1Bitmap picture = Plain(200, 100);
  const float px = 30, py = -20, k = 0.75f;
  // X and Y are the offsets at full distance. Move 1 coming in starts at 410 and is drawn at 0.75
  // * 410 = 307.5. Move 5 starts at the project centre, which has no opposite, so in and out
  // agree. Moves 0 and 8 stay in place and get the Gaussian blur.
  struct TRow {
    int Move;
    TKPropertyType Kind;
    float X, Y;        // the start offset
    bool Directional;  // else Gaussian
    float BlurAngle;   // without spin
  } const rows[] = {
      {0, ptTrIn, 0, 0, false, 0},
      {1, ptTrIn, 320 + 100 + 20 - px, 0, true, 0},
      {4, ptTrIn, -320 - 100 - 20 - px, 0, true, 0},
      {2, ptTrIn, 0, -180 - 50 - 20 - py, true, 90},
      {3, ptTrIn, 0, 180 + 50 + 20 - py, true, 90},
      {5, ptTrIn, -px, -py, true, 0},
      {1, ptTrOut, -320 - 100 - 20 - px, 0, true, 0},  // out mirrors: 1 moves as 4
      {2, ptTrOut, 0, 180 + 50 + 20 - py, true, 90},
      {5, ptTrOut, -px, -py, true, 0},
      {8, ptTrIn, 0, 0, false, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Move) + (row.Kind == ptTrIn ? " in" : " out"));
    TInProbe t;
    t.SetMoveDirection(row.Move);
    t.SetScale(2);
    // A quarter of the way in is three quarters of the way out.
    const TResult r = DrawAt(t, row.Kind, picture, row.Kind == ptTrIn ? 0.25f : 0.75f, px, py);
    // The scale closes in on 1 along with the movement: 0.75 * (2 - 1) + 1 = 1.75.
    const float s = k * (2 - 1) + 1;
    EXPECT_EQ(r.Transform, D2D1_MATRIX_3X2_F::Scale(s, s) * D2D1_MATRIX_3X2_F::Translation(k * row.X, k * row.Y));
    EXPECT_FLOAT_EQ(r.Opacity, 0.25f);
    EXPECT_EQ(r.Rotation, 0);
    const ID2D1Effect& blur = row.Directional ? t.dirblureffect : t.blureffect;
    ASSERT_TRUE(blur);
    // The blur that is not needed must not even have been created.
    EXPECT_EQ(row.Directional ? t.blureffect : t.dirblureffect, nullptr);
    EXPECT_EQ(r.Output, blur->GetOutput());
    // Index 0 is the standard deviation in both blur effects, so one check serves either: 0.75 *
    // 10 = 7.5.
    EXPECT_FLOAT_EQ(F(blur, 0), k * 10);
    if (row.Directional) {
      EXPECT_EQ(F(blur, D2D1_DIRECTIONALBLUR_PROP_ANGLE), row.BlurAngle);
    }
  }

  // Spinning: one turn back, the blur turned with it; no fading; no blur without strength.
  TInProbe t;
  t.SetSpin(true);
  t.SetFade(false);
  t.SetMoveDirection(2);
  TResult r = DrawAt(t, ptTrIn, picture, 0.25f);
  // Three quarters of a full turn remain, and they count backwards: -360 * 0.75 = -270. The blur
  // angle follows from it, 90 for the vertical movement minus 270, giving -180.
  EXPECT_FLOAT_EQ(r.Rotation, -270);
  EXPECT_EQ(r.Opacity, 1);
  EXPECT_FLOAT_EQ(F(t.dirblureffect, D2D1_DIRECTIONALBLUR_PROP_ANGLE), -180);
  const D2D1_MATRIX_3X2_F turn = D2D1_MATRIX_3X2_F::Rotation(-270);
  // The scale is left at its default of 1, so this part of the matrix holds the rotation alone.
  EXPECT_FLOAT_EQ(r.Transform._11, turn._11);
  EXPECT_FLOAT_EQ(r.Transform._12, turn._12);
  TInProbe sharp;
  sharp.SetBorderSize(0);
  sharp.SetMoveDirection(1);
  r = DrawAt(sharp, ptTrIn, picture, 0.25f);
  EXPECT_EQ(r.Output, ID2D1Image(picture));
  EXPECT_EQ(sharp.dirblureffect, nullptr);
  // Without a blur the start needs no extra margin of twice its strength: 0.75 * (320 + 100) =
  // 315.
  EXPECT_FLOAT_EQ(r.Transform._31, k * (320 + 100));
}

TEST_F(TransitionTest, TheFlipTurnsByItsOwnDirectionRule) {
  const ID2D1Bitmap picture = Plain(200, 100);
  // Half way the turn is 45 of 90 degrees. Directions 1 and 4 turn about the y axis, 2 and 3 about
  // the x axis, and going out reverses the sign. Directions 0 and 6 turn nothing, yet the picture
  // still passes through the blur and the flip.
  struct TRow {
    int Direction;
    TKPropertyType Kind;
    D2D1_VECTOR_3F Rotation;
    float BlurAngle;
  } const rows[] = {
      {1, ptTrIn, {0, 45, 0}, 0},   {1, ptTrOut, {0, -45, 0}, 0}, {4, ptTrIn, {0, -45, 0}, 0},
      {4, ptTrOut, {0, 45, 0}, 0},  {2, ptTrIn, {45, 0, 0}, 90},  {2, ptTrOut, {-45, 0, 0}, 90},
      {3, ptTrIn, {-45, 0, 0}, 90}, {3, ptTrOut, {45, 0, 0}, 90}, {0, ptTrIn, {0, 0, 0}, 0},
      {6, ptTrOut, {0, 0, 0}, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Direction) + (row.Kind == ptTrIn ? " in" : " out"));
    TInProbe t;
    t.SetName(QStringLiteral("Flip"));
    t.SetDirection(row.Direction);
    const TResult r = DrawAt(t, row.Kind, picture, 0.5f, 30, -20);
    EXPECT_EQ(V3(t.flipeffect, D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION), row.Rotation);
    // The eye stands over the project centre, given in the picture's own coordinates: 100 - 30 =
    // 70 and 50 + 20 = 70. The picture still turns about its own centre, as the next check shows.
    EXPECT_EQ(V2(t.flipeffect, D2D1_3DPERSPECTIVETRANSFORM_PROP_PERSPECTIVE_ORIGIN), (D2D1_VECTOR_2F{70, 70}));
    EXPECT_EQ(V3(t.flipeffect, D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION_ORIGIN), (D2D1_VECTOR_3F{100, 50, 0}));
    EXPECT_EQ(t.flipeffect->GetValue<uint32_t>(D2D1_3DPERSPECTIVETRANSFORM_PROP_INTERPOLATION_MODE),
              uint32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
    // Blurred along the turn first.
    EXPECT_EQ(t.flipeffect->GetInput(0), t.dirblureffect->GetOutput());
    EXPECT_EQ(t.dirblureffect->GetInput(0), ID2D1Image(picture));
    EXPECT_EQ(F(t.dirblureffect, D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION), 5);
    EXPECT_EQ(F(t.dirblureffect, D2D1_DIRECTIONALBLUR_PROP_ANGLE), row.BlurAngle);
    EXPECT_EQ(r.Output, t.flipeffect->GetOutput());
    // The turn happens inside the effect. If the transform carried it as well, the picture would
    // be turned twice.
    EXPECT_TRUE(IsIdentity(r.Transform));
  }
  // Without strength the picture goes to the flip itself.
  TInProbe t;
  t.SetName(QStringLiteral("Flip"));
  t.SetBorderSize(0);
  DrawAt(t, ptTrIn, picture, 0.5f);
  EXPECT_EQ(t.flipeffect->GetInput(0), ID2D1Image(picture));
  EXPECT_EQ(t.dirblureffect, nullptr);
}

TEST_F(TransitionTest, ZoomsUnknownNamesAndThingsWithoutAnEffectLeaveThePicture) {
  const ID2D1Bitmap picture = Plain(200, 100);
  // Names are matched by exact case, so circle open is unknown. The other rows have a known name
  // but nothing to do: a dissolve of strength 0, and a reveal or wipe whose direction is outside 1
  // to 4.
  struct TRow {
    const char* Name;
    float Border;
    int Direction;
  } const rows[] = {
      {"Zoom In", 10, 1}, {"Zoom Out", 10, 1}, {"circle open", 10, 1}, {"Sepia", 10, 1},   {"", 10, 1},
      {"Dissolve", 0, 1}, {"Reveal", 10, 0},   {"Wipe", 10, 5},        {"Reveal", 10, -3},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Name) + " " + std::to_string(row.Direction));
    for (const TKPropertyType kind : {ptTrIn, ptTrOut}) {
      TInProbe t;
      t.SetName(QString::fromLatin1(row.Name));
      t.SetBorderSize(row.Border);
      t.SetDirection(row.Direction);
      const TResult r = DrawAt(t, kind, picture, 0.3f);
      EXPECT_EQ(r.Output, ID2D1Image(picture));
      EXPECT_TRUE(IsIdentity(r.Transform));
      EXPECT_EQ(r.Opacity, 1);
      EXPECT_EQ(r.Rotation, 0);
      // Passing the picture through is decided before an effect is created, so these cases cost
      // nothing.
      for (const ID2D1Effect& e : t.Effects()) EXPECT_EQ(e, nullptr);
    }
  }
  // No picture, nothing to do.
  TKPropTransitionIn t;
  t.SetName(QStringLiteral("Swirl"));
  EXPECT_EQ(DrawAt(t, ptTrIn, nullptr, 0.3f).Output, nullptr);

  // Without a drawing context no effect can be made: every name leaves the picture.
  const ID2D1DeviceContext context = D2DContext;
  // The context is a global that the other tests draw with. It is put back after the loop, and the
  // checks in between do not return early, so the line that restores it is reached.
  D2DContext = nullptr;
  for (const TKTransitionInfo& info : TransitionCatalogue) {
    TKPropTransitionIn bare;
    bare.SetName(info.Name);
    bare.SetBorderSize(0);
    EXPECT_EQ(DrawAt(bare, ptTrIn, picture, 0.3f).Output, ID2D1Image(picture)) << info.Name.data();
  }
  D2DContext = context;
}

TEST_F(TransitionTest, EffectsAreMadeOnFirstUseAndReusedForEveryFrame) {
  const ID2D1Bitmap picture = Card(160, 100);
  TInProbe t;
  for (const ID2D1Effect& e : t.Effects()) EXPECT_EQ(e, nullptr);

  t.SetName(QStringLiteral("Circle Open"));
  DrawAt(t, ptTrIn, picture, 0.2f);
  const ID2D1Effect circular = t.circulareffect;
  ASSERT_TRUE(circular);
  int made = 0;
  // The first frame makes just the one effect its name needs, not the whole set.
  for (const ID2D1Effect& e : t.Effects()) made += e != nullptr;
  EXPECT_EQ(made, 1);

  // Every name, two rounds of frames in and out: the second round makes nothing.
  t.SetMoveDirection(1);
  // Two frames coming in are enough to create what each name needs. Progress 0 carries the full
  // strength, so names that skip their effect without strength make it here.
  for (const TKTransitionInfo& info : TransitionCatalogue) {
    t.SetName(info.Name);
    for (float pos : {0.f, 0.5f}) DrawAt(t, ptTrIn, picture, pos);
  }
  const std::vector<ID2D1Effect> first = t.Effects();
  EXPECT_EQ(t.circulareffect, circular);
  for (const TKTransitionInfo& info : TransitionCatalogue) {
    t.SetName(info.Name);
    // This round adds other positions and the way out, so an effect that was first made in one of
    // those states would show up as a difference.
    for (float pos : {0.f, 0.25f, 0.5f, 1.f})
      for (const TKPropertyType kind : {ptTrIn, ptTrOut}) {
        const TResult r = DrawAt(t, kind, picture, pos);
        // The picture is realized, so the effects really run each frame.
        D2DRealizeImage(r.Output, {0, 0, 160, 100});
      }
  }
  const std::vector<ID2D1Effect> second = t.Effects();
  ASSERT_EQ(first.size(), second.size());
  // Index 3 is blureffect in the order that Effects() returns. The others must both be unchanged
  // and exist, as two empty entries would also compare equal.
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i], second[i]) << i;
    // The custom transition moves rather than blurs here, so the Gaussian blur is never needed.
    if (i != 3) {
      EXPECT_TRUE(second[i]) << i;
    }
  }
}

TEST_F(TransitionTest, TheXmlFormKeepsEveryValue) {
  // The values differ from the defaults checked elsewhere in this file, so an attribute that is
  // lost on the way shows up. The fractions are exact in binary, which allows the reloaded floats
  // to be compared without tolerance.
  TKPropTransitionOut t;
  t.SetTType(2);
  t.SetName(QStringLiteral("Rectangle Open"));
  t.SetDuration(1500);
  t.SetEase(7);
  t.SetCenterX(0.5f);
  t.SetCenterY(-0.5f);
  t.SetBorderSize(12.5f);
  t.SetBorderType(1);
  t.SetIncludeBack(true);
  t.SetColor(0x102030);
  t.SetDirection(3);
  t.SetMoveDirection(5);
  t.SetScale(0.25f);
  t.SetFade(false);
  t.SetSpin(true);
  TXmlDocument doc;
  t.SaveToXML(doc.CreateRoot(QStringLiteral("Object")));
  const QByteArray text = doc.SaveToXML();
  // The whole run of attributes is compared as one text, so their order and spelling count too.
  // The colour is written in decimal: 0x102030 is 1056816.
  EXPECT_TRUE(
      text.contains("TType=\"2\" Name=\"Rectangle Open\" Duration=\"1500\" Ease=\"7\" CenterX=\"0.5\" "
                    "CenterY=\"-0.5\" BorderSize=\"12.5\" BorderType=\"1\" Background=\"true\" "
                    "Color=\"1056816\" Direction=\"3\" MoveDirection=\"5\" Scale=\"0.25\" Fade=\"false\" "
                    "Spin=\"true\"/>"))
      << text.constData();

  TXmlDocument back;
  TKPropTransitionOut r;
  r.OpenFromXML(ReadBack(back, text), false);
  EXPECT_EQ(r.CenterX(), 0.5f);
  EXPECT_EQ(r.CenterY(), -0.5f);
  EXPECT_EQ(r.Name(), t.Name());
  EXPECT_EQ(r.TType(), 2);
  EXPECT_EQ(r.Duration(), 1500);
  EXPECT_EQ(r.Ease(), 7);
  EXPECT_EQ(r.BorderSize(), 12.5f);
  EXPECT_EQ(r.BorderType(), 1);
  EXPECT_TRUE(r.IncludeBack());
  EXPECT_EQ(r.Color(), TColor(0x102030));
  EXPECT_EQ(r.Direction(), 3);
  EXPECT_EQ(r.MoveDirection(), 5);
  EXPECT_EQ(r.Scale(), 0.25f);
  EXPECT_FALSE(r.Fade());
  EXPECT_TRUE(r.Spin());

  // A project file's element with only the centre keeps everything else.
  TXmlDocument part;
  TKPropTransitionIn p;
  p.OpenFromXML(ReadBack(part, "<Object><Property CenterX=\"0.5\" CenterY=\"-0.5\"/></Object>"), false);
  EXPECT_EQ(p.CenterX(), 0.5f);
  EXPECT_EQ(p.CenterY(), -0.5f);
  EXPECT_EQ(p.Name(), QStringLiteral("Custom"));
  // The 500 is the default duration set by the fixture, which the new transition took before the
  // element was read.
  EXPECT_EQ(p.Duration(), 500);
}

namespace {

// One cell: the project frame with the picture placed at its centre the way the painters place it.
void PaintCell(QPainter& APainter, const QRect& ACell, const TResult& AResult, int AWidth, int AHeight) {
  // Clip, transform and opacity would otherwise carry over to the next cell and its label.
  APainter.save();
  APainter.setClipRect(ACell);
  APainter.fillRect(ACell, QColor(40, 44, 52));
  // Takes in one picture size of room on every side, because a blur, swirl or flip can draw beyond
  // the picture. An empty result leaves the plain background.
  const TD2DPixels px = D2DRealizeImage(AResult.Output, {-AWidth, -AHeight, 2 * AWidth, 2 * AHeight});
  if (!px.Empty()) {
    const QTransform place =
        D2DToQTransform(AResult.Transform) *
        QTransform::fromTranslate(ACell.x() + ACell.width() / 2.0, ACell.y() + ACell.height() / 2.0);
    APainter.setTransform(place);
    APainter.setOpacity(AResult.Opacity);
    APainter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Shifts the image so that the picture's centre lies on the origin: a width of 128 puts its
    // left edge at -64. Scaling and turning then act about the centre, and the translation applied
    // last carries it to the middle of the cell.
    APainter.drawImage(QPointF(px.Rect.left - AWidth / 2.0, px.Rect.top - AHeight / 2.0), px.ToImage());
  }
  APainter.restore();
}

}  // namespace

TEST_F(TransitionTest, AContactSheetOfEveryNameComingInAndGoingOut) {
  // Rows: the 21 names; columns: in at 0, 0.5, 1, then out at 0, 0.5, 1. Written to the test
  // output folder in three sheets for a person to look at; a few stable cells are compared with
  // references.
  const int W = 128, H = 80, PW = 224, PH = 126, label = 110;
  const ID2D1Bitmap card = Card(W, H);
  const float positions[] = {0, 0.5f, 1};
  const int perSheet = 7;
  // With 21 names and 7 to a sheet this runs three times. The second condition of the row loop
  // ends a last sheet that is not full.
  for (int sheetNo = 0; sheetNo * perSheet < TransitionCount; ++sheetNo) {
    QImage sheet(label + 6 * (PW + 4), perSheet * (PH + 4) + 20, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(18, 18, 22));
    QPainter p(&sheet);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    for (int c = 0; c < 6; ++c)
      p.drawText(QRect(label + c * (PW + 4), 0, PW, 18), Qt::AlignCenter,
                 (c < 3 ? QStringLiteral("in ") : QStringLiteral("out ")) + QString::number(positions[c % 3]));
    for (int row = 0; row < perSheet && sheetNo * perSheet + row < TransitionCount; ++row) {
      const TKTransitionInfo& info = TransitionCatalogue[size_t(sheetNo * perSheet + row)];
      const int y = 20 + row * (PH + 4);
      p.drawText(QRect(4, y, label - 8, PH), Qt::AlignVCenter | Qt::AlignLeft, info.Name);
      for (int c = 0; c < 6; ++c) {
        TKPropTransitionIn t;
        t.SetName(info.Name);
        // Covers Custom, Custom In and Custom Out, and gives them a movement and a scale that can
        // be seen in the cells.
        if (info.Name.startsWith(QLatin1String("Custom"))) {
          t.SetMoveDirection(1);
          t.SetScale(0.5f);
        }
        // The cell size is passed as the project size, so a custom movement starts just outside
        // the cell, at 112 + 64 + 20 = 196 from its centre, and the clip hides it there.
        const TResult r = DrawAt(t, c < 3 ? ptTrIn : ptTrOut, card, positions[c % 3], 0, 0, W, H, PW, PH);
        PaintCell(p, QRect(label + c * (PW + 4), y, PW, PH), r, W, H);
      }
    }
    // Drawing has to be finished before the sheet is saved.
    p.end();
    EXPECT_TRUE(sheet.save(TestOutputFolder() + QStringLiteral("/transitions-%1.png").arg(sheetNo + 1)));
  }

  // References: the shape-cutting names half way in, which draw the same on every machine.
  const char* stable[] = {"Circle Open", "Circle Close", "Rectangle Open", "Reveal", "Pixelate"};
  QImage strip(5 * (PW + 4), PH, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::black);
  QPainter p(&strip);
  for (int i = 0; i < 5; ++i) {
    TKPropTransitionIn t;
    t.SetName(QString::fromLatin1(stable[i]));
    // The second cell, Circle Close, has its centre moved to x = 1.5 / 2 * 128 = 96, so the
    // reference covers an off-centre shape as well.
    t.SetCenterX(i == 1 ? 0.5f : 0);
    // The cells take the border types 0, 1, 2, 0, 1 in turn, so one strip covers three of them.
    t.SetBorderType(i % 3);
    t.SetColor(0x20C0FF);
    const TResult r = DrawAt(t, ptTrIn, card, 0.5f, 0, 0, W, H, PW, PH);
    PaintCell(p, QRect(i * (PW + 4), 0, PW, PH), r, W, H);
  }
  p.end();
  EXPECT_TRUE(MatchesGolden(strip, QStringLiteral("transitions-half-in")));
}
