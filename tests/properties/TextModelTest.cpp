// The text models: the text's look and brushes, the text path and the text animation, with their
// XML forms, their interpolation between keyframes and what the animation makes of one letter.

#include "TestSupport.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextAnimation.h"
#include "properties/UKPropTextPath.h"

namespace {

// Drives the text property classes directly, with no text object in between. Values go in through
// setters or hand-written XML, are saved to bytes and read back into a fresh instance, or are
// blended by EaseTo into a third one. Brushes are judged by painting them into an off-screen
// bitmap and reading pixels, while ComputeParams is judged by sending known points through the
// matrix it returns and measuring the geometry. The tests lean on the global Settings and
// D2DContext, which SetUp has to prepare before any brush or geometry is made.
class TextModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterObjectKinds();
    // Settings is global, so it goes back to its default values before each test, whatever ran
    // earlier.
    Settings = TKSettings{};
    if (!GraphicsReady) InitializeGraphics();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use D2DContext
    // without asking again.
    ASSERT_TRUE(D2DContext);
  }
};

// The bytes serve as a fingerprint of a property: two instances that save alike are taken as equal
// in everything the XML carries.
QByteArray Saved(const TKPropBase& AProperty) {
  TXmlDocument doc;
  AProperty.SaveToXML(doc.CreateRoot(QStringLiteral("Transformation")));
  return doc.SaveToXML();
}

// Expects the shape that Saved writes, a root element with a Property child. The ASSERT leaves
// only this helper when the text doesn't parse; the calling test goes on with AProperty as it was.
void Read(TKPropBase& AProperty, const QByteArray& AText, bool APaste = false) {
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromXML(AText)) << AText.constData();
  AProperty.OpenFromXML(doc.DocumentElement().ChildNode(QStringLiteral("Property")), APaste);
}

// Builds the same shape as Saved by hand, so that a test can leave attributes out or use older
// names. Both arguments are pasted in as they are, so special characters must already be written
// as XML entities.
QByteArray Element(const char* AAttributes, const char* AChildren = "") {
  return QByteArray("<Transformation><Property Type=\"19\" ") + AAttributes + ">" + AChildren +
         "</Property></Transformation>";
}

// The target starts fully transparent, so the alpha of a pixel is what the brush itself laid down.
// The result is turned into straight, not premultiplied, ARGB: a quarter-opaque red still reads
// 255 in its red channel.
QImage Render(int AWidth, int AHeight, const ID2D1Brush& ABrush) {
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
  D2DContext->SetTarget(target);
  D2DContext->BeginDraw();
  D2DContext->Clear({0, 0, 0, 0});
  D2DContext->FillRectangle({0, 0, float(AWidth), float(AHeight)}, ABrush);
  EXPECT_EQ(D2DContext->EndDraw(), S_OK);
  // Detaches the bitmap so that the shared context doesn't keep drawing into it after this call.
  D2DContext->SetTarget(nullptr);
  return target->Image().convertToFormat(QImage::Format_ARGB32);
}

// Y grows downwards, so t is smaller than b. Three lines are added and the closed figure end
// supplies the fourth side.
ID2D1PathGeometry1 Box(float l, float t, float r, float b) {
  auto g = std::make_shared<TD2DPathGeometry>();
  auto s = g->Open();
  s->BeginFigure({l, t});
  s->AddLine({r, t});
  s->AddLine({r, b});
  s->AddLine({l, b});
  s->EndFigure(D2D1_FIGURE_END_CLOSED);
  s->Close();
  return g;
}

void ExpectBounds(const ID2D1Geometry& G, D2D1_RECT_F E, float ATolerance = 0.02f) {
  // Leaves the helper when there is no geometry, before GetBounds is called on it.
  ASSERT_TRUE(G);
  const D2D1_RECT_F b = G->GetBounds();
  EXPECT_NEAR(b.left, E.left, ATolerance);
  EXPECT_NEAR(b.top, E.top, ATolerance);
  EXPECT_NEAR(b.right, E.right, ATolerance);
  EXPECT_NEAR(b.bottom, E.bottom, ATolerance);
}

}  // namespace

TEST_F(TextModelTest, DefaultsAndEveryValueRoundTripsThroughXml) {
  TKPropText text;
  EXPECT_EQ(text.PropType(), ptText);
  EXPECT_TRUE(text.UseCheckBox());
  EXPECT_FALSE(text.GetChecked());
  EXPECT_EQ(text.FontName(), QStringLiteral("Segoe UI"));
  EXPECT_EQ(text.FontSize(), 32);
  EXPECT_EQ(text.AlignmentH(), 2);
  // Colours keep red in the lowest byte, so 255 is pure red and 0xFF0000 is blue.
  EXPECT_EQ(text.StrikeColor(), 255u);
  EXPECT_EQ(text.NrColors(), 2);
  text.SetChecked(true);
  text.SetBrushStyle(brsGradientRadial);
  text.SetRotation(30.5f);
  text.SetOpacity(0.75f);
  text.SetBitmapCode(3007);
  text.SetFontName(QStringLiteral("DejaVu Serif"));
  text.SetFontSize(48.25f);
  text.SetAlignmentH(3);
  text.SetAlignmentV(1);
  text.SetBold(true);
  text.SetItalic(true);
  text.SetUnderline(true);
  text.SetUnderlineTC(false);
  text.SetUnderlineColor(0x123456);
  text.SetStrike(true);
  text.SetStrikeTC(false);
  text.SetStrikeColor(0x654321);
  text.SetWordWrap(false);
  text.SetOutlineColor(0xABCDEF);
  text.SetOutlineSize(2.5f);
  text.SetText(QStringLiteral("Line one\r\nLine two"));
  // AddColor calls stand between BeginAddColors and EndAddColors. The three stops here replace the
  // two of the default list.
  text.BeginAddColors();
  text.AddColor(0x0000FF, 0.1f, 0.5f);
  text.AddColor(0x00FF00, 0.6f, 1);
  text.AddColor(0xFF0000, 0.9f, 0.25f);
  text.EndAddColors();
  const QByteArray saved = Saved(text);
  // the attributes in the file's order
  const char* order[] = {"Style",       "Rotation",       "Opacity", "BitmapCode", "FontName",    "FontSize",
                         "AlignmentH",  "AlignmentV",     "Bold",    "Italic",     "Underline",   "UnderlineTC",
                         "UnderlineColor", "Strike",      "StrikeTC", "StrikeColor", "WordWrap", "OutlineColor",
                         "OutlineSize", "Text"};
  // Each search result has to lie beyond the one before it, which checks presence and order at
  // once: a missing name gives -1 and fails too.
  qsizetype at = 0;
  for (const char* name : order) {
    // The leading space and the closing equals sign with its quote make this a whole-name match;
    // without them Underline would also be found inside UnderlineTC or UnderlineColor.
    const qsizetype next = saved.indexOf(QByteArray(QByteArray(" ") + name + "=\""));
    EXPECT_GT(next, at) << name;
    at = next;
  }
  TKPropText back;
  Read(back, saved);
  // Comparing a second save with the first covers all written attributes at once, including those
  // without an expectation of their own.
  EXPECT_EQ(Saved(back), saved);
  EXPECT_EQ(back.Colors(), text.Colors());
  EXPECT_EQ(back.Text(), text.Text());

  TKPropTextPath path;
  EXPECT_FALSE(path.UseCheckBox());
  // With no check box to clear, the path counts as checked.
  EXPECT_TRUE(path.GetChecked());
  path.SetOffset(0.25f);
  path.SetPathType(4);
  path.SetPathAdjust(-0.3f);
  path.SetMLeft(1);
  path.SetMTop(2);
  path.SetMRight(3.5f);
  path.SetMBottom(4);
  TKPropTextPath pathBack;
  Read(pathBack, Saved(path));
  EXPECT_EQ(Saved(pathBack), Saved(path));
  EXPECT_EQ(pathBack.PathType(), 4);
  EXPECT_EQ(pathBack.MRight(), 3.5f);

  TKPropTextAnimation animation;
  EXPECT_EQ(animation.Name(), QStringLiteral("Letter: Custom"));
  EXPECT_EQ(animation.Ease(), 15);
  EXPECT_EQ(animation.Interval(), 50);
  EXPECT_EQ(animation.Duration(), 500);
  EXPECT_EQ(animation.Direction(), 1);
  EXPECT_EQ(animation.Outline(), 2);
  animation.SetName(QStringLiteral("Slide Out"));
  animation.SetEase(3);
  animation.SetInterval(70);
  animation.SetDuration(900);
  animation.SetScale(2.5f);
  animation.SetFade(true);
  animation.SetSpin(true);
  animation.SetMoveDirection(5);
  animation.SetDirection(6);
  animation.SetOutline(1);
  TKPropTextAnimation animationBack;
  Read(animationBack, Saved(animation), true); // nothing is skipped when pasting
  EXPECT_EQ(Saved(animationBack), Saved(animation));
  // There is no setter for in or out; it follows from the name, here Slide Out, and so survives
  // the XML without an attribute of its own.
  EXPECT_FALSE(animationBack.IsTranstionIn());
}

TEST_F(TextModelTest, OlderFilesLineBreaksAndPastingKeepTheWords) {
  // Each row is read into a fresh property, so whatever a row leaves out shows the default:
  // alignment 2 in the last row, the sample words in the first two.
  struct TCase {
    const char* Attributes;
    uint8_t AlignmentH;
    const char* Text;
  } cases[] = {
      {"Alignment=\"1\"", 1, "Sample text"},                      // the older name alone
      {"AlignmentH=\"0\" Alignment=\"3\"", 3, "Sample text"},     // with both, the older wins
      {"AlignmentH=\"0\" Text=\"a&#10;b&#10;c\"", 0, "a\r\nb\r\nc"}, // LF alone becomes CR LF
      {"Text=\"a&#13;&#10;b&#10;c\"", 2, "a\r\nb\nc"},            // a text with a CR stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attributes);
    TKPropText text;
    Read(text, Element(c.Attributes));
    EXPECT_EQ(text.AlignmentH(), c.AlignmentH);
    EXPECT_EQ(text.Text(), QString::fromLatin1(c.Text));
  }
  // pasting takes the look and keeps the words, whose line breaks are still mended
  TKPropText target;
  target.SetText(QStringLiteral("mine\nyours"));
  Read(target, Element("FontName=\"DejaVu Serif\" FontSize=\"12\" Text=\"theirs\""), true);
  EXPECT_EQ(target.FontName(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(target.FontSize(), 12);
  EXPECT_EQ(target.Text(), QStringLiteral("mine\r\nyours"));
  // a single stop counts twice; without stops the list stays
  TKPropText oneStop;
  Read(oneStop, Element("", "<Color Color=\"255\" Position=\"0.5\" Opacity=\"0.5\"/>"));
  // Fatal on purpose, since the next line reads index 1 and must not do so on a shorter list.
  ASSERT_EQ(oneStop.NrColors(), 2);
  EXPECT_EQ(oneStop.Colors().Colors()[1], (TKColor{255, 0.5f, 0.5f}));
}

// The two keyframes differ in blended and unblended values alike, so one call shows which side
// each value is taken from.
TEST_F(TextModelTest, EaseToBlendsSizesAndStopsAndTakesTheRestFromTheEarlierKeyframe) {
  TKPropText from, to, dest;
  from.SetRotation(10);
  to.SetRotation(50);
  from.SetFontSize(20);
  to.SetFontSize(60);
  from.SetOutlineSize(0);
  to.SetOutlineSize(8);
  from.SetOpacity(0.2f);
  to.SetOpacity(1);
  from.SetColor(0, 0x0000FF, 0, 1);
  from.SetColor(1, 0x00FF00, 0.5f, 0.2f);
  to.SetColor(0, 0xFF0000, 0.4f, 0);
  to.SetColor(1, 0xFFFFFF, 1, 1);
  from.SetBrushStyle(brsGradientLinear);
  to.SetBrushStyle(brsSolid);
  from.SetFontName(QStringLiteral("DejaVu Serif"));
  to.SetText(QStringLiteral("later"));
  to.SetBold(true);
  to.SetAlignmentH(0);
  // A quarter of the way: rotation 10 + 0.25 * 40 = 20, font size 20 + 0.25 * 40 = 30, outline 0 +
  // 0.25 * 8 = 2.
  from.EaseTo(0.25f, &to, &dest);
  EXPECT_FLOAT_EQ(dest.Rotation(), 20);
  EXPECT_FLOAT_EQ(dest.FontSize(), 30);
  EXPECT_FLOAT_EQ(dest.OutlineSize(), 2);
  // Stops are blended pair by pair in position and opacity, while the colour stays that of the
  // earlier keyframe. The first goes from 0 to 0.4 and from 1 to 0, giving 0.1 and 0.75; the
  // second goes from 0.5 to 1 and from 0.2 to 1, giving 0.625 and 0.4.
  EXPECT_EQ(dest.Colors().Colors()[0], (TKColor{0x0000FF, 0.1f, 0.75f}));
  EXPECT_EQ(dest.Colors().Colors()[1], (TKColor{0x00FF00, 0.625f, 0.4f}));
  EXPECT_FLOAT_EQ(dest.Opacity(), 0.2f); // jumps at the later keyframe
  EXPECT_EQ(dest.BrushStyle(), brsGradientLinear);
  EXPECT_EQ(dest.FontName(), QStringLiteral("DejaVu Serif"));
  // The later keyframe says "later" and is bold, but neither comes through before that keyframe is
  // reached.
  EXPECT_EQ(dest.Text(), QStringLiteral("Sample text"));
  EXPECT_FALSE(dest.Bold());
  EXPECT_EQ(dest.AlignmentH(), 2);
  // lists shorter than two stops (made by hand) are padded, never read past
  from.BeginAddColors();
  from.EndAddColors();
  to.BeginAddColors();
  to.AddColor(0x0000FF, 0.5f, 1);
  to.EndAddColors();
  from.EaseTo(0.5f, &to, &dest);
  EXPECT_EQ(dest.NrColors(), 2);
  from.SetBrushStyle(brsSolid);
  // A solid brush takes the first stop's colour, so it too must cope with a list to which no stop
  // was added.
  EXPECT_TRUE(from.Brush(10, 10, false, nullptr));
  // nothing is written without both keyframes
  TKPropText untouched;
  // The earlier keyframe has font size 20, so a copy made in spite of the null would show as
  // something other than 32.
  from.EaseTo(0.5f, nullptr, &untouched);
  EXPECT_EQ(untouched.FontSize(), 32);

  TKPropTextPath pa, pb, pd;
  pa.SetPathType(2);
  pb.SetPathType(5);
  pa.SetOffset(0);
  pb.SetOffset(1);
  pb.SetMLeft(40);
  pb.SetPathAdjust(0.4f);
  // Half way the offset is 0.5, the left margin half of 40 and the adjustment half of 0.4. The
  // path kind can't be blended and stays 2.
  pa.EaseTo(0.5f, &pb, &pd);
  EXPECT_EQ(pd.PathType(), 2);
  EXPECT_FLOAT_EQ(pd.Offset(), 0.5f);
  EXPECT_FLOAT_EQ(pd.MLeft(), 20);
  EXPECT_FLOAT_EQ(pd.PathAdjust(), 0.2f);

  TKPropTextAnimation aa, ab, ad;
  aa.SetName(QStringLiteral("Reveal"));
  aa.SetDuration(100);
  ab.SetDuration(900);
  ab.SetName(QStringLiteral("Wipe"));
  // Even at 0.9 the duration is 100 and not the blended 820: the animation's settings belong to
  // the earlier keyframe.
  aa.EaseTo(0.9f, &ab, &ad);
  EXPECT_EQ(ad.Name(), QStringLiteral("Reveal"));
  EXPECT_EQ(ad.Duration(), 100);
}

TEST_F(TextModelTest, BrushesOfEveryStyle) {
  TKPropText text;
  // a solid colour's alpha is the first stop's opacity times the text's opacity
  text.SetColor(0, 0x0000FF, 0, 0.5f);
  text.SetOpacity(0.5f);
  // 0.5 * 0.5 leaves a quarter of 255, about 64.
  QImage img = Render(4, 4, text.Brush(4, 4, false, nullptr));
  EXPECT_NEAR(qAlpha(img.pixel(1, 1)), 64, 2);
  EXPECT_EQ(qRed(img.pixel(1, 1)), 255);
  // a gradient with stops at 0.2 (red) and 0.8 (blue) is pure red before and pure blue after
  text.SetOpacity(1);
  text.SetBrushStyle(brsGradientLinear);
  text.SetRotation(90); // along x
  text.BeginAddColors();
  text.AddColor(0x0000FF, 0.2f, 1);
  text.AddColor(0xFF0000, 0.8f, 1);
  text.EndAddColors();
  // In a strip 100 wide, pixel x lies at about x / 100 of the gradient. The blend runs from 20 to
  // 80, and the samples at 19 and 81 stay just outside it.
  img = Render(100, 1, text.Brush(100, 1, false, nullptr));
  for (int x : {1, 10, 19}) EXPECT_EQ(img.pixel(x, 0), 0xffff0000u) << x;
  for (int x : {81, 90, 98}) EXPECT_EQ(img.pixel(x, 0), 0xff0000ffu) << x;
  EXPECT_NE(img.pixel(50, 0), 0xffff0000u);
  // another object's picture, or the solid colour when it has none
  TKProject project;
  // Supplies a picture from memory by filling FMediaBitmap itself, so no media file is needed.
  struct TPictureObject : TKObject {
    TPictureObject(TKProject* AProject, QImage AImage) : TKObject(AProject, otImage) {
      SetObjectId(7);
      FMediaBitmap = D2DContext->CreateBitmapFromImage(AImage);
    }
  };
  QImage green(2, 2, QImage::Format_ARGB32_Premultiplied);
  green.fill(0xff00ff00);
  project.Objects.push_back(std::make_unique<TPictureObject>(&project, green));
  text.SetBrushStyle(brsMediaLibrary);
  // A picture is addressed by object kind times 1000 plus object id; the 7 matches the id set in
  // the constructor above.
  text.SetBitmapCode(otImage * 1000 + 7);
  img = Render(6, 6, text.Brush(6, 6, false, &project));
  EXPECT_EQ(img.pixel(5, 5), 0xff00ff00u); // repeated beyond its size
  // An id that no object has, a kind that isn't in the project and a negative code all have to end
  // in the fallback.
  for (int32_t code : {otImage * 1000 + 8, 99 * 1000 + 7, -1}) {
    text.SetBitmapCode(code);
    img = Render(2, 2, text.Brush(2, 2, false, &project));
    EXPECT_EQ(img.pixel(0, 0), 0xffff0000u) << code; // the first stop, solid
  }
  // the erase style paints with the solid colour too (when anything paints with it)
  text.SetBrushStyle(brsEraseBackGround);
  EXPECT_EQ(Render(2, 2, text.Brush(2, 2, false, nullptr)).pixel(0, 0), 0xffff0000u);
  // Three different colours, so that a brush built from a neighbour's colour would be noticed.
  text.SetOutlineColor(0x00FF00);
  text.SetUnderlineColor(0xFF0000);
  text.SetStrikeColor(0x0000FF);
  EXPECT_EQ(Render(1, 1, text.OutlineBrush()).pixel(0, 0), 0xff00ff00u);
  EXPECT_EQ(Render(1, 1, text.UnderlineBrush()).pixel(0, 0), 0xff0000ffu);
  EXPECT_EQ(Render(1, 1, text.StrikeBrush()).pixel(0, 0), 0xffff0000u);
}

// In these calls the letter's point is (100, 50), the text area is 400 by 300, and the 14 and 20
// are added to the distance by which a letter starts outside it.
TEST_F(TextModelTest, CustomKindsScaleFadeSpinAndFlyIn) {
  TKPropTextAnimation a;
  a.SetName(QStringLiteral("Custom In"));
  a.SetEase(0);  // linear
  a.SetScale(2);
  a.SetFade(true);
  a.SetSpin(true);
  // The outline is given relative to the letter's own point, with its 20 units of height above it.
  const auto letter = Box(0, -20, 10, 0);
  D2D1_MATRIX_3X2_F m;
  float opacity;
  int32_t outline;
  ID2D1Geometry g;
  // at its start the letter is twice the size about its point, invisible and turned once round
  a.ComputeParams(letter, 0, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
  EXPECT_EQ(opacity, 0);
  EXPECT_EQ(outline, 0);
  EXPECT_EQ(g, ID2D1Geometry(letter));
  // The probe lies 10 to the right of the letter's point. Doubled it lies 20 away, at 120, and a
  // full turn brings it back to the same place.
  D2D1_POINT_2F p = m.TransformPoint({110, 50});
  EXPECT_NEAR(p.x, 120, 1e-3);
  EXPECT_NEAR(p.y, 50, 1e-3);
  // half way it is 1.5 times the size and turned by -180 degrees
  a.ComputeParams(letter, 0.5f, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
  EXPECT_FLOAT_EQ(opacity, 0.5f);
  // The distance of 10 becomes 15, and half a turn puts it on the other side: 100 - 15 = 85.
  p = m.TransformPoint({110, 50});
  EXPECT_NEAR(p.x, 85, 1e-3);
  EXPECT_NEAR(p.y, 50, 1e-3);
  // at its end it is in place, opaque and upright
  a.ComputeParams(letter, 1, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
  EXPECT_EQ(opacity, 1);
  // This probe is off the letter's point in both directions, so a leftover scale or turn would
  // move it.
  p = m.TransformPoint({110, 60});
  EXPECT_NEAR(p.x, 110, 1e-3);
  EXPECT_NEAR(p.y, 60, 1e-3);
  // from the centre of the text area: at the start the letter's point lies there
  a.SetScale(1);
  a.SetSpin(false);
  a.SetMoveDirection(5);
  // The centre is (200, 150), so the letter is moved by 100 both ways.
  a.ComputeParams(letter, 0, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
  p = m.TransformPoint({100, 50});
  EXPECT_NEAR(p.x, 200, 1e-3);
  EXPECT_NEAR(p.y, 150, 1e-3);
  // the other directions start beyond the area's edges; an out-animation mirrors them
  struct TMove {
    const char* Name;
    int32_t Direction;
    D2D1_POINT_2F Offset;  // at the letter's absent end
  } moves[] = {{"Custom In", 1, {400 + 14 + 100, 0}}, {"Custom In", 4, {-400 - 14 - 100, 0}},
               {"Custom In", 2, {0, -300 - 20 - 50}}, {"Custom In", 3, {0, 300 + 20 - 50}},
               {"Custom Out", 1, {-400 - 14 - 100, 0}}, {"Line Custom Out", 2, {0, 300 + 20 - 50}}};
  for (const auto& mv : moves) {
    SCOPED_TRACE(mv.Name);
    a.SetName(QString::fromLatin1(mv.Name));
    a.SetMoveDirection(mv.Direction);
    // The absent end is position 0 for an in-animation and 1 for an out-animation.
    a.ComputeParams(letter, a.IsTranstionIn() ? 0 : 1, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
    p = m.TransformPoint({100, 50});
    EXPECT_NEAR(p.x - 100, mv.Offset.x, 1e-2) << mv.Direction;
    EXPECT_NEAR(p.y - 50, mv.Offset.y, 1e-2) << mv.Direction;
  }
  // "Letter: Custom" and unknown names change nothing
  a.SetName(QStringLiteral("Letter: Custom"));
  // Fade and a move direction are still set from above, yet the result is plain: the name decides
  // whether they are used.
  a.ComputeParams(letter, 0.3f, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
  EXPECT_EQ(m, D2D1_MATRIX_3X2_F::Identity());
  EXPECT_EQ(opacity, 1);
  EXPECT_TRUE(a.IsTranstionIn());
}

TEST_F(TextModelTest, RevealAndSlideClipTheLetterToItsBox) {
  TKPropTextAnimation a;
  a.SetEase(0);
  a.SetOutline(1);
  const auto letter = Box(0, 0, 10, 20);
  D2D1_MATRIX_3X2_F m;
  float opacity;
  int32_t outline;
  ID2D1Geometry g;
  // The diagonal of a 10 by 20 box is the root of 500, about 22.4. Direction 6 opens a circle from
  // the middle, whose radius half way is a quarter of that, about 5.6: it passes the sides at 0
  // and 10 but spans only 4.4 to 15.6 in height.
  const float c = std::sqrt(500.f) / 4;  // half the diagonal, at half way
  // A slide shifts the letter and cuts it at its own box: half way in from the right it covers 5
  // to 15, of which 5 to 10 remains. Wipe at 0.25 has lost a quarter of the width, leaving 7.5.
  struct TCase {
    const char* Name;
    int32_t Direction;
    float Pos;
    D2D1_RECT_F Bounds;
  } cases[] = {
      {"Reveal", 1, 0.5f, {5, 0, 10, 20}},   // grows from the right edge leftwards
      {"Reveal", 4, 0.5f, {0, 0, 5, 20}},
      {"Reveal", 2, 0.5f, {0, 0, 10, 10}},
      {"Reveal", 3, 0.5f, {0, 10, 10, 20}},
      {"Reveal", 5, 0.5f, {2.5f, 5, 7.5f, 15}},
      {"Reveal", 6, 0.5f, {0, 10 - c, 10, 10 + c}},
      {"Reveal", 0, 0.5f, {0, 0, 10, 20}},   // no effect
      {"Reveal", 9, 0.5f, {0, 0, 10, 20}},   // beyond the panel's directions: no effect either
      {"Wipe", 1, 0.25f, {0, 0, 7.5f, 20}},  // mirrored: leaves from the right edge
      {"Slide In", 1, 0.5f, {5, 0, 10, 20}}, // comes in from the right, cut at the box
      {"Slide In", 2, 0.5f, {0, 0, 10, 10}},
      {"Slide Out", 4, 0.5f, {5, 0, 10, 20}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.Name << " " << k.Direction);
    a.SetName(QString::fromLatin1(k.Name));
    a.SetDirection(k.Direction);
    a.ComputeParams(letter, k.Pos, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
    ExpectBounds(g, k.Bounds, 0.05f);
    EXPECT_EQ(outline, 1);
    // These effects change the geometry that is handed back; the matrix stays out of it.
    EXPECT_EQ(m, D2D1_MATRIX_3X2_F::Identity());
  }
  // at the end of an in-animation the whole letter shows
  a.SetName(QStringLiteral("Reveal"));
  a.SetDirection(1);
  a.ComputeParams(letter, 1, 100, 50, 14, 20, 400, 300, m, opacity, outline, g);
  ExpectBounds(g, {0, 0, 10, 20});
}

TEST_F(TextModelTest, PresetsInThePanelsOrder) {
  const char* names[] = {"Custom In", "Reveal",    "Slide In",       "Custom Out",
                         "Wipe",      "Slide Out", "Line Custom In", "Line Custom Out"};
  // The loop runs over the real presets, so the names above have to be kept level with them.
  // Entries 0 to 2 and 6 bring text in, the others take it out.
  for (size_t i = 0; i < TextAnimationPresets.size(); ++i) {
    EXPECT_EQ(TextAnimationPresets[i], QString::fromLatin1(names[i]));
    TKPropTextAnimation a;
    a.SetName(TextAnimationPresets[i]);
    EXPECT_EQ(a.IsTranstionIn(), i < 3 || i == 6) << names[i];
  }
}
