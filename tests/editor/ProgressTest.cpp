/*
 * Drives the progress form and the waiting note on a tick count and an animation clock that the
 * tests move by hand. Execute runs the given work while the form is up, so most checks sit inside
 * that callback, and the checks after it see what is left for the caller. To get an estimate, a
 * test moves Now and then calls SetProgress, which reads it through the form's TickCount. The
 * settings are reset for each test because the last step is read back from them.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "TestSupport.h"
#include "editor/UKProgress.h"
#include "editor/UKWaiting.h"
#include "foundation/UKUtils.h"
#include "uikit/IKAnimation.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

namespace {

class ProgressTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    FirstInstance = true;
    // On the manual clock a running step's icon turns only when a test calls Advance, so the
    // angles checked do not depend on real time.
    AnimationThread()->SetManualClock(true);
    Form = std::make_unique<TkProgressForm>();
    // Now is read at each call, so a new value counts from the next SetProgress on.
    Form->TickCount = [this] { return Now; };
  }
  void TearDown() override {
    // Members are destroyed in reverse order, Now before Form, so the form is destroyed here while
    // the counter its TickCount reads still exists.
    Form.reset();
    AnimationThread()->StopAll();
    TTempHomeTest::TearDown();
  }
  QString LastStep() const { return Settings.LastStep.Get(); }

  std::unique_ptr<TkProgressForm> Form;
  uint32_t Now = 500000;
};

}  // namespace

TEST_F(ProgressTest, ARunShowsTheActionAndClosesWhenTheWorkReturns) {
  QWidget other;
  other.show();
  bool ran = false;
  // The work has run by the time Execute returns; the check of ran follows without any waiting.
  EXPECT_TRUE(Form->Execute(QStringLiteral("Loading..."), [&] {
    ran = true;
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Loading..."));
    EXPECT_EQ(Form->lbprogress->Value(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{Form->img1, Form->img2, Form->img3, Form->lbstep1, Form->lbstep2,
                                                      Form->lbStep3, Form->lbRemaining})
      EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // Other windows are disabled for the length of the run, while the form stays enabled so that
    // its Cancel button can be clicked.
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(Form->isEnabled());
    EXPECT_EQ(LastStep(), QStringLiteral("PF_Loading..._Execute"));
  }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(other.isEnabled());
  EXPECT_FALSE(Form->Canceled);
  EXPECT_FALSE(Form->Error);
  EXPECT_EQ(Form->Tag, 0);
  EXPECT_EQ(LastStep(), QStringLiteral("PF_Loading..._End"));
  // Accelerator marks of an action's caption do not show in the title.
  Form->Execute(QStringLiteral("Save &As"), [&] { EXPECT_EQ(Form->windowTitle(), QStringLiteral("Save As")); });
  // The last step keeps the caption as given, ampersand included; the mark is taken out for the
  // title alone.
  EXPECT_EQ(LastStep(), QStringLiteral("PF_Save &As_End"));
}

TEST_F(ProgressTest, StepsShowTheirRowsAndTurnFromRunningToDone) {
  Form->Execute(QStringLiteral("Export"), [&] {
    // An empty text leaves its row hidden, here the second. The doubled ampersand is shown as a
    // single one.
    Form->InitSteps(QStringLiteral("Mixing audio"), QString(), QStringLiteral("Writing && closing"));
    EXPECT_TRUE(Form->lbstep1->isVisible());
    EXPECT_FALSE(Form->lbstep2->isVisible());
    EXPECT_TRUE(Form->lbStep3->isVisible());
    EXPECT_EQ(Form->lbStep3->text(), QStringLiteral("Writing & closing"));
    EXPECT_FALSE(Form->img1->isVisible());

    Form->StartStep(1);
    EXPECT_TRUE(Form->img1->isVisible());
    EXPECT_EQ(Form->img1->ImageIndex(), giStepRunning);
    AnimationThread()->Advance(0.25);
    EXPECT_GT(Form->img1->RotationAngle(), 0);
    Form->EndStep(1);
    EXPECT_EQ(Form->img1->ImageIndex(), giStepDone);
    EXPECT_EQ(Form->img1->RotationAngle(), 0);
    // Once the step is done, moving the clock must not turn the icon again: the rotation has
    // ended, not just been set back to 0.
    AnimationThread()->Advance(0.25);
    EXPECT_EQ(Form->img1->RotationAngle(), 0);
    // Steps count from 1 to 3. Numbers outside that range are ignored and bring up no icon.
    Form->StartStep(0);
    Form->StartStep(4);
    Form->EndStep(-1);
    EXPECT_FALSE(Form->img2->isVisible());
  });
  EXPECT_EQ(AnimationThread()->Count(), 0);
}

TEST_F(ProgressTest, RemainingTimeIsEstimatedFromTheElapsedShare) {
  struct Case {
    uint32_t Elapsed;
    int Value;
    const char* Text;  // nullptr: the line keeps its last state
    bool Shown;
  };
  // The remaining time is elapsed × (100 − value) / value: 3000 ms at 10 % gives 27000 ms, so 27
  // sec. 99000 ms at 99 % leaves 1000 ms, still shown, while 3000 ms at 80 % leaves 750 ms and
  // hides the line. Whole minutes drop the seconds.
  const Case cases[] = {
      {1500, 50, nullptr, false},  // too early for an estimate
      {10000, 50, "10 sec remaining", true},
      {3000, 10, "27 sec remaining", true},
      {12000, 100, nullptr, true},  // done: the line stays as it was
      {12000, 0, nullptr, true},
      {125000, 50, "2 min, 5 sec remaining", true},
      {180000, 50, "3 min remaining", true},
      {99000, 99, "1 sec remaining", true},
      {3000, 80, "", false},  // under a second
  };
  Form->Execute(QStringLiteral("Export"), [&] {
    const uint32_t start = Now;
    Form->InitSteps(QStringLiteral("Frames"), QString(), QString());
    QString last;
    // The order of the cases matters: a case without a text expects the line that the case before
    // it left.
    for (const Case& c : cases) {
      Now = start + c.Elapsed;
      Form->SetProgress(c.Value);
      if (c.Text) last = QString::fromUtf8(c.Text);
      EXPECT_EQ(Form->lbRemaining->text(), last) << c.Elapsed << " " << c.Value;
      EXPECT_EQ(Form->lbRemaining->isVisible(), c.Shown) << c.Elapsed << " " << c.Value;
    }
    // The tick counter wraps without upsetting the estimate.
    Now = uint32_t(-6000);
    // InitSteps starts the measurement afresh, 6000 ticks before the wrap. At 4000 the unsigned
    // difference is 10000 ms, and half done means 10 seconds to go.
    Form->InitSteps(QStringLiteral("Frames"), QString(), QString());
    Now = 4000;
    Form->SetProgress(50);
    EXPECT_EQ(Form->lbRemaining->text(), QStringLiteral("10 sec remaining"));
  });
}

TEST_F(ProgressTest, ProgressIsClampedAndIgnoredWhenHiddenOrCanceled) {
  Form->SetProgress(40);  // not running
  EXPECT_EQ(Form->lbprogress->Value(), 0);
  Form->Execute(QStringLiteral("Save"), [&] {
    // The last value, 35, is also what the bar must still show after Cancel, when the 90 is
    // ignored.
    for (const auto& [value, shown] : {std::pair{0, 0}, {100, 100}, {150, 100}, {-20, 0}, {35, 35}}) {
      Form->SetProgress(value);
      EXPECT_EQ(Form->lbprogress->Value(), shown) << value;
    }
    Form->btnCancel->click();
    EXPECT_TRUE(Form->Canceled);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Canceling..."));
    Form->SetProgress(90);
    EXPECT_EQ(Form->lbprogress->Value(), 35);
  });
  EXPECT_TRUE(Form->Canceled);  // read by the caller after the run
}

TEST_F(ProgressTest, TheCloseBoxAndEscapeOnlyAskTheWorkToStop) {
  Form->Execute(QStringLiteral("Open"), [&] {
    // Closing only sets Canceled and changes the title. The form stays up until the work returns,
    // so the work has to look at Canceled itself.
    Form->close();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->Canceled);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Canceling..."));
  });
  EXPECT_FALSE(Form->isVisible());
  Form->Execute(QStringLiteral("Open"), [&] {
    EXPECT_FALSE(Form->Canceled);  // cleared by every run
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &escape);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->Canceled);
  });
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(ProgressTest, AFailingWorkNeverEscapesAndCountsAsAnError) {
  QWidget other;
  other.show();
  // Execute returns true even when the work throws, whatever the type thrown; the caller learns of
  // the failure from Error alone.
  EXPECT_TRUE(Form->Execute(QStringLiteral("Export"), [] { throw std::runtime_error("disk full"); }));
  EXPECT_TRUE(Form->Error);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(other.isEnabled());
  EXPECT_EQ(LastStep(), QStringLiteral("PF_Export_End"));
  EXPECT_TRUE(Form->Execute(QStringLiteral("Export"), [] { throw 42; }));
  EXPECT_TRUE(Form->Error);
  // Missing work is accepted as an empty run, which also clears the Error of the run before.
  EXPECT_TRUE(Form->Execute(QStringLiteral("Export"), nullptr));
  EXPECT_FALSE(Form->Error);
}

TEST_F(ProgressTest, ARunInsideARunKeepsTheOuterForm) {
  bool inner = false;
  Form->Execute(QStringLiteral("Open"), [&] {
    // The inner work is run, but the inner call neither changes the title nor hides the form when
    // it ends.
    Form->Execute(QStringLiteral("Nested"), [&] { inner = true; });
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Open"));
  });
  EXPECT_TRUE(inner);
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(ProgressTest, ProgressFormScreenshot) {
  ASSERT_TRUE(ApplyApplicationStyle());
  Form->Execute(QStringLiteral("Export"), [&] {
    const uint32_t start = Now;
    Form->InitSteps(QStringLiteral("Mixing audio"), QStringLiteral("Rendering video"), QStringLiteral("Writing file"));
    Form->StartStep(1);
    Form->EndStep(1);
    Form->StartStep(2);
    AnimationThread()->Advance(0.3);
    // 12 seconds for 40 % leave 12 × 60 / 40 = 18 seconds.
    Now = start + 12000;
    Form->SetProgress(40);
    EXPECT_EQ(Form->lbRemaining->text(), QStringLiteral("18 sec remaining"));
    EXPECT_TRUE(Form->grab().save(TestOutputFolder() + QStringLiteral("/progress-form.png")));
  });
}

TEST_F(ProgressTest, WaitingNoteShowsOnTopWithAFreshInfoLine) {
  ASSERT_TRUE(ApplyApplicationStyle());
  TKWaiting waiting;
  EXPECT_EQ(waiting.windowTitle(), QStringLiteral("Orlendra"));
  EXPECT_EQ(waiting.lbtext->text(), QStringLiteral("Please wait"));
  // Set before Execute to show that Execute empties the info line.
  waiting.UpdateInfo(QStringLiteral("old"));
  waiting.Execute();
  EXPECT_TRUE(waiting.isVisible());
  EXPECT_TRUE(waiting.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(waiting.lbinfo->text().isEmpty());
  waiting.UpdateInfo(QStringLiteral("Scanning devices: Mic & Cam"));
  EXPECT_EQ(waiting.lbinfo->text(), QStringLiteral("Scanning devices: Mic & Cam"));
  EXPECT_TRUE(waiting.grab().save(TestOutputFolder() + QStringLiteral("/waiting.png")));
  waiting.close();
  EXPECT_FALSE(waiting.isVisible());
}
