// The edits of one object: split and trim tests, the cut with its keyframes and media range, moves
// in time, the timeline drags, and the moves, alignments and resizes of its placement.

#include "EditFixture.h"
#include "properties/UKPropZoomSource.h"

namespace {

using ObjectEditTest = TEditTest;

// The object runs from 1,000 to 3,000. A cut must leave at least 500 ms of each part it keeps:
// trimming the end passes from 1,500 (1,500 - 1,000 = 500), trimming the front up to 2,500 (3,000
// - 2,500 = 500), and a split needs both, so it passes from 1,500 to 2,500.
TEST_F(ObjectEditTest, SplitAndTrimTestsAtThePlayhead) {
  TKObject* o = Add(otVideo, 1000, 3000);
  // The forms for all objects also pass where the position misses the object, so that one object
  // does not block the others. The borders are not alike: at 3,000 the front trim for all still
  // refuses and passes from 3,001, while the other two pass at 3,000 already.
  struct Row {
    int32_t Position;
    bool Split, TrimEnd, TrimFront, SplitAll, TrimEndAll, TrimFrontAll;
  } rows[] = {
      {999, false, false, false, true, true, true},   {1000, false, false, false, true, true, true},
      {1001, false, false, true, false, false, true}, {1499, false, false, true, false, false, true},
      {1500, true, true, true, true, true, true},     {2500, true, true, true, true, true, true},
      {2501, false, true, false, false, true, false}, {2999, false, true, false, false, true, false},
      {3000, false, false, false, true, true, false}, {3001, false, false, false, true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Position);
    o->SetTimePosition(r.Position);
    EXPECT_EQ(o->CanSplit(), r.Split);
    EXPECT_EQ(o->CanTrimEnd(), r.TrimEnd);
    EXPECT_EQ(o->CanTrimFront(), r.TrimFront);
    EXPECT_EQ(o->CanSplitAll(), r.SplitAll);
    EXPECT_EQ(o->CanTrimEndAll(), r.TrimEndAll);
    EXPECT_EQ(o->CanTrimFrontAll(), r.TrimFrontAll);
  }

  // Objects that may not be cut, and positions inside an animation, refuse all three; the forms for
  // all objects still pass where the position does not touch the object.
  TKObject* caption = Add(otCaption, 1000, 3000);
  // The keyframe time counts from the object's start, so 1,000 stands for 2,000 on the timeline,
  // and the default animation of 500 ms leads up to it. At 1,800 both parts would be long enough
  // (800 and 1,200 ms), so the refusals below come from the caption's kind and from the animation,
  // not from the length.
  o->AddNewTransformation(1000);  // its animation runs 1,500 to 2,000
  for (TKObject* refusing : {caption, o}) {
    refusing->SetTimePosition(1800);
    EXPECT_FALSE(refusing->CanSplit() || refusing->CanTrimEnd() || refusing->CanTrimFront());
    EXPECT_FALSE(refusing->CanSplitAll() || refusing->CanTrimEndAll() || refusing->CanTrimFrontAll());
    refusing->SetTimePosition(500);
    EXPECT_TRUE(refusing->CanSplitAll() && refusing->CanTrimEndAll() && refusing->CanTrimFrontAll());
  }
}

// The object runs from 2,000 to 10,000 and plays the media from 4,000 to 9,000, beginning
// MediaOffset ms after its own start. The cut position counts from the object's start, so 1,000
// cuts at 3,000 on the timeline.
TEST_F(ObjectEditTest, TheCutKeepsTheMediaRangeOfEachPart) {
  struct Row {
    const char* Name;
    // What the cut takes off the front uses up the offset first and the media after it. With an
    // offset of 500, a cut at 300 leaves an offset of 200 and the media start at 4,000; a cut at
    // 800 leaves no offset and moves the media start by 800 - 500 = 300 to 4,300. A front part
    // that ends before the media begins gets an empty range, 4,000 to 4,000, and a back part past
    // the media's end stops at 9,000.
    int32_t MediaOffset, Position;
    bool End;
    int32_t TimeStart, TimeEnd, MediaOffsetAfter, MediaStartAfter, MediaEndAfter;
  } rows[] = {
      {"front at 1,000", 0, 1000, true, 2000, 3000, 0, 4000, 5000},
      {"back at 1,000", 0, 1000, false, 3000, 10000, 0, 5000, 9000},
      {"back before the media begins", 500, 300, false, 2300, 10000, 200, 4000, 9000},
      {"back after the media begins", 500, 800, false, 2800, 10000, 0, 4300, 9000},
      {"front before the media begins", 500, 300, true, 2000, 2300, 500, 4000, 4000},
      {"back past the media end", 0, 6000, false, 8000, 10000, 0, 9000, 9000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TKObject* v = Add(otVideo, 2000, 10000);
    v->SetMediaStart(4000);
    v->SetMediaEnd(9000);
    v->SetMediaOffset(r.MediaOffset);
    // The flag tells which part stays: true moves the object's end to the cut, false moves its
    // start there.
    v->TrimWithDeleteObject(r.Position, r.End);
    EXPECT_EQ(v->TimeStart(), r.TimeStart);
    EXPECT_EQ(v->TimeEnd(), r.TimeEnd);
    EXPECT_EQ(v->MediaOffset(), r.MediaOffsetAfter);
    EXPECT_EQ(v->MediaStart(), r.MediaStartAfter);
    EXPECT_EQ(v->MediaEnd(), r.MediaEndAfter);
  }
}

TEST_F(ObjectEditTest, TheCutKeepsTheKeyframesOfEachPart) {
  // Keyframes at 0, 2,000 (animation from 1,500) and 4,000 (animation from 3,700); cut at 2,510.
  auto make = [&] {
    TKObject* o = Add(otShape, 1000, 7000);
    o->AddNewTransformation(2000);
    o->AddNewTransformation(4000);
    // A length other than the default 500 shows below that the back part keeps this keyframe's own
    // animation.
    o->Transformations()[2].AnimateDuration = 300;
    // The x position numbers the keyframes, so that a part can be asked which of them it kept.
    for (size_t k = 0; k < 3; ++k)
      o->Transformations()[k].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({float(k), 0});
    return o;
  };
  TKObject* front = make();
  front->TrimWithDeleteObject(2510, true);
  EXPECT_EQ(front->TimeEnd(), 3510);  // not snapped to a frame
  // The cut edge loses its transition and the untouched edge keeps its own: here the out
  // transition goes, in the back part below the in transition.
  EXPECT_FALSE(front->TrOut()->GetChecked());
  EXPECT_TRUE(front->TrIn()->GetChecked());
  ASSERT_EQ(front->Transformations().size(), 2u);
  EXPECT_EQ(front->Transformations()[1].Time, 2000);

  TKObject* back = make();
  back->TrimWithDeleteObject(2510, false);
  EXPECT_EQ(back->TimeStart(), 3510);
  EXPECT_FALSE(back->TrIn()->GetChecked());
  EXPECT_TRUE(back->TrOut()->GetChecked());
  ASSERT_EQ(back->Transformations().size(), 2u);
  // The keyframe current at the cut becomes keyframe 0 without its lead-in.
  EXPECT_EQ(back->Transformations()[0].Time, 0);
  EXPECT_EQ(back->Transformations()[0].AnimateDuration, 0);
  EXPECT_EQ(back->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->Position().x, 1);
  // Later keyframes move with the new start and stay at the same moment of the timeline: 4,000 -
  // 2,510 = 1,490 after 3,510 is 5,000, as 4,000 after 1,000 was.
  EXPECT_EQ(back->Transformations()[1].Time, 1490);
  EXPECT_EQ(back->Transformations()[1].AnimateDuration, 300);
}

// The offset is limited before both ends move, so the length of 3,000 holds: -2,000 acts as -1,000
// and gives 0 to 3,000. Limiting the start alone would shorten the object to 2,000.
TEST_F(ObjectEditTest, OffsetTimeKeepsTheLengthAndStopsAtZero) {
  struct Row {
    int32_t Offset, Start, End;
  } rows[] = {{-2000, 0, 3000}, {-1000, 0, 3000}, {-999, 1, 3001}, {2000, 3000, 6000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Offset);
    TKObject* o = Add(otShape, 1000, 4000);
    o->OffsetTime(r.Offset);
    EXPECT_EQ(o->TimeStart(), r.Start);
    EXPECT_EQ(o->TimeEnd(), r.End);
  }
  // The project end follows, one millisecond short of the last end.
  EXPECT_EQ(project->TimeEnd(), 5999);
}

// The object runs from 1,000 to 5,000, and the drag times are on the project's timeline. The in
// transition becomes Time - 1,000 long and the out transition 5,000 - Time; either must last at
// least 100 ms and stay within the object. A refused drag returns false and leaves the duration as
// it was.
TEST_F(ObjectEditTest, TransitionDragsKeepTheirLimits) {
  TKObject* o = Add(otShape, 1000, 5000);
  Tr(o->TrIn())->SetDuration(500);
  Tr(o->TrOut())->SetDuration(600);
  struct Row {
    const char* Name;
    bool In, InOn, OutOn;
    int32_t Time;
    bool Done;
    int32_t Duration;
  } rows[] = {
      {"in 99 ms", true, true, false, 1099, false, 500},
      {"in 100 ms", true, true, false, 1100, true, 100},
      {"in to the end", true, true, false, 5000, true, 4000},
      {"in past the end", true, true, false, 5001, false, 500},
      {"in off", true, false, false, 2000, false, 500},
      {"in up to the out transition", true, true, true, 4400, false, 500},
      {"in short of the out transition", true, true, true, 4399, true, 3399},
      {"out 99 ms", false, false, true, 4901, false, 600},
      {"out 100 ms", false, false, true, 4900, true, 100},
      {"out from the start", false, false, true, 1000, true, 4000},
      {"out before the start", false, false, true, 999, false, 600},
      {"out off", false, false, false, 3000, false, 600},
      {"out down to the in transition", false, true, true, 1500, false, 600},
      {"out after the in transition", false, true, true, 1501, true, 3499},
  };
  // The other transition sets a limit while it is on. An out transition of 600 starts at 4,400, so
  // the in transition may end at 4,399 at the latest, 3,399 long. An in transition of 500 ends at
  // 1,500, so the out transition may start from 1,501, 3,499 long.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // An accepted drag changes the duration, so both are set again for each row; a longer one left
    // over would move the limit of the next drag.
    Tr(o->TrIn())->SetDuration(500);
    Tr(o->TrOut())->SetDuration(600);
    o->TrIn()->SetChecked(r.InOn);
    o->TrOut()->SetChecked(r.OutOn);
    const bool done = r.In ? o->TestAndSetTrInEndTime(r.Time) : o->TestAndSetTrOutStartTime(r.Time);
    EXPECT_EQ(done, r.Done);
    EXPECT_EQ(Tr(r.In ? o->TrIn() : o->TrOut())->Duration(), r.Duration);
  }
}

// Left moves the start of the animation, Right the keyframe at its end, and Whole shifts both.
// Left to 31 gives a duration of 2,000 - 31 = 1,969; Right to 3,469 gives 3,469 - 1,500 = 1,969. A
// gap to a neighbour must exceed 30 ms, and an animation must last at least 100 ms.
TEST_F(ObjectEditTest, KeyframeDragsKeepGapsToTheirNeighbours) {
  // Keyframes at 0, 2,000 (animation 500) and 4,000 (animation 500) of an object at 1,000 to 7,000;
  // drag values are ms after its start.
  TKObject* o = Add(otShape, 1000, 7000);
  o->AddNewTransformation(2000);
  o->AddNewTransformation(4000);
  enum Drag { Left, Right, Whole };
  // The object's end, 6,000 after its start, is treated in two ways: Right may bring the last
  // keyframe up to 5,999, while Whole must leave more than 30 ms, so an offset of 1,969 (to 5,969)
  // passes and 1,970 does not.
  struct Row {
    const char* Name;
    Drag Kind;
    int32_t Index, Value;
    bool Done;
    int32_t Time, Duration;
  } rows[] = {
      {"start 30 ms after the keyframe before", Left, 1, 30, false, 2000, 500},
      {"start 31 ms after it", Left, 1, 31, true, 2000, 1969},
      {"animation of 99 ms", Left, 1, 1901, false, 2000, 500},
      {"animation of 100 ms", Left, 1, 1900, true, 2000, 100},
      {"keyframe index outside", Left, 3, 2000, false, 0, 0},
      {"keyframe 0", Whole, 0, 100, false, 0, 0},
      {"time 30 ms before the next animation", Right, 1, 3470, false, 2000, 500},
      {"time 31 ms before it", Right, 1, 3469, true, 3469, 1969},
      {"last keyframe up to the end", Right, 2, 6000, false, 4000, 500},
      {"last keyframe short of the end", Right, 2, 5999, true, 5999, 2499},
      {"time leaving 99 ms", Right, 1, 1599, false, 2000, 500},
      {"whole animation into the next one's gap", Whole, 1, 1470, false, 2000, 500},
      {"whole animation just clear of it", Whole, 1, 1469, true, 3469, 500},
      {"whole animation too early", Whole, 1, -1470, false, 2000, 500},
      {"whole animation 31 ms after the keyframe before", Whole, 1, -1469, true, 531, 500},
      {"last one near the end", Whole, 2, 1970, false, 4000, 500},
      {"last one clear of the end", Whole, 2, 1969, true, 5969, 500},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TKTransformations& k = o->Transformations();
    k[1].Time = 2000;
    k[1].AnimateDuration = 500;
    k[2].Time = 4000;
    k[2].AnimateDuration = 500;
    // The drag methods take no index; they work on the keyframe that this field names.
    o->hitTransfIndex = r.Index;
    bool done = false;
    switch (r.Kind) {
      case Left:
        // Left and Right take a time on the project's timeline, hence the object's start of 1,000
        // is added. Whole takes an offset and gets the value as it is.
        done = o->TestAndSetTransfLeft(r.Value + 1000);
        break;
      case Right:
        done = o->TestAndSetTransfRight(r.Value + 1000);
        break;
      case Whole:
        done = o->TestAndMoveTransf(r.Value);
        break;
    }
    EXPECT_EQ(done, r.Done);
    // Index 3 lies past the last keyframe, so reading it here would leave the array. For that row
    // and for keyframe 0 the refusal and the unmoved keyframe 0 are what is checked.
    if (r.Index >= 1 && r.Index <= 2) {
      EXPECT_EQ(k[size_t(r.Index)].Time, r.Time);
      EXPECT_EQ(k[size_t(r.Index)].AnimateDuration, r.Duration);
    }
    EXPECT_EQ(k[0].Time, 0);
  }
}

TEST_F(ObjectEditTest, MoveLeavesLockedAndAnimatingPlacementsAlone) {
  TKObject* o = AddShapeAt(10, 20, 100, 50);
  o->Move(5, -3);
  EXPECT_EQ(Placement(o)->Position().x, 15);
  EXPECT_EQ(Placement(o)->Position().y, 17);
  Placement(o)->SetLocked(true);
  o->Move(5, 5);
  EXPECT_EQ(Placement(o)->Position().x, 15);
  Placement(o)->SetLocked(false);
  o->AddNewTransformation(3000);
  // The position lies within the 500 ms that lead up to the keyframe at 3,000, between two
  // placements. Both keyframes are checked after the move, since a change to either would be
  // wrong.
  o->SetTimePosition(2800);
  ASSERT_TRUE(o->InAnimation());
  o->Move(5, 5);
  EXPECT_EQ(o->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->Position().x, 15);
  EXPECT_EQ(o->Transformations()[1].Properties->Get<TKPropPlacement>(ptPlacement)->Position().x, 15);
}

TEST_F(ObjectEditTest, AlignFindsTheEdgeOfATurnedOutline) {
  for (const float rotation : {0.f, 30.f, 45.f, 200.f}) {
    TKObject* o = AddShapeAt(300, -100, 101, 51, rotation);
    // Point 0 is the centre and points 1 to 4 are the corners, so the search starts at 1. The
    // points are fetched on each call because every alignment moves them.
    auto extreme = [&](bool AX, bool AMin) {
      const auto points = o->GetTransformedPoints();
      float e = AX ? points[1].x : points[1].y;
      for (size_t i = 2; i <= 4; ++i) {
        const float c = AX ? points[i].x : points[i].y;
        e = AMin ? std::min(e, c) : std::max(e, c);
      }
      return e;
    };
    // Types 1 and 3 align the least and greatest x, 4 and 6 the least and greatest y; 2 and 5 set
    // the centre. The rows run one after another on the same object, so each starts from where the
    // last one left it.
    struct Row {
      uint8_t Type;
      float Target;
      bool X, Min;
    } rows[] = {{1, 0, true, true},
                {3, 100, true, false},
                {4, -360, false, true},
                {6, 360, false, false},
                {1, -640, true, true}};
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "rotation " << rotation << " type " << int(r.Type));
      o->Align(r.Type, r.Target);
      const float e = extreme(r.X, r.Min);
      // The edge lies on the target's side of it, less than a pixel away.
      if (r.Min) {
        EXPECT_GE(e, r.Target);
        EXPECT_LT(e - r.Target, 1);
      } else {
        EXPECT_LE(e, r.Target);
        EXPECT_LT(r.Target - e, 1);
      }
    }
    // Centres are set exactly, whatever the turn.
    o->Align(2, 640);
    o->Align(5, -12.5f);
    EXPECT_EQ(Placement(o)->Position().x, 640);
    EXPECT_EQ(Placement(o)->Position().y, -12.5f);
    EXPECT_FLOAT_EQ(o->GetTransformedPoints()[0].x, 640);
  }
  // Locked or unknown types: nothing moves.
  TKObject* locked = AddShapeAt(7, 8, 100, 100);
  Placement(locked)->SetLocked(true);
  locked->Align(1, 0);
  locked->Align(2, 0);
  // Unlocked again, so that types 7 and 0 are refused for being unknown and not because of the
  // lock.
  Placement(locked)->SetLocked(false);
  locked->Align(7, 0);
  locked->Align(0, 0);
  EXPECT_EQ(Placement(locked)->Position().x, 7);
  EXPECT_EQ(Placement(locked)->Position().y, 8);
}

// Handles 0, 1 and 2 move the edge of least y, 4, 5 and 6 the opposite one; 0, 6 and 7 move the
// edge of least x, 2, 3 and 4 the one across. The position is the box's centre, so it moves by
// half the drag: handle 0 dragged by (10, 6) gives 90 × 44 at (15, 23). With Ctrl both sides move,
// which doubles the change and keeps the centre: 80 × 38 at (10, 20). 8 is no handle and changes
// nothing.
TEST_F(ObjectEditTest, ResizeFollowsTheDraggedHandle) {
  struct Row {
    uint8_t Handle;
    bool Ctrl;
    float W, H, X, Y;
  } rows[] = {
      {0, false, 90, 44, 15, 23},  {1, false, 100, 44, 10, 23}, {2, false, 110, 44, 15, 23},
      {3, false, 110, 50, 15, 20}, {4, false, 110, 56, 15, 23}, {5, false, 100, 56, 10, 23},
      {6, false, 90, 56, 15, 23},  {7, false, 90, 50, 15, 20},  {0, true, 80, 38, 10, 20},
      {1, true, 100, 38, 10, 20},  {2, true, 120, 38, 10, 20},  {3, true, 120, 50, 10, 20},
      {4, true, 120, 62, 10, 20},  {5, true, 100, 62, 10, 20},  {6, true, 80, 62, 10, 20},
      {7, true, 80, 50, 10, 20},   {8, false, 100, 50, 10, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "handle " << int(r.Handle) << (r.Ctrl ? " with Ctrl" : ""));
    TKObject* o = AddShapeAt(10, 20, 100, 50);
    // A scale of 2 on 50 × 25 shows the same 100 × 50 box, so the rows also prove that the drag is
    // measured in scaled pixels.
    Placement(o)->SetScale(2);
    Placement(o)->SetSize({50, 25});
    o->Resize(r.Handle, 10, 6, r.Ctrl ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_FLOAT_EQ(Placement(o)->GetScaledSize().width, r.W);
    EXPECT_FLOAT_EQ(Placement(o)->GetScaledSize().height, r.H);
    EXPECT_FLOAT_EQ(Placement(o)->Position().x, r.X);
    EXPECT_FLOAT_EQ(Placement(o)->Position().y, r.Y);
  }

  // The side handles keep the original aspect: 100 × 50 grown by 10 on both sides is 120 × 60.
  TKObject* o = AddShapeAt(0, 0, 100, 50);
  Placement(o)->SetAspectRatio(true);
  Placement(o)->SetOriginalSize({200, 100});
  o->Resize(3, 10, 0, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(Placement(o)->GetScaledSize().width, 120);
  EXPECT_FLOAT_EQ(Placement(o)->GetScaledSize().height, 60);
  EXPECT_FLOAT_EQ(Placement(o)->Position().x, 0);
  // An original size of width 0 divides nothing.
  Placement(o)->SetOriginalSize({0, 100});
  // The width still grows from 120 to 130, but without a usable aspect the height stays at 60.
  o->Resize(7, -10, 0, Qt::NoModifier);
  EXPECT_FLOAT_EQ(Placement(o)->GetScaledSize().width, 130);
  EXPECT_FLOAT_EQ(Placement(o)->GetScaledSize().height, 60);

  // Past the opposite edge the box turns inside out; no size limit is applied.
  TKObject* flipped = AddShapeAt(0, 0, 100, 50);
  // The width becomes 100 - 150 = -50, and the centre moves by half the drag, to -75.
  flipped->Resize(3, -150, 0, Qt::NoModifier);
  EXPECT_FLOAT_EQ(Placement(flipped)->GetScaledSize().width, -50);
  EXPECT_FLOAT_EQ(Placement(flipped)->Position().x, -75);
}

TEST_F(ObjectEditTest, AZoomAreasSourceFollowsItsResize) {
  TKObject* zoom = Add(otZoomArea, 0, 5000);
  auto* source = zoom->GetPropertyAs<TKPropZoomSource>(ptZoomSource, true);
  ASSERT_NE(source, nullptr);
  source->SetZoom(2);
  source->SetCenterPosition({0.1f, -0.2f});
  Placement(zoom)->SetPosition({0, 0});
  Placement(zoom)->SetScale(1);
  Placement(zoom)->SetSize({200, 100});
  zoom->Resize(4, 64, 36, Qt::NoModifier);  // the centre moves by (32, 18) on 1280 × 720
  EXPECT_FLOAT_EQ(source->CenterX(), 0.1f + 32.f / 640 / 2);
  EXPECT_FLOAT_EQ(source->CenterY(), -0.2f + 18.f / 360 / 2);
  // A zoom of 0 divides nothing; the object still resizes.
  source->SetZoom(0);
  // The source keeps its centre from the first resize, while the width has grown by 64 twice: 200
  // + 64 + 64 = 328.
  zoom->Resize(4, 64, 36, Qt::NoModifier);
  EXPECT_FLOAT_EQ(source->CenterX(), 0.1f + 32.f / 640 / 2);
  EXPECT_FLOAT_EQ(Placement(zoom)->GetScaledSize().width, 328);
}

}  // namespace
