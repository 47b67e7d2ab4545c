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
    TKObject* o = AddObject(*project, otShape, {-150.f + float(i) * 100, -40}, {80, 60});
    Prop<TKPropShape>(o, ptShape)->SetShapeName(shapes[i]);
    Fill(o, 0x3080F0);
  }
  // shadow, a turn, and no border
  TKObject* shadowed = AddObject(*project, otShape, {-100, 55}, {100, 50});
  Prop<TKPropShadow>(shadowed, ptShadow)->SetChecked(true);
  TKObject* turned = AddObject(*project, otShape, {100, 55}, {100, 50});
  Prop<TKPropPlacement>(turned, ptPlacement)->SetRotationZ(20);
  Prop<TKPropBackgroundBorder>(turned, ptBackgroundBorder)->SetChecked(false);
  EXPECT_TRUE(MatchesGolden(Frame(*project), "shapes"));
}

TEST_F(ShapeTextTest, ColorizeAndInvertedEffectsDrawTheShapeInTwoStages) {
  auto project = NewProject(300, 200);
  TKObject* o = AddObject(*project, otShape, {0, 0}, {100, 60});
  Prop<TKPropShape>(o, ptShape)->SetShapeName("Ellipse");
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
  Fill(o, 0x00FF00);
  const QImage frame = Frame(*project);
  // from 49.5 to 150.5 and from 24.5 to 75.5: half pixels at all four edges
  for (const QPoint at : {QPoint(49, 50), QPoint(150, 50), QPoint(100, 24), QPoint(100, 75)})
    EXPECT_NEAR(qAlpha(frame.pixel(at)), 128, 20) << at.x() << "," << at.y();
  EXPECT_EQ(qAlpha(frame.pixel(100, 50)), 255);
  EXPECT_EQ(qAlpha(frame.pixel(48, 50)), 0);
}
