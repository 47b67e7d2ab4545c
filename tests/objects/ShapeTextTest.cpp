// Shape and text objects: their defaults, the outline filled into the bitmap, the two-stage drawing
// of the bitmap effects, the composition at the exact half size, and the text inside or cut out of
// the fill.

#include "ObjectsFixture.h"
#include "objects/UKShape.h"
#include "objects/UKText.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropText.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

class ShapeTextTest : public TObjectsTest {
protected:
  template <class T>
  static T* Prop(TKObject* AObject, TKPropertyType AType) {
    return AObject->Transformations()[0].Properties->Get<T>(AType);
  }
  static void Fill(TKObject* AObject, TColor AColor) {
    auto* fill = Prop<TKPropBackgroundFill>(AObject, ptBackgroundFill);
    fill->SetChecked(true);
    fill->BeginAddColors();
    fill->AddColor(AColor, 0, 1);
    fill->AddColor(AColor, 1, 1);
    fill->EndAddColors();
  }
  static QImage Bitmap(TKObject* AObject) {
    AObject->UpdateBitmap();
    return Pixels(AObject->Bitmap());
  }
  // A text object of 200 × 100 without a border, its text a large red "H".
  TKObject* AddLetter(TKProject& AProject) {
    TKObject* o = AddObject(AProject, otText, {0, 0}, {200, 100});
    Prop<TKPropBackgroundBorder>(o, ptBackgroundBorder)->SetChecked(false);
    auto* text = Prop<TKPropText>(o, ptText);
    text->SetFontName("DejaVu Sans");
    text->SetFontSize(80);
    text->SetBold(true);
    text->SetText("H");
    text->SetColor(0, 0x0000FF, 0, 1);
    text->SetColor(1, 0x0000FF, 1, 1);
    return o;
  }
};


}  // namespace

TEST_F(ShapeTextTest, NewShapesAndTextsHaveTheirDefaults) {
  auto project = NewProject();
  TKObject* shape = project->AddShape();
  TKObject* text = project->AddText();
  TKObject* second = project->AddText();
  ASSERT_TRUE(shape && text && second);
  EXPECT_EQ(shape->ObjectName(), "Shape 1");
  EXPECT_EQ(text->ObjectName(), "Text 1");
  EXPECT_EQ(second->ObjectName(), "Text 2");
  for (TKObject* o : {shape, text}) {
    SCOPED_TRACE(o->ObjectName().toStdString());
    EXPECT_TRUE(Prop<TKPropBackgroundFill>(o, ptBackgroundFill)->GetChecked());
    EXPECT_TRUE(Prop<TKPropBackgroundBorder>(o, ptBackgroundBorder)->GetChecked());
    EXPECT_FLOAT_EQ(Prop<TKPropShape>(o, ptShape)->Roundness(), 0.1f);
  }
  EXPECT_EQ(shape->GetProperty(ptText, true), nullptr);
  TKPropBase* t = text->GetProperty(ptText, true);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->UseCheckBox());
  EXPECT_TRUE(t->Expanded());
  t->SetChecked(false);
  EXPECT_TRUE(t->GetChecked());
  // and so after a save and re-open of the object
  TXmlDocument doc;
  text->SaveToXML(doc.CreateRoot("Objects"));
  std::unique_ptr<TKObject> copy = CreateObjectOfType(project.get(), otText);
  copy->OpenFromXML(doc.DocumentElement().ChildElements().first());
  EXPECT_FALSE(copy->GetProperty(ptText, true)->UseCheckBox());
  EXPECT_TRUE(copy->GetProperty(ptText, true)->GetChecked());
}

TEST_F(ShapeTextTest, TheOutlineIsFilledAndBorderedAndComposedOnTheScene) {
  auto project = NewProject(400, 200);
  const char* const shapes[] = {"Rectangle", "Ellipse", "Circle", "Rectangle AB"};
  for (int i = 0; i < 4; ++i) {
    TKObject* o = AddObject(*project, otShape, {-150.f + float(i) * 100, -45}, {80, 60});
    Prop<TKPropShape>(o, ptShape)->SetShapeName(shapes[i]);
    Fill(o, 0x3080F0);
    NoShadow(o);
  }
  // a shadow; a turn without a border; a text; a text cut out of its fill
  AddObject(*project, otShape, {-150, 50}, {80, 50});
  TKObject* turned = AddObject(*project, otShape, {-50, 50}, {80, 50});
  Prop<TKPropPlacement>(turned, ptPlacement)->SetRotationZ(20);
  Prop<TKPropBackgroundBorder>(turned, ptBackgroundBorder)->SetChecked(false);
  Fill(turned, 0x30A050);
  NoShadow(turned);
  for (const TKBrushStyle style : {brsSolid, brsEraseBackGround}) {
    TKObject* o = AddObject(*project, otText, {style == brsSolid ? 50.f : 150.f, 50}, {90, 60});
    auto* text = Prop<TKPropText>(o, ptText);
    text->SetFontName("DejaVu Sans");
    text->SetFontSize(24);
    text->SetBold(true);
    text->SetText("Ab");
    text->SetBrushStyle(style);
    Fill(o, 0x3080F0);
    NoShadow(o);
  }
  EXPECT_TRUE(MatchesGolden(Frame(*project), "shapes"));
}

TEST_F(ShapeTextTest, ColorizeAndInvertedEffectsDrawTheShapeInTwoStages) {
  auto project = NewProject(300, 200);
  TKObject* o = AddObject(*project, otShape, {0, 0}, {100, 60});
  Prop<TKPropShape>(o, ptShape)->SetShapeName("Ellipse");
  Prop<TKPropShape>(o, ptShape)->SetRoundness(0);  // a whole ellipse, no ring
  Prop<TKPropBackgroundBorder>(o, ptBackgroundBorder)->SetChecked(false);
  Fill(o, 0x0000FF);
  // one stage: no intermediate picture
  QImage px = Bitmap(o);
  EXPECT_FALSE(o->MediaBitmap());
  EXPECT_TRUE(ColorNear(px.pixel(50, 30), qRgb(255, 0, 0), 0));
  EXPECT_EQ(qAlpha(px.pixel(2, 2)), 0);

  auto* effect = Prop<TKPropEffect>(o, ptEffect);
  effect->SetChecked(true);
  effect->SetEffectName("Colorize");
  effect->SetColor(0xFF0000);
  effect->SetIntensity(1);
  px = Bitmap(o);
  ASSERT_TRUE(o->MediaBitmap());
  EXPECT_EQ(o->MediaBitmap()->GetPixelSize().width, o->Bitmap()->GetPixelSize().width);
  // The shape in the intermediate picture, the colorized picture inside the outline in the bitmap.
  const QImage stage = Pixels(o->MediaBitmap());
  EXPECT_TRUE(ColorNear(stage.pixel(50, 30), qRgb(255, 0, 0), 0));
  EXPECT_FALSE(ColorNear(px.pixel(50, 30), qRgb(255, 0, 0), 30));
  EXPECT_EQ(qAlpha(px.pixel(2, 2)), 0);
  // ... and not again on the scene
  const QImage frame = Frame(*project);
  EXPECT_TRUE(ColorNear(frame.pixel(150, 100), px.pixel(50, 30), 2));

  // "Pixelate" works on the full rectangle; the outline cuts it only in the second stage.
  effect->SetEffectName("Pixelate");
  effect->SetInvert(true);
  px = Bitmap(o);
  EXPECT_TRUE(ColorNear(Pixels(o->MediaBitmap()).pixel(2, 2), qRgb(255, 0, 0), 0));
  EXPECT_EQ(qAlpha(px.pixel(2, 2)), 0);
  EXPECT_GT(qAlpha(px.pixel(50, 30)), 0);
}

TEST_F(ShapeTextTest, AnOddSizedShapeIsPlacedOnTheHalfPixel) {
  auto project = NewProject(200, 100);
  TKObject* o = AddObject(*project, otShape, {0, 0}, {101, 51});
  Prop<TKPropBackgroundBorder>(o, ptBackgroundBorder)->SetChecked(false);
  NoShadow(o);
  Fill(o, 0x00FF00);
  const QImage frame = Frame(*project);
  // from 49.5 to 150.5 and from 24.5 to 75.5: half pixels at all four edges
  for (const QPoint at : {QPoint(49, 50), QPoint(150, 50), QPoint(100, 24), QPoint(100, 75)})
    EXPECT_NEAR(qAlpha(frame.pixel(at)), 128, 20) << at.x() << "," << at.y();
  EXPECT_EQ(qAlpha(frame.pixel(100, 50)), 255);
  EXPECT_EQ(qAlpha(frame.pixel(48, 50)), 0);
}

TEST_F(ShapeTextTest, TextInTheEraseStyleLeavesTransparentLettersInAFilledShapeAndNothingInAnEmptyOne) {
  auto project = NewProject();
  TKObject* o = AddLetter(*project);
  Prop<TKPropShape>(o, ptShape)->SetShapeName("Rectangle");
  Fill(o, 0xFF0000);
  // Painted: where the red letter lies, and a place inside the fill but outside it.
  const QImage painted = Bitmap(o);
  std::vector<QPoint> ink;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x)
      if (ColorNear(painted.pixel(x, y), qRgb(255, 0, 0), 0)) ink.emplace_back(x, y);
  ASSERT_GT(ink.size(), 500u);
  ASSERT_TRUE(ColorNear(painted.pixel(100, 50), qRgb(255, 0, 0), 0));  // the bar of the H
  const QPoint outside(15, 50);
  ASSERT_TRUE(ColorNear(painted.pixel(outside), qRgb(0, 0, 255), 0));

  Prop<TKPropText>(o, ptText)->SetBrushStyle(brsEraseBackGround);
  const QImage erased = Bitmap(o);
  for (const QPoint& at : ink) ASSERT_EQ(qAlpha(erased.pixel(at)), 0) << at.x() << "," << at.y();
  EXPECT_TRUE(ColorNear(erased.pixel(outside), qRgb(0, 0, 255), 0));

  // Without a fill the letters have nothing to be cut from.
  Prop<TKPropBackgroundFill>(o, ptBackgroundFill)->SetChecked(false);
  const QImage empty = Bitmap(o);
  for (int y = 0; y < empty.height(); ++y)
    for (int x = 0; x < empty.width(); ++x) ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0) << x << "," << y;
}

TEST_F(ShapeTextTest, AnEmptyTextLeavesTheFillAndBorderOfAPlainShape) {
  auto project = NewProject();
  TKObject* shape = AddObject(*project, otShape, {0, 0}, {200, 100});
  Fill(shape, 0xFF0000);
  const QImage plain = Bitmap(shape);
  const QImage plainBorder = Pixels(shape->BitmapBorder());
  for (const TKBrushStyle style : {brsSolid, brsEraseBackGround}) {
    SCOPED_TRACE(int(style));
    TKObject* text = AddLetter(*project);
    Prop<TKPropBackgroundBorder>(text, ptBackgroundBorder)->SetChecked(true);
    Fill(text, 0xFF0000);
    Prop<TKPropText>(text, ptText)->SetText("");
    Prop<TKPropText>(text, ptText)->SetBrushStyle(style);
    EXPECT_TRUE(SameImage(Bitmap(text), plain, 0));
    EXPECT_TRUE(SameImage(Pixels(text->BitmapBorder()), plainBorder, 0));
  }
}

TEST_F(ShapeTextTest, ATallTextLaysOutOnlyTheLinesItsBoxShows) {
  // Text of a hundred thousand lines standing on the top or the bottom of its box: the frame is
  // the one of the lines the box shows, and the memory is theirs too (the whole layout took
  // hundreds of megabytes and seconds for every change).
  QStringList lines;
  for (int i = 0; i < 100000; ++i) lines << QStringLiteral("Line %1").arg(i);
  const QString tall = lines.join(QStringLiteral("\r\n"));
  for (const uint8_t alignment : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(alignment == 0 ? "top" : "bottom");
    const QString shown = (alignment == 0 ? lines.mid(0, 12) : lines.mid(lines.size() - 12)).join(QStringLiteral("\r\n"));
    auto project = NewProject(400, 300);
    TKObject* o = AddLetter(*project);
    NoShadow(o);
    auto* text = Prop<TKPropText>(o, ptText);
    text->SetFontSize(24);
    text->SetAlignmentV(alignment);
    text->SetText(shown);
    const QImage expected = Frame(*project);
    text->SetText(tall);
    o->Changed();
    QImage frame;
    const long peakKB = PeakGrowthKB([&] { frame = Frame(*project); });
    EXPECT_TRUE(frame == expected);
    EXPECT_LT(peakKB, (UnderSanitizer ? 120 : 40) * 1024) << peakKB << " kB";
  }
}
