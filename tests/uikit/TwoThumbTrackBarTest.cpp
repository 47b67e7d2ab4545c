// The two-thumb track bar: where a value's thumb lies, which thumb a press takes, the events of a
// drag, of a click and of the wheel, thumbs that meet and pass each other, and presses beside them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "TestSupport.h"
#include "uikit/UKTwoThumbTrackBar.h"

namespace {

void Mouse(QWidget* AWidget, QEvent::Type AType, QPointF APos, Qt::MouseButton AButton = Qt::LeftButton) {
  const Qt::MouseButtons held = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(AButton);
  QMouseEvent e(AType, APos, AWidget->mapToGlobal(APos), AType == QEvent::MouseMove ? Qt::NoButton : AButton, held,
                Qt::NoModifier);
  QApplication::sendEvent(AWidget, &e);
}

// Records the track bar's callbacks in one string, in the order they arrive: "c" for a change, the
// number of the active thumb at the start of a drag, "L" for the last change. "1ccL" thus reads as
// thumb 1 taken, moved twice and let go. The number is right only if ActiveThumb is set before
// OnStartDragButton is raised.
class TTwoThumbTrackBarTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    // the gradient editor's linear track at 96 DPI
    bar.resize(88, 15);
    bar.OnChange = [this](QObject*) { events += "c"; };
    bar.OnStartDragButton = [this](QObject*) { events += QString::number(bar.ActiveThumb); };
    bar.OnLastChange = [this](QObject*) { events += "L"; };
  }
  // Goes through QRectF to keep the half pixel: for a thumb at 2, 11 across, the centre is 7.5,
  // while QRect::center() gives 7.
  QPointF Centre(const QRect& AThumb) const { return QRectF(AThumb).center(); }

  TKTwoThumbTrackBar bar;
  QString events;
};

TEST_F(TTwoThumbTrackBarTest, ThumbsRunHalfAThumbInsideTheTrackAndMapBack) {
  // track 2 .. 86, thumb 11 across: centres from 7.5 to 80.5
  EXPECT_EQ(bar.TrackR(), QRect(2, 2, 84, 11));
  struct TCase {
    int Value, Left;
  } cases[] = {{0, 2}, {50, 38}, {100, 75}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    bar.SetValue(c.Value);
    bar.Value2 = c.Value;
    EXPECT_EQ(bar.ThumbR(), QRect(c.Left, 2, 11, 11));
    EXPECT_EQ(bar.Thumb2R(), bar.ThumbR());
  }
  for (int v = 0; v <= 100; ++v) {
    bar.SetValue(v);
    // The centres cover 73 pixels for 100 values, 0.73 each, so value 50 lies at 7.5 + 36.5 = 44
    // and must map back to 50.
    ASSERT_EQ(bar.ValueAt(7.5 + v * 0.73), v);
  }
  EXPECT_EQ(bar.ValueAt(-50), 0);
  EXPECT_EQ(bar.ValueAt(500), 100);
}

TEST_F(TTwoThumbTrackBarTest, SetValueClampsAndReportsOnlyMoves) {
  bar.SetValue(40);
  bar.SetValue(40);
  // 140 becomes 100 and -3 becomes 0. Both are moves, so with the first 40 they make three events;
  // the repeated 40 adds none.
  bar.SetValue(140);
  bar.SetValue(-3);
  EXPECT_EQ(bar.Value(), 0);
  EXPECT_EQ(events, "ccc");
  // thumb 2 is a plain field
  bar.Value2 = 70;
  EXPECT_EQ(events, "ccc");
}

TEST_F(TTwoThumbTrackBarTest, APressTakesTheThumbUnderItAndOnlyThatOneFollows) {
  struct TCase {
    const char* Name;
    int A, B;     // the values before
    int Pressed;  // 0: beside both
    int Moved;    // value steps the pointer moves
    int A2, B2;   // the values after
    std::string Events;
  } cases[] = {
      {"thumb 1 dragged", 20, 80, 1, 10, 30, 80, "1ccccccccccL"},
      {"thumb 2 dragged", 20, 80, 2, -10, 20, 70, "2ccccccccccL"},
      {"thumb 1 passes thumb 2", 40, 50, 1, 30, 70, 50, "1" + std::string(30, 'c') + "L"},
      {"both on one spot take thumb 1", 50, 50, 1, 5, 55, 50, "1cccccL"},
      {"beside both", 10, 20, 0, 30, 10, 20, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bar.SetValue(c.A);
    bar.Value2 = c.B;
    // Starts with thumb 2 active, so a press on thumb 1 has to switch, also where both lie on one
    // spot.
    bar.ActiveThumb = 2;
    events.clear();
    const QPointF from = c.Pressed == 2   ? Centre(bar.Thumb2R())
                         : c.Pressed == 1 ? Centre(bar.ThumbR())
                                          : QPointF(86, 7);
    Mouse(&bar, QEvent::MouseButtonPress, from);
    const int step = c.Moved > 0 ? 1 : -1;
    // Each step of 0.73 pixels is worth one value and so one "c": ten steps take thumb 1 from 20
    // to 30. The release repeats the last position and adds no change.
    for (int i = 1; i <= std::abs(c.Moved); ++i) Mouse(&bar, QEvent::MouseMove, from + QPointF(i * step * 0.73, 0));
    Mouse(&bar, QEvent::MouseButtonRelease, from + QPointF(c.Moved * 0.73, 0));
    EXPECT_EQ(bar.Value(), c.A2);
    EXPECT_EQ(bar.Value2, c.B2);
    EXPECT_EQ(events.toStdString(), c.Events);
    if (c.Pressed) {
      EXPECT_EQ(bar.ActiveThumb, c.Pressed);
    }
  }
}

TEST_F(TTwoThumbTrackBarTest, AClickOnAThumbEdgeDoesNotMoveItAndTheWheelStepsThumb1) {
  bar.SetValue(50);
  bar.Value2 = 90;
  events.clear();
  // pressed near the thumb's right edge and let go there: no jump
  const QPointF edge = Centre(bar.ThumbR()) + QPointF(4, 0);
  // The thumb reaches 5.5 pixels from its centre, so 4 to the right still hits it. Moving the
  // centre to the pointer would shift the value by about 5; the drag must keep the offset instead.
  Mouse(&bar, QEvent::MouseButtonPress, edge);
  Mouse(&bar, QEvent::MouseMove, edge);
  Mouse(&bar, QEvent::MouseButtonRelease, edge);
  EXPECT_EQ(bar.Value(), 50);
  EXPECT_EQ(events, "1L");

  events.clear();
  // An angle delta of 120 is one notch of a usual wheel. It steps by 1 and ends with "L", without
  // the thumb number of a drag.
  QWheelEvent wheel(QPointF(40, 7), bar.mapToGlobal(QPointF(40, 7)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&bar, &wheel);
  EXPECT_EQ(bar.Value(), 51);
  EXPECT_EQ(bar.Value2, 90);
  EXPECT_EQ(events, "cL");
}

TEST_F(TTwoThumbTrackBarTest, OtherButtonsReachTheOwnerButMoveNothing) {
  bar.SetValue(30);
  QList<Qt::MouseButton> seen;
  bar.OnMouseDown = [&](QObject*, Qt::MouseButton AButton, const QPoint&) { seen << AButton; };
  events.clear();
  Mouse(&bar, QEvent::MouseButtonPress, Centre(bar.ThumbR()), Qt::RightButton);
  Mouse(&bar, QEvent::MouseButtonRelease, Centre(bar.ThumbR()), Qt::RightButton);
  EXPECT_EQ(seen, QList<Qt::MouseButton>{Qt::RightButton});
  EXPECT_EQ(events, "");
  EXPECT_FALSE(bar.Dragging());
}

}  // namespace
