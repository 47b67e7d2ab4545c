// The screen picker on a real X server: a window of known colours is grabbed with the screen and a
// click picks its pixel, at the device pixel ratio the run gives (1, or 2 with QT_SCALE_FACTOR=2:
// the click's point then maps to the pixel under it in the shot). Runs on a display of its own.

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "editor/UKColorPicker.h"
#include "tests/support/TestSupport.h"

namespace {

// Left half red, right half a blue, with no frame.
class TKnownWindow : public QWidget {
public:
  TKnownWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setGeometry(100, 100, 200, 100);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, 100, 100, QColor(255, 0, 0));
    p.fillRect(100, 0, 100, 100, QColor(0, 40, 200));
  }
};

constexpr int Red = 0x0000FF, Blue = 0xC82800;  // 0x00BBGGRR

TEST(ColorPickerGrab, AWindowOfKnownColoursIsGrabbedAndPicked) {
  TKnownWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  TKColorPicker picker;
  // the server shows the window once it has drawn it; the shot is taken again until it does
  ASSERT_TRUE(WaitFor([&] {
    QApplication::processEvents();
    picker.TakeShot();
    return picker.ColorAt(QPoint(150, 150)) == Red && picker.ColorAt(QPoint(250, 150)) == Blue;
  }));
  EXPECT_EQ(picker.Tag, -1);
  // the run's ratio is the one the shot is read at
  const double ratio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1;
  EXPECT_EQ(picker.devicePixelRatioF(), ratio);
  EXPECT_EQ(picker.geometry(), QGuiApplication::primaryScreen()->geometry());
  struct TCase {
    QPoint At;
    int Color;
  } cases[] = {{{100, 100}, Red}, {{199, 199}, Red}, {{200, 100}, Blue}, {{299, 199}, Blue}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.x() << "," << c.At.y() << " at ratio " << picker.devicePixelRatioF());
    EXPECT_EQ(picker.ColorAt(c.At), c.Color);
  }
  window.hide();
  // the still copy is what is picked: the window is gone from the screen by then
  QTimer::singleShot(0, &picker, [&picker] { QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(260, 120)); });
  EXPECT_EQ(picker.Pick(), Blue);
}

}  // namespace
