/*
 * Drives the collapsible panel and the numeric edit with its track bar through synthetic mouse and
 * key events, and checks values, heights, angles and change events. The fixture puts the shared
 * animation clock in manual mode, so an animation started by a click or a value moves on only when
 * Run advances it. A check placed before Run therefore sees the starting state, one after a short
 * Run a state midway, and one after a longer Run the end. Controls parented to Host are owned by
 * the test body and are gone before TearDown deletes Host.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "TestSupport.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

namespace {

// A negative x stands for the widget's centre, which is why the default is {-1, -1}. sendEvent
// delivers at once, so the handlers have run when Click returns. The events go straight to
// AWidget, without a search for the widget under the pointer.
void Click(QWidget* AWidget, QPoint APos = {-1, -1}) {
  if (APos.x() < 0) APos = AWidget->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, APos, AWidget->mapToGlobal(APos), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(AWidget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, APos, AWidget->mapToGlobal(APos), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(AWidget, &release);
}

void Key(QWidget* AWidget, int AKey, const QString& AText = QString()) {
  QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
  QApplication::sendEvent(AWidget, &press);
  QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier, AText);
  QApplication::sendEvent(AWidget, &release);
}

// Selecting everything first lets the first character replace the old content. Characters other
// than digits are sent with the key code of the period, so AText should hold just digits and
// points: "12.5" becomes the keys 1, 2, period, 5.
void Type(TKSpinEdit* AEdit, const QString& AText) {
  AEdit->selectAll();
  for (const QChar c : AText) Key(AEdit, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_Period, QString(c));
}

class PanelControlsTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    AnimationThread()->SetManualClock(true);
    // The controls live inside a window, as in the frames.
    Host = std::make_unique<QWidget>();
    Host->resize(400, 400);
    Host->show();
  }
  void TearDown() override {
    // Running animations go before the widgets they move. The pixels per inch are global state
    // that the layout test changes, so they return to 96 for the next test.
    AnimationThread()->StopAll();
    Host.reset();
    SetScreenPPI(96);
    TTempHomeTest::TearDown();
  }
  std::unique_ptr<QWidget> Host;
  static void Run(double ASeconds) { AnimationThread()->Advance(ASeconds); }
};

}  // namespace

// ---- Collapsible group panel --------------------------------------------------------------------

TEST_F(PanelControlsTest, PanelStartsCollapsedAndCannotExpandUnchecked) {
  TKGPPanelEx panel(Host.get());
  panel.resize(300, 25);
  EXPECT_EQ(panel.height(), 25);
  EXPECT_FALSE(panel.Expanded());
  EXPECT_FALSE(panel.Checked());
  EXPECT_EQ(panel.KHeader()->objectName(), QStringLiteral("Header"));
  EXPECT_EQ(panel.KCheckBox()->objectName(), QStringLiteral("CheckBox"));

  panel.SetExpanded(true);
  EXPECT_FALSE(panel.Expanded());
  EXPECT_EQ(panel.height(), panel.HeightCompact);

  panel.SetChecked(true);  // by code: no OnChange, no animation
  int changes = 0;
  panel.OnChange = [&](QObject*) { ++changes; };
  // Expanding by code takes effect at once: full height 100 and the glyph at 90 degrees with no
  // clock step, no change event and no animation left to run.
  panel.SetExpanded(true);
  EXPECT_TRUE(panel.Expanded());
  EXPECT_EQ(panel.height(), 100);
  EXPECT_EQ(panel.KExpandButton()->RotationAngle(), 90);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(AnimationThread()->Count(), 0);
}

TEST_F(PanelControlsTest, CheckingTheBoxOpensThePanelWithOneChangeEvent) {
  TKGPPanelEx panel(Host.get());
  panel.resize(300, 25);
  panel.HeightExpanded = 140;
  panel.show();
  int changes = 0;
  bool expandedSeen = false;
  // Captures the state inside the handler: the panel has to report Expanded and Checked already
  // while its height is still 25. The cast relies on the sender being the panel itself.
  panel.OnChange = [&](QObject* ASender) {
    ++changes;
    expandedSeen = static_cast<TKGPPanelEx*>(ASender)->Expanded() && panel.Checked();
  };
  Click(panel.KCheckBox());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(expandedSeen);  // before the height moves
  EXPECT_EQ(panel.height(), 25);
  Run(0.1);
  EXPECT_GT(panel.height(), 25);
  EXPECT_LT(panel.height(), 140);
  Run(0.3);
  EXPECT_EQ(panel.height(), 140);
  EXPECT_EQ(panel.KExpandButton()->RotationAngle(), 90);
  EXPECT_TRUE(panel.Expanded());
  EXPECT_EQ(panel.KHeader()->FillColor, clWindow);

  // Unchecking closes it, also when the closing is interrupted by checking again.
  Click(panel.KCheckBox());
  // Only 0.05 s into the closing the box is checked again. Each of the two clicks raises its own
  // event, so the count goes from 1 to 3, and the new opening must win over the unfinished
  // closing.
  Run(0.05);
  Click(panel.KCheckBox());
  EXPECT_EQ(changes, 3);
  Run(0.4);
  EXPECT_EQ(panel.height(), 140);
  EXPECT_TRUE(panel.Expanded());
  Click(panel.KCheckBox());
  Run(0.4);
  EXPECT_EQ(panel.height(), 25);
  EXPECT_FALSE(panel.Expanded());
  EXPECT_EQ(panel.KHeader()->FillColor, clBtnFace);
  EXPECT_EQ(panel.FrameColorAlpha, 30);
}

TEST_F(PanelControlsTest, TheExpandGlyphReversesARunningAnimationFromWhereItIs) {
  TKGPPanelEx panel(Host.get());
  panel.resize(300, 25);
  // Checked by code and before OnChange is set, so reported holds only what the glyph clicks
  // raise.
  panel.SetChecked(true);
  QList<bool> reported;
  panel.OnChange = [&](QObject*) { reported << panel.Expanded(); };
  panel.show();
  Click(panel.KExpandButton());
  Run(0.1);
  // The halfway state is the reference for the reversal. A collapse that began at the full 100
  // instead of the current height could still be above midHeight after one step of 16 ms.
  const int midHeight = panel.height();
  const int midAngle = panel.KExpandButton()->RotationAngle();
  ASSERT_GT(midHeight, 25);
  ASSERT_LT(midHeight, 100);
  Click(panel.KExpandButton());  // collapse from here
  Run(0.016);
  EXPECT_LE(panel.height(), midHeight);
  EXPECT_LE(panel.KExpandButton()->RotationAngle(), midAngle);
  Run(0.05);
  Click(panel.KExpandButton());  // and open again before it is closed
  Run(0.4);
  EXPECT_EQ(panel.height(), 100);
  EXPECT_EQ(panel.KExpandButton()->RotationAngle(), 90);
  EXPECT_TRUE(panel.Expanded());
  // Every change event told the state the click asked for.
  EXPECT_EQ(reported, (QList<bool>{true, false, true}));
}

TEST_F(PanelControlsTest, APanelWithoutCheckBoxCountsAsCheckedAndAlwaysShowsItsGlyph) {
  TKGPPanelEx panel(Host.get());
  panel.UseCheckBox = false;
  panel.resize(300, 25);
  panel.show();
  panel.Resize();
  EXPECT_FALSE(panel.KCheckBox()->isVisible());
  EXPECT_TRUE(panel.KExpandButton()->isVisible());
  EXPECT_TRUE(panel.Checked());
  EXPECT_EQ(AnimationThread()->Count(), 0);  // forcing the hidden box on starts nothing
  panel.SetExpanded(true);
  EXPECT_TRUE(panel.Expanded());
}

TEST_F(PanelControlsTest, TheResetGlyphShowsOnlyOnAnExpandedPanelWithAHandler) {
  TKGPPanelEx panel(Host.get());
  panel.resize(300, 25);
  panel.show();
  panel.SetChecked(true);
  panel.SetExpanded(true);
  EXPECT_FALSE(panel.KRefreshButton()->isVisible());
  int refreshes = 0;
  panel.OnRefresh = [&](QObject*) { ++refreshes; };
  EXPECT_FALSE(panel.KRefreshButton()->isVisible());  // until the next layout pass
  // OnRefresh is a plain field and assigning it triggers nothing; Resize is what looks at the
  // handler again and shows the glyph.
  panel.Resize();
  EXPECT_TRUE(panel.KRefreshButton()->isVisible());
  EXPECT_EQ(panel.KRefreshButton()->x(), 300 - 20 - 14);

  Click(panel.KRefreshButton());
  EXPECT_EQ(refreshes, 1);
  Run(0.1);
  EXPECT_GT(panel.KRefreshButton()->RotationAngle(), 0);
  Run(0.1);
  EXPECT_EQ(panel.KRefreshButton()->RotationAngle(), 0);  // back after the spin

  panel.SetExpanded(false);
  EXPECT_FALSE(panel.KRefreshButton()->isVisible());
}

TEST_F(PanelControlsTest, PanelHeightsScale) {
  TKGPPanelEx panel(Host.get());
  // A factor of 144 / 96 = 1.5 turns 25 into 37.5 and 100 into 150.
  panel.ChangeScale(144, 96);
  EXPECT_EQ(panel.HeightCompact, 38);  // 37.5 rounds up
  EXPECT_EQ(panel.HeightExpanded, 150);
}

TEST_F(PanelControlsTest, DestroyingAPanelDuringItsAnimationIsSafe) {
  auto panel = std::make_unique<TKGPPanelEx>(Host.get());
  panel->SetChecked(true);
  panel->show();
  Click(panel->KExpandButton());
  Run(0.05);
  // Deletes the panel 0.05 s into its expansion. The Run that follows would step an animation
  // whose target is gone unless the panel's end also took it off the shared thread, hence the
  // expected count of 0.
  panel.reset();
  Run(0.5);
  EXPECT_EQ(AnimationThread()->Count(), 0);
}

// ---- Numeric edit with track bar ----------------------------------------------------------------

namespace {

// An edit as the frames configure it: unit, default, snap window, presets.
std::unique_ptr<TKGPEditEx> MakeEdit(QWidget* AHost, const QString& AUnit, double ADefault, int ASnap,
                                     std::vector<int> APresets) {
  // The edit has both a Qt parent and a unique_ptr. That works because the pointer goes out of
  // scope first and the edit then leaves its parent's child list; deleting AHost earlier would
  // delete the edit twice.
  auto e = std::make_unique<TKGPEditEx>(AHost);
  e->resize(320, 25);
  e->SetUM(AUnit);
  e->DefaultValue = ADefault;
  e->SnapDelta = ASnap;
  e->SetSnapValues(APresets);
  e->show();
  return e;
}

}  // namespace

TEST_F(PanelControlsTest, DraggingSnapsToTheFirstListedPresetInReach) {
  auto e = MakeEdit(Host.get(), QStringLiteral("%"), 100, 5, {100, 95});
  e->SetMaxValue(200);
  int changes = 0;
  e->OnChange = [&](QObject*) { ++changes; };
  // 97 is 2 away from 95 and 3 from 100, both within the snap window of 5, and 100 wins because it
  // comes first in the list. The correction from 97 to 100 must not raise a second event.
  e->KTrackBar()->SetValue(97);  // as a drag would
  EXPECT_EQ(e->KTrackBar()->Value(), 100);
  EXPECT_DOUBLE_EQ(e->Value(), 100);
  EXPECT_DOUBLE_EQ(e->KEdit()->value(), 100);
  EXPECT_EQ(changes, 1);
  e->KTrackBar()->SetValue(150);  // out of every window
  EXPECT_EQ(e->KTrackBar()->Value(), 150);
  EXPECT_EQ(changes, 2);
}

TEST_F(PanelControlsTest, TypingNeverSnapsAndKeepsFractions) {
  auto e = MakeEdit(Host.get(), QStringLiteral("px"), 0, 5, {10});
  int changes = 0;
  e->OnChange = [&](QObject*) { ++changes; };
  e->KEdit()->setFocus();
  // 12.5 lies 2.5 from the preset 10 and would snap if typing were treated like a drag. The edit
  // keeps the fraction while the track bar, which holds whole numbers, shows 12.
  Type(e->KEdit(), QStringLiteral("12.5"));
  Key(e->KEdit(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(e->Value(), 12.5);
  EXPECT_EQ(e->KTrackBar()->Value(), 12);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(e->KEdit()->text(), QStringLiteral("12.5 px"));
}

TEST_F(PanelControlsTest, AValueSetByCodeGlidesThereQuietly) {
  auto e = MakeEdit(Host.get(), QStringLiteral("%"), 100, 5, {50, 80});
  int changes = 0;
  e->OnChange = [&](QObject*) { ++changes; };
  const int runs = AnimationThread()->Count();
  e->SetValue(50);  // the current value: nothing happens
  EXPECT_EQ(AnimationThread()->Count(), runs);

  // The track bar stays at 50 until the clock moves, then passes through the values up to 78, the
  // whole part of 78.6. The glide moves the same track bar a drag would, yet must neither snap nor
  // raise OnChange.
  e->SetValue(78.6);
  EXPECT_EQ(e->KTrackBar()->Value(), 50);
  Run(0.1);
  EXPECT_GT(e->KTrackBar()->Value(), 50);
  EXPECT_LT(e->KTrackBar()->Value(), 78);
  Run(0.3);
  EXPECT_EQ(e->KTrackBar()->Value(), 78);  // no snapping to 80 for a value set by code
  EXPECT_EQ(e->KTrackBar()->Tag, 0);
  EXPECT_EQ(changes, 0);
  // Shown and read back unchanged, the value does not drift to the track bar's whole number.
  EXPECT_DOUBLE_EQ(e->Value(), 78.6);
  EXPECT_EQ(e->KEdit()->text(), QStringLiteral("78.6 %"));
  e->KEdit()->setFocus();
  e->EditExit();
  EXPECT_DOUBLE_EQ(e->Value(), 78.6);
  EXPECT_EQ(changes, 0);

  // Without animation the track bar jumps; the user's next drag takes over again.
  e->Animate = false;
  e->SetValue(0.12345);
  EXPECT_EQ(e->KTrackBar()->Value(), 0);
  EXPECT_DOUBLE_EQ(e->Value(), 0.12345);
  // 30 is outside both snap windows, 45 to 55 and 75 to 85, so it stays as it is and raises the
  // first event of this test.
  e->KTrackBar()->SetValue(30);
  EXPECT_DOUBLE_EQ(e->Value(), 30);
  EXPECT_EQ(changes, 1);
  // Not a number compares unequal to everything, itself included, and has no place on the track;
  // it ends as 0.
  e->SetValue(std::nan(""));
  EXPECT_DOUBLE_EQ(e->Value(), 0);
  EXPECT_EQ(e->KTrackBar()->Value(), 0);
}

TEST_F(PanelControlsTest, PresetMenuCaptionsDefaultItemAndClamping) {
  auto e = MakeEdit(Host.get(), QStringLiteral(" %"), 100, 5, {10, 100, 250});
  ASSERT_NE(e->PopupMenu(), nullptr);
  const QList<QAction*> items = e->PopupMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("10  %"));  // the number, one blank, the unit text
  EXPECT_EQ(e->PopupMenu()->defaultAction(), items[1]);

  int changes = 0;
  e->OnChange = [&](QObject*) { ++changes; };
  e->PopupMenuClick(items[0]);
  EXPECT_DOUBLE_EQ(e->Value(), 10);
  EXPECT_EQ(changes, 1);
  e->PopupMenuClick(items[2]);  // beyond the range: the track bar stops at its end
  EXPECT_EQ(e->KTrackBar()->Value(), 100);
  EXPECT_DOUBLE_EQ(e->Value(), 100);
  EXPECT_EQ(changes, 2);
  e->PopupMenuClick(items[2]);  // no move, nothing raised
  EXPECT_EQ(changes, 2);
  QAction stranger;
  e->PopupMenuClick(&stranger);
  EXPECT_EQ(changes, 2);

  auto plain = MakeEdit(Host.get(), QStringLiteral("px"), 0, 5, {});
  EXPECT_EQ(plain->PopupMenu(), nullptr);
}

TEST_F(PanelControlsTest, EditLayoutFollowsTheScreensPixelsPerInch) {
  struct Case {
    int PPI, TrackWidth, TrackHeight, TrackTop, CaptionLeft;
  };
  for (const Case c : {Case{96, 111, 15, 5, 30}, Case{144, 167, 23, 7, 35}, Case{192, 222, 30, 8, 40}}) {
    SetScreenPPI(c.PPI);
    TKGPEditEx e;
    e.resize(400, 25);
    // The edit is never shown, and Qt holds back the resize event of a hidden widget, so the
    // layout pass is called directly.
    e.Resize();
    // QRect::right() is left + width - 1, so the added 1 gives the outer edge. The 20 pixels at
    // the right stay the same at each density, while the track width scales from 111 to 166.5,
    // rounded to 167, and to 222.
    EXPECT_EQ(e.KEdit()->geometry().right() + 1, 400 - 20) << c.PPI;
    EXPECT_EQ(e.KTrackBar()->width(), c.TrackWidth) << c.PPI;
    EXPECT_EQ(e.KTrackBar()->height(), c.TrackHeight) << c.PPI;
    EXPECT_EQ(e.KTrackBar()->y(), c.TrackTop) << c.PPI;
    EXPECT_EQ(e.KTrackBar()->x(), e.KEdit()->x() - c.TrackWidth - MulDiv(5, c.PPI, 96)) << c.PPI;
    EXPECT_EQ(e.KCaption()->x(), c.CaptionLeft) << c.PPI;
    EXPECT_EQ(e.KCaption()->geometry().right() + 1, e.KTrackBar()->x() - MulDiv(5, c.PPI, 96)) << c.PPI;
  }
}

TEST_F(PanelControlsTest, PanelAndEditScreenshot) {
  ASSERT_TRUE(ApplyApplicationStyle());
  QWidget frame;
  frame.resize(340, 240);
  auto* column = new QVBoxLayout(&frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* shadow = new TKGPPanelEx(&frame);
  shadow->KCaption()->SetCaption(QStringLiteral("Drop Shadow"));
  shadow->HeightExpanded = 110;
  shadow->SetChecked(true);
  shadow->SetExpanded(true);
  auto* opacity = new TKGPEditEx(shadow);
  opacity->SetUM(QStringLiteral("%"));
  opacity->KCaption()->SetCaption(QStringLiteral("Opacity"));
  opacity->SetValue(75);
  auto* blur = new TKGPEditEx(shadow);
  blur->SetUM(QStringLiteral("px"));
  blur->KCaption()->SetCaption(QStringLiteral("Blur"));
  blur->SetValue(12.5);
  auto* border = new TKGPPanelEx(&frame);
  border->KCaption()->SetCaption(QStringLiteral("Border"));
  auto* text = new TKGPPanelEx(&frame);
  text->UseCheckBox = false;
  text->KCaption()->SetCaption(QStringLiteral("Text && Font"));
  auto* placement = new TKGPPanelEx(&frame);
  placement->UseCheckBox = false;
  placement->HeightExpanded = 60;
  placement->OnRefresh = [](QObject*) {};
  placement->KCaption()->SetCaption(QStringLiteral("Placement"));
  placement->SetExpanded(true);
  column->addWidget(placement);
  column->addWidget(shadow);
  column->addWidget(border);
  column->addWidget(text);
  column->addStretch();
  frame.show();
  Run(0.5);
  // The column layout arranges only the panels; the two edits inside shadow get their rows by
  // hand, at 30 and 60.
  opacity->setGeometry(0, 30, 340, 25);
  blur->setGeometry(0, 60, 340, 25);
  placement->Resize();
  QApplication::processEvents();
  const QImage shot = frame.grab().toImage();
  EXPECT_TRUE(shot.save(TestOutputFolder() + QStringLiteral("/panel-controls.png")));
  EXPECT_EQ(opacity->KTrackBar()->Value(), 75);
}
