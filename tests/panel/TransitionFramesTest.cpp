// The transition and text animation frames on the real property pages: the names each variant
// offers, the rows each name shows, the direction and movement buttons, stored names the lists do
// not offer, the easing menu (no undo step, but a modified project) and the preview ranges played
// on the timeline. Screenshots of the frames expanded land in the output folder.

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <atomic>

#include "PanelFixture.h"
#include "editor/UKTimeline.h"
#include "media/UTimelinePlayer.h"
#include "model/UKObject.h"
#include "panel/UKFramePropTextAnimation.h"
#include "panel/UKFramePropTransition.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextAnimation.h"
#include "properties/UKPropTransition.h"
#include "tests/support/StopwatchClock.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKWidgets.h"

namespace {

QStringList Items(const QComboBox* ABox) {
  QStringList out;
  for (int i = 0; i < ABox->count(); ++i) out << ABox->itemText(i);
  return out;
}

QAction* Item(QMenu* AMenu, const QString& AText) {
  for (QAction* a : AMenu->actions())
    if (a->text() == AText) return a;
  return nullptr;
}

// The user's choice of an item, by its text.
void Choose(QComboBox* ABox, const QString& AText) {
  const int i = ABox->findText(AText);
  ASSERT_GE(i, 0) << AText.toStdString();
  ABox->setCurrentIndex(i);
}

class TTransitionFramesTest : public TPanelObjectTest {
protected:
  TKObject* AddImage() {
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = Home->File(QStringLiteral("picture.png"));
    picture.save(file);
    int w = 0, h = 0;
    return project->AddImage(file, w, h);
  }
  TFramePropTransition* TransitionFrame(TKObject* AObject, TKPropertyType AKind) const {
    return dynamic_cast<TFramePropTransition*>(Panel->Frame(AObject->ObjectType(), AKind));
  }
  // The preview the play button starts: its end, after the test clock ran past it.
  int PlayedEnd(QToolButton* APlay) {
    auto time = std::make_shared<TTestTime>();
    auto ended = std::make_shared<std::atomic<int>>(-1);
    auto first = std::make_shared<std::atomic<int>>(-1);
    editor->Player = std::make_unique<TTimelinePlayer>(
        [this, first](int V) {
          if (*first < 0) *first = V;
          editor->PlayerProcedure(V);
        },
        [ended](int V) { *ended = V; }, std::make_unique<TTestClock>(time));
    APlay->click();
    EXPECT_TRUE(editor->PlayerRunning());
    if (!editor->PlayerRunning()) return -1;
    EXPECT_TRUE(WaitFor([&] { return time->WaitingFor() >= 0; }));
    time->Set(1000000);
    EXPECT_TRUE(WaitFor([&] { return *ended >= 0; }));
    FirstPlayed = *first;
    editor->Stop();
    return *ended;
  }
  // The frame switched on and expanded, as a picture in the output folder.
  void Shot(TFrameProp* AFrame, const QString& AName) {
    AFrame->Panel()->SetChecked(true);
    AFrame->Panel()->SetExpanded(true);
    QApplication::processEvents();
    QDir().mkpath(TestOutputFolder());
    AFrame->grab().save(TestOutputFolder() + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }
  int FirstPlayed = -1;
};

TEST_F(TTransitionFramesTest, EachVariantOffersItsNames) {
  Start([this](TKProject*) { return AddImage(); });
  TKObject* image = object;
  TKObject* zoom = project->AddZoomArea();
  TKObject* transition = project->AddVideoTransition();
  ASSERT_TRUE(zoom && transition);
  Select(zoom);
  Select(transition);
  const QStringList all = {"Circle Open", "Circle Close", "Rectangle Open", "Rectangle Close"};
  const QStringList common = {"Slide", "Flip", "Radial Blur", "Spin Blur", "Pixelate",
                              "Dissolve", "Genie", "Swirl", "Magnify", "Fisheye Lens"};
  struct TCase {
    const char* Name;
    TKObject* Object;
    TKPropertyType Kind;
    QStringList Names;
    const char* Caption;
    bool CheckBox;
  };
  const std::vector<TCase> cases = {
      {"image in", image, ptTrIn, QStringList{"Custom"} + all + QStringList{"Reveal"} + common, "Transition In", true},
      {"image out", image, ptTrOut, QStringList{"Custom"} + all + QStringList{"Wipe"} + common, "Transition Out", true},
      {"zoom in", zoom, ptTrIn, QStringList{"Zoom In", "Custom"} + all + QStringList{"Reveal"} + common,
       "Transition In", true},
      {"zoom out", zoom, ptTrOut, QStringList{"Zoom Out", "Custom"} + all + QStringList{"Wipe"} + common,
       "Transition Out", true},
      {"object", transition, ptTransitionObj,
       QStringList{"Custom In", "Custom Out"} + all + QStringList{"Reveal"} + common, "Transition", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFramePropTransition* f = TransitionFrame(c.Object, c.Kind);
    ASSERT_TRUE(f);
    EXPECT_EQ(Items(f->cbName), c.Names);
    EXPECT_EQ(f->panelTransition->KCaption()->text(), QLatin1String(c.Caption));
    EXPECT_EQ(f->panelTransition->UseCheckBox, c.CheckBox);
    // the image pair only for transition objects, which are taller for it
    EXPECT_EQ(f->pType->isHidden(), c.CheckBox);
    EXPECT_EQ(f->panelTransition->HeightExpanded, ScalePPI(c.CheckBox ? 160 : 185));
  }
}

// Every name shows its own rows; the size edit changes caption and unit with it. The user's choice
// is stored and recorded as the variant's step, and the timeline shows it.
TEST_F(TTransitionFramesTest, EachNameShowsItsRows) {
  Start([](TKProject* P) { return P->AddZoomArea(); });
  TKObject* zoom = object;
  TKObject* transition = project->AddVideoTransition();
  Select(transition);
  Select(zoom);
  struct TCase {
    const char* Name;
    bool Direction, Center, Border, Movement;
    const char* Caption;  // nullptr: the size edit is hidden
    const char* Unit;
  };
  const TCase cases[] = {
      {"Zoom In", false, false, false, false, nullptr, ""},
      {"Zoom Out", false, false, false, false, nullptr, ""},
      {"Custom", false, false, false, true, "Blur Size", "px"},
      {"Custom In", false, false, false, true, "Blur Size", "px"},
      {"Custom Out", false, false, false, true, "Blur Size", "px"},
      {"Circle Open", false, true, true, false, "Border", "px"},
      {"Circle Close", false, true, true, false, "Border", "px"},
      {"Rectangle Open", false, true, true, false, "Border", "px"},
      {"Rectangle Close", false, true, true, false, "Border", "px"},
      {"Reveal", true, false, true, false, "Border", "px"},
      {"Wipe", true, false, true, false, "Border", "px"},
      {"Slide", true, false, false, false, "Blur Size", "px"},
      {"Flip", true, false, false, false, "Blur Size", "px"},
      {"Radial Blur", false, true, false, false, "Strength", ""},
      {"Spin Blur", false, true, false, false, "Strength", ""},
      {"Pixelate", false, false, false, false, "Size", "px"},
      {"Dissolve", false, false, false, false, "Strength", ""},
      {"Genie", false, false, false, false, "Position", "%"},
      {"Swirl", false, true, false, false, "Strength", ""},
      {"Magnify", false, true, false, false, "Zoom", "%"},
      {"Fisheye Lens", false, true, false, false, "Strength", ""},
  };
  ASSERT_EQ(std::size(cases), size_t(TransitionCount));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // a variant that offers the name: the zoom area's own for the zoom transitions and the exit's
    // wipe, else the transition object
    const QString name = QLatin1String(c.Name);
    TKObject* o = name == "Zoom In" || name == "Zoom Out" || name == "Wipe" || name == "Custom" ? zoom : transition;
    const TKPropertyType kind = name == "Zoom In" || name == "Custom" ? ptTrIn
                                : name == "Zoom Out" || name == "Wipe" ? ptTrOut
                                                                        : ptTransitionObj;
    TFramePropTransition* f = TransitionFrame(o, kind);
    ASSERT_TRUE(f);
    auto* p = dynamic_cast<TKPropTransition*>(f->Property());
    ASSERT_TRUE(p);
    // from another name, so that the choice is a change
    Choose(f->cbName, f->cbName->itemText(f->cbName->itemText(0) == name ? 1 : 0));
    project->History_EndGesture();
    const size_t before = project->m_Undo_List.size();
    Choose(f->cbName, name);
    EXPECT_EQ(p->Name(), name);
    ASSERT_EQ(project->m_Undo_List.size(), before + 1);
    EXPECT_EQ(project->m_Undo_List.back()->UType,
              kind == ptTrIn ? undoTransitionIn : kind == ptTrOut ? undoTransitionOut : undoTransitionObj);
    EXPECT_EQ(!f->pDirection->isHidden(), c.Direction);
    EXPECT_EQ(!f->pCenter->isHidden(), c.Center);
    EXPECT_EQ(!f->pborder->isHidden(), c.Border);
    EXPECT_EQ(!f->pMovement->isHidden(), c.Movement);
    EXPECT_EQ(!f->edScale->isHidden(), c.Movement);
    EXPECT_EQ(!f->pfade->isHidden(), c.Movement);
    EXPECT_EQ(!f->edBorderSize->isHidden(), c.Caption != nullptr);
    if (c.Caption) {
      EXPECT_EQ(f->edBorderSize->KCaption()->text(), QLatin1String(c.Caption));
      EXPECT_EQ(f->edBorderSize->UM(), QLatin1String(c.Unit));
    }
    // the rows shown lie one under the other inside the panel
    int bottom = 0;
    for (QWidget* row : f->findChild<QWidget*>(QStringLiteral("container"))->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly))
      if (!row->isHidden()) bottom = std::max(bottom, row->geometry().bottom());
    EXPECT_LE(bottom, f->panelTransition->HeightExpanded - ScalePPI(25));
  }
}

TEST_F(TTransitionFramesTest, ButtonsStyleAndStoredValues) {
  Start([this](TKProject*) { return AddImage(); });
  TFramePropTransition* f = TransitionFrame(object, ptTrIn);
  auto* p = dynamic_cast<TKPropTransition*>(object->TrIn());
  ASSERT_TRUE(f && p);

  // the swatch only for the colour styles
  struct TStyle {
    const char* Name;
    int Stored;
    bool Swatch;
  } styles[] = {{"Solid Color", 1, true}, {"Alpha Gradient", 0, false}, {"Color Gradient", 2, true}};
  Choose(f->cbName, QStringLiteral("Reveal"));
  for (const TStyle& s : styles) {
    SCOPED_TRACE(s.Name);
    Choose(f->cbBorderType, QLatin1String(s.Name));
    EXPECT_EQ(p->BorderType(), s.Stored);
    EXPECT_EQ(!f->btnColor->isHidden(), s.Swatch);
  }

  // the direction buttons keep one down; a click on the one down leaves it down
  f->btnUp->click();
  EXPECT_EQ(p->Direction(), 3);
  f->btnUp->click();
  EXPECT_TRUE(f->btnUp->isChecked());
  EXPECT_EQ(p->Direction(), 3);

  // at most one movement button is down, and all up is 0
  Choose(f->cbName, QStringLiteral("Custom"));
  f->btnMoveLeft->click();
  EXPECT_EQ(p->MoveDirection(), 1);
  f->btnMoveCenter->click();
  EXPECT_EQ(p->MoveDirection(), 5);
  EXPECT_FALSE(f->btnMoveLeft->isChecked());
  f->btnMoveCenter->click();
  EXPECT_EQ(p->MoveDirection(), 0);

  // fractions of the model, percent on the widgets
  Type(f->edScale->KEdit(), QStringLiteral("250"));
  EXPECT_FLOAT_EQ(p->Scale(), 2.5f);
  f->trackCenterX->SetValue(-40);
  EXPECT_FLOAT_EQ(p->CenterX(), -0.4f);
  f->btnCenter->click();
  EXPECT_EQ(p->CenterX(), 0.0f);
  EXPECT_EQ(p->CenterY(), 0.0f);

  // a stored direction outside the buttons shows none down and stays stored through other edits;
  // a name the list does not offer selects the first and stays until the user's next change
  p->SetDirection(9);
  p->SetMoveDirection(1);
  p->SetName(QStringLiteral("Zoom In"));
  Reshow();
  EXPECT_EQ(f->cbName->currentText(), QStringLiteral("Custom"));
  EXPECT_EQ(p->Name(), QStringLiteral("Zoom In"));
  for (TKGlyphButton* b : f->DirectionButtons()) EXPECT_FALSE(b->isChecked());
  EXPECT_TRUE(f->btnMoveLeft->isChecked());
  p->SetMoveDirection(0);
  Reshow();
  for (TKGlyphButton* b : f->MovementButtons()) EXPECT_FALSE(b->isChecked());
  f->edfade->click();
  EXPECT_EQ(p->Direction(), 9);
  EXPECT_EQ(p->Name(), QStringLiteral("Custom"));
  Shot(f, QStringLiteral("transition-in-custom"));
  Choose(f->cbName, QStringLiteral("Circle Open"));
  Shot(f, QStringLiteral("transition-in-circle"));
}

TEST_F(TTransitionFramesTest, EasingIsNoStepButMarksTheProject) {
  Start([](TKProject* P) { return P->AddText(); });
  struct TCase {
    const char* Name;
    QMenu* Menu;
    std::function<int()> Ease;
  };
  TFramePropTransition* tr = TransitionFrame(object, ptTrOut);
  auto* ta = Frame<TFramePropTextAnimation>(ptTextAnimation);
  ASSERT_TRUE(tr && ta);
  auto* trp = dynamic_cast<TKPropTransition*>(object->TrOut());
  auto* tap = Prop<TKPropTextAnimation>(ptTextAnimation);
  const TCase cases[] = {{"transition", tr->pmEase, [trp] { return trp->Ease(); }},
                         {"text animation", ta->pmEase, [tap] { return tap->Ease(); }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    project->SetModified(false);
    base = project->m_Undo_List.size();
    QMenu* bounce = Item(c.Menu, QStringLiteral("Bounce"))->menu();
    ASSERT_TRUE(bounce);
    Item(bounce, QStringLiteral("Out"))->trigger();
    EXPECT_EQ(c.Ease(), 5);
    EXPECT_TRUE(Item(bounce, QStringLiteral("Out"))->isChecked());
    EXPECT_TRUE(Item(c.Menu, QStringLiteral("Bounce"))->isChecked());
    EXPECT_FALSE(Item(c.Menu, QStringLiteral("Linear"))->isChecked());
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(project->Modified());
  }
}

// Play previews the entrance, the exit or the transition object on the timeline; a click while
// anything plays only stops it.
TEST_F(TTransitionFramesTest, PlayPreviewsTheTransitionsRange) {
  Start([this](TKProject*) { return AddImage(); });
  object->SetTimeStart(1000);
  object->SetTimeEnd(5000);
  dynamic_cast<TKPropTransition*>(object->TrIn())->SetDuration(600);
  dynamic_cast<TKPropTransition*>(object->TrOut())->SetDuration(900);
  TKObject* transition = project->AddVideoTransition();
  ASSERT_TRUE(transition);
  transition->SetTimeStart(2000);
  transition->SetTimeEnd(2800);
  project->UpdateTimeEnd();
  struct TCase {
    const char* Name;
    TKObject* Object;
    TKPropertyType Kind;
    int Start, End;
  } cases[] = {{"in", object, ptTrIn, 1000, 1600},
               {"out", object, ptTrOut, 4100, 5000},
               {"object", transition, ptTransitionObj, 2000, 2800}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Object);
    TFramePropTransition* f = TransitionFrame(c.Object, c.Kind);
    ASSERT_TRUE(f);
    EXPECT_EQ(PlayedEnd(f->btnPlay), c.End);
    EXPECT_EQ(FirstPlayed, c.Start);
  }
  Shot(TransitionFrame(transition, ptTransitionObj), QStringLiteral("transition-object"));
  TFramePropTransition* f = TransitionFrame(transition, ptTransitionObj);
  f->btnPlay->click();
  EXPECT_TRUE(editor->PlayerRunning());
  f->btnPlay->click();
  EXPECT_FALSE(editor->PlayerRunning());
}

TEST_F(TTransitionFramesTest, TextAnimationLayoutsAndStoredValues) {
  Start([](TKProject* P) { return P->AddText(); });
  auto* f = Frame<TFramePropTextAnimation>(ptTextAnimation);
  auto* p = Prop<TKPropTextAnimation>(ptTextAnimation);
  ASSERT_TRUE(f && p);
  EXPECT_EQ(Items(f->cbName), (QStringList{"Custom In", "Reveal", "Slide In", "Custom Out", "Wipe", "Slide Out",
                                           "Line Custom In", "Line Custom Out"}));
  // the model's own default is no preset: the first is selected, the name kept
  EXPECT_EQ(p->Name(), QStringLiteral("Letter: Custom"));
  EXPECT_EQ(f->cbName->currentText(), QStringLiteral("Custom In"));

  struct TCase {
    const char* Name;
    bool Movement, Direction, Centre;
  } cases[] = {{"Reveal", false, true, true},       {"Slide In", false, true, false},
               {"Custom Out", true, false, false},  {"Wipe", false, true, true},
               {"Line Custom In", true, false, true}, {"Slide Out", false, true, false}};
  base = project->m_Undo_List.size();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Choose(f->cbName, QLatin1String(c.Name));
    EXPECT_EQ(p->Name(), QLatin1String(c.Name));
    // a run of changes of one object is one step
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(project->m_Undo_List.back()->UType, undoTextAnimation);
    EXPECT_EQ(!f->pMovement->isHidden(), c.Movement);
    EXPECT_EQ(!f->edScale->isHidden(), c.Movement);
    EXPECT_EQ(!f->pfade->isHidden(), c.Movement);
    EXPECT_EQ(!f->pDirection->isHidden(), c.Direction);
    EXPECT_EQ(!f->poutline->isHidden(), c.Direction);
    // the custom presets leave the centre buttons as they were
    EXPECT_EQ(!f->btnCenter->isHidden(), c.Centre);
    EXPECT_EQ(!f->btnCenterC->isHidden(), c.Centre);
  }
  Choose(f->cbName, QStringLiteral("Reveal"));
  f->btnCenterC->click();
  EXPECT_EQ(p->Direction(), 6);
  Choose(f->cboutline, QStringLiteral("Draw in animation"));
  EXPECT_EQ(p->Outline(), 1);
  Type(f->edInterval->KEdit(), QStringLiteral("120"));
  EXPECT_EQ(p->Interval(), 120);
  Choose(f->cbName, QStringLiteral("Custom In"));
  f->btnMoveLeft->click();
  EXPECT_EQ(p->MoveDirection(), 1);
  Type(f->edScale->KEdit(), QStringLiteral("80"));
  EXPECT_FLOAT_EQ(p->Scale(), 0.8f);

  // another text whose movement is none shows every movement button up
  TKObject* other = project->AddText();
  Select(other);
  for (TKGlyphButton* b : f->MovementButtons()) EXPECT_FALSE(b->isChecked());
  Select(object);
  EXPECT_TRUE(f->btnMoveLeft->isChecked());

  Shot(f, QStringLiteral("text-animation-custom"));
  Choose(f->cbName, QStringLiteral("Reveal"));
  Shot(f, QStringLiteral("text-animation-reveal"));
}

// The text of a picture starts switched off, and its text frames disabled: a fill keeps the
// animation panel disabled and collapsed.
TEST_F(TTransitionFramesTest, TheTextAnimationStaysDisabledWithItsText) {
  Start([this](TKProject*) { return AddImage(); });
  auto* f = Frame<TFramePropTextAnimation>(ptTextAnimation);
  auto* p = Prop<TKPropTextAnimation>(ptTextAnimation);
  ASSERT_TRUE(f && p);
  ASSERT_FALSE(object->GetProperty(ptText, true)->GetChecked());
  p->SetChecked(true);
  p->SetExpanded(true);
  Reshow();
  EXPECT_FALSE(f->panelTextAnimation->isEnabled());
  EXPECT_FALSE(f->panelTextAnimation->Expanded());
  object->GetProperty(ptText, true)->SetChecked(true);
  Reshow();
  EXPECT_TRUE(f->panelTextAnimation->isEnabled());
}

TEST_F(TTransitionFramesTest, TextAnimationPreviewsEveryLetter) {
  Start([](TKProject* P) { return P->AddText(); });
  object->SetTimeStart(1000);
  object->SetTimeEnd(9000);
  project->UpdateTimeEnd();
  auto* f = Frame<TFramePropTextAnimation>(ptTextAnimation);
  auto* p = Prop<TKPropTextAnimation>(ptTextAnimation);
  auto* text = object->GetPropertyAs<TKPropText>(ptText, false);
  ASSERT_TRUE(f && p && text);
  text->SetText(QStringLiteral("0123456789"));
  p->SetInterval(100);
  p->SetDuration(300);
  struct TCase {
    const char* Name;
    int End;
  } cases[] = {{"letters", 1000 + 1300}, {"Line: Custom", 1000 + 600}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (QLatin1String(c.Name) == "Line: Custom") p->SetName(QStringLiteral("Line: Custom"));
    EXPECT_EQ(PlayedEnd(f->btnPlay), c.End);
    EXPECT_EQ(FirstPlayed, 1000);
  }
}

}  // namespace
