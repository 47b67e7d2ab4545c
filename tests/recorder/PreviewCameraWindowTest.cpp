/*
 * Drives the webcam preview window without a recorder or a camera. A fake host supplies the
 * session state, the frame and the capture rectangle, and the global settings supply the overlay's
 * scale, position and margins. A test changes these inputs, has the window take them over, mostly
 * through UpdateState, and then checks its geometry, visibility, input flag or painted picture.
 * Animations run on a manual clock, so the bounds halfway through a move can be checked without
 * waiting.
 */
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include "PreviewCameraFixture.h"
#include "PreviewCameraHost.h"
#include "foundation/UKSettings.h"
#include "recorder/UKPreviewCameraGeometry.h"
#include "recorder/UKPreviewCameraPaint.h"
#include "uikit/IKAnimation.h"

using namespace preview;

namespace {

// The window is given the host's address, so a test can change a field of Host at any time and the
// window sees it at its next query. The settings start from the defaults in each test, with a 640
// × 480 camera and an overlay of 320 × 240.
class PreviewCameraWindowTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    ASSERT_TRUE(GraphicsUp());
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    Settings.CameraWidth = 640;
    Settings.CameraHeight = 480;
    Settings.CameraOverlayScale = 4;
    Settings.CameraOverlayPosition = 1;
    Settings.CameraOverlayMarginX = 10;
    Settings.CameraOverlayMarginY = 20;
    Settings.CameraOverlayMask = 0;
    // From here an animation moves on only when a test calls Advance; real time has no effect.
    AnimationThread()->SetManualClock(true);
    Window = std::make_unique<TpreviewCamera>();
    Window->SetHost(&Host);
  }
  void TearDown() override {
    // The window goes first, while the clock is still manual, so no animation step can run on it
    // during the teardown.
    Window.reset();
    AnimationThread()->StopAll();
    AnimationThread()->SetManualClock(false);
    TTempHomeTest::TearDown();
  }
  // Tells whether mouse input passes through the window. Once a native window exists it must carry
  // the same flag as the widget, as the two can differ when only one of them is changed.
  bool ClickThrough() const {
    const bool flag = Window->windowFlags().testFlag(Qt::WindowTransparentForInput);
    if (Window->windowHandle()) {
      EXPECT_EQ(Window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput), flag);
    }
    return flag;
  }
  // Sends the event straight to the widget, past the window system, so it arrives even when the
  // window is click-through. The local position is worked out from where the window is now, which
  // matters in a drag, where each move shifts it.
  void Mouse(QEvent::Type AType, QPoint AGlobal, Qt::MouseButtons AButtons) {
    QMouseEvent e(AType, QPointF(AGlobal - Window->pos()), QPointF(AGlobal),
                  AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, AButtons, Qt::NoModifier);
    QCoreApplication::sendEvent(Window.get(), &e);
  }
  TFakePreviewHost Host;
  std::unique_ptr<TpreviewCamera> Window;
};

}  // namespace

TEST_F(PreviewCameraWindowTest, StateFollowsTheSession) {
  struct Case {
    const char* Name;
    bool Direct, Screen;
    int Position;
    QRect Bounds;
    bool Through;
  };
  // The capture rectangle runs from (100, 50) to (740, 530). Top-left with margins 10 and 20 gives
  // (110, 70); bottom-right gives 740 − 10 − 320 = 410 and 530 − 20 − 240 = 270. A free window
  // stays at (7, 9), where the loop puts it, and only its size is set.
  const Case cases[] = {
      {"project: plain preview, free", false, true, 1, QRect(7, 9, 320, 240), false},
      {"direct, top-left: placed, click-through", true, true, 1, QRect(110, 70, 320, 240), true},
      {"direct, bottom-right", true, true, 5, QRect(410, 270, 320, 240), true},
      {"direct, custom: free", true, true, 0, QRect(7, 9, 320, 240), false},
      {"direct without the screen: free, not placed", true, false, 1, QRect(7, 9, 320, 240), false},
  };
  for (const bool shown : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << (shown ? " (shown)" : ""));
      Host.Direct = c.Direct;
      Host.Screen = c.Screen;
      Settings.CameraOverlayPosition = c.Position;
      Window->move(7, 9);
      Window->UpdateState();
      // Forced, because the project case would otherwise depend on the CameraPreview setting.
      if (shown) Window->ShowAnimate(true);
      EXPECT_EQ(Window->geometry(), c.Bounds);
      EXPECT_EQ(Window->CanMove(), !c.Through);
      EXPECT_EQ(ClickThrough(), c.Through);
      // Following the capture rectangle only while it may not be dragged.
      Window->move(7, 9);
      Window->TryReposition();
      EXPECT_EQ(Window->pos(), c.Through ? c.Bounds.topLeft() : QPoint(7, 9));
    }
  }
  EXPECT_TRUE(Window->isVisible());
}

TEST_F(PreviewCameraWindowTest, ShownWhereTheSessionWantsIt) {
  struct Case {
    const char* Name;
    bool Recorder, Direct, Preview, Force, Shown;
  };
  const Case cases[] = {
      {"direct", true, true, false, false, true},
      {"project with preview on", true, false, true, false, true},
      {"project with preview off", true, false, false, false, false},
      {"project, forced", true, false, false, true, true},
      {"no recorder", false, true, true, false, false},
      {"no recorder, forced", false, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts hidden, so a window left over from the case before can't pass for one shown
    // by this call.
    Window->HideAnimate();
    Host.Recorder = c.Recorder;
    Host.Direct = c.Direct;
    Settings.CameraPreview = c.Preview;
    Window->ShowAnimate(c.Force);
    EXPECT_EQ(Window->isVisible(), c.Shown);
  }
  // "Hide" hides it for now and leaves the setting.
  Settings.CameraPreview = true;
  // Still visible from the last case above, which forced it.
  ASSERT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->Hide1->text(), QStringLiteral("Hide"));
  Window->Hide1->trigger();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_TRUE(Settings.CameraPreview);
}

TEST_F(PreviewCameraWindowTest, FitAnimatesThereAndBack) {
  Window->UpdateState();
  const QRect start = Window->geometry();
  ASSERT_EQ(start, QRect(110, 70, 320, 240));
  Window->MoveAnimate();
  EXPECT_TRUE(Window->MoveWorking());
  EXPECT_TRUE(Window->ScaleToFit);
  // The bounds before the fit are kept here; the way back further down takes them as its target.
  EXPECT_EQ(Window->ScaleFrom, start);
  // The 640 × 480 camera fits the 640 × 480 capture rectangle, centred.
  const QRect fit = PreviewFitBoundsOf(640, 480, Host.Capture);
  EXPECT_EQ(Window->ScaleTo, fit);
  AnimationThread()->Advance(0.15);
  const QRect middle = Window->geometry();
  EXPECT_NE(middle, start);
  EXPECT_NE(middle, fit);
  // Ease-in: at half time the window has come less than half the way.
  EXPECT_LT(middle.width() - start.width(), (fit.width() - start.width()) / 2);
  // A second toggle while it runs does nothing.
  Window->MoveAnimate();
  EXPECT_TRUE(Window->ScaleToFit);
  EXPECT_EQ(Window->ScaleTo, fit);
  // With the 0.15 before, the clock is now past the end of the animation, and the window must
  // stand exactly on its target.
  AnimationThread()->Advance(0.3);
  EXPECT_FALSE(Window->MoveWorking());
  EXPECT_EQ(Window->geometry(), fit);
  // Fitted, the size and place follow the capture rectangle.
  Window->UpdateState();
  EXPECT_EQ(Window->geometry(), fit);

  Window->MoveAnimate();
  EXPECT_FALSE(Window->ScaleToFit);
  EXPECT_EQ(Window->ScaleTo, start);
  AnimationThread()->Advance(0.5);
  EXPECT_EQ(Window->geometry(), start);

  // Returning with an empty start keeps the bounds.
  Window->ScaleToFit = true;
  Window->ScaleFrom = QRect();
  Window->MoveAnimate();
  AnimationThread()->Advance(0.5);
  EXPECT_EQ(Window->geometry(), start);
  EXPECT_FALSE(Window->ScaleToFit);
}

TEST_F(PreviewCameraWindowTest, DragMovesOnlyAFreeWindow) {
  Settings.CameraOverlayPosition = 0;
  Window->move(200, 100);
  Window->UpdateState();
  // The press lies (10, 10) inside the window at (200, 100). That offset is kept, so the last
  // pointer position (250, 140) puts the window at (240, 130), whatever the moves in between.
  Mouse(QEvent::MouseButtonPress, {210, 110}, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {240, 150}, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {250, 140}, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {250, 140}, Qt::NoButton);
  EXPECT_EQ(Window->pos(), QPoint(240, 130));
  EXPECT_FALSE(Window->Dragging());
  // The second press of a double click starts no drag.
  Mouse(QEvent::MouseButtonDblClick, {250, 140}, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {300, 300}, Qt::LeftButton);
  EXPECT_EQ(Window->pos(), QPoint(240, 130));
  // Placed on the capture rectangle: no drag.
  Settings.CameraOverlayPosition = 1;
  Window->UpdateState();
  const QPoint placed = Window->pos();
  // The event reaches the widget in spite of the click-through flag, so the window itself has to
  // refuse the drag.
  Mouse(QEvent::MouseButtonPress, placed + QPoint(5, 5), Qt::LeftButton);
  Mouse(QEvent::MouseMove, placed + QPoint(50, 50), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, placed + QPoint(50, 50), Qt::NoButton);
  EXPECT_EQ(Window->pos(), placed);
}

TEST_F(PreviewCameraWindowTest, PaintsTheLatestFrameAndNothingBeforeIt) {
  Host.Direct = true;
  Settings.CameraOverlayPosition = 0;
  Window->UpdateState();
  Window->ShowAnimate(false);
  // Before the first frame: nothing drawn, no failure.
  Window->CreateBitmaps();
  EXPECT_FALSE(Window->PaintCamera());
  // Makes the widget run its paint event while there is still no frame.
  Window->grab();
  Host.Frame = Quadrants(640, 480);
  Window->CreateBitmaps();
  ASSERT_TRUE(Window->PaintCamera());
  // The picture has the window's size, not that of the 640 × 480 frame.
  ASSERT_EQ(Window->Picture().size(), QSize(320, 240));
  EXPECT_TRUE(Near(Straight(Window->Picture(), 5, 5), kTL));
  // The frame size changing mid-session.
  Host.Frame = Quadrants(160, 90);
  // No new bitmaps are made for the smaller frame. The point (314, 234) lies outside 160 × 90, so
  // it shows the bottom-right colour only if the frame is scaled up to the window.
  ASSERT_TRUE(Window->PaintCamera());
  EXPECT_TRUE(Near(Straight(Window->Picture(), 314, 234), kBR));
  // The session's end lets the background go.
  Window->CleanUpBackgroundMemory();
  EXPECT_FALSE(Window->Painter().HasBackground());
}

TEST_F(PreviewCameraWindowTest, PositionFromAnEarlierSessionOnlyOnAScreen) {
  Window->move(30, 40);
  // An empty rectangle, as when no position was stored, leaves the window where it is.
  Window->RestorePosition(TRect{});
  EXPECT_EQ(Window->pos(), QPoint(30, 40));
  // This one has a proper size of 320 × 240 but lies far off any screen, where the user could not
  // reach the window.
  Window->RestorePosition(TRect{-100000, -100000, -99680, -99760});
  EXPECT_EQ(Window->pos(), QPoint(30, 40));
  Window->RestorePosition(TRect{50, 60, 370, 300});
  EXPECT_EQ(Window->pos(), QPoint(50, 60));
}
