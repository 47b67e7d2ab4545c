// The timeline control: its picture at three zooms and at 144 DPI, the mapping between time, x
// and tracks, the order of the hit zones, and the mouse gestures over a real project in the main
// window with their undo steps.
#include <QDir>
#include <thread>

#include "TimelineFixture.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "properties/UKPropPlacement.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKTimelineSprites.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

using TTimelinePaintTest = TTimelineTest;
using TTimelineGestureTest = TTimelineTest;

constexpr D2D1_RECT_F NoRect{-1, -1, -1, -1};

TEST_F(TTimelinePaintTest, BarsRangeGuidesEndAndPlayheadAtEachZoom) {
  TKObject* a = Bar(0, 2000, 0);
  TKObject* b = Bar(1000, 3500, 1);
  Bar(2500, 4000, 2);
  a->SetObjectName(QStringLiteral("Intro"));
  project->SelectedObject = b;
  project->SetTimePosition(1500);
  struct TCase {
    const char* Name;
    int PPI, PixelPF;
  } cases[] = {{"timeline-zoom4", 96, 4}, {"timeline-zoom1", 96, 1}, {"timeline-zoom0", 96, 0}, {"timeline-144dpi", 144, 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetScreenPPI(c.PPI);
    TKTimeline view(nullptr);
    view.resize(600, 170);
    view.SetProject(project);
    view.PixelPF = c.PixelPF;
    view.PixelPS = c.PixelPF <= 0 ? 1 : c.PixelPF * 30;
    view.PlayHead = 1500;
    view.SelectionStart = 3000;
    view.SelectionEnd = 2000;  // either order
    view.AddNewHelperLine(1000);
    view.AddNewHelperLine(1000);
    EXPECT_EQ(view.HelperLines, std::vector<int>{1000});
    const QImage img = view.RenderToImage();
    EXPECT_TRUE(MatchesGolden(img, QString::fromLatin1(c.Name)));
    // the zones are where they were painted
    const float x = float(view.TimeToX(1500)) + 0.5f, h = view.PlayheadWidth / 2.f;
    EXPECT_EQ(view.rectHitPlayhead, (D2D1_RECT_F{x - h, 0, x + h, 4 * h}));
    EXPECT_EQ(view.rectHitLinePlayhead, (D2D1_RECT_F{x - 3, float(view.TopSpace), x + 3, 170}));
    const float s = float(ScalePPI(17));
    EXPECT_EQ(view.rectHitPlusMinus, (D2D1_RECT_F{x, 170 - s - 20, x + 20, 170 - s - 3}));
    EXPECT_FLOAT_EQ(view.rectHitSelection.left, float(view.TimeToX(2000)) + 0.5f);
    EXPECT_FLOAT_EQ(view.rectHitEnd.left, float(view.TimeToX(project->TimeEnd())));
    EXPECT_FLOAT_EQ(view.rectHitEnd.right - view.rectHitEnd.left, float(ScalePPI(30)));
  }
  SetScreenPPI(96);
  // Without a project: no bars and no end tab; the playhead left of the view is not drawn.
  TKTimeline empty(nullptr);
  empty.resize(200, 100);
  empty.StartTime = 1000;
  empty.RenderToImage();
  EXPECT_EQ(empty.rectHitEnd, NoRect);
  EXPECT_EQ(empty.rectHitPlayhead, NoRect);
}

// Bars, labels and lines are painted once and copied at later repaints: after each change a
// repaint shows what painting everything afresh shows.
TEST_F(TTimelinePaintTest, RepaintsFollowEveryChange) {
  TKObject* a = Bar(0, 2000, 0);
  TKObject* b = Bar(1000, 3500, 1);
  a->SetObjectName(QStringLiteral("Intro"));
  TKTimeline view(nullptr);
  view.resize(600, 170);
  view.SetProject(project);
  view.PlayHead = 1500;
  view.AddNewHelperLine(1000);
  struct TCase {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"renamed", [&] { a->SetObjectName(QStringLiteral("Outro")); }},
      {"selected", [&] { project->SelectedObject = a; }},
      {"multiple selection", [&] { b->SetMultiSelect(true); }},
      {"trimmed", [&] { a->SetTimeEnd(2500); }},
      {"scrolled by a part of a pixel", [&] { view.StartTime = 10; }},
      {"zoomed",
       [&] {
         view.PixelPF = 1;
         view.PixelPS = 30;
       }},
      {"end moved", [&] { project->SetTimeEnd(6000); }},
      {"taller", [&] { view.resize(600, 210); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    view.RenderToImage();
    c.Change();
    const QImage kept = view.RenderToImage();
    TimelineSprites().Clear();
    EXPECT_TRUE(kept == view.RenderToImage());
  }
}

// At a pixel ratio of 1 and of 2 the pieces are kept in device pixels; each copy has the pixels
// that painting it in place gives, within the rounding of blending the piece as a whole. A thread other than the main one keeps nothing and paints every
// piece in place.
TEST_F(TTimelinePaintTest, KeptPiecesMatchPaintingInPlaceAtEachPixelRatio) {
  TKObject* a = Bar(0, 2000, 0);
  Bar(1000, 3500, 1);
  a->SetObjectName(QStringLiteral("Intro"));
  project->SelectedObject = a;
  for (const double ratio : {1.0, 2.0}) {
    for (const int start : {0, 10}) {  // whole pixels, and a scroll by a part of one
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << " start " << start);
      TKTimeline view(nullptr);
      view.SetPixelRatioForTest(ratio);
      view.resize(600, 170);
      view.SetProject(project);
      view.PlayHead = 1500;
      view.StartTime = start;
      view.AddNewHelperLine(1000);
      TimelineSprites().Clear();
      view.RenderToImage();
      const QImage kept = view.RenderToImage();
      ASSERT_EQ(kept.size(), QSize(int(600 * ratio), int(170 * ratio)));
      QImage inPlace;
      std::thread painter([&] { inPlace = view.RenderToImage(); });
      painter.join();
      int worst = 0, count = 0;
      for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
          const QRgb p = kept.pixel(x, y), q = inPlace.pixel(x, y);
          const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
          if (d) ++count;
          worst = std::max(worst, d);
        }
      // a kept piece is blended once more as a whole: its edges may round apart by a level or two
      EXPECT_LE(worst, 2) << count << " pixels differ";
    }
  }
}

TEST_F(TTimelinePaintTest, TimeToXXToTimeAndYToTrack) {
  struct TCase {
    int PixelPF, StartTime, X, Time;
  } times[] = {
      {4, 0, 17, 0},        {4, 0, 137, 1000},    {4, 0, 18, 0},      {4, 0, 21, 33},  {4, 2000, 137, 3000},
      {4, 0, 10, -67},      {1, 0, 47, 1000},     {10, 0, 317, 1000}, {0, 0, 77, 60000}, {0, 60000, 17, 60000},
  };
  for (const TCase& c : times) {
    SCOPED_TRACE(testing::Message() << c.PixelPF << " " << c.StartTime << " " << c.X);
    tl->PixelPF = c.PixelPF;
    tl->PixelPS = c.PixelPF <= 0 ? 1 : c.PixelPF * 30;
    tl->StartTime = c.StartTime;
    EXPECT_EQ(tl->XToTime(c.X), c.Time);
    EXPECT_DOUBLE_EQ(tl->TimeToX(c.Time), tl->LeftSpace + (c.Time - c.StartTime) * tl->PixelPS / 1000.0);
  }
  // tracks of 28 + 2 pixels below a ruler of 30; the division truncates towards zero
  struct TTrack {
    float StartY;
    int Y, Track;
  } tracks[] = {{0, 32, 0}, {0, 61, 0}, {0, 62, 1}, {0, 31, 0}, {0, 1, -1}, {30, 32, 1}, {45, 32, 1}};
  for (const TTrack& c : tracks) {
    SCOPED_TRACE(testing::Message() << c.StartY << " " << c.Y);
    tl->StartY = c.StartY;
    EXPECT_EQ(tl->YToTrack(c.Y), c.Track);
  }
}

TEST_F(TTimelinePaintTest, HitZonesInTheirOrder) {
  Bar(0, 3000, 0);
  const int gripTrack = tl->YToTrack(editor->panelTimeline->height() - ScalePPI(17) - 10);
  Bar(500, 3000, gripTrack);
  const int endTrack = tl->YToTrack(editor->panelTimeline->height() / 2 + 10);
  Bar(0, 3000, endTrack);
  editor->SetPlayHead(1000);
  Layout();
  auto centre = [](const D2D1_RECT_F& R) { return QPoint(int((R.left + R.right) / 2), int((R.top + R.bottom) / 2)); };
  struct TCase {
    const char* Name;
    QPoint At;
    TKHitTimeline Hit;
  };
  const TCase plain[] = {
      {"marker over the ruler", {X(1000), 5}, htPlayhead},
      {"ruler", {X(2000), 5}, htRuler},
      {"grip over a bar", centre(tl->rectHitPlusMinus), htPlusMinus},
      {"end tab", centre(tl->rectHitEnd), htEnd},
      {"bar under the playhead line", {X(1000), Y(0)}, htObject},
      {"playhead line over an empty track", {X(1000) - 1, Y(1)}, htLinePlayhead},
      {"empty track", {X(4000), Y(1)}, htNone},
  };
  for (const TCase& c : plain) {
    SCOPED_TRACE(c.Name);
    tl->TestHit({}, c.At.x(), c.At.y());
    EXPECT_EQ(tl->hit, c.Hit);
    EXPECT_EQ(tl->hitTime, tl->XToTime(c.At.x()));
  }
  // A range takes the place of the bars and of the playhead line.
  tl->SelectionStart = 2000;
  tl->SelectionEnd = 2500;
  Layout();
  const int x1 = int(tl->rectHitSelection.left), x2 = int(tl->rectHitSelection.right);
  const TCase ranged[] = {
      {"range over a bar", {X(2200), Y(0)}, htSelection},
      {"left of its start", {x1 - 2, Y(0)}, htSelectionStart},
      {"right of its end", {x2 + 3, Y(0)}, htSelectionEnd},
      {"bar beside the range", {X(1500), Y(0)}, htObject},
      {"playhead line", {X(1000) - 1, Y(1)}, htNone},
      {"marker", {X(1000), 5}, htPlayhead},
  };
  for (const TCase& c : ranged) {
    SCOPED_TRACE(c.Name);
    tl->TestHit({}, c.At.x(), c.At.y());
    EXPECT_EQ(tl->hit, c.Hit);
  }
}

TEST_F(TTimelinePaintTest, PlayheadIsScrolledIntoView) {
  tl->StartTime = 10000;
  tl->PlayHead = 2000;
  // left of the view and within the first view length: at the left edge
  EXPECT_TRUE(tl->SetPlayHeadVisible());
  EXPECT_EQ(tl->StartTime, 2000);
  EXPECT_FALSE(tl->SetPlayHeadVisible());
  tl->PlayHead = 60000;
  EXPECT_TRUE(tl->SetPlayHeadVisible());
  EXPECT_EQ(tl->StartTime, 59500);
  tl->PixelPF = 0;
  tl->PixelPS = 1;
  tl->StartTime = 0;
  // one pixel per second: a minute is in view
  EXPECT_FALSE(tl->SetPlayHeadVisible());
}

TEST_F(TTimelineGestureTest, MovingABarInTimeAndTrackIsOneUndoStepAndRefusedStepsAreSkipped) {
  TKObject* a = Bar(1000, 3000, 0);
  TKObject* b = Bar(4000, 5000, 0);
  Layout();
  const size_t steps = UndoSteps();
  int paints = 0, moves = 0;
  tl->FOnPaint = [&](TKCustomControl*) { ++paints; };
  Press({X(2000), Y(0)});
  EXPECT_EQ(tl->hit, htObject);
  EXPECT_EQ(project->SelectedObject, a);
  const int head = tl->PlayHead;
  auto step = [&](QPoint P) {
    paints = 0;
    MoveTo(P);
    ++moves;
    QCoreApplication::processEvents();
    EXPECT_LE(paints, 1);
  };
  step({X(2500), Y(0)});
  EXPECT_EQ(a->TimeStart(), 1500);
  // into the next bar on the track: refused, nothing changes
  step({X(3500), Y(0)});
  EXPECT_EQ(a->TimeStart(), 1500);
  EXPECT_EQ(a->TimeEnd(), 3500);
  // one track down, where it is free, and on in time
  step({X(3500), Y(1)});
  EXPECT_EQ(a->Track(), 1);
  EXPECT_EQ(a->TimeStart(), 2500);
  EXPECT_EQ(tl->PlayHead, head);  // the playhead does not follow a move
  Release({X(3500), Y(1)});
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(b->TimeStart(), 4000);
  project->History_Undo();
  EXPECT_EQ(a->TimeStart(), 1000);
  EXPECT_EQ(a->TimeEnd(), 3000);
  EXPECT_EQ(a->Track(), 0);
}

TEST_F(TTimelineGestureTest, TrimmingTheEndsMovesThePlayheadAlong) {
  TKObject* a = Bar(1000, 3000, 0);
  Bar(4000, 5000, 0);
  Layout();
  const size_t steps = UndoSteps();
  const int left = int(a->rectTimeline.left) - 2;
  Press({left, Y(0)});
  ASSERT_EQ(tl->hit, htObjectLeft);
  MoveTo({X(500), Y(0)});
  EXPECT_EQ(a->TimeStart(), 500);
  EXPECT_EQ(tl->PlayHead, 500);
  MoveTo({X(700), Y(0)});
  EXPECT_EQ(a->TimeStart(), 700);
  Release({X(700), Y(0)});
  EXPECT_EQ(UndoSteps(), steps + 1);
  Layout();
  Press({int(a->rectTimeline.right) + 2, Y(0)});
  ASSERT_EQ(tl->hit, htObjectRight);
  MoveTo({X(3500), Y(0)});
  EXPECT_EQ(a->TimeEnd(), 3500);
  // not into the next bar
  MoveTo({X(4500), Y(0)});
  EXPECT_EQ(a->TimeEnd(), 3500);
  Release({X(4500), Y(0)});
  EXPECT_EQ(UndoSteps(), steps + 2);
}

TEST_F(TTimelineGestureTest, CtrlClickTogglesTheMultiSelectionWithoutADrag) {
  TKObject* a = Bar(1000, 3000, 0);
  TKObject* b = Bar(1000, 3000, 1);
  Layout();
  Press({X(2000), Y(0)});
  Release({X(2000), Y(0)});
  EXPECT_EQ(project->SelectedObject, a);
  Press({X(2000), Y(1)}, Qt::ControlModifier);
  EXPECT_FALSE(tl->drag);
  MoveTo({X(2500), Y(1)}, Qt::ControlModifier);
  Release({X(2500), Y(1)}, Qt::ControlModifier);
  EXPECT_EQ(b->TimeStart(), 1000);
  EXPECT_EQ(project->SelectedObject, project);
  EXPECT_TRUE(a->MultiSelect());
  EXPECT_TRUE(b->MultiSelect());
  // again: b leaves the selection and a alone is selected
  Press({X(2000), Y(1)}, Qt::ControlModifier);
  Release({X(2000), Y(1)}, Qt::ControlModifier);
  EXPECT_EQ(project->SelectedObject, a);
  // a click on empty space selects nothing and clears the range
  tl->SelectionStart = 100;
  tl->SelectionEnd = 200;
  Press({X(2000), Y(4)});
  Release({X(2000), Y(4)});
  EXPECT_EQ(project->SelectedObject, project);
  EXPECT_EQ(tl->SelectionStart, -1);
}

TEST_F(TTimelineGestureTest, EndTabStopsAtTheLastObjectsEnd) {
  Bar(0, 3000, 0);
  Bar(2000, 5000, 1);
  project->SetTimeEnd(6000);
  Layout();
  const D2D1_RECT_F r = tl->rectHitEnd;
  const QPoint tab(int(r.left) + 3, int(r.top) + 3);
  Press(tab);
  ASSERT_EQ(tl->hit, htEnd);
  MoveTo({X(5500), tab.y()});
  EXPECT_EQ(project->TimeEnd(), 5500);
  MoveTo({X(2000), tab.y()});
  EXPECT_EQ(project->TimeEnd(), 5000);
  EXPECT_EQ(tl->HelperLines, std::vector<int>{5000});
  EXPECT_TRUE(project->Modified());
  Release({X(2000), tab.y()});
  EXPECT_TRUE(tl->HelperLines.empty());
  EXPECT_EQ(editor->panelTimeline->sbhtimeline->maximum(), 450);
}

TEST_F(TTimelineGestureTest, RangeBodyKeepsItsLengthInsideTheProject) {
  Bar(0, 5000, 3);
  tl->SelectionStart = 1000;
  tl->SelectionEnd = 2000;
  Layout();
  Press({X(1500), Y(0)});
  ASSERT_EQ(tl->hit, htSelection);
  EXPECT_EQ(tl->PlayHead, 1000);
  MoveTo({X(2500), Y(0)});
  EXPECT_EQ(std::pair(tl->SelectionStart, tl->SelectionEnd), std::pair(2000, 3000));
  EXPECT_EQ(tl->PlayHead, 2000);
  MoveTo({X(60000), Y(0)});
  EXPECT_EQ(std::pair(tl->SelectionStart, tl->SelectionEnd), std::pair(4000, 5000));
  MoveTo({X(-60000), Y(0)});
  EXPECT_EQ(std::pair(tl->SelectionStart, tl->SelectionEnd), std::pair(0, 1000));
  Release({X(-60000), Y(0)});
  // the edges follow the mouse within the view and the project
  Layout();
  Press({int(tl->rectHitSelection.right) + 2, Y(0)});
  ASSERT_EQ(tl->hit, htSelectionEnd);
  MoveTo({X(9000), Y(0)});
  EXPECT_EQ(tl->SelectionEnd, project->TimeEnd());
  Release({X(9000), Y(0)});
}

TEST_F(TTimelineGestureTest, GripInsertsAndRemovesTimeAtThePlayhead) {
  TKObject* a = Bar(0, 2000, 0);
  TKObject* b = Bar(2500, 4000, 0);
  editor->SetPlayHead(2500);
  Layout();
  const int end = project->TimeEnd();
  const QPoint grip(X(2500), int(tl->rectHitPlusMinus.top) + 5);
  Press(grip);
  ASSERT_EQ(tl->hit, htPlusMinus);
  MoveTo({X(3500), grip.y()});
  EXPECT_EQ(b->TimeStart(), 3500);
  EXPECT_EQ(a->TimeStart(), 0);
  EXPECT_EQ(project->TimeEnd(), end + 1000);
  EXPECT_EQ(tl->PlayHead, 3500);
  // back past the first bar's end: the overlap is resolved onto another track
  MoveTo({X(1500), grip.y()});
  EXPECT_EQ(b->TimeStart(), 1500);
  EXPECT_NE(b->Track(), a->Track());
  Release({X(1500), grip.y()});
  // hidden while the playhead is dragged and while the project plays
  Layout();
  Press({X(1500), 5});
  ASSERT_EQ(tl->hit, htPlayhead);
  MoveTo({X(1600), 5});
  Layout();
  EXPECT_EQ(tl->rectHitPlusMinus, NoRect);
  Release({X(1600), 5});
  Layout();
  EXPECT_NE(tl->rectHitPlusMinus, NoRect);
  editor->Play();
  Layout();
  EXPECT_EQ(tl->rectHitPlusMinus, NoRect);
}

TEST_F(TTimelineGestureTest, GuidesOnlyWhereEdgesMeetExactly) {
  Bar(0, 2000, 0);
  TKObject* b = Bar(3000, 5000, 1);
  Layout();
  Press({X(4000), Y(1)});
  MoveTo({X(3000), Y(1)});
  EXPECT_EQ(b->TimeStart(), 2000);
  EXPECT_EQ(tl->HelperLines, std::vector<int>{2000});
  MoveTo({X(3033), Y(1)});
  EXPECT_EQ(b->TimeStart(), 2033);
  EXPECT_TRUE(tl->HelperLines.empty());
  Release({X(3033), Y(1)});
}

TEST_F(TTimelineGestureTest, PlayheadRulerAndRangeFromTheMarker) {
  Bar(0, 5000, 0);
  Layout();
  // a click on the ruler moves the playhead, past the end it does not
  Press({X(2000), 5});
  Release({X(2000), 5});
  EXPECT_EQ(tl->PlayHead, 2000);
  Press({X(5500), 5});
  Release({X(5500), 5});
  EXPECT_EQ(tl->PlayHead, 2000);
  // dragging the marker stays within the view and the project
  Layout();
  Press({X(2000), 5});
  MoveTo({X(9000), 5});
  EXPECT_EQ(tl->PlayHead, project->TimeEnd());
  Release({X(9000), 5});
  // Ctrl on the marker starts a range at the playhead that the drag extends
  editor->SetPlayHead(1000);
  Layout();
  Press({X(1000), 5}, Qt::ControlModifier);
  EXPECT_EQ(std::pair(tl->SelectionStart, tl->SelectionEnd), std::pair(1000, 1000));
  MoveTo({X(2000), 5}, Qt::ControlModifier);
  EXPECT_EQ(std::pair(tl->SelectionStart, tl->SelectionEnd), std::pair(1000, 2000));
  EXPECT_EQ(tl->PlayHead, 2000);
  Release({X(2000), 5}, Qt::ControlModifier);
  // the mouse let go stops the preview
  editor->Play();
  ASSERT_TRUE(editor->PlayerRunning());
  Press({X(3000), 5});
  Release({X(3000), 5});
  EXPECT_FALSE(editor->PlayerRunning());
}

// Every drag on the timeline is one step of its own, whatever it moves and however many mouse
// moves it takes; the project end that the End tab or the grip moved comes back with it.
TEST_F(TTimelineGestureTest, EachDragIsOneUndoStepAndTheProjectEndComesBackWithIt) {
  TKObject* a = Bar(1000, 3000, 0);
  TKObject* b = Bar(3500, 5000, 1);
  project->SetTimeEnd(6000);  // as a command that records no step leaves it
  auto drag = [&](QPoint AFrom, int ATo1, int ATo2) {
    Layout();
    Press(AFrom);
    MoveTo({X(ATo1), AFrom.y()});
    MoveTo({X(ATo2), AFrom.y()});
    Release({X(ATo2), AFrom.y()});
  };
  auto endTab = [&] {
    Layout();
    return QPoint(int(tl->rectHitEnd.left) + 3, int(tl->rectHitEnd.top) + 3);
  };
  struct TCase {
    const char* Name;
    std::function<void()> Drag;
    int AStart, BStart, End;  // after the drag
  } cases[] = {
      {"a bar in time", [&] { drag({X(2000), Y(0)}, 2100, 2300); }, 1300, 3500, 6000},
      {"the same bar again", [&] { drag({X(2300), Y(0)}, 2400, 2500); }, 1500, 3500, 6000},
      {"the End tab", [&] { drag(endTab(), 7000, 8000); }, 1500, 3500, 8000},
      {"the End tab again", [&] { drag(endTab(), 7500, 7000); }, 1500, 3500, 7000},
      {"the grip at the playhead",
       [&] {
         editor->SetPlayHead(3500);
         Layout();
         drag({X(3500), int(tl->rectHitPlusMinus.top) + 5}, 4000, 4500);
       },
       1500, 4500, 8000},
      {"b's right edge past the end",
       [&] {
         Layout();
         drag({int(b->rectTimeline.right) + 2, Y(1)}, 8500, 9000);
       },
       1500, 4500, 9000},
  };
  struct TState {
    int AStart, BStart, End;
    bool operator==(const TState&) const = default;
  };
  auto state = [&] { return TState{a->TimeStart(), b->TimeStart(), project->TimeEnd()}; };
  std::vector<TState> before;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    before.push_back(state());
    c.Drag();
    EXPECT_EQ(state(), (TState{c.AStart, c.BStart, c.End}));
  }
  for (size_t i = before.size(); i-- > 0;) {
    SCOPED_TRACE(cases[i].Name);
    editor->actUndoExecute();
    EXPECT_EQ(state(), before[i]);
    // what shows the project's length follows
    EXPECT_TRUE(editor->panelPlayer->ltime->Caption().endsWith(FormatTimeFrames(before[i].End)));
  }
  editor->actRedoExecute();
  EXPECT_EQ(state(), (TState{1300, 3500, 6000}));
}

// The bars show at once what the canvas selects or has under the mouse.
TEST_F(TTimelinePaintTest, WhatTheCanvasSelectsOrHoversShowsOnTheTimelineAtOnce) {
  TKObject* a = Bar(0, 3000, 0);
  editor->SetSelectedObject(nullptr, true);
  TKScene* scene = editor->Scene;
  scene->RenderToImage();
  const D2D1_POINT_2F c = scene->mtransform.TransformPoint(ObjectPlacement(a)->Position());
  const QPoint at(int(c.x), int(c.y));
  struct TCase {
    const char* Name;
    std::function<void()> Act;
  } cases[] = {
      {"hovered",
       [&] {
         QMouseEvent e(QEvent::MouseMove, QPointF(at), scene->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
         QApplication::sendEvent(scene, &e);
         ASSERT_EQ(project->MouseOverObject, a);
       }},
      {"selected",
       [&] {
         QTest::mousePress(scene, Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseRelease(scene, Qt::LeftButton, Qt::NoModifier, at);
         ASSERT_EQ(project->SelectedObject, a);
       }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    QCoreApplication::processEvents();
    const QImage before = tl->TargetBitmap()->Image().copy();
    k.Act();
    QCoreApplication::processEvents();
    const QImage shown = tl->TargetBitmap()->Image().copy();
    EXPECT_NE(shown, before);
    EXPECT_EQ(shown, tl->RenderToImage());
  }
}

TEST_F(TTimelineGestureTest, ProjectWithoutObjects) {
  Layout();
  Press({X(500), Y(0)});
  EXPECT_EQ(tl->hit, htNone);
  MoveTo({X(800), Y(0)});
  Release({X(800), Y(0)});
  EXPECT_EQ(project->SelectedObject, project);
  EXPECT_TRUE(project->Objects.empty());
}

}  // namespace
