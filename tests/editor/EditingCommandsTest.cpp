// The timeline editing commands on projects of shapes and clips, answered by scripted message
// boxes: split, split and freeze, split all, the trims, the timing dialog, the timeline range and
// its deletes, separating a clip's sound while it plays, and adding and deleting keyframes, each
// undone and redone. Screenshots of the timeline after a split and after a range delete land in
// the test's output folder.

#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include "TimelineFixture.h"
#include "editor/UKTiming.h"
#include "foundation/UKSettings.h"
#include "model/UKObject.h"
#include "tests/media/AudioFixtures.h"

namespace {

class TEditingCommandsTest : public TTimelineTest {
protected:
  void SetUp() override {
    TTimelineTest::SetUp();
    Settings.ConfirmDelete = true;
    Settings.ConfirmTrim = true;
    Settings.ConfirmSplit = true;
    Settings.DefaultAnimationDuration = 500;
  }
  void TearDown() override {
    KTiming = nullptr;
    TTimelineTest::TearDown();
  }
  bool Enabled(const char* AName) {
    editor->UpdateActions();
    return Action(AName)->isEnabled();
  }
  // Runs the command as the menu does (it must be enabled).
  void Run(const char* AName) {
    ASSERT_TRUE(Enabled(AName)) << AName;
    Action(AName)->trigger();
  }
  // Every object as {start, end}, in list order.
  std::vector<std::pair<int, int>> Spans() const {
    std::vector<std::pair<int, int>> s;
    for (const auto& o : project->Objects) s.emplace_back(o->TimeStart(), o->TimeEnd());
    return s;
  }
  void Select(TKObject* AObject, int APlayHead) {
    editor->SetPlayHead(APlayHead);
    editor->SetSelectedObject(AObject, true);
  }
  size_t Asked() const { return ScriptedBoxes().Shown.size(); }
  // A video clip from AStart to AEnd ms on ATrack, as if it had been inserted.
  TKObject* Clip(int AStart, int AEnd, int ATrack) {
    std::unique_ptr<TKObject> o = CreateObjectOfType(project, otVideo);
    TKObject* clip = o.get();
    clip->SetMediaName(QStringLiteral("clip.mp4"));
    clip->SetTimeStartField(AStart);
    clip->SetTimeEnd(AEnd);
    clip->SetMediaEnd(AEnd - AStart);
    clip->SetTrack(ATrack);
    project->Objects.push_back(std::move(o));
    project->UpdateTimeEnd();
    project->History_AddInsertDelete(clip, undoInsert, undoIncrement);
    return clip;
  }
  void ShotTimeline(const QString& AName) {
    QDir().mkpath(TestOutputFolder());
    tl->RenderToImage().save(TestOutputFolder() + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }
};

TEST_F(TEditingCommandsTest, SplitNeedsHalfASecondOnBothSidesAndOutsideAnAnimation) {
  TKObject* o = Bar(0, 5000);
  TKObject* animated = Bar(0, 5000, 1);
  animated->AddNewTransformation(3000);  // animates from 2500 to 3000
  struct TCase {
    int Head;
    bool Plain, Animated;
  } cases[] = {{400, false, false},  {500, true, true},    {2600, true, false},
               {4500, true, true},   {4600, false, false}, {5000, false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Head);
    Select(o, c.Head);
    EXPECT_EQ(Enabled("ActSplit"), c.Plain);
    // a front trim only needs 500 ms after the playhead
    EXPECT_EQ(Enabled("actTrimFront"), c.Plain || c.Head == 400);
    Select(animated, c.Head);
    EXPECT_EQ(Enabled("ActSplit"), c.Animated);
  }
  // a shape does not freeze
  Select(o, 2500);
  EXPECT_FALSE(Enabled("actSplitAndFreeze"));
}

TEST_F(TEditingCommandsTest, SplitAsksOnceAndIsOneUndoStep) {
  TKObject* o = Bar(0, 5000);
  Select(o, 2500);
  const auto before = Spans();

  // declined: nothing
  Answer(mrNo);
  Run("ActSplit");
  EXPECT_EQ(LastText(), QStringLiteral("Are you sure you want to Split this object (%1)?").arg(o->ObjectName()));
  EXPECT_EQ(Spans(), before);

  Answer(mrYes);
  Run("ActSplit");
  const std::vector<std::pair<int, int>> split = {{0, 2500}, {2500, 5000}};
  EXPECT_EQ(Spans(), split);
  ShotTimeline(QStringLiteral("timeline-after-split"));
  editor->actUndoExecute();
  EXPECT_EQ(Spans(), before);
  editor->actRedoExecute();
  EXPECT_EQ(Spans(), split);

  // a confirmation the user switched off asks nothing
  Settings.ConfirmSplit = false;
  const size_t asked = Asked();
  Select(project->Objects[1].get(), 4000);
  Run("ActSplit");
  EXPECT_EQ(Asked(), asked);
  EXPECT_EQ(project->Objects.size(), 3u);
}

TEST_F(TEditingCommandsTest, SplitAndFreezeHoldsTheClipsFrameAndSplitAllCutsEveryObjectUnderThePlayhead) {
  TKObject* clip = Clip(0, 6000, 0);
  Select(clip, 3000);
  Answer(mrYes);
  Run("actSplitAndFreeze");
  EXPECT_EQ(LastText(),
            QStringLiteral("Are you sure you want to Split (& Freeze) this object (%1)?").arg(clip->ObjectName()));
  // the front part holds its last frame for the default duration, the back part follows it
  std::vector<std::pair<int, int>> frozen = {{0, 8000}, {8000, 11000}};
  EXPECT_EQ(Spans(), frozen);
  EXPECT_GE(project->TimeEnd(), 10999);
  editor->actUndoExecute();
  EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{0, 6000}}));

  Bar(1000, 4000, 1);
  Bar(4000, 9000, 2);  // not under the playhead
  editor->SetPlayHead(2000);
  Answer(mrYes);
  Run("actSplitAll");
  EXPECT_EQ(LastText(), QStringLiteral("Are you sure you want to Split multiple objects?"));
  EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{0, 2000}, {1000, 2000}, {4000, 9000}, {2000, 6000}, {2000, 4000}}));
  editor->actUndoExecute();
  EXPECT_EQ(Spans(), (std::vector<std::pair<int, int>>{{0, 6000}, {1000, 4000}, {4000, 9000}}));
}

TEST_F(TEditingCommandsTest, TrimsCutAnObjectOrTheProjectAtThePlayhead) {
  struct TCase {
    const char* Command;
    const char* Text;
    std::vector<std::pair<int, int>> After;
    int Head;
  } cases[] = {
      {"actTrimFront", "Are you sure you want to Trim Front this object (%1)?", {{3000, 6000}, {2000, 8000}}, 3000},
      {"actTrimEnd", "Are you sure you want to Trim End this object (%1)?", {{1000, 3000}, {2000, 8000}}, 3000},
      // everything before the playhead goes and the rest starts at 0, with the playhead
      {"actTrimFrontProject", "Are you sure you want to Trim Front the project?", {{0, 3000}, {0, 5000}}, 0},
      {"actTrimEndProject", "Are you sure you want to Trim End the project?", {{1000, 3000}, {2000, 3000}}, 3000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    project = NewProject();
    TKObject* o = Bar(1000, 6000);
    Bar(2000, 8000, 1);
    project->UpdateTimeEnd();
    Select(o, 3000);
    const auto before = Spans();
    Answer(mrYes);
    Run(c.Command);
    const QString text = QString::fromLatin1(c.Text);
    EXPECT_EQ(LastText(), text.contains(QLatin1String("%1")) ? text.arg(o->ObjectName()) : text);
    EXPECT_EQ(Spans(), c.After);
    EXPECT_EQ(tl->PlayHead, c.Head);
    editor->actUndoExecute();
    EXPECT_EQ(Spans(), before);
  }
}

TEST_F(TEditingCommandsTest, TimingStoresTheDialogsTimesAndRedoBringsThemBack) {
  TKTiming timing(editor.get());
  KTiming = &timing;
  TKObject* o = Bar(2000, 4000);
  Bar(0, 9000, 1);
  Select(o, 3000);
  const int shown = Pages.Shown;
  QTimer::singleShot(0, &timing, [&] {
    QTest::mouseClick(timing.btnFixedDuration, Qt::LeftButton);
    timing.edTimeEnd->setTime(QTime::fromMSecsSinceStartOfDay(5010));
    timing.edTimeStart->setTime(QTime::fromMSecsSinceStartOfDay(1234));
    QTest::mouseClick(timing.btnSave, Qt::LeftButton);
  });
  Run("actTiming");
  // the start to the millisecond, the end on the frame grid
  EXPECT_EQ(o->TimeStart(), 1234);
  EXPECT_EQ(o->TimeEnd(), 5000);
  EXPECT_EQ(tl->PlayHead, 1233);
  EXPECT_GT(Pages.Shown, shown);
  editor->actUndoExecute();
  EXPECT_EQ(o->TimeStart(), 2000);
  EXPECT_EQ(o->TimeEnd(), 4000);
  editor->actRedoExecute();
  EXPECT_EQ(o->TimeStart(), 1234);
  EXPECT_EQ(o->TimeEnd(), 5000);

  // Cancel changes nothing and records nothing
  const size_t steps = UndoSteps();
  QTimer::singleShot(0, &timing, [&] { QTest::mouseClick(timing.btnCancel, Qt::LeftButton); });
  Run("actTiming");
  EXPECT_EQ(o->TimeStart(), 1234);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(TEditingCommandsTest, TheRangeIsSetFromThePlayheadAndTheDeleteRuleLeavesThePositionAlone) {
  Bar(0, 10000);
  editor->SetPlayHead(4000);
  Run("actSelectionStart");
  EXPECT_EQ(tl->SelectionStart, 4000);
  EXPECT_EQ(tl->SelectionEnd, project->TimeEnd());
  Run("actSelectionDeselect");
  EXPECT_EQ(tl->SelectionStart, -1);
  EXPECT_EQ(tl->SelectionEnd, -1);
  Run("actSelectionEnd");
  EXPECT_EQ(tl->SelectionStart, 0);
  EXPECT_EQ(tl->SelectionEnd, 4000);
  // not at the ends they would set again, nor at the project's own ends
  EXPECT_FALSE(Enabled("actSelectionEnd"));
  editor->SetPlayHead(0);
  EXPECT_FALSE(Enabled("actSelectionEnd"));
  editor->SetPlayHead(project->TimeEnd());
  EXPECT_FALSE(Enabled("actSelectionStart"));

  // asking whether the range can be cut moves the project's position and puts it back
  editor->SetPlayHead(2500);
  tl->SelectionStart = 1000;
  tl->SelectionEnd = 6000;
  EXPECT_TRUE(Enabled("actDeleteSelection"));
  EXPECT_EQ(project->TimePosition(), 2500);
  // a range of no length holds nothing to delete
  tl->SelectionEnd = 1000;
  EXPECT_FALSE(Enabled("actDeleteSelection"));
  EXPECT_FALSE(Enabled("actRippleDeleteSelection"));
  const auto before = Spans();
  const size_t asked = Asked(), steps = UndoSteps();
  editor->actRippleDeleteSelectionExecute();
  EXPECT_EQ(Spans(), before);
  EXPECT_EQ(Asked(), asked);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(TEditingCommandsTest, RippleDeleteClosesTheGapAndDeleteLeavesIt) {
  struct TCase {
    const char* Command;
    const char* Text;
    std::vector<std::pair<int, int>> After;
    int End, Head;
  } cases[] = {
      {"actRippleDeleteSelection",
       "Are you sure you want to Ripple Delete the Timeline Selection?",
       {{0, 2000}, {5000, 7000}, {2000, 3000}},
       6999,
       2000},
      {"actDeleteSelection",
       "Are you sure you want to Delete the Timeline Selection?",
       {{0, 2000}, {8000, 10000}, {5000, 6000}},
       9999,
       6500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    project = NewProject();
    Bar(0, 6000);
    Bar(8000, 10000, 1);
    project->UpdateTimeEnd();
    ASSERT_EQ(project->TimeEnd(), 9999);
    editor->SetPlayHead(6500);
    tl->SelectionStart = 5000;  // marked from its end
    tl->SelectionEnd = 2000;
    const auto before = Spans();
    Answer(mrNo);
    Run(c.Command);
    EXPECT_EQ(Spans(), before);
    Answer(mrYes);
    Run(c.Command);
    EXPECT_EQ(LastText(), QString::fromLatin1(c.Text));
    EXPECT_EQ(Spans(), c.After);
    EXPECT_EQ(project->TimeEnd(), c.End);
    EXPECT_EQ(tl->PlayHead, c.Head);
    EXPECT_EQ(project->TimePosition(), c.Head);
    EXPECT_EQ(tl->SelectionStart, -1);
    EXPECT_EQ(tl->SelectionEnd, -1);
    if (c.Head == 2000) ShotTimeline(QStringLiteral("timeline-after-ripple-delete"));
    editor->actUndoExecute();
    EXPECT_EQ(Spans(), before);
    EXPECT_EQ(project->TimeEnd(), 9999);
  }
}

TEST_F(TEditingCommandsTest, SeparateStopsThePreviewBeforeTheSoundMoves) {
  TKObject* clip = Clip(1000, 9000, 2);
  const QString sound = QStringLiteral("clip_sound.wav");
  ASSERT_TRUE(audio::WriteWav(project->TempFolder + sound, 44100, 2, false, 44100 * 8,
                              [](int64_t, int) { return 1000.0; }));
  clip->SetAudioName(sound);
  project->History_SaveObject(project->m_Undo_List.back().get());
  Select(clip, 2000);
  editor->Play();
  ASSERT_TRUE(editor->PlayerRunning());
  Run("actSeparate");
  EXPECT_FALSE(editor->PlayerRunning());
  ASSERT_EQ(project->Objects.size(), 2u);
  TKObject* audio = project->Objects[1].get();
  EXPECT_EQ(audio->ObjectType(), otAudio);
  EXPECT_EQ(project->SelectedObject, audio);
  EXPECT_TRUE(clip->AudioName().isEmpty());
  EXPECT_FALSE(Enabled("actSeparate"));
  // one step takes it back
  editor->actUndoExecute();
  ASSERT_EQ(project->Objects.size(), 1u);
  EXPECT_EQ(project->Objects[0]->AudioName(), sound);
}

TEST_F(TEditingCommandsTest, KeyframesAreRecordedAfterTheyAreAddedOrDeleted) {
  TKObject* o = Bar(0, 10000);
  Select(o, 3000);
  Run("actAddAnimation");
  ASSERT_EQ(o->Transformations().size(), 2u);
  EXPECT_EQ(o->Transformations()[1].Time, 3000);
  // the playhead now stands on the new keyframe: no second one there
  EXPECT_FALSE(Enabled("actAddAnimation"));
  editor->actUndoExecute();
  o = project->Objects[0].get();
  EXPECT_EQ(o->Transformations().size(), 1u);
  editor->actRedoExecute();
  o = project->Objects[0].get();
  ASSERT_EQ(o->Transformations().size(), 2u);

  // inside the animation that leads to the keyframe: no split, no new keyframe, but Delete
  Select(o, 2800);
  EXPECT_FALSE(Enabled("ActSplit"));
  EXPECT_FALSE(Enabled("actAddAnimation"));
  Answer(mrNo);
  Run("actDeleteAnimation");
  EXPECT_EQ(LastText(), QStringLiteral("Are you sure you want to Delete the animation?"));
  EXPECT_EQ(o->Transformations().size(), 2u);
  Answer(mrYes);
  Run("actDeleteAnimation");
  EXPECT_EQ(o->Transformations().size(), 1u);
  editor->actUndoExecute();
  o = project->Objects[0].get();
  EXPECT_EQ(o->Transformations().size(), 2u);
  editor->actRedoExecute();
  o = project->Objects[0].get();
  EXPECT_EQ(o->Transformations().size(), 1u);
}

}  // namespace
