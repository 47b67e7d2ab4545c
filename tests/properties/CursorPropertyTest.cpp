// The cursor property: its values and XML form, the cursor scale between keyframes, and pictures of
// the highlight, the rings, the magnifier, the lens and the ripple.

#include <QImage>
#include <functional>

#include "CustomEffectsOnce.h"
#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropCursor.h"

namespace {

// Checks the cursor's stored values, then what its effects draw or return. The effect routines
// work in two passes: given an image, the magnifier, lens and ripple return a changed one; given
// null, the highlight and rings draw straight onto the current target. Render supplies a
// transparent target for the second pass, while D2DRealizeImage and the effect's own values are
// used to inspect the first. SetUp has to make graphics ready before registering the custom
// effects, and both come before any cursor is constructed.
class CursorPropertyTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GraphicsReady) InitializeGraphics();
    ASSERT_TRUE(GraphicsReady);
    QString code;
    ASSERT_TRUE(RegisterCustomEffectsOnce(&code)) << code.toStdString();
  }
};

// The using-declarations make these effect members public here, so a test can read back the values
// that a drawing call has set on them.
struct TCursorProbe : TKPropCursor {
  using TKPropCursor::fisheyelensffect;
  using TKPropCursor::magnifyeffect;
  using TKPropCursor::rippleeffect;
};

// What the drawing pass draws on a transparent target.
QImage Render(int AWidth, int AHeight, const std::function<void()>& ADraw) {
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
  D2DContext->SetTarget(target);
  D2DContext->BeginDraw();
  // Clearing to fully transparent means that any alpha above 0 was put there by the callback.
  D2DContext->Clear({0, 0, 0, 0});
  ADraw();
  EXPECT_EQ(D2DContext->EndDraw(), S_OK);
  D2DContext->SetTarget(nullptr);
  return target->Image().convertToFormat(QImage::Format_ARGB32);
}

// Scanning the whole image lets a result of 0 show that nothing was drawn anywhere, which sampling
// a few points could not.
int MaxAlpha(const QImage& AImage) {
  int a = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) a = std::max(a, qAlpha(AImage.pixel(x, y)));
  return a;
}

// A picture whose red channel tells the column: 2 × x.
ID2D1Bitmap Ramp() {
  // With 120 columns the largest red is 2 × 119 = 238, which still fits a channel. The rows are
  // identical, so the ramp reveals horizontal shifts but not vertical ones.
  QImage img(120, 40, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(2 * x, 0, 0));
  return D2DContext->CreateBitmapFromImage(img);
}

::testing::AssertionResult Near(QRgb AActual, QRgb AExpected, int ATolerance = 3) {
  // The channel that differs most decides, alpha included, and a difference equal to the tolerance
  // still passes.
  const int d = std::max({std::abs(qRed(AActual) - qRed(AExpected)), std::abs(qGreen(AActual) - qGreen(AExpected)),
                          std::abs(qBlue(AActual) - qBlue(AExpected)), std::abs(qAlpha(AActual) - qAlpha(AExpected))});
  if (d <= ATolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "argb " << std::hex << AActual << " instead of " << AExpected;
}

}  // namespace

TEST_F(CursorPropertyTest, ANewCursorShowsNoEffectAndBlueAndRedRingsOnClicks) {
  TKPropCursor c;
  EXPECT_EQ(c.PropType(), ptCursor);
  EXPECT_TRUE(c.UseCheckBox());
  EXPECT_TRUE(c.GetChecked());
  EXPECT_TRUE(c.Expanded());
  EXPECT_EQ(c.ScaleCursor(), 100.f);
  EXPECT_FALSE(c.CEChecked());
  EXPECT_EQ(c.CEId(), ceHighlight);
  // Colours hold red in the lowest byte: 0xA0FFFF is red 255, green 255 and blue 160, and 0xFF0000
  // is pure blue.
  EXPECT_EQ(c.CEColor(), 0xA0FFFFu);  // light yellow
  EXPECT_EQ(c.CEOpacity(), 0.5f);
  EXPECT_EQ(c.CESize(), 30.f);
  EXPECT_EQ(c.CEZoom(), 2.f);
  EXPECT_TRUE(c.LEChecked());
  EXPECT_EQ(c.LEId(), ceRings);
  EXPECT_EQ(c.LEColor(), 0xFF0000u);  // blue
  EXPECT_EQ(c.LEOpacity(), 1.f);
  EXPECT_EQ(c.LESize(), 30.f);
  EXPECT_EQ(c.LEThickness(), 2.f);
  EXPECT_EQ(c.LEDuration(), 300.f);
  EXPECT_FALSE(c.LSChecked());
  EXPECT_EQ(c.LSVolume(), 100.f);
  EXPECT_TRUE(c.REChecked());
  EXPECT_EQ(c.REColor(), 0x0000FFu);  // red
  EXPECT_EQ(c.REDuration(), 300.f);
  EXPECT_FALSE(c.RSChecked());
  EXPECT_EQ(c.RSVolume(), 100.f);
}

TEST_F(CursorPropertyTest, TheXmlFormKeepsEveryValueInItsOrderAndReadsOnlyWhatIsThere) {
  TKPropCursor a;
  a.SetScaleCursor(150);
  a.SetCEChecked(true);
  a.SetCEExpanded(true);
  a.SetCEId(ceFisheyeLens);
  a.SetCEColor(0x123456);
  a.SetCEOpacity(0.25f);
  a.SetCESize(44.5f);
  a.SetCEZoom(3);
  a.SetLEChecked(false);
  a.SetLEExpanded(true);
  a.SetLEId(ceRipple);
  a.SetLEColor(7);
  a.SetLEOpacity(0.75f);
  a.SetLESize(12);
  a.SetLEThickness(3.5f);
  a.SetLEDuration(450);
  a.SetLSChecked(true);
  a.SetLSExpanded(true);
  a.SetLSVolume(80);
  a.SetREChecked(false);
  a.SetREExpanded(true);
  a.SetREId(ceRipple);
  a.SetREColor(9);
  a.SetREOpacity(0.1f);
  a.SetRESize(13);
  a.SetREThickness(4);
  a.SetREDuration(250);
  a.SetRSChecked(true);
  a.SetRSExpanded(true);
  a.SetRSVolume(20);
  TXmlDocument doc;
  a.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  const QByteArray text = doc.SaveToXML();

  // In the order of the format, after the base attributes.
  const char* names[] = {
      "Expanded",   "ScaleCursor", "CEChecked",   "CEExpanded", "CEId",      "CEColor",    "CEOpacity", "CESize",
      "CEZoom",     "LEChecked",   "LEExpanded",  "LEId",       "LEColor",   "LEOpacity",  "LESize",    "LEThickness",
      "LEDuration", "LSChecked",   "LSExpanded",  "LSVolume",   "REChecked", "REExpanded", "REId",      "REColor",
      "REOpacity",  "RESize",      "REThickness", "REDuration", "RSChecked", "RSExpanded", "RSVolume"};
  // Each name must be found after the one before it. A missing attribute gives -1 and fails the
  // comparison. The space in front and the equals sign behind prevent a match inside a longer
  // name.
  qsizetype at = -1;
  for (const char* name : names) {
    const QByteArray attribute = QByteArray(" ") + name + "=\"";
    const qsizetype next = text.indexOf(attribute);
    EXPECT_GT(next, at) << name;
    at = next;
  }
  // Colours are written in decimal: 0x123456 is 1193046.
  EXPECT_TRUE(text.contains("CEColor=\"1193046\""));
  EXPECT_TRUE(text.contains("LEChecked=\"false\""));

  TXmlDocument back;
  ASSERT_TRUE(back.LoadFromXML(text));
  const TXmlNode node = back.DocumentElement().ChildNode(QStringLiteral("Property"));
  // The values are read into a new cursor and written again, so comparing the two texts covers all
  // attributes at once, with pasting off and on.
  for (const bool paste : {false, true}) {  // nothing is left out when pasting
    TKPropCursor b;
    b.OpenFromXML(node, paste);
    TXmlDocument again;
    b.SaveToXML(again.CreateRoot(QStringLiteral("Transformation")));
    EXPECT_EQ(again.SaveToXML(), text) << paste;
  }

  // An element with only "CEId" keeps everything else.
  TXmlDocument only;
  ASSERT_TRUE(only.LoadFromXML("<T><Property CEId=\"1\"/></T>"));
  TKPropCursor c;
  // The cursor first takes over all of the changed values. After reading, the effect number should
  // be the one difference, so the same number is given to the source before both are written and
  // compared.
  c.CopyValuesFrom(a);
  c.OpenFromXML(only.DocumentElement().ChildNode(QStringLiteral("Property")), false);
  EXPECT_EQ(c.CEId(), ceMagnify);
  a.SetCEId(ceMagnify);
  TXmlDocument left, right;
  a.SaveToXML(left.CreateRoot(QStringLiteral("T")));
  c.SaveToXML(right.CreateRoot(QStringLiteral("T")));
  EXPECT_EQ(left.SaveToXML(), right.SaveToXML());
}

TEST_F(CursorPropertyTest, OnlyTheCursorScaleMovesBetweenKeyframes) {
  // An unchecked side counts as scale 0 when the other side is checked. The first row gives 100 ×
  // (1 - 0.5) = 50 whatever the target's 300 says, the second 100 + 100 × 0.25 = 125, and the
  // third 80 × 0.5 = 40. With both off, the earlier 100 is kept.
  const struct {
    const char* Name;
    bool FromOn, ToOn;
    float From, To, Pos, Expected;
  } rows[] = {
      {"on to off fades the cursor out", true, false, 100, 300, 0.5f, 50},
      {"on to on goes in a line", true, true, 100, 200, 0.25f, 125},
      {"off to on grows it from nothing", false, true, 100, 80, 0.5f, 40},
      {"off to off keeps the earlier scale", false, false, 100, 80, 0.5f, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TKPropCursor from, to, dest;
    from.SetChecked(row.FromOn);
    from.SetScaleCursor(row.From);
    // The two keyframes hold different effect numbers and colours, so the destination shows which
    // of them it was filled from.
    from.SetCEId(ceMagnify);
    from.SetLEColor(5);
    from.SetRSVolume(30);
    to.SetChecked(row.ToOn);
    to.SetScaleCursor(row.To);
    to.SetCEId(ceFisheyeLens);
    to.SetLEColor(6);
    from.EaseTo(row.Pos, &to, &dest);
    EXPECT_FLOAT_EQ(dest.ScaleCursor(), row.Expected);
    EXPECT_EQ(dest.CEId(), ceMagnify);  // everything else from the earlier keyframe
    EXPECT_EQ(dest.LEColor(), 5u);
    EXPECT_EQ(dest.RSVolume(), 30.f);
  }
  TKPropCursor from, dest;
  dest.SetScaleCursor(7);
  // Without a target keyframe the destination keeps the marker value 7.
  from.EaseTo(0.5f, nullptr, &dest);  // nothing without both
  EXPECT_EQ(dest.ScaleCursor(), 7.f);
}

TEST_F(CursorPropertyTest, TheHighlightIsADiscThatFadesOverItsOuterFifth) {
  TKPropCursor c;
  c.SetCEChecked(true);
  const QImage disc = Render(100, 100, [&] { EXPECT_EQ(c.DrawCursorEffect(nullptr, 1, 1, 50, 50), nullptr); });
  // Render returns colours that are not premultiplied, so the channels keep their full values and
  // half opacity appears as alpha 128 alone.
  const QRgb inside = qRgba(255, 255, 160, 128);  // light yellow at half opacity
  EXPECT_TRUE(Near(disc.pixel(50, 50), inside));
  // With the default size of 30 the fade starts at 30 × 0.8 = 24, so points 20 and 21 away have
  // the full value. The point at 27 is about half faded, near alpha 64, which the wide bounds of
  // 30 and 100 allow for. At 31 the disc has ended.
  EXPECT_TRUE(Near(disc.pixel(50 + 20, 50), inside));
  EXPECT_TRUE(Near(disc.pixel(50, 50 - 21), inside));
  const int fading = qAlpha(disc.pixel(50 + 27, 50));
  EXPECT_GT(fading, 30);
  EXPECT_LT(fading, 100);
  EXPECT_EQ(qAlpha(disc.pixel(50 + 31, 50)), 0);
  EXPECT_EQ(qAlpha(disc.pixel(5, 5)), 0);

  // The radii follow the frame's drawing scale on each axis.
  const QImage wide = Render(200, 100, [&] { c.DrawCursorEffect(nullptr, 2, 1, 100, 50); });
  // A horizontal scale of 2 makes the disc 60 wide and 30 high from its centre. The full part
  // reaches 48 across, so 45 is still unfaded, while 40 down lies outside.
  EXPECT_TRUE(Near(wide.pixel(100 + 45, 50), inside));
  EXPECT_EQ(qAlpha(wide.pixel(100, 50 + 40)), 0);
}

TEST_F(CursorPropertyTest, ARingGrowsAndFadesOverTheLastFifthOfItsDuration) {
  TKPropCursor c;
  const QRgb blue = qRgba(0, 0, 255, 255);
  // The time is counted from the click in the same unit as the duration. A null input selects the
  // drawing pass, which paints on Render's target and returns null.
  auto ring = [&](float ATime) {
    return Render(100, 100, [&] { EXPECT_EQ(c.DrawLeftClickEffect(nullptr, 1, 1, 50, 50, ATime), nullptr); });
  };
  // At the click: radius 0, all stops at the outer edge of two thicknesses: nothing to see.
  EXPECT_LE(MaxAlpha(ring(0)), 2);

  // Half way: a full-opacity band about 15 to 17.7 pixels out, clear inside and outside.
  QImage half = ring(150);
  // At 150 of 300 the radius is 30 × 0.5 = 15, and the point at 16 falls within the band. The
  // tolerance is wider than usual because the band is under 3 pixels across and its edges are
  // soft.
  EXPECT_TRUE(Near(half.pixel(50 + 16, 50), blue, 6));
  EXPECT_EQ(qAlpha(half.pixel(50 + 10, 50)), 0);
  EXPECT_EQ(qAlpha(half.pixel(50, 50)), 0);
  EXPECT_EQ(qAlpha(half.pixel(50 + 20, 50)), 0);

  // At 0.9 of the duration half the opacity is left; the band lies about 27.6 to 29.9 out.
  const QImage late = ring(270);
  // The fade runs from 0.8 to 1 of the duration, so at 0.9 the opacity is (1 - 0.9) / 0.2 = 0.5,
  // or alpha 128. The limit of 131 below adds the usual tolerance of 3 and applies to the whole
  // picture.
  EXPECT_TRUE(Near(late.pixel(50 + 28, 50), qRgba(0, 0, 255, 128), 6));
  EXPECT_EQ(qAlpha(late.pixel(50 + 22, 50)), 0);
  EXPECT_LE(MaxAlpha(late), 131);

  // Past the duration, or with a duration that is no length at all: nothing.
  EXPECT_EQ(MaxAlpha(ring(301)), 0);
  // With a duration of 0, a time of 0 is not past the end, yet 0 / 0 gives no usable fraction. A
  // check for times beyond the duration would not catch this case.
  for (const float d : {0.f, -5.f}) {
    c.SetLEDuration(d);
    EXPECT_EQ(MaxAlpha(ring(0)), 0) << d;
    EXPECT_EQ(MaxAlpha(ring(-1)), 0) << d;
  }
  // A valid duration is restored so that the negative time alone accounts for the empty picture.
  c.SetLEDuration(300);
  EXPECT_EQ(MaxAlpha(ring(-1)), 0);  // not yet clicked

  // The right click uses its own colour and values.
  c.SetRESize(60);
  const QImage right =
      Render(100, 100, [&] { EXPECT_EQ(c.DrawRightClickEffect(nullptr, 1, 1, 50, 50, 150), nullptr); });
  EXPECT_TRUE(Near(right.pixel(50 + 31, 50), qRgba(255, 0, 0, 255), 6));
}

TEST_F(CursorPropertyTest, TheMagnifierAndTheLensTakeTheirStrengthFromTheZoom) {
  TCursorProbe c;
  // The effects must already exist on a newly constructed cursor; the rest of the test reads
  // through them, so it stops here if they do not.
  ASSERT_TRUE(c.magnifyeffect);
  ASSERT_TRUE(c.fisheyelensffect);
  c.SetCEChecked(true);
  const ID2D1Bitmap picture = Ramp();

  c.SetCEId(ceMagnify);
  const ID2D1Image magnified = c.DrawCursorEffect(picture, 1.5f, 1, 60, 20);
  ASSERT_NE(magnified, picture);
  EXPECT_FLOAT_EQ(c.magnifyeffect->GetValue<float>(0), 0.5f);
  EXPECT_EQ(c.magnifyeffect->GetValue<D2D1_VECTOR_2F>(1), (D2D1_VECTOR_2F{60, 20}));
  // The radius is the size times the horizontal scale: 30 × 1.5 = 45.
  EXPECT_FLOAT_EQ(c.magnifyeffect->GetValue<float>(2), 45);
  // 10 pixels right of the cursor shows what lay 5 pixels right of it; outside the radius, the picture.
  const TD2DPixels p = D2DRealizeImage(magnified, {0, 0, 120, 40});
  // Column 70 is 10 right of the centre and samples 60 + 10 × 0.5 = 65, giving red 130. Column 110
  // is 50 away, beyond the radius of 45, so it keeps its own 220 and needs less tolerance.
  EXPECT_NEAR(double(qRed(p.At(70, 20))), 2 * 65.0, 3);
  EXPECT_NEAR(double(qRed(p.At(110, 20))), 2 * 110.0, 1);

  c.SetCEId(ceFisheyeLens);
  // The lens gets the same centre and radius as the magnifier but a different strength, 0.25 for
  // the same zoom of 2, and has a fourth value that stays 0.
  const ID2D1Image lens = c.DrawCursorEffect(picture, 1.5f, 1, 60, 20);
  ASSERT_NE(lens, picture);
  EXPECT_FLOAT_EQ(c.fisheyelensffect->GetValue<float>(0), 0.25f);
  EXPECT_EQ(c.fisheyelensffect->GetValue<D2D1_VECTOR_2F>(1), (D2D1_VECTOR_2F{60, 20}));
  EXPECT_FLOAT_EQ(c.fisheyelensffect->GetValue<float>(2), 45);
  EXPECT_FLOAT_EQ(c.fisheyelensffect->GetValue<float>(3), 0);

  // A zoom of 0 from a damaged project: the magnifier leaves the picture alone.
  c.SetCEId(ceMagnify);
  c.SetCEZoom(0);
  // The very same image is expected back, not a copy that looks alike.
  EXPECT_EQ(c.DrawCursorEffect(picture, 1, 1, 60, 20), picture);
}

TEST_F(CursorPropertyTest, TheRippleIsSetFromTheTimeSinceTheClick) {
  TCursorProbe c;
  ASSERT_TRUE(c.rippleeffect);
  c.SetLEId(ceRipple);
  const ID2D1Bitmap picture = Ramp();
  // 150 of the default 300 is the fraction 0.5 used in the values below. Passing an image selects
  // the pass in which the ripple works, and the click position 12, 34 ends up in the fifth and
  // sixth values.
  const ID2D1Image out = c.DrawLeftClickEffect(picture, 1, 1, 12, 34, 150);
  ASSERT_NE(out, picture);
  auto f = [&](uint32_t AIndex) { return c.rippleeffect->GetValue<float>(AIndex); };
  EXPECT_FLOAT_EQ(f(0), 140);    // Frequency
  EXPECT_FLOAT_EQ(f(1), -10);    // Phase: -20 × 0.5
  EXPECT_FLOAT_EQ(f(2), 52.5f);  // Amplitude: 60 - 15 × 0.5
  EXPECT_FLOAT_EQ(f(3), 0.06f);  // Spread: 0.5 / 10 + 0.01
  EXPECT_FLOAT_EQ(f(4), 12);
  EXPECT_FLOAT_EQ(f(5), 34);
  // The ripple draws nothing in the drawing pass, nor past its duration.
  EXPECT_EQ(MaxAlpha(Render(50, 50, [&] { c.DrawLeftClickEffect(nullptr, 1, 1, 25, 25, 150); })), 0);
  EXPECT_EQ(c.DrawLeftClickEffect(picture, 1, 1, 12, 34, 301), picture);
}

TEST_F(CursorPropertyTest, EachRoutinePassesItsInputThroughWhenItsGroupOrThePropertyIsOff) {
  const ID2D1Bitmap picture = Ramp();
  // Names the routine a row calls, and through it which of the three groups the row may switch on.
  enum TRoutine { rCursor, rLeft, rRight };
  const struct {
    const char* Name;
    TRoutine Routine;
    int32_t Id;
    bool GroupOn, PropertyOn;
  } rows[] = {
      {"magnify, group off", rCursor, ceMagnify, false, true},
      {"magnify, property off", rCursor, ceMagnify, true, false},
      {"highlight, group off", rCursor, ceHighlight, false, true},
      {"highlight, property off", rCursor, ceHighlight, true, false},
      {"left ripple, group off", rLeft, ceRipple, false, true},
      {"left ripple, property off", rLeft, ceRipple, true, false},
      {"left rings, group off", rLeft, ceRings, false, true},
      {"right ripple, group off", rRight, ceRipple, false, true},
      {"right rings, property off", rRight, ceRings, true, false},
      {"an effect number no list offers", rCursor, 7, true, true},
      {"a click effect number no list offers", rLeft, -1, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TKPropCursor c;
    c.SetChecked(row.PropertyOn);
    // Groups other than the one under test stay off, so they cannot affect the result. The number
    // from the row goes to all three groups, as the routine decides which is read.
    c.SetCEChecked(row.Routine == rCursor && row.GroupOn);
    c.SetCEId(row.Id);
    c.SetLEChecked(row.Routine == rLeft && row.GroupOn);
    c.SetLEId(row.Id);
    c.SetREChecked(row.Routine == rRight && row.GroupOn);
    c.SetREId(row.Id);
    auto call = [&](const ID2D1Image& AInput) {
      switch (row.Routine) {
        case rCursor:
          return c.DrawCursorEffect(AInput, 1, 1, 50, 20);
        case rLeft:
          // A time of 100 is well within the default duration of 300, so an expired click cannot
          // be why nothing happens.
          return c.DrawLeftClickEffect(AInput, 1, 1, 50, 20, 100);
        default:
          return c.DrawRightClickEffect(AInput, 1, 1, 50, 20, 100);
      }
    };
    // Both passes are checked: an image must come back as the same object, and a null input must
    // return null and leave the target fully transparent. In the last two rows everything is
    // switched on, so the unknown effect number is the sole cause.
    EXPECT_EQ(call(picture), picture);
    EXPECT_EQ(MaxAlpha(Render(100, 40, [&] { EXPECT_EQ(call(nullptr), nullptr); })), 0);
  }
}
