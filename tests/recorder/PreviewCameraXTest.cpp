// The webcam preview on the X display of the test run under a compositing manager, driven through
// XTest: clicks fall through exactly while the window may not be dragged, a drag moves a free
// window, a double click starts none, and "Hide" hides it. Screenshots of every mask land in the
// test's output folder.

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include "PreviewCameraFixture.h"
#include "PreviewCameraHost.h"
#include "foundation/UKSettings.h"
#include "platform/screen/XCompositor.h"
#include "recorder/UKPreviewCameraPaint.h"
#include "tests/support/DrivenClock.h"
// Xlib last: it defines short macros.
#include "tests/platform/screen/XTestSupport.h"

using namespace preview;

namespace {

// Counts the mouse events a window receives.
class TClicks final : public QObject {
public:
  bool eventFilter(QObject*, QEvent* AEvent) override {
    switch (AEvent->type()) {
      case QEvent::MouseButtonPress:
        ++Presses;
        break;
      case QEvent::MouseButtonDblClick:
        ++DoubleClicks;
        break;
      case QEvent::MouseButtonRelease:
        ++Releases;
        break;
      default:
        break;
    }
    return false;
  }
  int Pressed() const { return Presses + DoubleClicks; }
  int Presses = 0, DoubleClicks = 0, Releases = 0;
};

class PreviewCameraXTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "scripts/test starts the X display";
    ASSERT_TRUE(GraphicsUp());
    ASSERT_TRUE(Driver.Usable());
    if (!CompositorRunning()) {
      Compositor.setProgram(QStringLiteral("xcompmgr"));
      Compositor.start();
      ASSERT_TRUE(Compositor.waitForStarted());
      ASSERT_TRUE(WaitUntil([] { return CompositorRunning(); }));
    }
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    Settings.CameraWidth = 320;
    Settings.CameraHeight = 240;
    Settings.CameraOverlayScale = 9;
    Settings.CameraOverlayPosition = 1;
    Settings.CameraOverlayMarginX = 20;
    Settings.CameraOverlayMarginY = 20;
    Settings.CameraPreview = true;
    Host.Capture = TRect{100, 100, 700, 500};
    Host.Frame = Quadrants(320, 240);
    // A window beneath the preview that notes the clicks falling through.
    Beneath = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    Beneath->setGeometry(100, 100, 600, 400);
    Beneath->setAutoFillBackground(true);
    QPalette palette = Beneath->palette();
    palette.setColor(QPalette::Window, QColor(40, 90, 40));
    Beneath->setPalette(palette);
    Beneath->installEventFilter(&BeneathClicks);
    Beneath->show();
    ASSERT_TRUE(WaitUntil([&] { return Beneath->windowHandle() && Beneath->windowHandle()->isExposed(); }));
    Preview = std::make_unique<TpreviewCamera>();
    Preview->SetHost(&Host);
    Preview->installEventFilter(&PreviewClicks);
  }
  void TearDown() override {
    Preview.reset();
    Beneath.reset();
    if (Compositor.state() != QProcess::NotRunning) {
      Compositor.kill();
      Compositor.waitForFinished();
    }
    TTempHomeTest::TearDown();
  }
  void ShowPreview() {
    Preview->ShowAnimate(false);
    Preview->raise();
    ASSERT_TRUE(WaitUntil([&] { return Preview->windowHandle() && Preview->windowHandle()->isExposed(); }));
  }
  QPoint Centre() const { return Preview->geometry().center(); }
  // Clicks at the preview's centre and answers who got the press. A click soon after the one
  // before, at the same place, arrives as a double click: it counts the same.
  enum TWho { wPreview, wBeneath };
  TWho ClickCentre() {
    const int preview = PreviewClicks.Pressed(), beneath = BeneathClicks.Pressed();
    Driver.Move(Centre().x(), Centre().y());
    Driver.Click(1);
    EXPECT_TRUE(WaitUntil([&] { return PreviewClicks.Pressed() > preview || BeneathClicks.Pressed() > beneath; }));
    const TWho who = PreviewClicks.Pressed() > preview ? wPreview : wBeneath;
    EXPECT_EQ(PreviewClicks.Pressed() - preview + BeneathClicks.Pressed() - beneath, 1);
    return who;
  }

  TXTestDriver Driver;
  QProcess Compositor;
  TFakePreviewHost Host;
  TClicks BeneathClicks, PreviewClicks;
  std::unique_ptr<QWidget> Beneath;
  std::unique_ptr<TpreviewCamera> Preview;
};

}  // namespace

TEST_F(PreviewCameraXTest, ClicksFallThroughExactlyWhileTheWindowIsPlaced) {
  ShowPreview();
  struct Case {
    const char* Name;
    bool Direct, Screen;
    int Position;
    TWho Who;
  };
  const Case cases[] = {
      {"direct, placed top-left", true, true, 1, wBeneath},
      {"direct, custom", true, true, 0, wPreview},
      {"direct, placed bottom-right", true, true, 5, wBeneath},
      {"direct without the screen", true, false, 5, wPreview},
      {"project", false, true, 1, wPreview},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Host.Direct = c.Direct;
    Host.Screen = c.Screen;
    Settings.CameraOverlayPosition = c.Position;
    Preview->UpdateState();
    EXPECT_EQ(Preview->CanMove(), c.Who == wPreview);
    EXPECT_EQ(ClickCentre(), c.Who);
  }
}

TEST_F(PreviewCameraXTest, DragMovesAFreeWindowAndADoubleClickDoesNot) {
  Settings.CameraOverlayPosition = 0;
  Preview->move(150, 150);
  ShowPreview();
  const QPoint start = Preview->pos();
  const QPoint c = Centre();
  Driver.Move(c.x(), c.y());
  Driver.Press(1, true);
  ASSERT_TRUE(WaitUntil([&] { return PreviewClicks.Presses == 1; }));
  for (int i = 1; i <= 4; ++i) Driver.Move(c.x() + 10 * i, c.y() + 5 * i);
  Driver.Press(1, false);
  ASSERT_TRUE(WaitUntil([&] { return PreviewClicks.Releases == 1; }));
  EXPECT_EQ(Preview->pos(), start + QPoint(40, 20));

  // Click, then press again at once: the second press is a double click and drags nothing.
  const QPoint moved = Preview->pos();
  const QPoint c2 = Centre();
  Driver.Move(c2.x(), c2.y());
  Driver.Click(1);
  Driver.Press(1, true);
  ASSERT_TRUE(WaitUntil([&] { return PreviewClicks.DoubleClicks == 1; }));
  Driver.Move(c2.x() + 50, c2.y() + 50);
  Driver.Press(1, false);
  ASSERT_TRUE(WaitUntil([&] { return PreviewClicks.Releases == 3; }));
  EXPECT_EQ(Preview->pos(), moved);
}

TEST_F(PreviewCameraXTest, HideFromThePopupMenuKeepsTheSetting) {
  Settings.CameraOverlayPosition = 0;
  ShowPreview();
  Driver.Move(Centre().x(), Centre().y());
  Driver.Click(3);
  ASSERT_TRUE(WaitUntil([&] { return Preview->PopupMenu1->isVisible(); }));
  QMenu* menu = Preview->PopupMenu1;
  ASSERT_TRUE(WaitUntil([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));
  const QPoint item = menu->mapToGlobal(menu->actionGeometry(Preview->Hide1).center());
  Driver.Move(item.x(), item.y());
  Driver.Click(1);
  ASSERT_TRUE(WaitUntil([&] { return !Preview->isVisible(); }));
  EXPECT_TRUE(Settings.CameraPreview);
}

TEST_F(PreviewCameraXTest, ScreenshotsOfEveryMask) {
  // Each mask with a border and the key over a picture, on the composited screen.
  QTemporaryDir dir;
  QImage back(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) back.setPixel(x, y, qRgb(x * 4, 80, 255 - y * 5));
  Settings.CameraOverlayPosition = 3;
  Settings.CameraOverlayBorderWidth = 6;
  Settings.CameraOverlayBorderColor = 0x00A5FF;  // orange, red in the low byte
  Settings.CameraOverlayChromaKey = true;
  Settings.CameraOverlayKeyColor = 0x00FF00;
  Settings.CameraOverlayKeyTolerance = 10;
  Settings.CameraOverlayBackground = true;
  Settings.CameraOverlayBackgroundFile.Set(SaveImage(dir, QStringLiteral("back.png"), back));
  Settings.CameraOverlayBackgroundFit = 3;
  Settings.CameraOverlayBackgroundBlur = 2;
  // The camera: a red and white face on a green screen.
  QImage frame = Quadrants(320, 240, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00);
  {
    QPainter p(&frame);
    p.setBrush(QColor(220, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(160, 120), 70, 90);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(130, 100), 12, 12);
  }
  Host.Frame = frame;
  ShowPreview();
  QScreen* screen = QGuiApplication::primaryScreen();
  for (const int mask : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(mask);
    Settings.CameraOverlayMask = mask;
    Preview->UpdateState();
    Preview->update();
    // The composited screen shows the keyed face in the middle, the window beneath where the shape
    // leaves the window's corner (2, 2), a point (38, 29) inside the rounded corner and the left
    // middle (10, 120) out, and the border at the corner of the plain rectangle.
    const QPoint origin = Preview->geometry().topLeft();
    const auto at = [&](int x, int y) {
      return screen->grabWindow(0, origin.x() + x, origin.y() + y, 1, 1).toImage().pixel(0, 0) | 0xFF000000u;
    };
    const auto beneath = [&](int x, int y) { return Near(at(x, y), qRgb(40, 90, 40), 6); };
    const bool out[3] = {mask >= 1 && mask <= 3, mask == 2 || mask == 3, mask == 3};
    EXPECT_TRUE(WaitUntil([&] {
      return Near(at(160, 120), qRgb(220, 40, 40), 6) && beneath(2, 2) == out[0] && beneath(38, 29) == out[1] &&
             beneath(10, 120) == out[2] && Near(at(2, 2), qRgb(255, 165, 0), 6) == (mask == 0);
    })) << Hex(at(160, 120)) << " " << Hex(at(2, 2)) << " " << Hex(at(38, 29)) << " " << Hex(at(10, 120));
    screen->grabWindow(0, 80, 80, 640, 440).save(TestOutputFolder() + QStringLiteral("/preview-mask-%1.png").arg(mask));
  }
}
