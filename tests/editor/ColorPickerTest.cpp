#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "editor/UKColorPicker.h"
#include "tests/platform/d2d/GoldenImage.h"

namespace {

// A known screen: four quadrants, red, black, white and a green, each one colour.
QImage KnownScreen(QSize ASize) {
  QImage image(ASize, QImage::Format_RGB32);
  const int w = ASize.width() / 2, h = ASize.height() / 2;
  QPainter p(&image);
  p.fillRect(0, 0, w, h, QColor(255, 0, 0));
  p.fillRect(w, 0, ASize.width() - w, h, QColor(0, 0, 0));
  p.fillRect(0, h, w, ASize.height() - h, QColor(255, 255, 255));
  p.fillRect(w, h, ASize.width() - w, ASize.height() - h, QColor(10, 200, 30));
  return image;
}

constexpr int Red = 0x0000FF, Black = 0, White = 0xFFFFFF, Green = 0x1EC80A;  // 0x00BBGGRR

class ColorPickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Screen = QGuiApplication::primaryScreen()->geometry().size();
    Picker.SetShot(KnownScreen(Screen));
  }
  // Runs the modal pick and acts on the form once it shows.
  int PickWith(std::function<void(TKColorPicker*)> AAction) {
    QTimer::singleShot(0, &Picker, [this, AAction] { AAction(&Picker); });
    return Picker.Pick();
  }
  QSize Screen;
  TKColorPicker Picker;
};

}  // namespace

TEST_F(ColorPickerTest, CoversThePrimaryScreenAndSamplesTheShot) {
  EXPECT_EQ(Picker.geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_TRUE(Picker.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Picker.windowTitle(), "ColorPicker");
  const int w = Screen.width(), h = Screen.height();
  struct Case {
    QPoint At;
    int Color;
  } cases[] = {{{0, 0}, Red},         {{w - 1, 0}, Black},      {{0, h - 1}, White},
               {{w - 1, h - 1}, Green}, {{w, 0}, -1},           {{-1, 5}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.x() << "," << c.At.y());
    EXPECT_EQ(Picker.ColorAt(c.At), c.Color);
  }
}

TEST_F(ColorPickerTest, TheSwatchGoesWhereItFitsInOrder) {
  const QSize area(200, 100);
  struct Case {
    QPoint Pointer;
    std::optional<QRect> Swatch;
  } cases[] = {
      {{50, 30}, QRect(66, 46, 32, 32)},    // below right
      {{170, 30}, QRect(122, 46, 32, 32)},  // below left, at the right edge
      {{190, 90}, QRect(142, 42, 32, 32)},  // above left, near the bottom-right corner
      {{10, 90}, QRect(26, 42, 32, 32)},    // above right, near the bottom-left corner
      {{152, 52}, QRect(168, 68, 32, 32)},  // touching the right and bottom edges still fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Pointer.x() << "," << c.Pointer.y());
    EXPECT_EQ(TKColorPicker::SwatchRect(area, c.Pointer), c.Swatch);
  }
  EXPECT_EQ(TKColorPicker::SwatchRect(QSize(60, 60), QPoint(30, 30)), std::nullopt) << "no room on any side";
}

TEST_F(ColorPickerTest, TheSwatchShowsThePixelOutlinedAgainstItsBackground) {
  struct Case {
    const char* Name;
    QPoint Pointer;
    QColor Fill, Outline;
  } cases[] = {
      // the swatch lies on the red quadrant: mean 85, a white outline
      {"red", {40, 40}, QColor(255, 0, 0), Qt::white},
      // on the white quadrant: black outline
      {"white", {40, Screen.height() / 2 + 40}, QColor(255, 255, 255), Qt::black},
      // in the bottom-right corner of the green quadrant it goes above left; mean 80: white
      {"corner", {Screen.width() - 2, Screen.height() - 2}, QColor(10, 200, 30), Qt::white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QMouseEvent move(QEvent::MouseMove, QPointF(c.Pointer), Picker.mapToGlobal(QPointF(c.Pointer)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&Picker, &move);
    const QImage painted = Picker.grab().toImage();
    const std::optional<QRect> r = TKColorPicker::SwatchRect(Picker.size(), c.Pointer);
    ASSERT_TRUE(r);
    EXPECT_EQ(painted.pixelColor(r->center()), c.Fill);
    EXPECT_EQ(painted.pixelColor(r->left(), r->center().y()), c.Outline);
  }
  EXPECT_EQ(TKColorPicker::OutlineOver(qRgb(125, 125, 125)), QColor(Qt::white));
  EXPECT_EQ(TKColorPicker::OutlineOver(qRgb(126, 126, 126)), QColor(Qt::black));
}

TEST_F(ColorPickerTest, AClickPicksTheShotsPixelAndEscapeCancels) {
  const int w = Screen.width(), h = Screen.height();
  struct Case {
    const char* Name;
    std::function<void(TKColorPicker*)> Action;
    int Result;
  } cases[] = {
      {"red", [](TKColorPicker* p) { QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(5, 5)); }, Red},
      // black is a colour like any other, apart from the cancel value
      {"black", [w](TKColorPicker* p) { QTest::mouseClick(p, Qt::RightButton, {}, QPoint(w - 5, 5)); }, Black},
      // the swatch drawn at the pointer is not what is sampled
      {"on the swatch",
       [h](TKColorPicker* p) {
         QTest::mouseMove(p, QPoint(5, h / 2 - 20));
         QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(25, h / 2 + 5));
       },
       White},
      {"escape", [](TKColorPicker* p) { QTest::keyClick(p, Qt::Key_Escape); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Picker.SetShot(KnownScreen(Screen));
    EXPECT_EQ(PickWith(c.Action), c.Result);
    EXPECT_EQ(Picker.Tag, c.Result);
    EXPECT_FALSE(Picker.isVisible());
  }
}

// The swatch as drawn: white outline over the dark red, black over the white, side by side.
TEST_F(ColorPickerTest, TheSwatchsOutlineMatchesItsPicture) {
  const QPoint pointers[] = {{40, 40}, {40, Screen.height() / 2 + 40}};
  QImage both(2 * 48, 48, QImage::Format_ARGB32);
  QPainter p(&both);
  int x = 0;
  for (const QPoint pointer : pointers) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pointer), Picker.mapToGlobal(QPointF(pointer)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&Picker, &move);
    const std::optional<QRect> r = TKColorPicker::SwatchRect(Picker.size(), pointer);
    ASSERT_TRUE(r);
    QImage painted = Picker.grab(r->adjusted(-8, -8, 8, 8)).toImage();
    painted.setDevicePixelRatio(1);
    p.drawImage(QRect(x, 0, 48, 48), painted);
    x += 48;
  }
  p.end();
  EXPECT_TRUE(MatchesGolden(both, QStringLiteral("picker-swatch-outlines")));
}
