// An object's bitmap is kept from frame to frame until the object changes, or, while its text or a
// keyframe animation moves, until the time moves; every frame is the same, to the byte, as one
// painted with every bitmap made afresh.

#include "ObjectsFixture.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "objects/UKImage.h"
#include "objects/UKShape.h"
#include "objects/UKText.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextAnimation.h"

namespace {

// Counts how often its bitmap is made.
template <class TBase>
class TCounted : public TBase {
public:
  using TBase::TBase;
  void UpdateBitmap() override {
    ++Made;
    TBase::UpdateBitmap();
  }
  int Made = 0;
};

class KeptBitmapTest : public TObjectsTest {
protected:
  template <class T>
  static T* Prop(TKObject* AObject, TKPropertyType AType, size_t AKeyframe = 0) {
    return AObject->Transformations()[AKeyframe].Properties->Get<T>(AType);
  }
  static void Fill(TKObject* AObject, TColor AColor, size_t AKeyframe = 0) {
    auto* fill = Prop<TKPropBackgroundFill>(AObject, ptBackgroundFill, AKeyframe);
    fill->SetChecked(true);
    fill->BeginAddColors();
    fill->AddColor(AColor, 0, 1);
    fill->AddColor(AColor, 1, 1);
    fill->EndAddColors();
  }
  // A text of 160 × 90 on a green box at APosition, from 0 to 5000 ms.
  static std::unique_ptr<TCounted<TKText>> MakeText(TKProject& AProject, D2D1_POINT_2F APosition) {
    auto o = std::make_unique<TCounted<TKText>>(&AProject, otText);
    o->SetTimeStartField(0);
    o->SetTimeEnd(5000);
    auto* p = Prop<TKPropPlacement>(o.get(), ptPlacement);
    p->SetPosition(APosition);
    p->SetSize({160, 90});
    Prop<TKPropBackgroundBorder>(o.get(), ptBackgroundBorder)->SetChecked(true);
    Fill(o.get(), 0x00A000);
    auto* text = Prop<TKPropText>(o.get(), ptText);
    text->SetFontName("DejaVu Sans");
    text->SetFontSize(40);
    text->SetText("Ab");
    NoShadow(o.get());
    return o;
  }
  static TCounted<TKText>* AddText(TKProject& AProject, D2D1_POINT_2F APosition) {
    AProject.Objects.push_back(MakeText(AProject, APosition));
    return static_cast<TCounted<TKText>*>(AProject.Objects.back().get());
  }
  // The frame with every bitmap made afresh.
  static QImage Afresh(TKProject& AProject, int32_t APosition) {
    for (const auto& object : AProject.Objects) object->Changed();
    return Frame(AProject, APosition);
  }
};

}  // namespace

TEST_F(KeptBitmapTest, AnUnchangedObjectIsMadeOnceWhateverTheTime) {
  auto project = NewProject(400, 300);
  TCounted<TKText>* text = AddText(*project, {-90, -60});
  auto shape = std::make_unique<TCounted<TKShape>>(project.get(), otShape);
  TCounted<TKShape>* box = shape.get();
  box->SetTimeStartField(0);
  box->SetTimeEnd(5000);
  Prop<TKPropPlacement>(box, ptPlacement)->SetPosition({100, 70});
  Prop<TKPropPlacement>(box, ptPlacement)->SetSize({120, 80});
  NoShadow(box);
  project->Objects.push_back(std::move(shape));
  auto image = std::make_unique<TCounted<TKImage>>(project.get(), otImage);
  TCounted<TKImage>* picture = image.get();
  const QString file = Home->File(QStringLiteral("quarters.png"));
  ASSERT_TRUE(Quarters(64, 48).save(file, "png"));
  int w = 0, h = 0;
  ASSERT_TRUE(picture->LoadMedia(file, w, h, QString()));
  picture->SetTimeStartField(0);
  picture->SetTimeEnd(5000);
  Prop<TKPropPlacement>(picture, ptPlacement)->SetPosition({100, -80});
  NoShadow(picture);
  project->Objects.push_back(std::move(image));

  // their own transitions off: the objects look the same all through
  for (const auto& o : project->Objects) {
    o->TrIn()->SetChecked(false);
    o->TrOut()->SetChecked(false);
  }
  for (const bool exporting : {true, false}) {
    SCOPED_TRACE(exporting ? "exporting" : "in the editor");
    project->Exporting = exporting;
    const QImage first = Frame(*project, 1000);
    for (const int32_t at : {1033, 2000, 4990, 1000}) {
      SCOPED_TRACE(at);
      text->Made = box->Made = picture->Made = 0;
      const QImage kept = Frame(*project, at);
      EXPECT_EQ(text->Made + box->Made + picture->Made, 0);
      EXPECT_TRUE(kept == first);
      EXPECT_TRUE(kept == Afresh(*project, at));
    }
  }
}

TEST_F(KeptBitmapTest, OnlyTheObjectsShownAtThePositionHoldABitmap) {
  // A hundred canvas-sized shapes one after another: playing through them kept every one's bitmap
  // and its border's until the project closed.
  auto project = NewProject(400, 300);
  std::vector<TKObject*> shapes;
  for (int i = 0; i < 100; ++i) {
    TKObject* o = AddObject(*project, otShape, {0, 0}, {400, 300});
    o->SetTimeStartField(i * 1000);
    o->SetTimeEnd(i * 1000 + 900);
    shapes.push_back(o);
  }
  // As it plays (transitions shown): a bitmap let go is freed, nothing else keeps its pixels.
  project->Exporting = true;
  std::vector<std::weak_ptr<TD2DBitmap>> made;
  for (int i = 0; i < 100; ++i) {
    Frame(*project, i * 1000 + 100);
    made.push_back(shapes[size_t(i)]->Bitmap());
    made.push_back(shapes[size_t(i)]->BitmapBorder());
  }
  for (int i = 0; i < 99; ++i) {
    EXPECT_EQ(shapes[size_t(i)]->Bitmap(), nullptr) << i;
    EXPECT_EQ(shapes[size_t(i)]->BitmapBorder(), nullptr) << i;
    EXPECT_TRUE(made[size_t(2 * i)].expired() && made[size_t(2 * i + 1)].expired()) << i;
  }
  project->Exporting = false;
  ASSERT_NE(shapes.back()->Bitmap(), nullptr);
  EXPECT_NE(shapes.back()->BitmapBorder(), nullptr);
  // Shown again, a shape makes its bitmap again and the frame is the same as before.
  const QImage first = Frame(*project, 100);
  EXPECT_NE(shapes[0]->Bitmap(), nullptr);
  EXPECT_TRUE(first == Afresh(*project, 100));
}

TEST_F(KeptBitmapTest, EveryEditShowsInTheNextFrame) {
  Settings.DefaultAnimationDuration = 100;
  auto project = NewProject(400, 300);
  TCounted<TKText>* o = AddText(*project, {0, 0});
  // an object to copy from, not in the frame
  const std::unique_ptr<TCounted<TKText>> otherText = MakeText(*project, {0, 0});
  TKObject* other = otherText.get();
  struct TCase {
    const char* Name;
    std::function<void()> Edit;
    int32_t At = 1000;
  };
  auto red = [&] {
    auto* fill = o->GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true);
    fill->BeginAddColors();
    fill->AddColor(0x0000FF, 0, 1);
    fill->AddColor(0x0000FF, 1, 1);
    fill->EndAddColors();
  };
  const TCase cases[] = {
      {"the fill handed out for editing", red},
      {"the text through the keyframe list", [&] { Prop<TKPropText>(o, ptText)->SetText("Xy"); }},
      {"resized on the scene", [&] { o->Resize(4, 20, 10, Qt::NoModifier); }},
      {"a keyframe added before the time, then its size changed",
       [&] {
         o->AddNewTransformation(200);
         Prop<TKPropPlacement>(o, ptPlacement, 1)->SetSize({100, 120});
       }},
      {"the time in another keyframe", [] {}, 50},
      {"a keyframe deleted",
       [&] {
         o->SetTimePosition(150);
         o->DeleteCurrentTransformation();
         o->SetTimePosition(1000);
       }},
      {"reopened from another object's element, as undo does",
       [&] {
         Fill(other, 0xFF0000);
         TXmlDocument doc;
         const TXmlNode node = other->SaveToXML(doc.CreateRoot("Objects"));
         o->OpenFromXML(node);
       }},
      {"properties pasted",
       [&] {
         Fill(other, 0x00FFFF);
         Prop<TKPropText>(other, ptText)->SetText("Pasted");
         other->CopyCurrentPropertiesToClipBoard();
         TKPropertiesChecked all;
         all.fill(true);
         o->PastePropertiesFromClipboard(all);
       }},
      {"the keyframes cleared and one added anew",
       [&] {
         o->ClearTransformations();
         o->AddNewTransformation(0);
       }},
  };
  project->Exporting = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage before = Frame(*project, 1000);
    c.Edit();
    o->Made = 0;
    const QImage after = Frame(*project, c.At);
    EXPECT_EQ(o->Made, 1);
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == Afresh(*project, c.At));
    Frame(*project, 1000);  // the next case starts from the time of the others
  }
}

TEST_F(KeptBitmapTest, MovingTextAndKeyframeAnimationsAreMadeForEachTime) {
  struct TCase {
    const char* Name;
    bool TextAnimation, Keyframes, Exporting;
    int MadePerNewTime;
  };
  const TCase cases[] = {
      {"a text animation while exporting", true, false, true, 1},
      {"a text animation in the idle editor, which shows the text at rest", true, false, false, 1},
      {"a keyframe animation", false, true, true, 1},
      {"neither", false, false, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings.DefaultAnimationDuration = 1000;
    auto project = NewProject(400, 300);
    TCounted<TKText>* o = AddText(*project, {0, 0});
    if (c.TextAnimation) {
      auto* animation = Prop<TKPropTextAnimation>(o, ptTextAnimation);
      ASSERT_NE(animation, nullptr);
      animation->SetChecked(true);
      animation->SetDuration(1000);
    }
    if (c.Keyframes) {
      o->AddNewTransformation(2000);
      Prop<TKPropPlacement>(o, ptPlacement, 1)->SetSize({100, 120});
    }
    project->Exporting = c.Exporting;
    Frame(*project, 1100);
    for (const int32_t at : {1200, 1300}) {
      SCOPED_TRACE(at);
      EXPECT_TRUE(Frame(*project, at) == Afresh(*project, at));
    }
    // a new time remakes it only when something moves; the same time again never does
    o->Made = 0;
    Frame(*project, 1400);
    EXPECT_EQ(o->Made, c.MadePerNewTime);
    o->Made = 0;
    Frame(*project, 1400);
    EXPECT_EQ(o->Made, 0);
  }
}

TEST_F(KeptBitmapTest, VideoKindsMakeTheirBitmapForEveryFrame) {
  auto project = NewProject();
  const struct {
    TKObjectType Type;
    TKObject::TKBitmapReuse Reuse;
  } cases[] = {{otVideo, TKObject::TKBitmapReuse::Never},
               {otScreenRecorder, TKObject::TKBitmapReuse::Never},
               {otImage, TKObject::TKBitmapReuse::UntilChange},
               {otShape, TKObject::TKBitmapReuse::UntilChange},
               {otText, TKObject::TKBitmapReuse::UntilChange},
               {otKeystroke, TKObject::TKBitmapReuse::Never},
               {otSketch, TKObject::TKBitmapReuse::Never}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Type));
    const std::unique_ptr<TKObject> o = CreateObjectOfType(project.get(), c.Type);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->BitmapReuse(), c.Reuse);
  }
}

// A bitmap that lands unscaled on whole pixels is blended by the raster engine itself; the frame is
// the same to the byte as the bitmaps drawn through the context's image drawing, which filters.
TEST_F(KeptBitmapTest, BitmapsOnWholePixelsAreBlendedAsTheContextDrawsThem) {
  auto project = NewProject(400, 300);
  project->Exporting = true;
  const QString file = Home->File(QStringLiteral("quarters.png"));
  QImage see = Quarters(64, 48);
  // half-transparent corners show how the blend rounds
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) see.setPixel(x, y, qRgba(200, 40, 90, 100 + x * 10 + y));
  ASSERT_TRUE(see.save(file, "png"));
  TKObject* picture = AddPicture(*project, file);
  ASSERT_NE(picture, nullptr);
  NoShadow(picture);
  Prop<TKPropPlacement>(picture, ptPlacement)->SetPosition({-100, -50});
  AddText(*project, {60, 40});         // the text's edges over the picture's
  AddText(*project, {-80.5f, 20.25f});  // between pixels: drawn through the filter
  // the bitmaps alone, without the borders drawn around them
  for (const auto& o : project->Objects) Prop<TKPropBackgroundBorder>(o.get(), ptBackgroundBorder)->SetChecked(false);
  const QImage composed = Frame(*project, 1000);
  const QImage drawn = Draw(400, 300, 1, [&] {
    D2DContext->Clear({0, 0, 0, 0});
    const D2D1_MATRIX_3X2_F S = D2DContext->GetTransform();
    for (const auto& o : project->Objects) {
      auto* p = o->GetPropertyAs<TKPropPlacement>(ptPlacement, false);
      D2DContext->SetTransform(p->GetTransformMatrix() * S);
      const D2D1_SIZE_U px = o->Bitmap()->GetPixelSize();
      const bool picture = o->ObjectType() == otImage;
      const D2D1_POINT_2F at = picture ? D2D1_POINT_2F{-float(px.width / 2), -float(px.height / 2)}
                                       : D2D1_POINT_2F{-float(px.width) / 2, -float(px.height) / 2};
      D2DContext->DrawImage(o->Bitmap(), &at, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      D2DContext->SetTransform(S);
    }
  });
  EXPECT_TRUE(composed == drawn);
}
