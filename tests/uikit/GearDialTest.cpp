// The gear dial: the angle a drag points at in both ranges, the wheel, the clamp, the change
// notices, the double-click, the preset menu and the hand cursor.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include "TestSupport.h"
#include "uikit/UKGearDial.h"

namespace {

// Sends the event straight to the widget and returns when it has been handled, so a test can check
// the dial on the next line. On a release no button is held any more, which is how Qt itself
// reports it.
void Mouse(QWidget* AWidget, QEvent::Type AType, QPointF APos) {
  const Qt::MouseButtons held = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(AType, APos, AWidget->mapToGlobal(APos), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(AWidget, &e);
}

class TGearDialTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    // With 21 by 21 pixels the centre lies at (10.5, 10.5), the point from which the drag test
    // measures its offsets.
    dial.resize(21, 21);
    dial.OnChange = [this](QObject* ASender) {
      EXPECT_EQ(ASender, &dial);
      ++changes;
    };
  }
  TKGearDial dial;
  int changes = 0;
};

// An angle is brought into the range by whole turns and then rounded. In -180 to 180, 270 becomes
// 270 - 360 = -90. In 0 to 360, 719.6 becomes 359.6 and rounds to 360, not to 0.
TEST_F(TGearDialTest, AnAngleBecomesAValueOfEitherRange) {
  struct TCase {
    int Min, Max;
    double Angle, Value;
  } cases[] = {{0, 360, 0, 0},          {0, 360, 90, 90},      {0, 360, 270, 270},    {0, 360, -90, 270},
               {0, 360, 719.6, 360},    {-180, 180, 90, 90},   {-180, 180, 270, -90}, {-180, 180, 180, 180},
               {-180, 180, -135, -135}, {-180, 180, 44.6, 45}, {-180, 180, 540, 180}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << " .. " << c.Max << " at " << c.Angle);
    dial.SetRange(c.Min, c.Max);
    EXPECT_EQ(dial.ValueOfAngle(c.Angle), c.Value);
  }
  // steps of 15
  dial.SetRange(0, 360);
  dial.Step = 15;
  // 52 / 15 is about 3.47, which rounds to 3 steps, or 45.
  EXPECT_EQ(dial.ValueOfAngle(52), 45);
}

// Zero points up and angles grow clockwise. Since y grows downwards on the screen, the offset (0,
// -8) is up and gives 0, (8, 0) is right and gives 90, and (-6, -6) is up and left and gives -45.
TEST_F(TGearDialTest, ADragPointsTheKnobAndEachChangeIsReportedOnce) {
  dial.SetRange(-180, 180);
  const QPointF c(10.5, 10.5);
  struct TCase {
    QPointF Offset;
    double Value;
  } cases[] = {{{0, -8}, 0}, {{8, 0}, 90}, {{0, 8}, 180}, {{-8, 0}, -90}, {{-6, -6}, -45}};
  Mouse(&dial, QEvent::MouseButtonPress, c + cases[0].Offset);
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Value);
    Mouse(&dial, QEvent::MouseMove, c + t.Offset);
    EXPECT_EQ(dial.Value(), t.Value);
  }
  // The release comes at the centre, which has no direction, and must leave the value at -45.
  Mouse(&dial, QEvent::MouseButtonRelease, c);
  // 0 → 90 → 180 → -90 → -45: no notice for the press at the value it had
  EXPECT_EQ(changes, 4);
  // no drag after the release
  Mouse(&dial, QEvent::MouseMove, c + QPointF(8, 0));
  EXPECT_EQ(dial.Value(), -45);
}

TEST_F(TGearDialTest, TheWheelStepsAndValuesAreClampedToTheRange) {
  dial.SetRange(0, 360);
  dial.SetValue(359);
  // An angle delta of 120 is one notch of a usual wheel, and one notch moves the value by 1 here.
  QWheelEvent up(QPointF(10, 10), dial.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&dial, &up);
  EXPECT_EQ(dial.Value(), 360);
  QApplication::sendEvent(&dial, &up);
  EXPECT_EQ(dial.Value(), 360);
  dial.SetValue(-20);
  EXPECT_EQ(dial.Value(), 0);
  // a narrower range brings the value in
  dial.SetValue(300);
  dial.SetRange(-180, 180);
  EXPECT_EQ(dial.Value(), 180);
  // The five notices are 359, 360 by the wheel, 0 from the clamped -20, 300, and 180 from the
  // narrower range. The second notch stays at 360 and gives none. Values set by code are reported
  // too.
  EXPECT_EQ(changes, 5);
}

TEST_F(TGearDialTest, DoubleClickPresetsAndTheHandCursor) {
  EXPECT_EQ(dial.cursor().shape(), Qt::PointingHandCursor);
  dial.SetRange(-180, 180);
  int doubles = 0;
  dial.OnDblClick = [&](QObject*) { ++doubles; };
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), dial.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&dial, &dbl);
  EXPECT_EQ(doubles, 1);

  dial.SetPresets({-90, 0, 45, 180});
  ASSERT_TRUE(dial.PopupMenu());
  QStringList captions;
  for (QAction* a : dial.PopupMenu()->actions()) captions << a->text();
  // The sign after the number is U+00BA, written as an escape; a caption with the degree sign
  // U+00B0 would not match.
  EXPECT_EQ(captions, (QStringList{QStringLiteral("-90\u00ba"), QStringLiteral("0\u00ba"), QStringLiteral("45\u00ba"),
                                   QStringLiteral("180\u00ba")}));
  // The actions stand in the order of the presets, so index 2 is 45 and index 0 is -90.
  dial.PopupMenu()->actions()[2]->trigger();
  EXPECT_EQ(dial.Value(), 45);
  dial.PopupMenu()->actions()[0]->trigger();
  EXPECT_EQ(dial.Value(), -90);
  // built again, the menu holds the new presets only
  dial.SetPresets({0, 90});
  EXPECT_EQ(dial.PopupMenu()->actions().size(), 2);
}

}  // namespace
