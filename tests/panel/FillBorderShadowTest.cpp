// The fill, border and drop-shadow frames on the real property pages: the border's dash, cap and
// offset, the steps that switching on and off and expanding record, a new shadow's values and the
// gallery's "Automatic". Screenshots of every frame of this family, expanded, at 96 and 144 DPI
// land in the output folder.

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include "PanelFixture.h"
#include "model/UKObject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFramePropBackgroundBorder.h"
#include "panel/UKFramePropBackgroundFill.h"
#include "panel/UKFramePropShadow.h"
#include "panel/UKFramePropText.h"
#include "panel/UKFramePropTextPath.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropShadow.h"
#include "uikit/UKColorButton.h"

namespace {

// Drives the frames through their own widgets and reads the result back from the property objects
// behind them. Each test follows a value both ways: a click or typed text has to reach the
// property, and Reshow() then has to bring the property's value back into the widgets. Undo steps
// are measured with Steps() against base, so base is taken again after anything else that changes
// the undo list. The last test rebuilds the whole panel at a second DPI and saves a picture of
// each frame it finds.
class TFillBorderShadowTest : public TPanelObjectTest {
protected:
  void SetUp() override {
    TPanelObjectTest::SetUp();
    Start();
  }
};

TEST_F(TFillBorderShadowTest, TheBorderStoresDashCapOffsetAndItsBrush) {
  auto* f = Frame<TFramePropBackgroundBorder>(ptBackgroundBorder);
  ASSERT_TRUE(f);
  auto* p = Prop<TKPropBackgroundBorder>(ptBackgroundBorder);
  // The entries are looked up by caption, so the test ties the captions to the stored numbers:
  // "Dot" has to be stored as 2, which is also its index when the frame is shown again.
  f->cbdash->setCurrentIndex(f->cbdash->findText(QStringLiteral("Dot")));
  f->cbcap->setCurrentIndex(f->cbcap->findText(QStringLiteral("Round")));
  EXPECT_EQ(p->DashStyle(), 2);
  EXPECT_EQ(p->CapStyle(), 2);
  Type(f->edInflate->KEdit(), QStringLiteral("-50"));
  EXPECT_EQ(p->Inflate(), -50);
  EXPECT_EQ(f->edInflate->SnapValues().size(), 13u);
  Type(f->edBackgroundBorderThickness->KEdit(), QStringLiteral("7"));
  Type(f->edBlur->KEdit(), QStringLiteral("4"));
  EXPECT_EQ(p->Thickness(), 7);
  EXPECT_EQ(p->Blur(), 4);
  Type(f->edBackgroundOpacity->KEdit(), QStringLiteral("70"));
  // The field works in percent and the property in fractions: 70 typed is 0.7 stored, and Reshow()
  // has to turn it back into 70.
  EXPECT_EQ(p->Opacity(), 0.7f);
  f->Brush->RadialGradient1->trigger();
  EXPECT_EQ(p->BrushStyle(), brsGradientRadial);
  // shown again, everything comes back as written
  Reshow();
  EXPECT_EQ(f->cbdash->currentIndex(), 2);
  EXPECT_EQ(f->edInflate->Value(), -50);
  EXPECT_EQ(f->edBackgroundOpacity->Value(), 70);
  EXPECT_FALSE(f->Brush->panelColor->isHidden());
}

TEST_F(TFillBorderShadowTest, SwitchingOnAndOffIsAStepExpandingOnlyForTheShadow) {
  auto* fill = Frame<TFramePropBackgroundFill>(ptBackgroundFill);
  auto* border = Frame<TFramePropBackgroundBorder>(ptBackgroundBorder);
  auto* shadow = Frame<TFramePropShadow>(ptShadow);
  ASSERT_TRUE(fill && border && shadow);
  // ExpandSteps is where the kinds differ: expanding the shadow adds one undo step, expanding the
  // fill or the border adds none. Switching off adds one step for all three.
  struct TCase {
    const char* Name;
    TKPropertyType Kind;
    TKGPPanelEx* Panel;
    TUndoType Undo;
    size_t ExpandSteps;
  } cases[] = {{"fill", ptBackgroundFill, fill->panelBackgroundFill, undoBackgroundFill, 0},
               {"border", ptBackgroundBorder, border->panelBackgroundBorder, undoBackgroundBorder, 0},
               {"shadow", ptShadow, shadow->panelShadow, undoShadow, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKPropBase* p = object->GetProperty(c.Kind, true);
    ASSERT_TRUE(p->UseCheckBox());
    // Checked and collapsed is the common start, so the first click below can only expand and the
    // second can only switch off.
    p->SetChecked(true);
    p->SetExpanded(false);
    Reshow();
    project->History_Init();
    // Read after History_Init, which may change the length of the list; Steps() then counts the
    // click alone.
    base = project->m_Undo_List.size();
    QTest::mouseClick(c.Panel->KExpandButton(), Qt::LeftButton);
    EXPECT_TRUE(p->Expanded());
    EXPECT_EQ(Steps(), c.ExpandSteps);
    project->History_Init();
    base = project->m_Undo_List.size();
    QTest::mouseClick(c.Panel->KCheckBox(), Qt::LeftButton);
    EXPECT_FALSE(p->GetChecked());
    // An assertion rather than an expectation, because back() on an empty list is undefined.
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(project->m_Undo_List.back()->UType, c.Undo);
  }
}

TEST_F(TFillBorderShadowTest, ANewShadowShowsItsDefaultsAndAutomaticIsBlack) {
  auto* f = Frame<TFramePropShadow>(ptShadow);
  ASSERT_TRUE(f);
  auto* p = Prop<TKPropShadow>(ptShadow);
  // Any colour but black will do: with black already set, "Automatic" could do nothing and the
  // check would still pass.
  p->SetColor(0x0000FF);
  Reshow();
  EXPECT_EQ(f->edShadowColor->ColorValue(), 0x0000FFu);
  ASSERT_TRUE(f->edShadowColor->Gallery()->ShowAutomatic());
  f->edShadowColor->Gallery()->AutomaticAction()->trigger();
  EXPECT_EQ(p->Color(), clBlack);

  // Only the values of a newly constructed shadow are copied into the object's own property, so p
  // stays valid for the checks that follow.
  TKPropShadow fresh;
  p->CopyValuesFrom(fresh);
  Reshow();
  EXPECT_EQ(f->edShadowColor->ColorValue(), clBlack);
  EXPECT_EQ(f->edShadowBlur->Value(), 10);
  EXPECT_EQ(f->edShadowOffset->Value(), 10);
  EXPECT_EQ(f->edShadowAngle->Value(), -135);
  EXPECT_EQ(f->edShadowOpacity->Value(), 50);
  // The edit's own default is 100 although a new shadow shows 50; the two are separate values.
  EXPECT_EQ(f->edShadowOpacity->DefaultValue, 100);
  Type(f->edShadowAngle->KEdit(), QStringLiteral("-180"));
  EXPECT_EQ(p->Angle(), -180);
  Type(f->edShadowOpacity->KEdit(), QStringLiteral("100"));
  EXPECT_EQ(p->Opacity(), 1);
}

TEST_F(TFillBorderShadowTest, ScreenshotsOfTheFramesExpandedAt96And144DPI) {
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    if (ppi != 96) {
      editor.reset();
      SetScreenPPI(ppi);
      // The assignment destroys the previous pages, so the editor that used them is gone by then
      // and the new pointer has to be registered before Start().
      Panel = std::make_unique<TKPropertiesPages>();
      SetPropertyPages(Panel.get());
      Start();
    }
    TKObject* text = project->AddText();
    for (TKObject* o : {object, text}) {
      Select(o);
      for (const TKPropertyType k : {ptBackgroundFill, ptBackgroundBorder, ptShadow, ptText, ptTextPath}) {
        TKPropBase* p = o->GetProperty(k, true);
        TFrameProp* f = Panel->Frame(o->ObjectType(), k);
        // The shape and the text share one list of kinds; a kind that an object has no property or
        // no frame for is passed over.
        if (!p || !f) continue;
        p->SetChecked(true);
        p->SetExpanded(true);
        // The fill gets a gradient so that its picture shows the stops; other brush properties are
        // made solid, and the text's brush stays as it is.
        if (auto* brush = dynamic_cast<TKStopsBrush*>(p); brush && k != ptText)
          brush->SetBrushStyle(k == ptBackgroundFill ? brsGradientLinear : brsSolid);
        // Without the reset the frames might not be filled again, since the same object stays
        // selected from one kind to the next.
        o->LastIndexShowProperties = -1;
        Panel->ShowSelectedProperties();
        // the edits' track bars glide to their values
        AnimationThread()->Advance(1);
        // Checked before the picture is taken, so a frame caught at another height fails here.
        EXPECT_EQ(f->height(), f->Panel()->HeightExpanded);
        QDir().mkpath(TestOutputFolder());
        f->grab().save(TestOutputFolder() +
                       QStringLiteral("/frame-%1-%2-%3.png").arg(o == text ? "text" : "shape").arg(int(k)).arg(ppi));
      }
    }
  }
}

}  // namespace
