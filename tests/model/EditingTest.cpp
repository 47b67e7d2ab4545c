// The project's time axis: the project end, free tracks, the tests the timeline runs before a move,
// a stretch or a change of track, the commands' enabling and the neighbouring objects.

#include "EditFixture.h"

namespace {

using EditingTest = TEditTest;

TEST_F(EditingTest, TheProjectEndFollowsTheObjects) {
  int refreshes = 0;
  EditorHooks.TimeEndChanged = [&](TKProject* AProject) {
    EXPECT_EQ(AProject, project.get());
    ++refreshes;
  };
  EXPECT_EQ(project->GetMaxMediaTime(), 0);
  EXPECT_EQ(project->TimeEnd(), 5000);
  TKObject* o = Add(otShape, 1000, 8000);
  project->UpdateTimeEnd();
  EXPECT_EQ(project->TimeEnd(), 7999);  // one millisecond short of the last end
  project->UpdateTimeEnd();
  EXPECT_EQ(project->TimeEnd(), 7999);
  EXPECT_EQ(refreshes, 2);
  o->SetTimeEnd(3000);
  project->UpdateTimeEnd();  // it never shrinks
  EXPECT_EQ(project->TimeEnd(), 7999);

  struct Row {
    int32_t Position, End;
  } rows[] = {{0, 2999}, {6000, 6000}, {2999, 2999}, {3000, 3000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Position);
    project->SetTimeEnd(9000);
    project->SetTimePosition(r.Position);
    project->ShrinkTimeEnd();  // to the last end, not below the playhead
    EXPECT_EQ(project->TimeEnd(), r.End);
  }
}

TEST_F(EditingTest, GetNextTrackAndOverlaps) {
  Add(otShape, 0, 5000, 0);
  Add(otShape, 5000, 9000, 0);  // touching
  EXPECT_FALSE(project->CheckAndResolveOverlap());
  EXPECT_NE(project->GetNextTrack(5000, 9000), 0);
  EXPECT_EQ(project->GetNextTrack(9001, 12000), 0);
  Add(otShape, 0, 20000, 150);  // outside 0 to 100: counts as track 0
  EXPECT_EQ(project->GetNextTrack(9001, 12000), 1);
  TKObject* mover = Add(otShape, 10000, 11000, 5);
  EXPECT_FALSE(project->TestChangeObjectTrack(mover, 0));  // the object on track 150 is there
  EXPECT_FALSE(project->TestChangeObjectTrack(mover, 5));  // its own track
  EXPECT_TRUE(project->TestChangeObjectTrack(mover, 4));
  EXPECT_FALSE(project->TestChangeObjectTrack(nullptr, 4));

  project->Objects.clear();
  for (int t = 0; t <= 100; ++t) Add(otShape, 0, 1000, t);
  EXPECT_EQ(project->GetNextTrack(500, 600), 0);  // all 101 taken
  project->Objects[7]->SetTimeEnd(400);
  EXPECT_EQ(project->GetNextTrack(500, 600), 7);

  // The later of two overlapping objects moves to a free track, in an undoable step.
  project->Objects.clear();
  Add(otShape, 0, 5000, 0);
  Add(otShape, 3000, 4500, 1);
  TKObject* late = Add(otShape, 4000, 8000, 0);
  project->History_Init();
  project->History_Increment();
  EXPECT_TRUE(project->CheckAndResolveOverlap());
  EXPECT_EQ(late->Track(), 2);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undohtObject);
  EXPECT_FALSE(project->CheckAndResolveOverlap());
  project->History_Undo();
  EXPECT_EQ(late->Track(), 0);
}

TEST_F(EditingTest, MoveAndStretchTests) {
  // Neighbours on track 0: [0, 1,000] and [5,000, 6,000]; the object [2,000, 4,000] between them.
  Add(otShape, 0, 1000, 0);
  Add(otShape, 5000, 6000, 0);
  Add(otShape, 0, 9000, 1);  // another track
  TKObject* o = Add(otShape, 2000, 4000, 0);
  Tr(o->TrIn())->SetDuration(500);
  Tr(o->TrOut())->SetDuration(500);
  o->TrIn()->SetChecked(true);
  o->TrOut()->SetChecked(true);
  struct Row {
    const char* Name;
    int Kind;  // 0 move, 1 stretch the start, 2 stretch the end
    int32_t Offset;
    bool Allowed;
  } rows[] = {
      {"move by 0", 0, 0, false},
      {"move up to the next", 0, 1000, true},
      {"move into the next", 0, 1001, false},
      {"move back to the previous", 0, -1000, true},
      {"move into the previous", 0, -1001, false},
      {"start to the previous end", 1, -1000, true},
      {"start into the previous", 1, -1001, false},
      {"start by 0", 1, 0, false},
      {"start shorter than its transitions", 1, 1900, false},
      {"end to the next start", 2, 1000, true},
      {"end into the next", 2, 1001, false},
      {"end by 0", 2, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    bool allowed = false;
    switch (r.Kind) {
      case 0:
        allowed = project->TestMoveObjectTimeline(o, r.Offset);
        break;
      case 1:
        allowed = project->TestExtendLeftObjectTimeline(o, r.Offset);
        break;
      case 2:
        allowed = project->TestExtendRightObjectTimeline(o, r.Offset);
        break;
    }
    EXPECT_EQ(allowed, r.Allowed);
  }
  EXPECT_FALSE(project->TestMoveObjectTimeline(nullptr, 10));

  // A move of -500 at 200 is tested as a move of -200.
  project->Objects.clear();
  TKObject* early = Add(otShape, 200, 1000, 3);
  Add(otShape, 0, 100, 3);  // ends before: the move to 0 overlaps it
  EXPECT_FALSE(project->TestMoveObjectTimeline(early, -500));
  project->Objects.back()->SetTrack(4);
  EXPECT_TRUE(project->TestMoveObjectTimeline(early, -500));
  Add(otShape, 1000, 2000, 3);  // starts where it ends: a clamped move back does not reach it
  EXPECT_TRUE(project->TestMoveObjectTimeline(early, -500));
}

TEST_F(EditingTest, StretchLimitsWithTransitionsAndAnimations) {
  // An object at 5,000 to 8,000 with an 800 ms in and a 700 ms out transition: its start may not
  // stretch it below 1,500 ms; with only the out transition on, below 700 ms.
  TKObject* o = Add(otShape, 5000, 8000, 0);
  Tr(o->TrIn())->SetDuration(800);
  Tr(o->TrOut())->SetDuration(700);
  o->TrIn()->SetChecked(true);
  o->TrOut()->SetChecked(true);
  EXPECT_FALSE(project->TestExtendLeftObjectTimeline(o, 1600));  // 1,400 ms long
  EXPECT_TRUE(project->TestExtendLeftObjectTimeline(o, 1500));
  EXPECT_FALSE(project->TestExtendRightObjectTimeline(o, -1600));
  EXPECT_TRUE(project->TestExtendRightObjectTimeline(o, -1500));
  o->TrIn()->SetChecked(false);
  EXPECT_TRUE(project->TestExtendLeftObjectTimeline(o, 2300));
  EXPECT_FALSE(project->TestExtendLeftObjectTimeline(o, 2301));
  EXPECT_FALSE(project->TestExtendLeftObjectTimeline(o, -5001));  // before 0

  // With a keyframe animation starting at 1,500 ms into the object, 100 ms stay before it; the end
  // keeps 100 ms after the last keyframe.
  o->TrOut()->SetChecked(false);
  o->AddNewTransformation(2000);  // its animation starts at 6,500
  EXPECT_FALSE(project->TestExtendLeftObjectTimeline(o, 1401));
  EXPECT_TRUE(project->TestExtendLeftObjectTimeline(o, 1400));
  EXPECT_FALSE(project->TestExtendRightObjectTimeline(o, -901));
  EXPECT_TRUE(project->TestExtendRightObjectTimeline(o, -900));
}

TEST_F(EditingTest, WhenTheCommandsForAllObjectsMayRun) {
  EXPECT_FALSE(project->CanSplitAll());  // no objects
  TKObject* a = Add(otVideo, 1000, 5000);
  TKObject* b = Add(otShape, 3000, 9000);
  project->UpdateTimeEnd();
  struct Row {
    int32_t Position;
    bool Split, TrimEnd, TrimFront;
  } rows[] = {
      {400, false, false, true},                                // nothing under it to split; too early to trim the end
      {600, false, true, true},                                 // no object under the playhead to split
      {2000, true, true, true},    {3200, false, false, true},  // b refuses below 500 ms
      {4800, false, true, false},                               // a refuses within 500 ms of its end
      {8600, false, true, false},                               // b refuses: its end is near
      {8998, false, true, false},                               // the project end is 8,999
      {8999, false, false, false},                              // the project end
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Position);
    project->SetTimePosition(r.Position);
    EXPECT_EQ(project->CanSplitAll(), r.Split);
    EXPECT_EQ(project->CanTrimEndAll(), r.TrimEnd);
    EXPECT_EQ(project->CanTrimFrontAll(), r.TrimFront);
  }
  // One object under the playhead that refuses makes the whole command refuse.
  Add(otCaption, 1500, 2500);
  project->SetTimePosition(2000);
  EXPECT_TRUE(a->CanSplit());
  EXPECT_FALSE(project->CanSplitAll());
  (void)b;
}

TEST_F(EditingTest, NextAndPreviousObjects) {
  TKObject* a = Add(otShape, 1000, 2000);
  TKObject* b = Add(otShape, 3000, 4000);
  TKObject* b2 = Add(otShape, 3000, 5000);
  struct Row {
    int32_t Position;
    TKObject *Next, *Previous;
  } rows[] = {{0, a, nullptr}, {1000, b, nullptr}, {2000, b, a}, {3000, nullptr, a}, {3001, nullptr, b}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Position);
    project->SetTimePosition(r.Position);
    EXPECT_EQ(project->GetNextObject(), r.Next);
    EXPECT_EQ(project->GetPreviousObject(), r.Previous);
  }
  (void)b2;
}

}  // namespace
