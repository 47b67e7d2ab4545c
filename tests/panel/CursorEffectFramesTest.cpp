// The cursor, effect and chroma-key frames on the real property pages: the cursor frame's outer
// panel growing with its sub-panels, the settings each cursor and click effect uses, what the
// edits store (no undo step for the cursor, but a modified project), the effect names each object
// kind offers, and the screen picker's pick into the key colour (black included) and its cancel.
// Screenshots of the frames expanded land in the output folder.

#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QTimer>

#include "PanelFixture.h"
#include "editor/UKColorPicker.h"
#include "model/UKObject.h"
#include "panel/UKFramePropChromaKey.h"
#include "panel/UKFramePropCursor.h"
#include "panel/UKFramePropEffect.h"
#include "properties/UKPropChromaKey.h"
#include "properties/UKPropCursor.h"
#include "properties/UKPropEffect.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"

namespace {

QStringList Items(const QComboBox* ABox) {
  QStringList out;
  for (int i = 0; i < ABox->count(); ++i) out << ABox->itemText(i);
  return out;
}

void Choose(QComboBox* ABox, const QString& AText) {
  const int i = ABox->findText(AText);
  ASSERT_GE(i, 0) << AText.toStdString();
  ABox->setCurrentIndex(i);
}

class TCursorEffectFramesTest : public TPanelObjectTest {
protected:
  void TearDown() override {
    delete KColorPicker;
    KColorPicker = nullptr;
    TPanelObjectTest::TearDown();
  }
  // A screen recording on the timeline, as a recording would leave it.
  TKObject* AddRecording() {
    std::unique_ptr<TKObject> o = CreateObjectOfType(project, otScreenRecorder);
    TKObject* recording = o.get();
    recording->SetTimeStartField(0);
    recording->SetTimeEnd(3000);
    recording->SetMediaEnd(3000);
    project->Objects.push_back(std::move(o));
    project->UpdateTimeEnd();
    return recording;
  }
  // Opens a sub-panel as the user would: switching it on opens it, one on already opens on its glyph.
  static void Open(TKGPPanelEx* APanel) {
    if (APanel->Expanded()) return;
    if (!APanel->Checked())
      APanel->KCheckBox()->click();
    else
      APanel->ExpandButtonClick();
    AnimationThread()->Advance(1);
  }
  // The frame switched on and expanded, as a picture in the output folder.
  void Shot(TFrameProp* AFrame, const QString& AName) {
    AFrame->Panel()->SetChecked(true);
    AFrame->Panel()->SetExpanded(true);
    QApplication::processEvents();
    QDir().mkpath(TestOutputFolder());
    AFrame->grab().save(TestOutputFolder() + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }
  // Runs the screen picker the chroma-key frame starts: its shot becomes AShot, then AAction.
  void WhenPicking(const QImage& AShot, std::function<void(TKColorPicker*)> AAction) {
    QTimer::singleShot(0, KColorPicker, [AShot, AAction] {
      KColorPicker->SetShot(AShot);
      AAction(KColorPicker);
    });
  }
};

TEST_F(TCursorEffectFramesTest, TheCursorPanelGrowsWithItsSubPanels) {
  Start([this](TKProject*) { return AddRecording(); });
  auto* f = Frame<TFramePropCursor>(ptCursor);
  auto* p = Prop<TKPropCursor>(ptCursor);
  ASSERT_TRUE(f && p);
  Open(f->panelCursor);
  ASSERT_TRUE(f->panelCursor->Expanded());
  // the scale row and five closed sub-panels, and the header and margins
  const int closed = f->panelCursor_Scale->height() + 5 * ScalePPI(25) + ScalePPI(35);
  EXPECT_EQ(f->panelCursor->height(), closed);
  EXPECT_EQ(f->height(), closed);

  project->SetModified(false);
  base = project->m_Undo_List.size();
  struct TCase {
    const char* Name;
    TKGPPanelEx* Sub;
    int Expanded;
    std::function<bool()> Stored;
  } cases[] = {{"left click effect", f->panelLCEffect, 160, [p] { return p->LEExpanded(); }},
               {"cursor effect", f->panelCursorEffect, 110, [p] { return p->CEExpanded(); }},
               {"right click sound", f->panelRCESound, 60, [p] { return p->RSExpanded(); }}};
  int open = closed;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(c.Sub);
    open += ScalePPI(c.Expanded) - ScalePPI(25);
    EXPECT_TRUE(c.Stored());
    EXPECT_EQ(f->panelCursor->height(), open);
    EXPECT_EQ(f->height(), open);
    EXPECT_EQ(f->panelCursor->HeightExpanded, open);
    // the sub-panels lie one under the other, the scale row under them
    int top = 0;
    for (TKGPPanelEx* s : {f->panelCursorEffect, f->panelLCEffect, f->panelLCESound, f->panelRCEffect,
                           f->panelRCESound}) {
      EXPECT_EQ(s->y(), top);
      top += s->height();
    }
    EXPECT_EQ(f->panelCursor_Scale->y(), top);
  }
  Shot(f, QStringLiteral("cursor"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Sub->ExpandButtonClick();
    AnimationThread()->Advance(1);
    open -= ScalePPI(c.Expanded) - ScalePPI(25);
    EXPECT_FALSE(c.Stored());
    EXPECT_EQ(f->panelCursor->height(), open);
    EXPECT_EQ(f->height(), open);
  }
  EXPECT_EQ(open, closed);
  // the cursor records no undo step, but closing the project must ask to keep the change
  EXPECT_EQ(Steps(), 0u);
  EXPECT_TRUE(project->Modified());

  // a fill shows the stored sub-panels open at once
  p->SetREChecked(true);
  p->SetREExpanded(true);
  Reshow();
  EXPECT_EQ(f->panelCursor->height(), closed + ScalePPI(160) - ScalePPI(25));
}

TEST_F(TCursorEffectFramesTest, EachCursorEffectShowsItsSettingsAndEditsStoreTheirFields) {
  Start([this](TKProject*) { return AddRecording(); });
  auto* f = Frame<TFramePropCursor>(ptCursor);
  auto* p = Prop<TKPropCursor>(ptCursor);
  ASSERT_TRUE(f && p);
  for (TKGPPanelEx* s : {f->panelCursor, f->panelCursorEffect, f->panelLCEffect, f->panelLCESound}) Open(s);
  struct TEffect {
    const char* Name;
    int Id;
    bool Colour;
  } effects[] = {{"Magnify", ceMagnify, false}, {"Fisheye Lens", ceFisheyeLens, false}, {"Highlight", ceHighlight, true}};
  for (const TEffect& e : effects) {
    SCOPED_TRACE(e.Name);
    Choose(f->ceffname, QLatin1String(e.Name));
    EXPECT_EQ(p->CEId(), e.Id);
    EXPECT_EQ(!f->ceffColor->isHidden(), e.Colour);
    EXPECT_EQ(!f->ceffopacity->isHidden(), e.Colour);
    EXPECT_EQ(!f->ceffzoom->isHidden(), !e.Colour);
  }
  Type(f->leffopacity->KEdit(), QStringLiteral("40"));
  // a ripple greys its colour and opacity out and keeps them
  Choose(f->leffname, QStringLiteral("Ripple"));
  EXPECT_EQ(p->LEId(), int(ceRipple));
  EXPECT_FALSE(f->leffcolor->isEnabled());
  EXPECT_FALSE(f->leffopacity->KEdit()->isEnabled());
  EXPECT_FALSE(f->leffopacity->KTrackBar()->isEnabled());
  EXPECT_FALSE(f->leffopacity->KCaption()->isEnabled());
  EXPECT_FLOAT_EQ(p->LEOpacity(), 0.4f);
  EXPECT_TRUE(f->reffcolor->isEnabled());
  Choose(f->leffname, QStringLiteral("Rings"));
  EXPECT_TRUE(f->leffcolor->isEnabled());
  EXPECT_TRUE(f->leffopacity->KEdit()->isEnabled());

  struct TEdit {
    const char* Name;
    TKGPEditEx* Edit;
    const char* Typed;
    std::function<float()> Field;
    float Stored;
  } edits[] = {{"volume", f->lcsoundVolume, "150", [p] { return p->LSVolume(); }, 150},
               {"cursor opacity", f->ceffopacity, "50", [p] { return p->CEOpacity(); }, 0.5f},
               {"scale", f->edScaleCursor, "200", [p] { return p->ScaleCursor(); }, 200},
               {"radius", f->ceffsize, "60", [p] { return p->CESize(); }, 60},
               {"duration", f->leffduration, "700", [p] { return p->LEDuration(); }, 700}};
  for (const TEdit& e : edits) {
    SCOPED_TRACE(e.Name);
    Type(e.Edit->KEdit(), QLatin1String(e.Typed));
    EXPECT_FLOAT_EQ(e.Field(), e.Stored);
  }
  Choose(f->ceffname, QStringLiteral("Magnify"));
  Type(f->ceffzoom->KEdit(), QStringLiteral("300"));
  EXPECT_FLOAT_EQ(p->CEZoom(), 3.0f);
}

TEST_F(TCursorEffectFramesTest, EachKindOffersItsEffects) {
  Start();
  const QStringList all = {"Gaussian Blur", "Directional Blur", "Radial Blur", "Spin Blur", "Colorize", "Grayscale",
                           "Pixelate",      "Dissolve",         "Genie",       "Magnify",   "Swirl",    "Fisheye Lens"};
  const auto without = [&all](QStringList ANames) {
    QStringList out = all;
    for (const QString& n : ANames) out.removeAll(n);
    return out;
  };
  struct TCase {
    const char* Name;
    std::function<TKObject*()> Add;
    QStringList Names;
    bool CheckBox, Invert;
    const char* InvertCaption;
    int Expanded;
  };
  const std::vector<TCase> cases = {
      {"shape", [this] { return project->AddShape(); }, without({"Magnify"}), true, true, "Border", 110},
      {"text", [this] { return project->AddText(); }, all, true, true, "Border", 110},
      // a blurred area is its effect: no check box, and only the dissolve and the genie missing
      {"blur", [this] { return project->AddBlur(); }, without({"Dissolve", "Genie"}), false, true, "Invert", 110},
      {"zoom area", [this] { return project->AddZoomArea(); },
       without({"Spin Blur", "Genie", "Magnify", "Swirl", "Fisheye Lens"}), true, false, "", 85},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKObject* o = c.Add();
    ASSERT_TRUE(o);
    Select(o);
    auto* f = dynamic_cast<TFramePropEffect*>(Panel->Frame(o->ObjectType(), ptEffect));
    ASSERT_TRUE(f);
    EXPECT_EQ(Items(f->cbName), c.Names);
    EXPECT_EQ(f->panelEffect->UseCheckBox, c.CheckBox);
    EXPECT_EQ(!f->edInvert->isHidden(), c.Invert);
    if (c.Invert) {
      EXPECT_EQ(f->linvert->text(), QLatin1String(c.InvertCaption));
    }
    EXPECT_EQ(f->panelEffect->HeightExpanded, ScalePPI(c.Expanded));
  }
}

TEST_F(TCursorEffectFramesTest, TheEffectShowsTheColourOrTheAngleOfItsName) {
  Start();
  auto* f = Frame<TFramePropEffect>(ptEffect);
  auto* p = Prop<TKPropEffect>(ptEffect);
  ASSERT_TRUE(f && p);
  struct TCase {
    const char* Name;
    bool Swatch, Dial;
  } cases[] = {{"Colorize", true, false}, {"Directional Blur", false, true}, {"Swirl", false, false}};
  base = project->m_Undo_List.size();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Choose(f->cbName, QLatin1String(c.Name));
    EXPECT_EQ(p->EffectName(), QLatin1String(c.Name));
    // a run of changes of one object is one step
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(project->m_Undo_List.back()->UType, undoEffect);
    EXPECT_EQ(!f->btnColor->isHidden(), c.Swatch);
    EXPECT_EQ(!f->edAngle->isHidden(), c.Dial);
  }
  Type(f->edintensity->KEdit(), QStringLiteral("70"));
  EXPECT_FLOAT_EQ(p->Intensity(), 0.7f);
  f->edAngle->SetValue(135);
  EXPECT_FLOAT_EQ(p->Angle(), 135.0f);
  f->edInvert->click();
  EXPECT_TRUE(p->Invert());

  // a name the kind does not offer selects the first, and is kept until the user's next change
  p->SetEffectName(QStringLiteral("Magnify"));
  Reshow();
  EXPECT_EQ(f->cbName->currentText(), QStringLiteral("Gaussian Blur"));
  EXPECT_EQ(p->EffectName(), QStringLiteral("Magnify"));
  Type(f->edintensity->KEdit(), QStringLiteral("20"));
  EXPECT_EQ(p->EffectName(), QStringLiteral("Gaussian Blur"));
  Choose(f->cbName, QStringLiteral("Colorize"));
  Shot(f, QStringLiteral("effect-colorize"));
  Choose(f->cbName, QStringLiteral("Directional Blur"));
  Shot(f, QStringLiteral("effect-directional-blur"));
}

TEST_F(TCursorEffectFramesTest, TheKeyColourIsPickedOnTheScreen) {
  KColorPicker = new TKColorPicker;
  Start([this](TKProject*) { return AddRecording(); });
  auto* f = Frame<TFramePropChromaKey>(ptChromaKey);
  auto* p = Prop<TKPropChromaKey>(ptChromaKey);
  ASSERT_TRUE(f && p);
  const QSize screen = KColorPicker->screen()->geometry().size();
  QImage shot(screen, QImage::Format_RGB32);
  shot.fill(QColor(20, 140, 60));
  QImage black(screen, QImage::Format_RGB32);
  black.fill(Qt::black);

  base = project->m_Undo_List.size();
  WhenPicking(shot, [](TKColorPicker* P) { QTest::mouseClick(P, Qt::LeftButton, {}, QPoint(10, 10)); });
  f->btnPicker->click();
  EXPECT_EQ(p->Color(), TColor(0x3C8C14));
  EXPECT_EQ(f->edColor->ColorValue(), TColor(0x3C8C14));
  EXPECT_FALSE(f->btnPicker->isChecked());
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoChromaKey);

  struct TCase {
    const char* Name;
    QImage Shot;
    std::function<void(TKColorPicker*)> Action;
    TColor Result;
  } cases[] = {
      {"cancel", black, [](TKColorPicker* P) { QTest::keyClick(P, Qt::Key_Escape); }, 0x3C8C14},
      // black is a key colour like any other
      {"black", black, [](TKColorPicker* P) { QTest::mouseClick(P, Qt::LeftButton, {}, QPoint(5, 5)); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WhenPicking(c.Shot, c.Action);
    f->btnPicker->click();
    EXPECT_EQ(p->Color(), c.Result);
    EXPECT_FALSE(f->btnPicker->isChecked());
  }

  Type(f->edTolerance->KEdit(), QStringLiteral("25"));
  EXPECT_FLOAT_EQ(p->Tolerance(), 25.0f);
  f->btnInvert->click();
  EXPECT_TRUE(p->Invert());
  Shot(f, QStringLiteral("chroma-key"));
}

}  // namespace
