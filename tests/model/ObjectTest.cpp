/*
 * Checks how timeline objects are created, keyframed, animated, copied and pasted inside a
 * project. CreateObjectOfType makes them and the project's list owns them. A new object starts at
 * the project's current position, so that position has to be set before the object is added. Times
 * are edited on a grid of 30 frames per second. A keyframe's Time counts from its object's start,
 * while SetTimePosition takes project time. An animation ends at its keyframe and begins
 * AnimateDuration earlier, and moving the position decides which keyframe, animation state and
 * property values the object then reports.
 */
#include "ModelFixture.h"
#include "foundation/UKEasing.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropCursor.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTransition.h"

namespace {

class ObjectTest : public TModelTest {
protected:
  void SetUp() override {
    TModelTest::SetUp();
    Owner = std::make_unique<TKProject>();
    Project = Owner.get();
  }
  // The list holds owning pointers, so the returned reference stays good when later calls make the
  // list grow.
  TKObject& Add(TKObjectType AKind) {
    Project->Objects.push_back(CreateObjectOfType(Project, AKind));
    return *Project->Objects.back();
  }
  // An object starting at 1,000 with keyframes at 0 and 2,000 (animation 500 ms, linear).
  TKObject& Animated(TKObjectType AKind = otShape) {
    // Has to come before Add, which takes the start from it. The 2,000 below counts from that
    // start, so the keyframe lies at 3,000 in project time and its animation runs from 2,500 to
    // 3,000.
    Project->SetTimePosition(1000);
    TKObject& o = Add(AKind);
    o.AddNewTransformation(2000);
    return o;
  }
  // Owner holds the project for the length of one test; Project is the same pointer without
  // ownership.
  std::unique_ptr<TKProject> Owner;
  TKProject* Project = nullptr;
};

// The last two fields have defaults, so the row for shapes can leave them out, but a row that
// changes InTransition has to spell out Duration too.
struct TKindRow {
  TKObjectType Kind;
  // Ends in a blank, because the object id is appended to it directly.
  const char* Name;
  bool HasPlacement, CanResizeTimeline, CanAddAnimation, CanSplit;
  int32_t Duration = 5000;  // ms
  bool InTransition = true;  // switched on from the start
};

TEST_F(ObjectTest, EachKindStartsAtThePlayheadWithItsNameFlagsAndTheNextIdAndFreeTrack) {
  const TKindRow rows[] = {
      {otShape, "Shape ", true, true, true, true},
      {otImage, "Image ", true, true, true, true},
      {otVideo, "Video ", true, true, true, true},
      {otScreenRecorder, "Screen Recording ", true, true, true, true},
      {otBlur, "Video Effect ", true, true, true, true, 5000, false},
      {otText, "Text ", true, true, true, true},
      {otAudio, "Audio ", false, true, false, true, 5000, false},
      {otSketch, "Sketch ", true, true, true, true, 5000, false},
      {otZoomArea, "Zoom Area ", true, true, true, true},
      {otAudioTTS, "Text-to-Speech ", false, false, false, false, 5000, false},
      {otTransition, "Video Transition ", false, true, false, false, 5000, false},
      {otVideoAction, "Video Action ", false, false, false, false, 400, false},
      {otKeystroke, "Keystroke ", true, true, true, true, 2000, false},
      {otCaption, "Caption ", false, true, false, false, 5000, false},
  };
  Project->SetTimePosition(7000);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // Read before the objects are made, because creating one uses up a value: the first gets this
    // one and the second the next.
    const int32_t unique = TKObject::NextUniqueID;
    TKObject& first = Add(row.Kind);
    TKObject& second = Add(row.Kind);
    EXPECT_EQ(first.UniqueID, unique);
    EXPECT_EQ(second.UniqueID, unique + 1);
    EXPECT_EQ(first.ObjectType(), row.Kind);
    EXPECT_EQ(second.ObjectId(), first.ObjectId() + 1);
    EXPECT_EQ(second.ObjectName(), QString::fromUtf8(row.Name) + QString::number(second.ObjectId()));
    EXPECT_EQ(first.TimeStart(), 7000);
    EXPECT_EQ(first.TimeEnd(), 7000 + row.Duration);
    // Both objects cover the same time, so the second has to go one track up. Objects of earlier
    // rows stay in the project, which is why the track is compared with the first one's and not
    // with a fixed number.
    EXPECT_EQ(second.Track(), first.Track() + 1);
    EXPECT_EQ(first.HasPlacement(), row.HasPlacement);
    EXPECT_EQ(first.CanResizeTimeline(), row.CanResizeTimeline);
    EXPECT_EQ(first.CanAddAnimation(), row.CanAddAnimation);
    EXPECT_EQ(first.CanSplitFlag(), row.CanSplit);
    // A fresh object already has a keyframe at its start, so index 0 can be used without adding
    // one.
    ASSERT_EQ(first.Transformations().size(), 1u);
    EXPECT_EQ(first.Transformations()[0].Time, 0);
    EXPECT_EQ(first.Transformations()[0].AnimateDuration, 500);
    ASSERT_NE(first.TrIn(), nullptr);
    EXPECT_EQ(first.TrIn()->PropType(), ptTrIn);
    EXPECT_EQ(first.TrOut()->PropType(), ptTrOut);
    EXPECT_EQ(first.AudioV()->PropType(), ptAudioV);
    EXPECT_EQ(first.TrIn()->GetChecked(), row.InTransition);
  }
  // The factory answers null for values that are not kinds of timeline object, so a caller that
  // may pass one has to check the result.
  EXPECT_EQ(CreateObjectOfType(Project, otProject), nullptr);
  EXPECT_EQ(CreateObjectOfType(Project, otEnd), nullptr);

  // The project itself: id 1, from 0, track 0.
  EXPECT_EQ(Project->ObjectId(), 1);
  EXPECT_EQ(Project->TimeStart(), 0);
  EXPECT_EQ(Project->TimeEnd(), 5000);
  EXPECT_EQ(Project->Track(), 0);
}

TEST_F(ObjectTest, ShortDefaultTransitionsStartSwitchedOff) {
  // Set before Add so that the object is created under it. The 80 does not become the length: the
  // transition keeps 500 ms and is merely unchecked.
  Settings.DefaultTransitionDuration = 80;
  TKObject& o = Add(otShape);
  auto* in = dynamic_cast<TKPropTransition*>(o.TrIn());
  ASSERT_NE(in, nullptr);
  EXPECT_FALSE(in->GetChecked());
  EXPECT_EQ(in->Duration(), 500);
}

TEST_F(ObjectTest, KeyframesAreClampedToTheObjectAndOrderedNewerAfterEqualTimes) {
  TKObject& o = Add(otShape);  // 0 .. 5,000
  o.Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({5, 6});
  // -100 becomes 0 and goes behind the keyframe already there, 99,999 becomes 5,000, and 2,000
  // slots in between them at index 2, where it gets the position {7, 8}. The second 2,000 copies
  // {7, 8} and lands at index 3, behind its equal.
  o.AddNewTransformation(-100);
  o.AddNewTransformation(99999);
  o.AddNewTransformation(2000);
  o.Transformations()[2].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({7, 8});
  o.AddNewTransformation(2000);
  const auto& t = o.Transformations();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[1].Time, 0);
  EXPECT_EQ(t[2].Time, 2000);
  EXPECT_EQ(t[3].Time, 2000);
  EXPECT_EQ(t[4].Time, 5000);
  // A new keyframe starts with the look of the one before it.
  EXPECT_EQ(t[1].Properties->Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{5, 6}));
  EXPECT_EQ(t[3].Properties->Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{7, 8}));
  EXPECT_EQ(t[4].AnimateDuration, 500);
  EXPECT_EQ(o.GetLastTransfEndTime(), 5000);
}

TEST_F(ObjectTest, MovingTheStartKeepsKeyframesInPlaceOnTheFrameGrid) {
  TKObject& o = Add(otShape);
  o.AddNewTransformation(3000);
  EXPECT_EQ(o.GetFirstTransfStartTime(), 2500);
  // Moving the start by 1,000 takes 1,000 off the second keyframe, 3,000 to 2,000, so it stays at
  // 3,000 in project time. The first keyframe remains at 0 and moves with the start.
  o.SetTimeStart(1000);
  EXPECT_EQ(o.TimeStart(), 1000);
  EXPECT_EQ(o.TimeEnd(), 5000);
  EXPECT_EQ(o.Transformations()[0].Time, 0);
  EXPECT_EQ(o.Transformations()[1].Time, 2000);
  // 1,010 ms is frame 30.3 and rounds to 30, which is 1,000 ms. The keyframe loses the 10 ms asked
  // for, giving 1,990 or frame 59.7, and rounds back to frame 60, 2,000 ms.
  o.SetTimeStart(1010);  // snapped start, keyframe re-snapped from the unsnapped move
  EXPECT_EQ(o.TimeStart(), 1000);
  EXPECT_EQ(o.Transformations()[1].Time, 2000);
  o.SetTimeEnd(4990);
  EXPECT_EQ(o.TimeEnd(), 5000);

  // With a single keyframe there is no animation whose start could be given, and the answer is 0.
  TKObject& single = Add(otShape);
  EXPECT_EQ(single.GetFirstTransfStartTime(), 0);
}

// Position is in project time. During an animation Index still names the keyframe being left, not
// the one being approached.
struct TPositionCase {
  int Position;
  int Index;
  bool InAnimation;
  float Fraction;  // of the placement's x between 0 and 100; -1 when the keyframe's own is returned
};

TEST_F(ObjectTest, ThePositionSelectsTheKeyframeAndTheAnimationOnTheFrameGrid) {
  TKObject& o = Animated();
  o.Transformations()[1].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({100, 0});
  // The animation covers 2,500 up to but not including 3,000. 2,499 still lies in frame 74 and
  // 2,500 opens frame 75, so one millisecond decides. The fraction itself is not cut to frames:
  // 2,750 gives 250 / 500 and 2,999 gives 499 / 500. The positions 500 and 99,999 lie outside the
  // object and fall to the first and the last keyframe.
  const TPositionCase cases[] = {
      {2499, 0, false, -1}, {2500, 0, true, 0}, {2750, 0, true, 0.5f}, {2999, 0, true, 499.f / 500},
      {3000, 1, false, -1}, {500, 0, false, -1}, {99999, 1, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Position);
    o.SetTimePosition(c.Position);
    EXPECT_EQ(o.TransformationsIndex(), c.Index);
    EXPECT_EQ(o.InAnimation(), c.InAnimation);
    auto* own = o.Transformations()[size_t(c.Index)].Properties->GetProperty(ptPlacement);
    auto* p = o.GetPropertyAs<TKPropPlacement>(ptPlacement, false);
    ASSERT_NE(p, nullptr);
    if (c.Fraction < 0) {
      EXPECT_EQ(p, own);
    } else {
      // Between keyframes the object hands out a separate, locked property with the mixed values;
      // the keyframe's own is reached with true as the second argument.
      EXPECT_NE(p, own);
      EXPECT_FLOAT_EQ(p->Position().x, 100 * c.Fraction);
      EXPECT_TRUE(p->Locked());
    }
    // The property panel always gets the keyframe's own.
    EXPECT_EQ(o.GetProperty(ptPlacement, true), own);
  }
  EXPECT_EQ(o.GetProperty(ptCursor, false), nullptr);  // a shape has no cursor
}

TEST_F(ObjectTest, TheFractionIsEasedAndAnimationsShorterThanAFrameNeverRun) {
  TKObject& o = Animated();
  o.Transformations()[1].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({100, 0});
  // The curve is taken from the keyframe being approached. Halfway, a quadratic one gives 0.5 *
  // 0.5 = 0.25, so x is about 25 where a linear one gives 50.
  o.Transformations()[1].Ease = 17;  // quadratic in
  o.SetTimePosition(2750);
  EXPECT_FLOAT_EQ(o.GetPropertyAs<TKPropPlacement>(ptPlacement, false)->Position().x,
                  100 * float(ApplyEasing(0.5f, 17, 0, 1)));
  EXPECT_NE(o.GetPropertyAs<TKPropPlacement>(ptPlacement, false)->Position().x, 50);
  EXPECT_EQ(o.GetCurrentTransformationEase(), 17);
  // The current index is 0 here, but the ease getter and setter work on keyframe 1, whose
  // animation is running.
  o.SetCurrentTransformationEase(3);
  EXPECT_EQ(o.Transformations()[1].Ease, 3);
  o.Transformations()[1].Ease = 99;  // unknown curves are linear
  o.SetTimePosition(2750);
  EXPECT_FLOAT_EQ(o.GetPropertyAs<TKPropPlacement>(ptPlacement, false)->Position().x, 50);

  // 510 ms runs 15 frames (500 ms) but the fraction uses the exact length.
  o.Transformations()[1].AnimateDuration = 510;
  // The exact start is 3,000 - 510 = 2,490, so 2,500 is 10 ms into the animation. Whether it runs
  // is decided in frames: 15.3 frames are cut to 15, which begin at frame 75, or 2,500 ms, while
  // 2,489 lies in frame 74.
  o.SetTimePosition(2500);
  EXPECT_TRUE(o.InAnimation());
  EXPECT_FLOAT_EQ(o.GetPropertyAs<TKPropPlacement>(ptPlacement, false)->Position().x, 100 * 10.f / 510);
  o.SetTimePosition(2489);
  EXPECT_FALSE(o.InAnimation());

  // A frame lasts about 33.3 ms, so 20 ms is cut to no frames at all, just like 0. 2,980 is the
  // exact start for 20 ms and 2,999 the last millisecond before the keyframe.
  for (const int duration : {0, 20}) {
    o.Transformations()[1].AnimateDuration = duration;
    for (const int position : {2980, 2999}) {
      o.SetTimePosition(position);
      EXPECT_FALSE(o.InAnimation()) << duration << " " << position;
    }
  }
  EXPECT_EQ(o.GetCurrentTransformationEase(), 0);  // outside an animation
  o.SetCurrentTransformationEase(5);
  EXPECT_EQ(o.Transformations()[1].Ease, 99);
}

TEST_F(ObjectTest, KindsWithoutInterpolationHoldTheEarlierKeyframesValuesDuringTheAnimation) {
  // CanAddAnimation is false for audio in the kind table above, yet AddNewTransformation adds the
  // keyframe all the same; a caller has to ask first.
  TKObject& audio = Animated(otAudio);
  audio.Transformations()[0].Properties->Get<TKPropAudio>(ptAudio)->SetVolume(0.3f);
  audio.Transformations()[1].Properties->Get<TKPropAudio>(ptAudio)->SetVolume(0.8f);
  audio.SetTimePosition(2750);
  ASSERT_TRUE(audio.InAnimation());
  auto* volume = audio.GetPropertyAs<TKPropAudio>(ptAudio, false);
  // Although the value is merely held, the answer is again a separate property, so its pointer
  // does not tell which keyframe it came from.
  ASSERT_NE(volume, audio.Transformations()[0].Properties->GetProperty(ptAudio));
  EXPECT_EQ(volume->Volume(), 0.3f);

  TKObject& caption = Animated(otCaption);
  caption.Transformations()[0].Properties->Get<TKPropCaption>(ptCaption)->SetCaption(QStringLiteral("first"));
  caption.Transformations()[1].Properties->Get<TKPropCaption>(ptCaption)->SetCaption(QStringLiteral("second"));
  // The last millisecond of the animation: the text has not switched yet, and GetText follows the
  // same rule.
  caption.SetTimePosition(2999);
  EXPECT_EQ(caption.GetPropertyAs<TKPropCaption>(ptCaption, false)->Caption(), QStringLiteral("first"));
  EXPECT_EQ(caption.GetText(), QStringLiteral("first"));

  // A kind with a check box that is off on both sides comes back off.
  TKObject& shape = Animated(otShape);
  auto* from = shape.Transformations()[0].Properties->GetProperty(ptInteractivity);
  ASSERT_FALSE(from->GetChecked());
  shape.SetTimePosition(2750);
  EXPECT_FALSE(shape.GetProperty(ptInteractivity, false)->GetChecked());
}

TEST_F(ObjectTest, AKindOffOnBothSidesComesBackOffWithTheValuesOfAnEarlierCall) {
  TKObject& o = Animated();
  auto* a = o.Transformations()[0].Properties->Get<TKPropBackgroundFill>(ptBackgroundFill);
  auto* b = o.Transformations()[1].Properties->Get<TKPropBackgroundFill>(ptBackgroundFill);
  a->SetChecked(true);
  b->SetChecked(true);
  // Keyframe 0 keeps its opacity of 1, so halfway to 0 the mixed value is 0.5.
  b->SetOpacity(0);
  o.SetTimePosition(2750);
  EXPECT_FLOAT_EQ(o.GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, false)->Opacity(), 0.5f);
  a->SetChecked(false);
  b->SetChecked(false);
  // The fraction is now 400 / 500 = 0.8, and mixing would give an opacity of 0.2. The 0.5 below is
  // left from the call at 2,750, since the values are not computed again while both sides are off.
  // Code that reads such a property has to look at GetChecked before it uses the values.
  o.SetTimePosition(2900);
  auto* s = o.GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, false);
  EXPECT_FALSE(s->GetChecked());
  EXPECT_FLOAT_EQ(s->Opacity(), 0.5f);
}

TEST_F(ObjectTest, DeletingAKeyframeOnlyDuringItsAnimation) {
  TKObject& o = Animated();
  o.AddNewTransformation(4000);
  // Before the animation, which starts at 2,500, the call is ignored although keyframe 0 is
  // current.
  o.SetTimePosition(2000);
  o.DeleteCurrentTransformation();
  EXPECT_EQ(o.Transformations().size(), 3u);
  // Now the keyframe being approached goes, index 1, and not the current one. The next animation
  // runs from 4,500 to 5,000 in project time, so 2,750 ends up outside it.
  o.SetTimePosition(2750);
  o.DeleteCurrentTransformation();
  ASSERT_EQ(o.Transformations().size(), 2u);
  EXPECT_EQ(o.Transformations()[1].Time, 4000);
  EXPECT_EQ(o.TransformationsIndex(), 0);
  EXPECT_FALSE(o.InAnimation());
}

TEST_F(ObjectTest, AKeyframeMayBeAddedWhenAWholeDefaultAnimationFitsAfterTheCurrentOne) {
  TKObject& o = Add(otShape);
  // The border lies 33 ms, about one frame, past the 500 ms that a default animation takes after
  // the keyframe at 0.
  for (const auto& [position, allowed] : std::initializer_list<std::pair<int, bool>>{{532, false}, {533, true}}) {
    o.SetTimePosition(position);
    EXPECT_EQ(o.CanAddTransformation(), allowed) << position;
  }
  TKObject& audio = Add(otAudio);
  // There is room enough at 3,000, but the kind does not allow animations.
  audio.SetTimePosition(3000);
  EXPECT_FALSE(audio.CanAddTransformation());
}

TEST_F(ObjectTest, SpansCursorPropertiesAndNeighbouringPositions) {
  Project->SetTimePosition(1000);
  TKObject& o = Add(otScreenRecorder);  // 1,000 .. 6,000
  o.AddNewTransformation(2000);
  o.Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({1, 2});
  o.Transformations()[1].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({3, 4});

  o.SetTimePosition(1500);
  // The text reads minutes, seconds and frames. The span of keyframe 0 ends where the next
  // animation begins, at 3,000 - 500 = 2,500 ms, which is 2 seconds and 15 frames.
  EXPECT_EQ(o.GetCurrentIndexTimeSpan(), QStringLiteral("00:01.00 - 00:02.15"));
  EXPECT_EQ(o.GetCurrentTransfTimeStart(), 1000);
  D2D1_POINT_2F p{-1, -1};
  // Without a neighbour on that side the call returns false and leaves its argument alone, so the
  // -1 values survive.
  EXPECT_FALSE(o.GetPreviousPosition(p));
  EXPECT_EQ(p, (D2D1_POINT_2F{-1, -1}));
  EXPECT_TRUE(o.GetNextPosition(p));
  EXPECT_EQ(p, (D2D1_POINT_2F{3, 4}));

  o.SetTimePosition(4000);
  EXPECT_EQ(o.GetCurrentIndexTimeSpan(), QStringLiteral("00:03.00 - 00:06.00"));
  EXPECT_TRUE(o.GetPreviousPosition(p));
  EXPECT_EQ(p, (D2D1_POINT_2F{1, 2}));
  EXPECT_FALSE(o.GetNextPosition(p));

  auto* first = o.Transformations()[0].Properties->GetProperty(ptCursor);
  auto* second = o.Transformations()[1].Properties->GetProperty(ptCursor);
  ASSERT_NE(first, nullptr);
  // These times count from the object's start, so the animation lies at 1,500 to 2,000 here. Times
  // before the first or after the last keyframe fall to that keyframe.
  EXPECT_EQ(o.GetCursorPropertyAtTime(-5), first);
  EXPECT_EQ(o.GetCursorPropertyAtTime(1700), first);  // inside the animation towards keyframe 1
  EXPECT_EQ(o.GetCursorPropertyAtTime(2000), second);
  EXPECT_EQ(o.GetCursorPropertyAtTime(999999), second);
}

TEST_F(ObjectTest, CopiedPropertiesArePastedOnlyWhereChosen) {
  TKObject& source = Add(otText);
  source.Transformations()[0].Properties->Get<TKPropText>(ptText)->SetText(QStringLiteral("source text"));
  source.Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({40, 50});
  dynamic_cast<TKPropTransition*>(source.TrIn())->SetName(QStringLiteral("Swirl"));
  dynamic_cast<TKPropTransition*>(source.TrOut())->SetDuration(900);
  dynamic_cast<TKPropAudio*>(source.AudioV())->SetVolume(0.4f);
  source.SetMarker(true);
  source.CopyCurrentPropertiesToClipBoard();
  ASSERT_TRUE(AppClipboard.PropList);
  ASSERT_TRUE(AppClipboard.TrIn && AppClipboard.TrOut && AppClipboard.AudioV);
  EXPECT_TRUE(AppClipboard.Marker);
  // The clipboard holds copies: later edits of the source do not reach it.
  source.Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({0, 0});

  TKObject& target = Add(otText);
  // The empty braces clear the entries, so nothing is pasted until an entry is switched on.
  TKPropertiesChecked onlyMarker{};
  onlyMarker[ptHTMLMarker] = true;
  // Set to something other than -1 so that the reset done by the paste can be seen.
  target.LastIndexShowProperties = 3;
  target.PastePropertiesFromClipboard(onlyMarker);
  EXPECT_TRUE(target.Marker());
  EXPECT_EQ(target.LastIndexShowProperties, -1);
  EXPECT_EQ(target.Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{0, 0}));
  EXPECT_EQ(dynamic_cast<TKPropTransition*>(target.TrIn())->Name(), QStringLiteral("Custom"));

  TKObject& other = Add(otText);
  TKPropertiesChecked chosen{};
  // Text is chosen too, yet the object keeps "Sample text": pasting ptText does not carry the
  // wording over. The out transition and the marker are not chosen, so the 900 ms and the marker
  // are not taken from the clipboard.
  chosen[ptPlacement] = chosen[ptText] = chosen[ptTrIn] = chosen[ptAudioV] = true;
  other.PastePropertiesFromClipboard(chosen);
  EXPECT_FALSE(other.Marker());
  EXPECT_EQ(other.Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{40, 50}));
  EXPECT_EQ(other.Transformations()[0].Properties->Get<TKPropText>(ptText)->Text(), QStringLiteral("Sample text"));
  EXPECT_EQ(dynamic_cast<TKPropTransition*>(other.TrIn())->Name(), QStringLiteral("Swirl"));
  EXPECT_EQ(dynamic_cast<TKPropTransition*>(other.TrOut())->Duration(), 500);
  EXPECT_EQ(dynamic_cast<TKPropAudio*>(other.AudioV())->Volume(), 0.4f);

  // Without a copy nothing happens.
  AppClipboard.Clear();
  TKObject& untouched = Add(otText);
  untouched.PastePropertiesFromClipboard(chosen);
  EXPECT_EQ(untouched.LastIndexShowProperties, -1);
  EXPECT_EQ(untouched.Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->Position(), (D2D1_POINT_2F{0, 0}));
}

TEST_F(ObjectTest, TheProjectHandsThePositionToItsObjectsAndPicksTheLowestFreeTrack) {
  TKObject& a = Add(otShape);  // 0 .. 5,000, track 0
  a.SetTimeStartField(0);
  a.SetTimeEnd(5000);
  EXPECT_EQ(Project->GetNextTrack(5000, 9000), 1);  // touching takes the track
  EXPECT_EQ(Project->GetNextTrack(6000, 9000), 0);
  a.SetTrack(150);  // counts as track 0
  EXPECT_EQ(Project->GetNextTrack(1000, 2000), 1);
  a.AddNewTransformation(3000);
  // The object's own position is not set here; it follows because the project passes its position
  // on.
  Project->SetTimePosition(2750);
  EXPECT_TRUE(a.InAnimation());
  EXPECT_EQ(a.TimePosition(), 2750);
  EXPECT_EQ(Project->TimePosition(), 2750);
}

}  // namespace
