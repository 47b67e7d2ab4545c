// The panel after preview playback: the frames stand still while the clock runs, and once it stops,
// however it stops, they show the keyframe under the playhead, so that an edit goes where the scene
// shows it.

#include "PanelFixture.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKTimeline.h"
#include "media/UTimelinePlayer.h"
#include "panel/UKFramePropPlacement.h"
#include "panel/UKFramePropSketch.h"
#include "panel/UKFramePropTransition.h"
#include "properties/UKPropPlacement.h"
#include "tests/support/StopwatchClock.h"
#include "uikit/UKWidgets.h"

namespace {

class TPanelAfterPlaybackTest : public TPanelObjectTest {
protected:
  void TearDown() override {
    if (editor) editor->Stop();
    TPanelObjectTest::TearDown();
  }
  // The window's preview clock on the test's stopwatch.
  void UseTestClock() {
    editor->Player = std::make_unique<TTimelinePlayer>([this](int V) { editor->PlayerProcedure(V); },
                                                       [this](int V) { editor->PlayerEndPlay(V); },
                                                       std::make_unique<TTestClock>(Time));
  }
  // Moves the stopwatch to AMs once the clock waits for a frame, and waits for the playhead.
  bool ClockTo(double AMs, int AHead) {
    if (!WaitFor([&] { return Time->WaitingFor() >= 0 || !editor->PlayerRunning(); })) return false;
    Time->Set(AMs);
    return WaitFor([&] { return editor->Timeline->PlayHead >= AHead || !editor->PlayerRunning(); });
  }
  // Runs the clock past every end and waits until the end has stopped playback.
  bool PlayOut() {
    if (!WaitFor([&] { return Time->WaitingFor() >= 0 || !editor->PlayerRunning(); })) return false;
    Time->Set(1e9);
    return WaitFor([&] { return !editor->PlayerRunning(); });
  }
  TKPropPlacement* KeyframePlacement(size_t AIndex) const {
    return object->Transformations()[AIndex].Properties->Get<TKPropPlacement>(ptPlacement);
  }

  std::shared_ptr<TTestTime> Time = std::make_shared<TTestTime>();

  // The ways playback stops, each from the first keyframe into the second.
  enum TWay { wEnd, wStopButton, wTransitionEnd, wTransitionAgain, wSketchEnd };
  void PlayAndStop(TWay AWay) {
    switch (AWay) {
      case wEnd:
        editor->Play();
        ASSERT_TRUE(PlayOut());
        break;
      case wStopButton:
        editor->Play();
        ASSERT_TRUE(ClockTo(3000, 3000));
        ASSERT_TRUE(editor->PlayerRunning());
        editor->panelPlayer->btnPlay->click();
        ASSERT_FALSE(editor->PlayerRunning());
        break;
      case wTransitionEnd:
      case wTransitionAgain: {
        auto* f = Frame<TFramePropTransition>(ptTrOut);
        ASSERT_TRUE(f);
        f->btnPlay->click();
        ASSERT_TRUE(editor->PlayerRunning());
        if (AWay == wTransitionEnd) {
          ASSERT_TRUE(PlayOut());
        } else {
          ASSERT_TRUE(ClockTo(300, object->TimeEnd() - 200));
          f->btnPlay->click();
          ASSERT_FALSE(editor->PlayerRunning());
        }
        break;
      }
      case wSketchEnd: {
        auto* f = Frame<TFramePropSketch>(ptSketch);
        ASSERT_TRUE(f);
        // a drawing of a second, past the second keyframe
        f->edDrawTime->SetValue(1000);
        f->btnPlay->click();
        ASSERT_TRUE(editor->PlayerRunning());
        ASSERT_TRUE(PlayOut());
        break;
      }
    }
  }
};

TEST_F(TPanelAfterPlaybackTest, HoweverPlaybackStopsTheFramesShowTheKeyframeUnderThePlayhead) {
  struct TCase {
    const char* Name;
    TKObjectType Kind;
    int Keyframe;  // ms from the object's start
    TWay Way;
  };
  const TCase cases[] = {
      {"the end of the project", otShape, 2150, wEnd},
      {"the Stop button", otShape, 2150, wStopButton},
      {"the end of the transition frame's Play", otShape, 2150, wTransitionEnd},
      {"the transition frame's Play pressed again", otShape, 2150, wTransitionAgain},
      {"the end of the sketch frame's Play", otSketch, 250, wSketchEnd},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // a window of its own for each way
    editor.reset();
    Panel = std::make_unique<TKPropertiesPages>();
    SetPropertyPages(Panel.get());
    Start([&](TKProject* P) { return c.Kind == otSketch ? P->AddSketch() : P->AddShape(); });
    UseTestClock();
    // a second keyframe at half opacity; the playhead in the first
    object->AddNewTransformation(c.Keyframe);
    ASSERT_EQ(object->Transformations().size(), 2u);
    KeyframePlacement(1)->SetOpacity(0.5f);
    editor->SetPlayHead(100);
    Select(object);
    auto* placement = Frame<TFramePropPlacement>(ptPlacement);
    ASSERT_TRUE(placement);
    ASSERT_EQ(placement->edOpacity->Value(), 100);
    const QString first = Name(c.Kind)->lbinfo->text();

    PlayAndStop(c.Way);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(editor->PlayerRunning());
    ASSERT_GE(editor->Timeline->PlayHead, object->TimeStart() + c.Keyframe);
    ASSERT_LE(editor->Timeline->PlayHead, object->TimeEnd());
    ASSERT_EQ(object->TransformationsIndex(), 1);
    // the second keyframe's time frame and opacity
    EXPECT_NE(Name(c.Kind)->lbinfo->text(), first);
    EXPECT_EQ(Name(c.Kind)->lbinfo->text(), object->GetCurrentIndexTimeSpan());
    EXPECT_EQ(placement->edOpacity->Value(), 50);
    // an edit goes into the keyframe the scene shows
    Type(placement->edOpacity->KEdit(), QStringLiteral("10"));
    EXPECT_FLOAT_EQ(KeyframePlacement(1)->Opacity(), 0.1f);
    EXPECT_FLOAT_EQ(KeyframePlacement(0)->Opacity(), 1.f);
    editor->Stop();
  }
}

}  // namespace
