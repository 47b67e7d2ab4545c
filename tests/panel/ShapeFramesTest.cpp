// The shape, sketch and progress-bar frames on the real property pages: the gallery each object
// kind offers, the balloons' tail dial and the roundness track with their menus, names the gallery
// does not offer, the sketch's glide of the roundness track on the animation clock, its loop,
// easing and play buttons, and the project's progress bar. Screenshots of the three frames
// expanded land in the output folder.

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <atomic>

#include "PanelFixture.h"
#include "editor/UKTimeline.h"
#include "media/UTimelinePlayer.h"
#include "model/UKObject.h"
#include "panel/UKFramePropProgressBar.h"
#include "panel/UKFramePropShape.h"
#include "panel/UKFramePropSketch.h"
#include "properties/UKPropMask.h"
#include "properties/UKPropProgressBar.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropSketch.h"
#include "tests/support/StopwatchClock.h"
#include "uikit/UKGalleryMenu.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"

namespace {

// Keeps the gallery's order, so a position in this list is also the index that ItemButton, Hint
// and ImageIndex take.
QStringList Hints(const TKGalleryMenu* AGallery) {
  QStringList out;
  for (int i = 0; i < AGallery->Count(); ++i) out << AGallery->Hint(i);
  return out;
}

// Looks at the menu's own entries and not into submenus, so a nested entry is reached by passing
// its submenu, as the easing test does for Bounce. The text must match exactly, degree or percent
// sign included; without a match the result is null.
QAction* Item(QMenu* AMenu, const QString& AText) {
  for (QAction* a : AMenu->actions())
    if (a->text() == AText) return a;
  return nullptr;
}

// Chooses a shape in the gallery as a click on its icon does.
void ChooseShape(TKGalleryMenu* AGallery, const QString& AName) {
  const int i = int(Hints(AGallery).indexOf(AName));
  // A name the gallery lacks gives -1 and stops here. A fatal assertion in a helper leaves just
  // the helper, so the calling test records the failure and goes on with the shape unchanged.
  ASSERT_GE(i, 0) << AName.toStdString();
  AGallery->ItemButton(i)->click();
}

// The getters look up frame and property anew at each call, so they are called after Start has put
// an object on the page. A lambda given to Start picks that object, and the tests check both
// pointers before using them.
class TShapeFramesTest : public TPanelObjectTest {
protected:
  TFramePropShape* ShapeFrame() const { return Frame<TFramePropShape>(ptShape); }
  TKPropShape* ShapeProp() const { return Prop<TKPropShape>(ptShape); }
  TFramePropSketch* SketchFrame() const { return Frame<TFramePropSketch>(ptSketch); }
  TKPropSketch* SketchProp() const { return Prop<TKPropSketch>(ptSketch); }
};

TEST_F(TShapeFramesTest, EachKindOffersItsShapes) {
  Start();
  struct TCase {
    TKObjectType Kind;
    TKPropertyType Property;
    std::function<TKObject*(TKProject*)> Add;
    // ShapeCount in the sketch's row means that the sketch offers the whole catalogue.
    int Count;  // -1: not counted
    bool LineAndArrow;
  };
  const std::vector<TCase> cases = {
      {otShape, ptShape, [](TKProject* P) { return P->AddShape(); }, -1, true},
      {otText, ptShape, [](TKProject* P) { return P->AddText(); }, -1, false},
      {otZoomArea, ptShape, [](TKProject* P) { return P->AddZoomArea(); }, -1, false},
      {otSketch, ptSketch, [](TKProject* P) { return P->AddSketch(); }, ShapeCount, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    // The selection comes before the frame lookup because the frames of a kind are made when the
    // kind is first shown.
    Select(c.Add(project));
    TFrameProp* f = Panel->Frame(c.Kind, c.Property);
    ASSERT_TRUE(f);
    // Shape and sketch frames are different classes, so the gallery is found by its object name,
    // which both share.
    auto* gallery = f->findChild<TKGalleryMenu*>(QStringLiteral("gmShape"));
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->ColumnCount(), 5);
    const QStringList hints = Hints(gallery);
    if (c.Count >= 0) {
      EXPECT_EQ(hints.size(), c.Count);
    }
    EXPECT_EQ(hints.contains(QStringLiteral("Line")), c.LineAndArrow);
    EXPECT_EQ(hints.contains(QStringLiteral("Arrow")), c.LineAndArrow);
    // in catalogue order, each showing its own icon
    int last = -1;
    // The image index is also the index into ShapeCatalogue. Starting from -1 and demanding a
    // strict rise proves the order and rules out duplicates, while still allowing gaps where a
    // kind leaves out shapes such as Line.
    for (int i = 0; i < gallery->Count(); ++i) {
      EXPECT_GT(gallery->ImageIndex(i), last);
      last = gallery->ImageIndex(i);
      EXPECT_EQ(hints[i], QString(ShapeCatalogue[size_t(last)].Name));
    }
  }
}

// The dial stands for the tail's direction: four quarters of 0.125 each, starting at 135º.
TEST_F(TShapeFramesTest, TheBalloonDialMapsItsAngleToTheRoundness) {
  // The stored value is the angle past 135º, taken modulo 360 and divided by 720. For 45º that is
  // 270 / 720 = 0.375, and for 0º it is 225 / 720 = 0.3125.
  Start();
  TFramePropShape* f = ShapeFrame();
  TKPropShape* p = ShapeProp();
  ASSERT_TRUE(f && p);
  ChooseShape(f->gmShape, QStringLiteral("Balloon E"));
  // isVisibleTo asks whether the control would show if the frame did, so the answer does not
  // depend on the frame itself being on screen.
  EXPECT_TRUE(f->edAngle->isVisibleTo(f));
  EXPECT_FALSE(f->roundness->isVisibleTo(f));
  QMenu* presets = f->edAngle->PopupMenu();
  ASSERT_TRUE(presets);
  const struct {
    const char* Preset;
    float Stored;
  } writes[] = {
      {"315\u00ba", 0.25f}, {"135\u00ba", 0}, {"225\u00ba", 0.125f}, {"45\u00ba", 0.375f}, {"0\u00ba", 0.3125f}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.Preset);
    // 90º would store 315 / 720 = 0.4375, which none of the presets gives. A preset that did
    // nothing would therefore be noticed.
    f->edAngle->SetValue(90);
    Item(presets, QString::fromUtf8(w.Preset))->trigger();
    EXPECT_FLOAT_EQ(p->Roundness(), w.Stored);
  }
  // Moved away from 0 again, because the last preset left the dial there and the double click has
  // to bring it back.
  f->edAngle->SetValue(90);
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), f->edAngle->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f->edAngle, &twice);
  EXPECT_EQ(f->edAngle->Value(), 0);
  EXPECT_FLOAT_EQ(p->Roundness(), 0.3125f);

  // shown: rounded to whole degrees; a value beyond 0 … 0.5 leaves the dial where it was
  const struct {
    float Stored;
    int Shown;
  } shows[] = {{0.3125f, 360}, {0.7f, 360}, {0.4f, 63},  {-0.1f, 63},
               {0.35f, 27},    {0.5f, 135}, {0.2f, 279}, {0.0f, 135}};
  // The rows build on each other: 0.7 must leave the 360 of the row before it, and -0.1 the 63.
  // Going back, the angle is 135 + 720 × stored, less 360 once it exceeds 360: 0.4 gives 423 and
  // shows 63, while 0.3125 gives exactly 360 and stays 360 instead of 0.
  for (const auto& s : shows) {
    SCOPED_TRACE(s.Stored);
    p->SetRoundness(s.Stored);
    Reshow();
    EXPECT_EQ(f->edAngle->Value(), s.Shown);
  }
}

TEST_F(TShapeFramesTest, TheRoundnessTrackItsMenuAndShapesWithoutAParameter) {
  Start();
  TFramePropShape* f = ShapeFrame();
  TKPropShape* p = ShapeProp();
  ASSERT_TRUE(f && p);
  ChooseShape(f->gmShape, QStringLiteral("Rectangle"));
  ASSERT_TRUE(f->roundness->isVisibleTo(f));
  // The menu's percentages are parts of the track's 0 to 50, and a half is dropped: 75% is 37.5,
  // so the track takes 37 and 0.37 is stored; 25% is 12.5 and stores 0.12.
  for (const auto& [item, stored] : {std::pair{"75%", 0.37f}, {"25%", 0.12f}, {"100%", 0.5f}, {"0%", 0.0f}}) {
    SCOPED_TRACE(item);
    // 20 is the result of none of the entries, so each one has to change the track to pass.
    f->roundness->SetValue(20);
    Item(f->pmadjust, QLatin1String(item))->trigger();
    EXPECT_EQ(p->Roundness(), stored);
  }
  // shown rounded: with Trunc a stored 0.29 came back as 28 and was written so at the next edit
  p->SetRoundness(0.29f);
  Reshow();
  EXPECT_EQ(f->roundness->Value(), 29);
  ChooseShape(f->gmShape, QStringLiteral("Rectangle"));
  // Choosing the shape writes the frame back to the property, and the exact comparison shows that
  // 0.29 survives the trip through the track's whole number 29.
  EXPECT_EQ(p->Roundness(), 0.29f);

  ChooseShape(f->gmShape, QStringLiteral("Hexagon"));
  EXPECT_EQ(p->ShapeName(), QStringLiteral("Hexagon"));
  EXPECT_FALSE(f->roundness->isVisibleTo(f));
  EXPECT_FALSE(f->edAngle->isVisibleTo(f));
  // A shape without a parameter hides both controls but keeps the stored roundness, so it is still
  // there when a shape that uses it is chosen again.
  EXPECT_EQ(p->Roundness(), 0.29f);
  EXPECT_EQ(f->btnShape->toolTip(), QStringLiteral("Hexagon"));
}

TEST_F(TShapeFramesTest, ANameTheKindDoesNotOfferShowsTheFirstShape) {
  // A text object is used because its gallery leaves out Arrow, while the property accepts the
  // name all the same.
  Start([](TKProject* P) { return P->AddText(); });
  TFramePropShape* f = ShapeFrame();
  TKPropShape* p = ShapeProp();
  ASSERT_TRUE(f && p);
  p->SetShapeName(QStringLiteral("Arrow"));
  Reshow();
  EXPECT_EQ(f->gmShape->ItemIndex(), 0);
  EXPECT_EQ(f->btnShape->toolTip(), f->gmShape->Hint(0));
  // Showing the fallback is display alone: the property keeps the unknown name until the user
  // edits something in the frame.
  EXPECT_EQ(p->ShapeName(), QStringLiteral("Arrow"));
  // Steps counts from base, so base is taken right before the edit to be measured.
  base = project->m_Undo_List.size();
  // The value is picked to differ from the present one, so that the track really changes. The edit
  // writes the shape name along with the roundness, which is how the fallback shape reaches the
  // property, all in one undo step.
  f->roundness->SetValue(f->roundness->Value() == 10 ? 11 : 10);
  EXPECT_EQ(p->ShapeName(), f->gmShape->Hint(0));
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoShape);
}

TEST_F(TShapeFramesTest, AMaskHasACheckBoxOnlyWhenItsPropertyUsesOne) {
  Start();
  QImage picture(16, 8, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  const QString file = Home->File(QStringLiteral("picture.png"));
  picture.save(file);
  int w = 0, h = 0;
  // The fixture's object is replaced by the image, so that the lookups below find the image's mask
  // frame and property.
  object = project->AddImage(file, w, h);
  ASSERT_TRUE(object);
  Select(object);
  // The mask uses the same frame class as the shape, under its own property type and with its own
  // property class.
  auto* f = Frame<TFramePropShape>(ptMask);
  auto* p = Prop<TKPropMask>(ptMask);
  ASSERT_TRUE(f && p);
  EXPECT_EQ(f->panelShape->KCaption()->text(), QStringLiteral("Mask"));
  EXPECT_FALSE(Hints(f->gmShape).contains(QStringLiteral("Line")));
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box);
    p->SetUseCheckBox(box);
    // Checked beforehand, so that the click below has to clear it.
    p->SetChecked(true);
    Reshow();
    EXPECT_EQ(f->panelShape->UseCheckBox, box);
    if (box) {
      f->panelShape->KCheckBox()->click();
      EXPECT_FALSE(p->GetChecked());
    }
    ChooseShape(f->gmShape, QStringLiteral("Circle"));
    // Writing a shape from the gallery must leave the property's check box setting as it was, in
    // both cases.
    EXPECT_EQ(p->UseCheckBox(), box);
    EXPECT_EQ(p->ShapeName(), QStringLiteral("Circle"));
  }
}

TEST_F(TShapeFramesTest, TheSketchShowsTheParameterItsShapeHas) {
  Start([](TKProject* P) { return P->AddSketch(); });
  TFramePropSketch* f = SketchFrame();
  TKPropSketch* p = SketchProp();
  ASSERT_TRUE(f && p);
  struct TCase {
    const char* Name;
    bool Track, Dial;
  };
  for (const TCase& c : {TCase{"Check", false, false},
                         {"Cross", false, false},
                         {"Balloon E", false, true},
                         {"Rectangle", true, false}}) {
    SCOPED_TRACE(c.Name);
    // Rectangle follows Balloon E, so the last step swaps the dial for the track instead of
    // starting from a frame that shows neither.
    ChooseShape(f->gmShape, QLatin1String(c.Name));
    EXPECT_EQ(p->ShapeName(), QLatin1String(c.Name));
    EXPECT_EQ(f->roundness->isVisibleTo(f), c.Track);
    EXPECT_EQ(f->edShapeAngle->isVisibleTo(f), c.Dial);
    // more than one segment is what drawing in parallel needs
    EXPECT_EQ(f->btnParallel->isEnabled(), p->GetNrSegments() > 1);
  }
  ChooseShape(f->gmShape, QStringLiteral("Balloon E"));
  // The sketch's dial uses the same mapping as the shape's: 44º is 269 / 720 = 0.3736111, and 135º
  // is the start of the range, 0.
  for (const auto& [angle, stored] : {std::pair{44, 0.3736111f}, {135, 0.0f}}) {
    SCOPED_TRACE(angle);
    f->edShapeAngle->SetValue(angle);
    EXPECT_NEAR(p->Roundness(), stored, 1e-6);
  }
  p->SetRoundness(0.35f);
  Reshow();
  // 135 + 720 × 0.35 = 387, which is 27 after a full turn.
  EXPECT_EQ(f->edShapeAngle->Value(), 27);
}

TEST_F(TShapeFramesTest, DrawingInParallelNeedsMoreThanOneSegment) {
  Start([](TKProject* P) { return P->AddSketch(); });
  TFramePropSketch* f = SketchFrame();
  TKPropSketch* p = SketchProp();
  ASSERT_TRUE(f && p);
  // These two flags make sure the gallery holds shapes of both sorts. Without them the loop could
  // pass with the button in one state throughout.
  bool seenOne = false, seenMore = false;
  for (const QString& name : Hints(f->gmShape)) {
    SCOPED_TRACE(name.toStdString());
    p->SetShapeName(name);
    Reshow();
    const bool more = p->GetNrSegments() > 1;
    EXPECT_EQ(f->btnParallel->isEnabled(), more);
    (more ? seenMore : seenOne) = true;
  }
  EXPECT_TRUE(seenOne && seenMore);
}

// The track glides on the animation clock; what it passes on the way is never written.
TEST_F(TShapeFramesTest, ANewRoundnessGlidesTheTrackWithoutWriting) {
  Start([](TKProject* P) { return P->AddSketch(); });
  TFramePropSketch* f = SketchFrame();
  TKPropSketch* p = SketchProp();
  ASSERT_TRUE(f && p);
  p->SetShapeName(QStringLiteral("Rectangle"));
  p->SetRoundness(0);
  Reshow();
  // Lets any glide begun by the first show run out, so the track rests at 0 before the measured
  // one starts.
  AnimationThread()->Advance(1);
  ASSERT_EQ(f->roundness->Value(), 0);
  base = project->m_Undo_List.size();

  p->SetRoundness(0.5f);
  Reshow();
  // Tag is 1 while the glide runs and 0 once it is over. In between, the track's value is a
  // passing position and not the roundness.
  EXPECT_EQ(f->roundness->Tag, 1);
  AnimationThread()->Advance(0.15);
  // The property already holds 0.5 while the track is still somewhere between 0 and 50, so the two
  // may differ until the glide ends.
  const int half = f->roundness->Value();
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 50);
  EXPECT_EQ(p->Roundness(), 0.5f);
  // a change elsewhere during the glide keeps the roundness the property holds
  f->btnFlipH->click();
  EXPECT_EQ(p->Roundness(), 0.5f);

  // a second show during the glide starts it again from where the track stands
  p->SetRoundness(0.2f);
  Reshow();
  // A glide takes more than 0.2 and at most 0.4 on this clock: after this step it still runs, and
  // after the next equal one it has arrived at 20.
  AnimationThread()->Advance(0.2);
  EXPECT_EQ(f->roundness->Tag, 1);
  EXPECT_EQ(p->Roundness(), 0.2f);
  AnimationThread()->Advance(0.2);
  EXPECT_EQ(f->roundness->Tag, 0);
  EXPECT_EQ(f->roundness->Value(), 20);
  EXPECT_EQ(p->Roundness(), 0.2f);
  EXPECT_EQ(Steps(), 1u);  // the flip alone

  // after the glide the track is the user's again
  f->roundness->SetValue(30);
  EXPECT_EQ(p->Roundness(), 0.3f);
}

TEST_F(TShapeFramesTest, LoopEasingAndTheirMarks) {
  Start([](TKProject* P) { return P->AddSketch(); });
  TFramePropSketch* f = SketchFrame();
  TKPropSketch* p = SketchProp();
  ASSERT_TRUE(f && p);
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    // A click toggles the button, so it is clicked just when its state differs from the wanted
    // one.
    if (f->btnLoop->isChecked() != loop) f->btnLoop->click();
    EXPECT_EQ(p->Loop(), loop);
    // A pause matters just between repeats, so the field follows the loop button. The inner edit
    // is checked too, since it has an enabled state of its own.
    EXPECT_EQ(f->edPauseTime->isEnabled(), loop);
    EXPECT_EQ(f->edPauseTime->KEdit()->isEnabled(), loop);
  }

  // the easing is no undo step, but closing the project must ask to keep it
  project->SetModified(false);
  base = project->m_Undo_List.size();
  QMenu* bounce = Item(f->pmEase, QStringLiteral("Bounce"))->menu();
  ASSERT_TRUE(bounce);
  Item(bounce, QStringLiteral("Out"))->trigger();
  EXPECT_EQ(p->Ease(), 5);
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(Steps(), 0u);
  // The mark sits on the top entry of the easing's group, so the choice can be seen without
  // opening the submenu.
  EXPECT_TRUE(Item(f->pmEase, QStringLiteral("Bounce"))->isChecked());
  EXPECT_FALSE(Item(f->pmEase, QStringLiteral("Linear"))->isChecked());
  // No entry stands for 99, and the mark then falls back to Linear.
  p->SetEase(99);
  Reshow();
  EXPECT_TRUE(Item(f->pmEase, QStringLiteral("Linear"))->isChecked());
  EXPECT_FALSE(Item(f->pmEase, QStringLiteral("Bounce"))->isChecked());
  // the main window's menu is built by the same hands
  ASSERT_EQ(editor->pmEase->actions().size(), f->pmEase->actions().size());
  for (int i = 0; i < f->pmEase->actions().size(); ++i)
    EXPECT_EQ(editor->pmEase->actions()[i]->text(), f->pmEase->actions()[i]->text());
}

// Play previews the drawing from the object's start: the draw time, or to the object's end with
// loop or alternate direction; a second click stops it.
TEST_F(TShapeFramesTest, PlayPreviewsTheDrawing) {
  Start([](TKProject* P) { return P->AddSketch(); });
  TFramePropSketch* f = SketchFrame();
  ASSERT_TRUE(f);
  // The object starts at 1000 and not at 0, so an end of 1700 shows that the draw time of 700 is
  // counted from the object's start.
  object->SetTimeStart(1000);
  object->SetTimeEnd(4000);
  project->UpdateTimeEnd();
  auto time = std::make_shared<TTestTime>();
  // The callback holds its own share of the counter, so a late call from the player still finds it
  // alive after the test body has returned. -1 means that no end has been reported.
  auto ended = std::make_shared<std::atomic<int>>(-1);
  // The editor's player is replaced by one on a clock the test moves by hand, so playing takes no
  // real time.
  editor->Player =
      std::make_unique<TTimelinePlayer>([this](int V) { editor->PlayerProcedure(V); }, [ended](int V) { *ended = V; },
                                        std::make_unique<TTestClock>(time));
  Type(f->edDrawTime->KEdit(), QStringLiteral("700"));
  struct TCase {
    const char* Name;
    bool Loop, Revert;
    int End;
  } cases[] = {{"draw time", false, false, 1700}, {"loop", true, false, 4000}, {"alternate", false, true, 4000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (f->btnLoop->isChecked() != c.Loop) f->btnLoop->click();
    if (f->btnRevert->isChecked() != c.Revert) f->btnRevert->click();
    *ended = -1;
    f->btnPlay->click();
    ASSERT_TRUE(editor->PlayerRunning());
    // The time is moved on once the player is waiting for it, which keeps the jump from coming
    // before playback is under way.
    ASSERT_TRUE(WaitFor([&] { return time->WaitingFor() >= 0; }));
    // Far past the longest end of 4000, so a single jump finishes each case, and the reported end
    // is the player's limit and not the clock's time.
    time->Set(100000);
    ASSERT_TRUE(WaitFor([&] { return *ended >= 0; }));
    EXPECT_EQ(*ended, c.End);
    // Play is a toggle, so the player is stopped here to let the next case's click start it again.
    editor->Stop();
  }
  f->btnPlay->click();
  EXPECT_TRUE(editor->PlayerRunning());
  // The clock stands still between these two clicks, so it is the second click that ends the run.
  f->btnPlay->click();
  EXPECT_FALSE(editor->PlayerRunning());
}

TEST_F(TShapeFramesTest, TheProgressBarOffersTheSevenBarShapes) {
  // The progress bar belongs to the project, so the project itself is the object under test.
  Start([](TKProject* P) { return P; });
  auto* f = dynamic_cast<TFramePropProgressBar*>(Panel->Frame(otProject, ptProgressBar));
  auto* p = dynamic_cast<TKPropProgressBar*>(project->GetProperty(ptProgressBar, true));
  ASSERT_TRUE(f && p);
  EXPECT_EQ(Hints(f->gmShape), (QStringList{"Rectangle AB", "Rectangle LRB", "Rectangle TBB", "Top LR", "Top RL",
                                            "Bottom LR", "Bottom RL"}));
  EXPECT_EQ(f->btnShape->toolTip(), QStringLiteral("Bottom LR"));
  EXPECT_TRUE(f->panelProgressBar->UseCheckBox);
  EXPECT_FALSE(f->panelProgressBar->Checked());

  base = project->m_Undo_List.size();
  f->panelProgressBar->ExpandButtonClick();
  // Lets the opening animation finish before the result is checked.
  AnimationThread()->Advance(1);
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoProgressBar);
  EXPECT_TRUE(p->Expanded());
  // Undo goes back to the state an earlier step recorded; a new project has none of its own until
  // it is saved or opened, which starts the history from the saved state.
  project->History_Init();
  f->panelProgressBar->KCheckBox()->click();
  EXPECT_TRUE(p->GetChecked());
  project->History_Undo();
  // Looked up again, because after an undo the earlier pointer need not be the property the
  // project now uses.
  p = dynamic_cast<TKPropProgressBar*>(project->GetProperty(ptProgressBar, true));
  EXPECT_FALSE(p->GetChecked());
  // The frame was expanded before History_Init, so that state belongs to the start of the history
  // and the undo takes back the check mark alone.
  EXPECT_TRUE(p->Expanded());
  Reshow();
  EXPECT_FALSE(f->panelProgressBar->Checked());

  p->SetShapeName(QStringLiteral("Circle"));
  // Resetting the last index and the shown object defeats the skip test, which would otherwise
  // leave the frame unfilled for an object already on show.
  project->LastIndexShowProperties = -1;
  Panel->ShownObject = nullptr;
  Panel->ShowSelectedProperties();
  EXPECT_EQ(f->gmShape->ItemIndex(), 0);
  // Typing an opacity writes the whole frame, so the first shape, shown in place of the unoffered
  // Circle, is stored together with 60 / 100 = 0.6.
  Type(f->edOpacity->KEdit(), QStringLiteral("60"));
  EXPECT_EQ(p->ShapeName(), QStringLiteral("Rectangle AB"));
  EXPECT_EQ(p->Opacity(), 0.6f);
  ChooseShape(f->gmShape, QStringLiteral("Top RL"));
  EXPECT_EQ(p->ShapeName(), QStringLiteral("Top RL"));
}

TEST_F(TShapeFramesTest, ScreenshotsOfTheFramesExpanded) {
  Start();
  TKObject* sketch = project->AddSketch();
  QDir().mkpath(TestOutputFolder());
  for (const auto& [o, kind] :
       {std::pair{object, ptShape}, {sketch, ptSketch}, {static_cast<TKObject*>(project), ptProgressBar}}) {
    // Selected first, so that the frame exists when it is looked up below.
    Select(o);
    TKPropBase* p = o->GetProperty(kind, true);
    TFrameProp* f = Panel->Frame(o->ObjectType(), kind);
    ASSERT_TRUE(p && f);
    p->SetChecked(true);
    p->SetExpanded(true);
    // A rectangle has a roundness parameter, so the sketch's picture includes the track.
    if (kind == ptSketch) static_cast<TKPropShape*>(p)->SetShapeName(QStringLiteral("Rectangle"));
    o->LastIndexShowProperties = -1;
    Panel->ShownObject = nullptr;
    Panel->ShowSelectedProperties();
    // Runs the expansion and the track's glide to their ends. Before that the height would still
    // be on its way to HeightExpanded, and the picture would show a passing state.
    AnimationThread()->Advance(1);
    EXPECT_EQ(f->height(), f->Panel()->HeightExpanded);
    f->grab().save(TestOutputFolder() + QStringLiteral("/shape-frame-%1.png").arg(int(kind)));
  }
}

}  // namespace
