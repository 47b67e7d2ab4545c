// A picture object's bitmap (fit, move, flip, zoom, keys, colours, mask, fill, the bitmap-stage
// effects) and its composition on export frames (scene effects, border, shadow, rotations,
// opacity, transitions, the hover outline), against reference pictures and probes.

#include <QFileInfo>

#include "ObjectsFixture.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "objects/UKImage.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropChromaKey.h"
#include "properties/UKPropColorAdjust.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropFlipOpacity.h"
#include "properties/UKPropMask.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropZoomAndPan.h"
#include "platform/d2d/D2DEffect.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// Builds picture objects from generated images and checks what they paint at two stages: the
// object's own bitmap, and the frame the project composes. Picture writes an image to disk,
// imports it and then sets its place and size; tests adjust properties of the first transformation
// through Prop. Bitmap rebuilds the object's bitmap before reading it. Exact expectations are
// probed pixel by pixel, and combined looks are compared with stored pictures. Playback state
// comes from EditorView and the project, so tests set it before they draw.
class ImagePaintTest : public TObjectsTest {
protected:
  // A picture object of a picture file made from AImage, at APosition with ASize.
  TKObject* Picture(TKProject& AProject, const QImage& AImage, D2D1_POINT_2F APosition, D2D1_SIZE_F ASize) {
    // Each call takes the next number, p1.png, p2.png and so on, so a second picture does not
    // overwrite the file of the first.
    const QString file = Home->File(QStringLiteral("p%1.png").arg(++FFiles));
    EXPECT_TRUE(AImage.save(file, "png"));
    TKObject* object = AddPicture(AProject, file);
    if (!object) return nullptr;
    // Import gives the placement the picture's own size, so the wanted size has to be set after
    // it.
    Placement(object)->SetPosition(APosition);
    Placement(object)->SetSize(ASize);
    return object;
  }
  template <class T>
  static T* Prop(TKObject* AObject, TKPropertyType AType) {
    return AObject->Transformations()[0].Properties->Get<T>(AType);
  }
  static TKPropPlacement* Placement(TKObject* AObject) { return Prop<TKPropPlacement>(AObject, ptPlacement); }
  static void Fill(TKPropBackgroundFill* AFill, TColor AColor) {
    AFill->SetChecked(true);
    AFill->BeginAddColors();
    AFill->AddColor(AColor, 0, 1);
    AFill->AddColor(AColor, 1, 1);
    AFill->EndAddColors();
  }
  static QImage Bitmap(TKObject* AObject) {
    AObject->UpdateBitmap();
    return Pixels(AObject->Bitmap());
  }
  int FFiles = 0;
};

}  // namespace

// Corner colours tell where the picture went: Quarters paints red and green above blue and white.
// Alpha 0 marks the parts of the object that the picture does not reach.
TEST_F(ImagePaintTest, ThePictureIsFittedOrCentredInItsObject) {
  auto project = NewProject();
  const QImage exact = Quarters(40, 20);
  for (const bool scale : {true, false}) {
    SCOPED_TRACE(scale ? "fitted" : "own size");
    TKObject* o = Picture(*project, exact, {0, 0}, {40, 20});
    Prop<TKPropFlipOpacity>(o, ptFlipOpacity)->SetScale(scale);
    // exactly the object's size: neither scaled nor moved
    EXPECT_TRUE(SameImage(Bitmap(o), exact, 0));
  }

  // Own size: a 200 × 100 picture in a 300 × 300 object lies at (50, 100).
  TKObject* own = Picture(*project, Quarters(200, 100), {0, 0}, {300, 300});
  Prop<TKPropFlipOpacity>(own, ptFlipOpacity)->SetScale(false);
  QImage px = Bitmap(own);
  ASSERT_EQ(px.size(), QSize(300, 300));
  // These two probes are the picture's first and last pixel. The four after them lie one pixel
  // beyond its edges, so a shift by a single pixel fails.
  EXPECT_TRUE(ColorNear(px.pixel(50, 100), qRgb(255, 0, 0), 0));
  EXPECT_TRUE(ColorNear(px.pixel(249, 199), qRgb(255, 255, 255), 0));
  for (const QPoint at : {QPoint(49, 100), QPoint(50, 99), QPoint(250, 199), QPoint(249, 200)})
    EXPECT_EQ(qAlpha(px.pixel(at)), 0) << at.x() << "," << at.y();

  // Fitted, not keeping the aspect ratio, without any offset.
  Prop<TKPropFlipOpacity>(own, ptFlipOpacity)->SetScale(true);
  px = Bitmap(own);
  EXPECT_TRUE(ColorNear(px.pixel(1, 1), qRgb(255, 0, 0), 0));
  EXPECT_TRUE(ColorNear(px.pixel(298, 1), qRgb(0, 255, 0), 0));
  EXPECT_TRUE(ColorNear(px.pixel(1, 298), qRgb(0, 0, 255), 0));
  EXPECT_TRUE(ColorNear(px.pixel(298, 298), qRgb(255, 255, 255), 0));

  // Half way between fitted (scale 2) and the own size (1) either way: scale 1.5, centred: the
  // 100 × 50 picture becomes 150 × 75 at (25, 12).
  for (const float p : {0.5f, -0.5f}) {
    SCOPED_TRACE(p);
    TKObject* o = Picture(*project, Quarters(100, 50), {0, 0}, {200, 100});
    // A positive value leads from the fitted scale to the own size, 2 + (1 - 2) × 0.5; a negative
    // one leads back from the own size, 1 + (1 - 2) × -0.5. Both give 1.5. The upper margin of
    // 12.5 is cut to 12.
    Prop<TKPropFlipOpacity>(o, ptFlipOpacity)->ScaleProcAnimation = p;
    px = Bitmap(o);
    EXPECT_TRUE(ColorNear(px.pixel(28, 15), qRgb(255, 0, 0), 4));
    EXPECT_TRUE(ColorNear(px.pixel(171, 84), qRgb(255, 255, 255), 4));
    for (const QPoint at : {QPoint(23, 40), QPoint(177, 40), QPoint(100, 10), QPoint(100, 88)})
      EXPECT_EQ(qAlpha(px.pixel(at)), 0) << at.x() << "," << at.y();
  }
}

TEST_F(ImagePaintTest, AnSvgIsDrawnAtThePixelSizeWhenFittedAndAtItsOwnSizeOtherwise) {
  const QString file = Home->File("square.svg");
  ASSERT_TRUE(WriteBytes(file, SvgBytes("width=\"50\" height=\"50\"", "<rect width=\"50\" height=\"50\" fill=\"#f00\"/>"
                                                                       "<rect width=\"25\" height=\"25\" fill=\"#00f\"/>")));
  auto project = NewProject();
  TKObject* o = AddPicture(*project, file);
  ASSERT_NE(o, nullptr);
  Placement(o)->SetSize({100, 80});
  QImage px = Bitmap(o);
  // Keeping this handle also keeps the old bitmap alive, so a newly rendered one cannot turn up at
  // the same address and pass for it below.
  const ID2D1Bitmap1 rendered = o->MediaBitmap();
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->GetPixelSize().width, 100u);
  EXPECT_EQ(rendered->GetPixelSize().height, 80u);
  // crisp at the object's size: the blue quarter ends exactly at (50, 40)
  EXPECT_TRUE(ColorNear(px.pixel(48, 38), qRgb(0, 0, 255), 0));
  EXPECT_TRUE(ColorNear(px.pixel(51, 41), qRgb(255, 0, 0), 0));
  EXPECT_TRUE(ColorNear(px.pixel(99, 79), qRgb(255, 0, 0), 0));
  // rendered again only when the size changes
  Bitmap(o);
  EXPECT_EQ(o->MediaBitmap(), rendered);
  // A change of width alone is enough to call for a new rendering.
  Placement(o)->SetSize({120, 80});
  Bitmap(o);
  EXPECT_NE(o->MediaBitmap(), rendered);
  EXPECT_EQ(o->MediaBitmap()->GetPixelSize().width, 120u);

  // At its own size, top left.
  Prop<TKPropFlipOpacity>(o, ptFlipOpacity)->SetScale(false);
  Placement(o)->SetSize({100, 80});
  px = Bitmap(o);
  // Centring would have put the drawing at (25, 15) and left (10, 10) empty, so blue here shows
  // that it starts in the corner. The last two probes lie just past its 50 pixels.
  EXPECT_TRUE(ColorNear(px.pixel(10, 10), qRgb(0, 0, 255), 0));
  EXPECT_TRUE(ColorNear(px.pixel(49, 49), qRgb(255, 0, 0), 0));
  EXPECT_EQ(qAlpha(px.pixel(51, 20)), 0);
  EXPECT_EQ(qAlpha(px.pixel(20, 51)), 0);
}

TEST_F(ImagePaintTest, AdjustmentsInTheBitmap) {
  auto project = NewProject(400, 200);
  Fill(project->GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true), 0x503020);
  const QImage q = Quarters(120, 80);
  // Three columns 130 apart and two rows 100 apart, so the 120 × 80 pictures do not overlap:
  // picture 4 lands in the second column and row, at (0, 50).
  auto at = [](int i) { return D2D1_POINT_2F{-130.f + float(i % 3) * 130, -50.f + float(i / 3) * 100}; };
  // flipped both ways
  TKObject* flip = Picture(*project, q, at(0), {120, 80});
  Prop<TKPropFlipOpacity>(flip, ptFlipOpacity)->SetFlipH(true);
  Prop<TKPropFlipOpacity>(flip, ptFlipOpacity)->SetFlipV(true);
  // zoomed 2 × towards the top left, and at 70 % media opacity
  TKObject* zoom = Picture(*project, q, at(1), {120, 80});
  Prop<TKPropZoomAndPan>(zoom, ptZoomAndPan)->SetChecked(true);
  Prop<TKPropZoomAndPan>(zoom, ptZoomAndPan)->SetZoom(2);
  Prop<TKPropZoomAndPan>(zoom, ptZoomAndPan)->SetZoomLeft(-0.5f);
  Prop<TKPropFlipOpacity>(zoom, ptFlipOpacity)->SetOpacity(0.7f);
  // the green quarter keyed out
  TKObject* key = Picture(*project, q, at(2), {120, 80});
  Prop<TKPropChromaKey>(key, ptChromaKey)->SetChecked(true);
  Prop<TKPropChromaKey>(key, ptChromaKey)->SetColor(0x00FF00);
  // grey
  TKObject* grey = Picture(*project, q, at(3), {120, 80});
  Prop<TKPropColorAdjust>(grey, ptColorAdjust)->SetChecked(true);
  Prop<TKPropColorAdjust>(grey, ptColorAdjust)->SetSaturation(0);
  // an ellipse mask over a yellow fill, through a picture with a transparent hole
  QImage holed = q;
  // The hole of 40 × 30 pixels lies wholly inside the ellipse, so the fill shows through it
  // instead of being cut off by the mask.
  for (int y = 25; y < 55; ++y)
    for (int x = 40; x < 80; ++x) holed.setPixel(x, y, qRgba(0, 0, 0, 0));
  TKObject* mask = Picture(*project, holed, at(4), {120, 80});
  Prop<TKPropMask>(mask, ptMask)->SetChecked(true);
  Prop<TKPropMask>(mask, ptMask)->SetShapeName("Ellipse");
  Fill(Prop<TKPropBackgroundFill>(mask, ptBackgroundFill), 0x00FFFF);
  // a picture half the object's size, centred
  TKObject* small = Picture(*project, Quarters(60, 40), at(5), {120, 80});
  Prop<TKPropFlipOpacity>(small, ptFlipOpacity)->SetScale(false);
  for (const auto& o : project->Objects) NoShadow(o.get());
  EXPECT_TRUE(MatchesGolden(Frame(*project), "picture-bitmap-stage"));
}

TEST_F(ImagePaintTest, TheTextLiesInTheMasksTextBoxAndThePictureInItsOutline) {
  auto project = NewProject();
  QImage blue(200, 100, QImage::Format_ARGB32);
  // Pure blue has no red, so a pixel with strong red belongs to the white text.
  blue.fill(qRgb(0, 0, 255));
  TKObject* o = Picture(*project, blue, {0, 0}, {200, 100});
  auto* text = Prop<TKPropText>(o, ptText);
  text->SetChecked(true);
  text->SetFontName("DejaVu Sans");
  text->SetFontSize(40);
  text->SetText("HH");
  text->SetAlignmentH(0);
  // Zero alignment both ways puts the text at the top left of its box, so the first inked pixels
  // can be compared with the box's corner.
  text->SetAlignmentV(0);
  text->SetColor(0, 0xFFFFFF, 0, 1);
  text->SetColor(1, 0xFFFFFF, 1, 1);
  auto* mask = Prop<TKPropMask>(o, ptMask);
  const TD2D_RECT_F Z{0, 0, 200, 100};
  struct TCase {
    const char* Shape;
    bool Clipped;
  };
  // a circle's text box starts 50 pixels further right than a rectangle's; an unknown shape masks
  // like the rectangle
  const TCase cases[] = {{"Rectangle", false}, {"Circle", true}, {"No such shape", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shape);
    mask->SetShapeName(c.Shape);
    const TD2D_RECT_F R = mask->GetTextRectangle(Z);
    const QImage px = Bitmap(o);
    // Starts empty and grows by each text pixel found, so it ends as the bounding box of the text.
    QRect ink;
    for (int y = 0; y < px.height(); ++y)
      for (int x = 0; x < px.width(); ++x)
        if (qRed(px.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), R.left);
    EXPECT_LE(ink.left(), R.left + 8);
    EXPECT_GE(ink.top(), R.top);
    EXPECT_LE(ink.top(), R.top + 12);
    // The circle cuts this corner pixel away and the rectangle keeps it. The next probe, (100,
    // 95), lies 45 pixels below the centre, inside a circle of radius 50 too, and clear of the
    // text.
    EXPECT_EQ(qAlpha(px.pixel(2, 2)), c.Clipped ? 0 : 255);
    EXPECT_TRUE(ColorNear(px.pixel(100, 95), qRgb(0, 0, 255), 0));
  }
}

// Two comparisons tell the stages apart: source against bitmap shows whether the bitmap stage
// changed anything, bitmap against frame whether the scene stage did. In each case exactly one of
// them has to find a difference.
TEST_F(ImagePaintTest, ColorizeAndInvertedEffectsBelongToTheBitmapAndAllOthersToTheScene) {
  struct TCase {
    const char* Effect;
    bool Invert;
    bool InBitmap;
  };
  const TCase cases[] = {
      {"Colorize", false, true},
      {"Gaussian Blur", true, true},
      {"Gaussian Blur", false, false},
      {"Grayscale", false, false},
  };
  const QImage q = Quarters(120, 80);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Effect) + (c.Invert ? " inverted" : ""));
    auto project = NewProject(400, 300);
    TKObject* o = Picture(*project, q, {0, 0}, {120, 80});
    NoShadow(o);
    auto* effect = Prop<TKPropEffect>(o, ptEffect);
    effect->SetChecked(true);
    effect->SetEffectName(c.Effect);
    effect->SetInvert(c.Invert);
    effect->SetIntensity(0.5f);
    effect->SetColor(0xFF0000);
    const QImage frame = Frame(*project);
    // Read after the frame without another update, so it is the bitmap that the frame was composed
    // from.
    const QImage bitmap = Pixels(o->Bitmap());
    // The bitmap lies at (140, 110) of the frame.
    const QImage placed = frame.copy(140, 110, 120, 80);
    EXPECT_EQ(!SameImage(bitmap, q, 1), c.InBitmap) << "the bitmap stage";
    // applied once: the frame shows the bitmap as it is, or the bitmap changed by the scene stage
    EXPECT_EQ(bool(SameImage(placed, bitmap, 1)), c.InBitmap) << "the scene stage";
  }
}

TEST_F(ImagePaintTest, BorderShadowRotationsAndOpacityOnTheScene) {
  auto project = NewProject(400, 200);
  const QImage q = Quarters(100, 70);
  TKObject* bordered = Picture(*project, q, {-130, -40}, {100, 70});
  auto* border = Prop<TKPropBackgroundBorder>(bordered, ptBackgroundBorder);
  border->SetChecked(true);
  border->SetThickness(6);
  TKObject* shadowed = Picture(*project, q, {0, -40}, {100, 70});
  auto* shadow = Prop<TKPropShadow>(shadowed, ptShadow);
  shadow->SetChecked(true);
  shadow->SetColor(0x202020);
  shadow->SetOpacity(0.8f);
  TKObject* turned = Picture(*project, q, {130, -40}, {100, 70});
  Placement(turned)->SetRotationY(40);
  Placement(turned)->SetRotationZ(15);
  TKObject* faint = Picture(*project, q, {-65, 55}, {100, 70});
  Placement(faint)->SetOpacity(0.4f);
  TKObject* blurred = Picture(*project, q, {65, 55}, {100, 70});
  auto* effect = Prop<TKPropEffect>(blurred, ptEffect);
  effect->SetChecked(true);
  effect->SetEffectName("Gaussian Blur");
  // The shadowed picture is left out here, so its shadow is the one that the frame shows.
  for (TKObject* o : {bordered, turned, faint, blurred}) NoShadow(o);
  EXPECT_TRUE(MatchesGolden(Frame(*project), "picture-scene-stage"));
}

TEST_F(ImagePaintTest, OddSizesPlaceThePictureOnWholePixelsAndItsShadowOnTheHalfPixel) {
  auto project = NewProject(200, 100);
  // Half of 101 × 51 is 50.5 × 25.5, but the picture starts a whole 50 and 25 pixels before the
  // position. It covers columns 50 to 150 and rows 25 to 75.
  QImage solid(101, 51, QImage::Format_ARGB32);
  solid.fill(qRgb(0, 0, 255));
  TKObject* o = Picture(*project, solid, {0, 0}, {101, 51});
  NoShadow(o);
  QImage frame = Frame(*project);
  // at (-50, -25) of the position (100, 50)
  EXPECT_TRUE(ColorNear(frame.pixel(50, 25), qRgb(0, 0, 255), 0));
  EXPECT_TRUE(ColorNear(frame.pixel(150, 75), qRgb(0, 0, 255), 0));
  for (const QPoint at : {QPoint(49, 50), QPoint(151, 50), QPoint(100, 24), QPoint(100, 76)})
    EXPECT_EQ(qAlpha(frame.pixel(at)), 0) << at.x() << "," << at.y();
  // A sharp shadow right under it: only the half pixel it keeps shows, left and above.
  auto* shadow = Prop<TKPropShadow>(o, ptShadow);
  shadow->SetChecked(true);
  // Without offset and blur the shadow spans 49.5 to 150.5 across. Column 49 is half covered,
  // about 128; the picture hides the shadow in column 150, and columns 48 and 151 stay empty.
  shadow->SetOffset(0);
  shadow->SetBlur(0);
  shadow->SetOpacity(1);
  frame = Frame(*project);
  EXPECT_NEAR(qAlpha(frame.pixel(49, 50)), 128, 20);
  EXPECT_NEAR(qAlpha(frame.pixel(100, 24)), 128, 20);
  EXPECT_EQ(qAlpha(frame.pixel(48, 50)), 0);
  EXPECT_EQ(qAlpha(frame.pixel(151, 50)), 0);
}

TEST_F(ImagePaintTest, OpacityTimesTransitionAndTransitionsOnlyWhilePlayingScrubbingOrExporting) {
  auto project = NewProject(300, 200);
  QImage solid(60, 40, QImage::Format_ARGB32);
  solid.fill(qRgb(255, 0, 0));
  TKObject* o = Picture(*project, solid, {0, 0}, {60, 40});
  Placement(o)->SetOpacity(0.5f);
  auto* shadow = Prop<TKPropShadow>(o, ptShadow);
  shadow->SetChecked(true);
  shadow->SetBlur(0);
  shadow->SetOpacity(1);
  // The picture covers columns 120 to 179, so a shift of 100 puts the shadow at 220 to 279, clear
  // of it. The probes at 140 and 240 read the two separately.
  shadow->SetOffset(100);
  shadow->SetAngle(-90);  // to the right
  ASSERT_NEAR(shadow->ShadowOffset(0).x, 100, 0.01);
  // A fade of 1000 ms, half way at 500 ms.
  auto* in = dynamic_cast<TKPropTransition*>(o->TrIn());
  // Leaves fading as the one thing the transition does: ease 0 keeps it even, and scale, movement
  // and border get values without effect.
  in->SetChecked(true);
  in->SetName("Custom");
  in->SetDuration(1000);
  in->SetEase(0);
  in->SetFade(true);
  in->SetScale(1);
  in->SetMoveDirection(0);
  in->SetBorderSize(0);
  TKTimelineView timeline;
  bool playing = false;
  EditorView.PlayerRunning = [&] { return playing; };
  struct TCase {
    const char* Name;
    bool Playing, Scrubbing, Exporting;
    float Opacity;  // of the object, and the factor its (fully opaque) shadow gets
  };
  const TCase cases[] = {
      {"idle", false, false, false, 0.5f},
      {"playing", true, false, false, 0.25f},
      {"scrubbing", false, true, false, 0.25f},
      {"exporting", false, false, true, 0.25f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    playing = c.Playing;
    timeline.MovingPlayhead = c.Scrubbing;
    EditorView.Timeline = c.Scrubbing ? &timeline : nullptr;
    project->Exporting = c.Exporting;
    // Idle shows the object's own 0.5, alpha about 128. Otherwise the fade stands at 500 / 1000 =
    // 0.5, and 0.5 × 0.5 = 0.25 gives about 64, for the shadow just as for the picture.
    const QImage frame = Frame(*project, 500);
    EXPECT_NEAR(qAlpha(frame.pixel(140, 100)), c.Opacity * 255, 3);
    EXPECT_NEAR(qAlpha(frame.pixel(240, 100)), c.Opacity * 255, 3);
  }
}

TEST_F(ImagePaintTest, TheObjectShowsFromItsStartToItsEndInclusive) {
  auto project = NewProject(100, 100);
  QImage solid(20, 20, QImage::Format_ARGB32);
  solid.fill(qRgb(0, 255, 0));
  TKObject* o = Picture(*project, solid, {0, 0}, {20, 20});
  o->SetTimeStartField(1000);
  o->SetTimeEnd(2000);
  // Probes one millisecond outside each end as well as the ends themselves, where a strict
  // comparison would hide the object too soon.
  for (const auto& [position, shown] : std::vector<std::pair<int, bool>>{{999, false}, {1000, true}, {2000, true}, {2001, false}}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(qAlpha(Frame(*project, position).pixel(50, 50)), shown ? 255 : 0);
  }
}

TEST_F(ImagePaintTest, TheHoverPassDrawsOnlyAnOutlineOneScreenPixelWide) {
  auto project = NewProject(200, 200);
  QImage solid(80, 60, QImage::Format_ARGB32);
  solid.fill(qRgb(0, 0, 255));
  TKObject* o = Picture(*project, solid, {0, 0}, {80, 60});
  project->SelectedObject = project.get();
  TKTimelineView timeline;
  timeline.m_brush_front = D2DContext->CreateSolidColorBrush({1, 1, 1, 1});
  EditorView.Timeline = &timeline;
  project->SetTimePosition(1000);
  for (const float scale : {0.5f, 2.f}) {
    SCOPED_TRACE(scale);
    // Has to match the scale given to Draw, because the outline is to stay one screen pixel wide
    // at half and at double size.
    project->InterfaceOptions.DesignScale = scale;
    const QImage hover = Draw(400, 400, scale, [&] { o->PaintOnScene(true, true); });
    // nothing of the picture
    EXPECT_EQ(qAlpha(hover.pixel(200, 200)), 0);
    // the outline, 2 scene pixels outside the object, crossed on the middle row
    const int edge = 200 - int(std::lround((40 + 2) * scale));
    // The outline may straddle two columns, so the alpha of seven columns is summed; a line one
    // pixel wide adds up to about 255 however it falls. The edge is expected at 200 - 42 × 0.5 =
    // 179 and at 200 - 42 × 2 = 116.
    int coverage = 0;
    for (int x = edge - 3; x <= edge + 3; ++x) coverage += qAlpha(hover.pixel(x, 200));
    EXPECT_NEAR(coverage, 255, 40);
  }
}

namespace {

// Shows what its scale effect was given.
class TScaleInputImage : public TKImage {
public:
  using TKImage::TKImage;
  // Tells which bitmap the scale effect was fed, so it is read after the object's bitmap has been
  // built. An input that is not a bitmap gives 0 × 0.
  D2D1_SIZE_U ScaleInputSize() const {
    const auto* bitmap = dynamic_cast<const TD2DBitmap*>(m_scaleEffect->GetInput(0).get());
    return bitmap ? bitmap->GetPixelSize() : D2D1_SIZE_U{0, 0};
  }
};

// A picture with detail in every pixel and some translucency, so that any other sampling shows.
QImage Detailed(int AWidth, int AHeight) {
  QImage image(AWidth, AHeight, QImage::Format_ARGB32);
  // The products run past 255 and wrap to one byte, which gives abrupt jumps between neighbours.
  // Columns 0, 7, 14 and so on are half transparent.
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      image.setPixel(x, y, qRgba((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) * 5 & 255, x % 7 ? 255 : 128));
  return image;
}

}  // namespace

TEST_F(ImagePaintTest, AStrongReductionStartsFromTheSharedHalvesAndShowsTheSamePixels) {
  auto project = NewProject();
  const QString file = Home->File(QStringLiteral("detailed.png"));
  ASSERT_TRUE(Detailed(512, 384).save(file, "png"));
  struct TCase {
    D2D1_SIZE_F Size;
    float Blend;  // between fitted and the own size
    bool Halved;  // whether the effect is given a halved picture
  };
  // In these cases halving goes with a final scale below one half: 255 / 512 qualifies, 300 / 512
  // does not. The blend counts too: 100 / 512 = 0.195 blended by 0.5 becomes 0.598 and uses the
  // full picture, while 20 / 512 blended by 0.1 stays near 0.135.
  const TCase cases[] = {
      {{100, 75}, 0, true},   {{37, 29}, 0, true},     {{255, 190}, 0, true}, {{6, 5}, 0, true},
      {{300, 200}, 0, false}, {{100, 75}, 0.5f, false}, {{20, 15}, 0.1f, true},  {{2, 2}, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 x %2, blend %3").arg(c.Size.width).arg(c.Size.height).arg(c.Blend).toStdString());
    TScaleInputImage object(project.get(), otImage);
    int w = 0, h = 0;
    ASSERT_TRUE(object.LoadMedia(file, w, h, QString()));
    auto* flip = object.GetPropertyAs<TKPropFlipOpacity>(ptFlipOpacity, false);
    // The reference below assumes fitting, so the test stops if that is not the default.
    ASSERT_TRUE(flip && flip->Scale());
    flip->ScaleProcAnimation = c.Blend;
    object.GetPropertyAs<TKPropPlacement>(ptPlacement, false)->SetSize(c.Size);
    const QImage shown = Bitmap(&object);
    // The source is 512 pixels wide, so a narrower input means a reduced picture was used.
    EXPECT_EQ(object.ScaleInputSize().width < 512, c.Halved);

    // the whole picture through the scale effect, as it was drawn before
    const float sx = c.Size.width / 512, sy = c.Size.height / 384;
    // Zero leaves the fitted scale as it is; a positive blend moves from it towards 1, a negative
    // one from 1 towards it.
    const auto blend = [&](float s) { return c.Blend > 0 ? s + (1 - s) * c.Blend : c.Blend < 0 ? (1 - s) * c.Blend + 1 : s; };
    const std::shared_ptr<TD2DEffect> scale = D2DContext->CreateEffect(CLSID_D2D1Scale);
    scale->SetInput(0, object.MediaBitmap());
    scale->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{blend(sx), blend(sy)});
    scale->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
    ID2D1Image reference = scale->GetOutput();
    if (c.Blend != 0) {
      const std::shared_ptr<TD2DEffect> move = D2DContext->CreateEffect(CLSID_D2D12DAffineTransform);
      move->SetInput(0, reference);
      // For 100 × 75 at a blend of 0.5 the scaled picture is 306 × 229.5, larger than the object.
      // The margins are -103 and -77.25, the latter cut towards zero to -77, so the overhang is
      // centred.
      const float dx = float(Trunc((double(c.Size.width) - 512.0 * blend(sx)) / 2));
      const float dy = float(Trunc((double(c.Size.height) - 384.0 * blend(sy)) / 2));
      move->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F::Translation(dx, dy));
      reference = move->GetOutput();
    }
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    const ID2D1Bitmap1 target = D2DContext->CreateBitmap(
        D2D1_SIZE_U{uint32_t(shown.width()), uint32_t(shown.height())}, nullptr, 0, props);
    D2DContext->SetTarget(target);
    // The context is shared with the drawing before it, so a transform left there would shift the
    // reference. The new target is cleared for the same kind of reason.
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    D2DContext->BeginDraw();
    D2DContext->Clear({0, 0, 0, 0});
    const D2D1_POINT_2F origin{0, 0};
    D2DContext->DrawImage(reference, &origin, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    D2DContext->EndDraw();
    D2DContext->SetTarget(nullptr);
    EXPECT_TRUE(shown == Pixels(target));
  }
}
