// The transition object: its pictures of the project, the four picture choices, the drawing by
// name, and when it shows at all.
#include <gtest/gtest.h>

#include <functional>

#include "SceneKindsHelpers.h"
#include "foundation/UKDX12Base.h"
#include "objects/UKShape.h"
#include "objects/UKTransition.h"
#include "properties/UKPropTransition.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

constexpr TColor Grey = 0x404040, Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

class TransitionObjectTest : public TSceneKindsTest {
protected:
  // A grey background; a red block before the transition that is still there at its start, a
  // green one only inside it, a blue one from its end: each picture of the project differs in
  // colour and place.
  std::unique_ptr<TKProject> Scene() {
    auto project = NewProject(80, 60);
    SolidFill(project->GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true), Grey);
    AddBlock(*project, Red, {-20, -10}, {30, 30}, 0, 1000);
    AddBlock(*project, Green, {0, 10}, {30, 30}, 1001, 2990);
    AddBlock(*project, Blue, {20, -10}, {30, 30}, 3000, 5000);
    return project;
  }
  TKPropTransition* AddTransition(TKProject& AProject, const QString& AName, int32_t AType, bool AIncludeBack,
                                  int32_t AStart = 1000, int32_t AEnd = 3000) {
    TKObject* t = AddObject(AProject, otTransition, {0, 0}, {0, 0});
    t->SetTimeStartField(AStart);
    t->SetTimeEnd(AEnd);
    auto* tr = FirstProp<TKPropTransition>(t, ptTransitionObj);
    tr->SetName(AName);
    tr->SetTType(AType);
    tr->SetIncludeBack(AIncludeBack);
    tr->SetEase(0);
    return tr;
  }
  // Rows FType 0 to 3; columns p = 0, 0.5, just above 0.5 and 1.
  QImage TypeSheet(const QString& AName, bool AIncludeBack) {
    auto project = Scene();
    TKPropTransition* tr = AddTransition(*project, AName, 0, AIncludeBack);
    project->Exporting = true;
    QList<QList<QImage>> rows;
    for (int type = 0; type < 4; ++type) {
      tr->SetTType(type);
      QList<QImage> row;
      for (const int position : {1000, 2000, 2010, 3000}) row << Frame(*project, position);
      rows << row;
    }
    return Sheet(rows);
  }
};

TEST_F(TransitionObjectTest, PicturesByTypeAndNameAtTheStartMiddleAndEnd) {
  struct TCase {
    const char* Name;
    bool IncludeBack;
    const char* Golden;
  };
  const TCase cases[] = {
      {"Custom In", true, "transition-custom-in"}, {"Custom Out", true, "transition-custom-out"},
      {"Slide", true, "transition-slide"},         {"Slide", false, "transition-slide-no-back"},
      {"Flip", true, "transition-flip"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Golden);
    EXPECT_TRUE(MatchesGolden(TypeSheet(QString::fromLatin1(c.Name), c.IncludeBack), QString::fromLatin1(c.Golden)));
  }
}

TEST_F(TransitionObjectTest, FlipRunsTheOutgoingPictureToItsEndThenTheIncomingFromItsStart) {
  auto project = Scene();
  AddTransition(*project, "Flip", 0, true);
  project->Exporting = true;
  // At the middle the outgoing (red) picture has turned away completely; just after it the
  // incoming (blue) one only begins to turn in: neither shows its colour at its centre, and no
  // picture is drawn twice.
  const QImage middle = Frame(*project, 2000);
  const QImage after = Frame(*project, 2010);
  const QImage late = Frame(*project, 2600);
  EXPECT_TRUE(ColorNear(middle.pixel(20, 20), Rgb(Grey), 8));
  EXPECT_TRUE(ColorNear(after.pixel(60, 20), Rgb(Grey), 8));
  EXPECT_TRUE(ColorNear(late.pixel(60, 20), Rgb(Blue), 8));
  // the outgoing picture is gone after the middle
  EXPECT_TRUE(ColorNear(late.pixel(20, 20), Rgb(Grey), 8));
}

// Counts how often the project paints it, in frames and in the transition's pictures.
class TPaintCounter : public TKObject {
public:
  using TKObject::TKObject;
  void PaintOnScene(bool, bool) override { ++Paints; }
  int Paints = 0;
};

TEST_F(TransitionObjectTest, ThePicturesOfTheStartAndTheEndAreKeptWhileItIsShown) {
  auto project = Scene();
  auto counter = std::make_unique<TPaintCounter>(project.get(), otShape);
  TPaintCounter* paints = counter.get();
  project->Objects.push_back(std::move(counter));
  AddTransition(*project, "Custom In", 0, true);
  auto* t = dynamic_cast<TKTransition*>(project->Objects.back().get());
  project->Exporting = true;
  // Each step: what happens before the frame at 2000, and how often the counter is painted (the
  // frame itself, and once more for each picture painted again).
  struct TStep {
    const char* What;
    std::function<void()> Before;
    int Paints;
  };
  TKObject* red = project->Objects[0].get();
  const TStep steps[] = {
      {"first frame", [] {}, 3},
      {"next frame", [] {}, 1},
      {"a block moved on the timeline", [&] { red->SetTimeEnd(900); }, 3},
      {"after the idle editor's frame", [&] { project->Exporting = false; Frame(*project, 2000); project->Exporting = true; }, 3},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Before();
    paints->Paints = 0;
    Frame(*project, 2000);
    EXPECT_EQ(paints->Paints, step.Paints);
  }
  // the start no longer holds the red block that was moved away from it
  EXPECT_FALSE(ColorNear(Pixels(t->FirstImage()).pixel(20, 20), Rgb(Red), 8));
}

// Counts how often its bitmap is remade: once for each time it is composed, since it keeps none.
class TUpdateCounter : public TKShape {
public:
  using TKShape::TKShape;
  TKBitmapReuse BitmapReuse() override { return TKBitmapReuse::Never; }
  void UpdateBitmap() override {
    ++Updates;
    TKShape::UpdateBitmap();
  }
  int Updates = 0;
};

TEST_F(TransitionObjectTest, WhatATransitionClearsWithoutReadingItIsNotComposedFirst) {
  // a block shown all through the transition, composed in the frame only when the transition
  // takes the frame painted so far as a picture (the current time with the background included)
  struct TCase {
    int32_t Type;
    bool IncludeBack;
    int InFrame;
  };
  const TCase cases[] = {{0, true, 0}, {0, false, 0}, {1, false, 0}, {1, true, 1}, {2, true, 1}, {3, true, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.Type << (c.IncludeBack ? " with" : " without") << " the background");
    auto project = Scene();
    auto block = std::make_unique<TUpdateCounter>(project.get(), otShape);
    TUpdateCounter* counter = block.get();
    counter->SetTimeStartField(0);
    counter->SetTimeEnd(5000);
    project->Objects.push_back(std::move(block));
    AddTransition(*project, "Custom In", c.Type, c.IncludeBack);
    project->Exporting = true;
    Frame(*project, 2000);  // the kept pictures of the start and the end are made here
    counter->Updates = 0;
    Frame(*project, 2010);
    // without the background included, the current picture is the project painted again for it
    const bool current = c.Type != 0;
    EXPECT_EQ(counter->Updates, c.InFrame + (current && !c.IncludeBack ? 1 : 0));
    // the idle editor shows it as ever
    project->Exporting = false;
    counter->Updates = 0;
    Frame(*project, 2010);
    EXPECT_EQ(counter->Updates, 1);
  }
}

TEST_F(TransitionObjectTest, ThePicturesOfOtherTimesHoldTheBackgroundOnlyWhenIncluded) {
  for (const bool back : {true, false}) {
    SCOPED_TRACE(back);
    auto project = Scene();
    AddTransition(*project, "Custom In", 0, back);
    project->Exporting = true;
    Frame(*project, 2000);
    auto* t = dynamic_cast<TKTransition*>(project->Objects.back().get());
    ASSERT_TRUE(t->FirstImage() && t->LastImage());
    EXPECT_FALSE(t->CurrentImage());
    const QImage first = Pixels(t->FirstImage()), last = Pixels(t->LastImage());
    // the blocks of the start and the end, at canvas size
    EXPECT_EQ(first.size(), QSize(80, 60));
    EXPECT_TRUE(ColorNear(first.pixel(20, 20), Rgb(Red), 8));
    EXPECT_TRUE(ColorNear(last.pixel(60, 20), Rgb(Blue), 8));
    // away from them the background, or nothing
    EXPECT_TRUE(ColorNear(first.pixel(70, 55), back ? Rgb(Grey) : qRgba(0, 0, 0, 0), 2));
    EXPECT_TRUE(ColorNear(last.pixel(5, 55), back ? Rgb(Grey) : qRgba(0, 0, 0, 0), 2));
  }
}

TEST_F(TransitionObjectTest, AnUnknownNameLeavesTheBackgroundAndAKindFromAFileActsAsFirstLast) {
  auto project = Scene();
  TKPropTransition* tr = AddTransition(*project, "Wobble", 0, true);
  project->Exporting = true;
  const QImage frame = Frame(*project, 2000);
  for (const QPoint p : {QPoint(20, 20), QPoint(40, 40), QPoint(60, 20), QPoint(5, 55)}) {
    SCOPED_TRACE(p.x() * 100 + p.y());
    EXPECT_TRUE(ColorNear(frame.pixel(p), Rgb(Grey), 2));
  }
  tr->SetName("Dissolve");
  tr->SetTType(0);
  const QImage firstLast = Frame(*project, 2000);
  for (const int type : {-1, 4, 1000}) {
    SCOPED_TRACE(type);
    tr->SetTType(type);
    EXPECT_TRUE(SameImage(Frame(*project, 2000), firstLast, 0));
  }
}

TEST_F(TransitionObjectTest, TheIdleEditorShowsTheProjectWithoutTheTransition) {
  auto project = Scene();
  const QImage plain = Frame(*project, 2000);
  const QImage after = Frame(*project, 4000);
  AddTransition(*project, "Slide", 0, true);
  EXPECT_TRUE(SameImage(Frame(*project, 2000), plain, 0));
  EditorView.PlayerRunning = [] { return true; };
  EXPECT_FALSE(SameImage(Frame(*project, 2000), plain, 0));
  // outside its span it draws nothing
  EXPECT_TRUE(SameImage(Frame(*project, 4000), after, 0));
}

// The thumbnail a save packs is the canvas as the user left it: the idle editor shows neither the
// transition object nor an object's own fade under way, so neither does the thumbnail, even right
// after an export ran through them; nor does it show the marks of a selection.
TEST_F(TransitionObjectTest, TheThumbnailIsTheCanvasOfTheIdleEditor) {
  auto project = Scene();
  AddTransition(*project, "Slide", 0, true);
  TKObject* green = project->Objects[1].get();
  green->TrIn()->SetChecked(true);  // fades in from 1,001
  project->SelectedObject = green;
  const QString file = project->TempFolder + QStringLiteral("thumbnail.png");
  for (const int32_t position : {1100, 2000}) {
    SCOPED_TRACE(position);
    const QImage idle = Frame(*project, position);
    project->Exporting = true;
    const QImage playing = Frame(*project, position);
    project->Exporting = false;
    ASSERT_FALSE(SameImage(playing, idle, 2));
    ASSERT_TRUE(project->ExportFrame(file, true));
    EXPECT_TRUE(SameImage(QImage(file).convertToFormat(QImage::Format_ARGB32), idle, 2));
    EXPECT_FALSE(project->Exporting);
    EXPECT_EQ(project->SelectedObject, green);
    // an exported frame is the project as it plays
    ASSERT_TRUE(project->ExportFrame(file, false));
    EXPECT_TRUE(SameImage(QImage(file).convertToFormat(QImage::Format_ARGB32), playing, 2));
  }
}

TEST_F(TransitionObjectTest, ProgressRunsOverTheSpanAndASpanOfNoLengthStandsAtItsEnd) {
  struct TCase {
    int32_t Position, Start, End;
    double Progress;
  };
  const TCase cases[] = {{1000, 1000, 3000, 0}, {2000, 1000, 3000, 0.5}, {3000, 1000, 3000, 1}, {2000, 2000, 2000, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Position);
    EXPECT_DOUBLE_EQ(TransitionProgress(c.Position, c.Start, c.End), c.Progress);
  }
}

TEST_F(TransitionObjectTest, TheCurrentPictureOfACanvasLargerThanTheViewKeepsWhatTheViewHolds) {
  // The view shows the 80 × 60 canvas at 3 ×, on a target of 120 × 90: the copy of the frame is
  // clipped to the target, and the pictures follow the canvas size on the target.
  auto project = Scene();
  AddTransition(*project, "Custom In", 3, true)->SetFade(false);
  project->Exporting = true;
  project->SetTimePosition(2000);
  auto* t = dynamic_cast<TKTransition*>(project->Objects.back().get());
  const QImage frame = Draw(120, 90, 3, [&] { project->PaintOnScene(false, true, true, nullptr); });
  ASSERT_TRUE(t->CurrentImage());
  EXPECT_EQ(t->CurrentImage()->GetPixelSize().width, 240u);
  EXPECT_EQ(t->CurrentImage()->GetPixelSize().height, 180u);
  EXPECT_FALSE(t->FirstImage());
  // the middle of the view is the green block, copied and drawn back in place
  EXPECT_TRUE(ColorNear(frame.pixel(60, 60), Rgb(Green), 8));
  // a view zoom change remakes the pictures
  Draw(160, 120, 2, [&] { project->PaintOnScene(false, true, true, nullptr); });
  EXPECT_EQ(t->CurrentImage()->GetPixelSize().width, 160u);
}

}  // namespace
