// The Playback and View commands on a preview clock the test moves: play and stop, the timeline
// range played from its smaller end, replay, mute, the frame steps and jumps with and without
// Shift, canvas and timeline zoom at their bounds, and the grouped layout of the property pages.

#include "TimelineFixture.h"
#include "editor/UKPlayerBar.h"
#include "foundation/UKSettings.h"
#include "model/UKObject.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKIcons.h"

namespace {

// Property pages that keep the layouts asked for.
class TLayoutPages final : public IKPropertyPages {
public:
  void CreatePropertyPages(TKPageViewer*) override {}
  void ShowSelectedProperties() override { ++Shown; }
  void FreePropertyPages() override {}
  void LayoutPropertyFrames(int ALayoutType, TKObjectType AKind) override { Layouts.emplace_back(ALayoutType, AKind); }
  int Shown = 0;
  std::vector<std::pair<int, TKObjectType>> Layouts;
};

class TNavigationCommandsTest : public TTimelineTest {
protected:
  // UpdateActions refreshes the enabled states, so the answer is that of this moment and not of an
  // earlier refresh.
  bool Enabled(const char* AName) {
    editor->UpdateActions();
    return Action(AName)->isEnabled();
  }
  // Lets the clock run to AMs after the start and waits for the end of playback.
  bool PlayToTheEnd(double AMs) {
    // The clock is moved once the player waits on it. The second condition is for playback that is
    // already over, as can happen with an empty range: waiting for the clock alone would then run
    // into the timeout. False means that one of the two waits failed.
    if (!WaitFor([&] { return Time->WaitingFor() >= 0 || !editor->PlayerRunning(); })) return false;
    Time->Set(AMs);
    return WaitFor([&] { return !editor->PlayerRunning(); });
  }
};

TEST_F(TNavigationCommandsTest, SpacePlaysFromThePlayheadAndStopsButNotAtTheEnd) {
  Bar(0, 3000);
  // With the head at the end nothing is left to play: a direct call does not start the player, and
  // the action is off as well.
  editor->SetPlayHead(project->TimeEnd());
  editor->actPlayExecute(Qt::NoModifier);
  EXPECT_FALSE(editor->PlayerRunning());
  EXPECT_FALSE(Enabled("actPlay"));

  editor->actGoToFirstFrameExecute(Qt::NoModifier);
  EXPECT_EQ(tl->PlayHead, 0);
  // Space must not also press the button that has the focus
  editor->UpdateActions();
  // Qt reports a focus widget only while a window of the program is active. The focus then has to
  // move from the mute button to ltime when playback starts.
  QApplication::setActiveWindow(editor.get());
  editor->panelPlayer->btnMuteSound->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), editor->panelPlayer->btnMuteSound);
  editor->actPlayExecute(Qt::NoModifier);
  EXPECT_TRUE(editor->PlayerRunning());
  EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphIndex(), giStop);
  EXPECT_EQ(QApplication::focusWidget(), editor->panelPlayer->ltime);
  editor->actPlayExecute(Qt::NoModifier);
  EXPECT_FALSE(editor->PlayerRunning());
  EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphIndex(), giPlay);
}

TEST_F(TNavigationCommandsTest, ShiftSpacePlaysTheRangeFromItsSmallerEndAndReplayPlaysItAgain) {
  Bar(0, 9000);
  editor->SetPlayHead(500);
  // The range is set backwards, so StartPlay has to take the smaller end, 2000, and StopPlay the
  // larger, 5000. The head at 500 plays no part: the first position is 2000.
  tl->SelectionStart = 5000;
  tl->SelectionEnd = 2000;
  editor->actPlayExecute(Qt::ShiftModifier);
  ASSERT_TRUE(editor->PlayerRunning());
  EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphIndex(), giStop);
  EXPECT_EQ(project->StartPlay, 2000);
  EXPECT_EQ(project->StopPlay, 5000);
  ASSERT_TRUE(WaitFor([&] { return !Positions.empty(); }));
  EXPECT_EQ(Positions.front(), 2000);
  // a second start while it plays is refused
  EXPECT_FALSE(Enabled("actPlaySelection"));
  // The stretch from 2000 to 5000 lasts 3000 ms, so the clock at 3000 is exactly its end. The head
  // lands on 5000 although the positions recorded stay below it.
  ASSERT_TRUE(PlayToTheEnd(3000));
  EXPECT_EQ(tl->PlayHead, 5000);
  EXPECT_LT(Positions.back(), 5000);
  EXPECT_EQ(editor->panelPlayer->btnPlay->GlyphIndex(), giPlay);

  // Replay plays the same stretch again, whatever the range is now
  tl->ClearSelection();
  Positions.clear();
  ASSERT_TRUE(Enabled("actReplay"));
  Action("actReplay")->trigger();
  ASSERT_TRUE(editor->PlayerRunning());
  ASSERT_TRUE(PlayToTheEnd(3000));
  EXPECT_EQ(Positions.front(), 2000);
  EXPECT_EQ(tl->PlayHead, 5000);

  // a range of no length plays nothing and ends at once
  tl->SelectionStart = tl->SelectionEnd = 3000;
  editor->actPlaySelectionExecute();
  ASSERT_TRUE(PlayToTheEnd(0));
  EXPECT_EQ(tl->PlayHead, 3000);
}

TEST_F(TNavigationCommandsTest, FrameStepsAndJumps) {
  TKObject* first = Bar(1000, 3000);
  Bar(2000, 6000, 1);
  TKObject* second = project->Objects.back().get();
  // The rows run in order and share the head, the frame rate and the selection; an empty Set
  // carries on from the row before. With steps of 33 ms, 0 goes to 33, then 66 is moved to the
  // frame at 66.7, rounded to 67, and 34 on the way back to 33. At 25 frames a second the grid is
  // 40 ms, and from 33 the step lands on 80, not on 40.
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    std::function<void()> Do;
    int Head;
  } cases[] = {
      {"next frame", [&] { editor->SetPlayHead(0); }, [&] { editor->actGoToNextFrameExecute({}); }, 33},
      // 33 ms on, then onto the frame grid
      {"next frame again", [] {}, [&] { editor->actGoToNextFrameExecute({}); }, 67},
      {"previous frame", [] {}, [&] { editor->actGoToPreviousFrameExecute({}); }, 33},
      {"25 frames a second", [&] { tl->FramePS = 25; }, [&] { editor->actGoToNextFrameExecute({}); }, 80},
      {"previous frame at 0", [&] { tl->FramePS = 30; editor->SetPlayHead(0); },
       [&] { editor->actGoToPreviousFrameExecute({}); }, 0},
      {"next frame at the end", [&] { editor->SetPlayHead(project->TimeEnd()); },
       [&] { editor->actGoToNextFrameExecute({}); }, 6000},
      {"skip to beginning", [] {}, [&] { editor->actGoToFirstFrameExecute({}); }, 0},
      {"skip to end", [] {}, [&] { editor->actGoToLastFrameExecute({}); }, 6000},
      {"next object", [&] { editor->SetPlayHead(1500); editor->SetSelectedObject(first, true); },
       [&] { editor->actGoToNextFrameExecute(Qt::ShiftModifier); }, 2000},
      {"previous object", [&] { editor->SetPlayHead(1900); },
       [&] { editor->actGoToPreviousFrameExecute(Qt::ShiftModifier); }, 1000},
      {"no object after", [&] { editor->SetPlayHead(5000); },
       [&] { editor->actGoToNextFrameExecute(Qt::ShiftModifier); }, 5000},
      {"object's front", [&] { editor->SetPlayHead(5000); editor->SetSelectedObject(second, true); },
       [&] { editor->actGoToFirstFrameExecute(Qt::ShiftModifier); }, 2000},
      {"object's end", [] {}, [&] { editor->actGoToLastFrameExecute(Qt::ShiftModifier); }, 6000},
      {"object's front, several selected",
       [&] {
         editor->SetPlayHead(2500);
         project->SelectAll();
         // A failed ASSERT returns only from this lambda, so the row would still go on to its
         // command. With several objects selected the head has to stay at 2500, and the next row
         // starts from there.
         ASSERT_TRUE(project->HasMultiSelect());
       },
       [&] { editor->actGoToFirstFrameExecute(Qt::ShiftModifier); }, 2500},
      {"object's end, none selected", [&] { editor->SetSelectedObject(nullptr, true); },
       [&] { editor->actGoToLastFrameExecute(Qt::ShiftModifier); }, 2500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Set();
    c.Do();
    EXPECT_EQ(tl->PlayHead, c.Head);
    EXPECT_EQ(project->TimePosition(), c.Head);
    // The row names matter here: only "next object" and "previous object" have this ending, so
    // renaming a row can switch the check on or off.
    if (QString::fromLatin1(c.Name).endsWith(QLatin1String(" object"))) {
      EXPECT_EQ(project->SelectedObject, project);  // the project came back without a selection
    }
  }
  // a step stops playback first
  editor->SetPlayHead(0);
  editor->Play();
  ASSERT_TRUE(editor->PlayerRunning());
  editor->actGoToNextFrameExecute({});
  EXPECT_FALSE(editor->PlayerRunning());
}

TEST_F(TNavigationCommandsTest, CanvasZoomStepsByTensAsTheUsersEditAndTimelineZoomByOne) {
  TKGPEditEx* zoom = editor->panelPlayer->EdZoom;
  zoom->Animate = false;
  // The results fit dropping to the ten below and then moving by ten: 115 goes to 120 or 100, and
  // 195 to 200. The value is held between 10 and 200, so 15 going out gives 10, not 0.
  struct TCase {
    double From;
    const char* Command;
    bool Enabled;
    double To;
  } cases[] = {{115, "actCanvasZoomIn", true, 120},   {115, "actCanvasZoomout", true, 100},
               {115, "actCanvasZoom100", true, 100},  {100, "actCanvasZoom100", false, 100},
               {200, "actCanvasZoomIn", false, 200},  {195, "actCanvasZoomIn", true, 200},
               {200, "actCanvasZoomout", true, 190},  {10, "actCanvasZoomout", false, 10},
               {15, "actCanvasZoomout", true, 10},    {10, "actCanvasZoomIn", true, 20}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Command << " at " << c.From);
    zoom->SetValue(c.From);
    // The edit holds percent and the project a factor, 115 against 1.15, so both are set to the
    // same start. Modified is cleared last, so that only the command could set it again.
    project->InterfaceOptions.DesignScale = float(c.From / 100);
    project->SetModified(false);
    EXPECT_EQ(Enabled(c.Command), c.Enabled);
    // run also where the menu would not: it stays within the bounds
    Action(c.Command)->setEnabled(true);
    // trigger() does nothing on a disabled action, so without the line above the rows at a bound
    // would pass without running the command.
    Action(c.Command)->trigger();
    EXPECT_DOUBLE_EQ(zoom->Value(), c.To);
    EXPECT_FLOAT_EQ(project->InterfaceOptions.DesignScale, float(c.To / 100));
    // a view setting: no change of the project, whether it moved or not
    EXPECT_FALSE(project->Modified());
    EXPECT_FALSE(zoom->KEdit()->Modified);
  }

  TKTrackBar* bar = editor->panelTimeline->edZoomTimeline;
  // PixelPF follows the bar by one for each step: 4 to 5, then two steps out to 3. At the maximum
  // a direct call leaves the value alone.
  bar->SetValue(4);
  editor->actTimelineZoomInExecute();
  EXPECT_EQ(bar->Value(), 5);
  EXPECT_EQ(tl->PixelPF, 5);
  editor->actTimelineZoomOutExecute();
  editor->actTimelineZoomOutExecute();
  EXPECT_EQ(tl->PixelPF, 3);
  bar->SetValue(bar->maximum());
  EXPECT_FALSE(Enabled("actTimelineZoomIn"));
  editor->actTimelineZoomInExecute();
  EXPECT_EQ(bar->Value(), bar->maximum());
}

TEST_F(TNavigationCommandsTest, GroupedPropertiesTogglesTheLayoutAndShowsTheObjectAgain) {
  TLayoutPages pages;
  // pages is a local object, so the fixture's own Pages have to be put back before the test ends.
  SetPropertyPages(&pages);
  TKObject* o = Bar(0, 3000);
  editor->SetSelectedObject(o, true);
  editor->UpdateActions();
  QAction* grouped = Action("actGroupedProperties");
  // Only 0 turns into 1; both 1 and the out-of-range 5 turn into 0, so a strange stored value ends
  // in a valid layout.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 0}, {5, 0}};
  for (auto [from, to] : cases) {
    SCOPED_TRACE(from);
    Settings.PropertiesLayout = from;
    pages.Layouts.clear();
    const int shown = pages.Shown;
    // A value other than -1, so that the reset by the command can be seen.
    o->LastIndexShowProperties = 7;
    grouped->trigger();
    EXPECT_EQ(Settings.PropertiesLayout, to);
    EXPECT_EQ(grouped->isChecked(), to == 1);
    ASSERT_EQ(pages.Layouts.size(), 1u);
    EXPECT_EQ(pages.Layouts[0], std::make_pair(to, otBase));
    EXPECT_EQ(o->LastIndexShowProperties, -1);
    EXPECT_EQ(pages.Shown, shown + 1);
  }
  // the floating inspector keeps its state
  const bool floating = Action("actFloatingInspector")->isChecked();
  Action("actFloatingInspector")->trigger();
  EXPECT_EQ(Action("actFloatingInspector")->isChecked(), floating);
  SetPropertyPages(&Pages);
}

TEST_F(TNavigationCommandsTest, TheMuteButtonAndTheCommandToggleOnce) {
  TKGlyphButton* mute = editor->panelPlayer->btnMuteSound;
  ASSERT_FALSE(mute->isChecked());
  editor->UpdateActions();
  QTest::mouseClick(mute, Qt::LeftButton);
  // If the click toggled the button and also ran the command's toggle, the two would cancel out
  // and the button would be up again.
  EXPECT_TRUE(mute->isChecked());
  EXPECT_EQ(mute->GlyphIndex(), giMuted);
  // The action's check mark is brought in line with the button by this refresh, so it comes before
  // each look at the mark.
  editor->UpdateActions();
  EXPECT_TRUE(Action("actMuteSound")->isChecked());
  Action("actMuteSound")->trigger();
  EXPECT_FALSE(mute->isChecked());
  EXPECT_EQ(mute->GlyphIndex(), giSound);
  editor->UpdateActions();
  EXPECT_FALSE(Action("actMuteSound")->isChecked());
}

}  // namespace
