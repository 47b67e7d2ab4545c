// The capture frame, its dimming overlay and the application-window list on a real X server: the
// display of its own that tests/recorder/private-display starts for these tests, on which they start
// and stop a window manager and a compositing manager as they need them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "TestSupport.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "platform/screen/XClientWindows.h"
#include "recorder/UKFrameBelowDialog.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecordingTime.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "recorder/UKRecorderLayout.h"
#include "uikit/IKAnimation.h"

#include "../platform/screen/XTestSupport.h"
#include "../platform/screen/XWindowManager.h"

// clang-format off
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
// clang-format on

namespace {

Display* QtDisplay() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

QRegion ShapeOf(QWidget* AWindow) {
  Display* d = QtDisplay();
  XSync(d, False);
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, AWindow->winId(), ShapeBounding, &count, &ordering);
  QRegion region;
  for (int i = 0; i < count; ++i) region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  if (rects) XFree(rects);
  return region;
}

// The screen as another client sees it: a read on Qt's own connection would first send whatever
// the program left unsent.
QColor RootPixel(int AX, int AY) {
  static Display* const d = XOpenDisplay(nullptr);
  if (!d) return {};
  XImage* image = XGetImage(d, DefaultRootWindow(d), AX, AY, 1, 1, AllPlanes, ZPixmap);
  if (!image) return {};
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return QColor(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

bool Near(const QColor& A, const QColor& B, int ATolerance) {
  return std::abs(A.red() - B.red()) <= ATolerance && std::abs(A.green() - B.green()) <= ATolerance &&
         std::abs(A.blue() - B.blue()) <= ATolerance;
}

// A plain window of one colour that counts the presses it gets.
class TBackdrop final : public QWidget {
public:
  TBackdrop() {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Backdrop"));
  }
  int Presses = 0;

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 200, 200)); }
  void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

// Monitors of the server's own (RandR), set and taken away through a connection of the test's
// own; those left are taken away at the end, and the server then shows its whole screen again.
class TMonitors {
public:
  TMonitors() {
    const auto connections = LockXConnections();
    FDisplay = XOpenDisplay(nullptr);
  }
  ~TMonitors() {
    for (const Atom name : FNames) XRRDeleteMonitor(FDisplay, DefaultRootWindow(FDisplay), name);
    if (FDisplay) XSync(FDisplay, False);
    const auto connections = LockXConnections();
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  // AWithOutput: the monitor takes the server's one output (the first such monitor replaces the
  // screen's own).
  void Add(const char* AName, const QRect& AGeometry, bool AWithOutput) {
    XRRMonitorInfo* m = XRRAllocateMonitor(FDisplay, AWithOutput ? 1 : 0);
    m->name = XInternAtom(FDisplay, AName, False);
    m->x = AGeometry.x();
    m->y = AGeometry.y();
    m->width = AGeometry.width();
    m->height = AGeometry.height();
    m->mwidth = AGeometry.width() * 254 / 960;
    m->mheight = AGeometry.height() * 254 / 960;
    if (AWithOutput) {
      XRRScreenResources* resources = XRRGetScreenResources(FDisplay, DefaultRootWindow(FDisplay));
      m->outputs[0] = resources->outputs[0];
      XRRFreeScreenResources(resources);
    }
    XRRSetMonitor(FDisplay, DefaultRootWindow(FDisplay), m);
    XSync(FDisplay, False);
    XRRFreeMonitors(m);
    FNames.push_back(XInternAtom(FDisplay, AName, False));
  }
  void Remove(const char* AName) {
    const Atom name = XInternAtom(FDisplay, AName, False);
    XRRDeleteMonitor(FDisplay, DefaultRootWindow(FDisplay), name);
    XSync(FDisplay, False);
    std::erase(FNames, name);
  }
  bool Usable() const { return FDisplay != nullptr; }

private:
  Display* FDisplay = nullptr;
  std::vector<Atom> FNames;
};

// Calls AOnEvent for every event of AType that any object of the program gets while it lives.
class TEventCounter final : public QObject {
public:
  TEventCounter(QEvent::Type AType, std::function<void(QObject*)> AOnEvent)
      : FType(AType), FOnEvent(std::move(AOnEvent)) {
    qApp->installEventFilter(this);
  }
  ~TEventCounter() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == FType) FOnEvent(AObject);
    return false;
  }

private:
  QEvent::Type FType;
  std::function<void(QObject*)> FOnEvent;
};

// Where a window stands among the top-level windows, counted from the bottom: that of the child of
// the root that holds it (the manager's frame round it where one runs); -1 when it is not there.
int StackIndex(Window AWindow) {
  Display* d = QtDisplay();
  XSync(d, False);
  Window top = AWindow;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, top, &root, &parent, &children, &count)) return -1;
    if (children) XFree(children);
    if (!parent || parent == root) break;
    top = parent;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return -1;
  int index = -1;
  for (unsigned int i = 0; i < count; ++i)
    if (children[i] == top) index = int(i);
  if (children) XFree(children);
  return index;
}

// The children of the root that are shown, from the bottom.
std::vector<Window> ViewableTopLevels() {
  Display* d = QtDisplay();
  XSync(d, False);
  std::vector<Window> shown;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) shown.push_back(children[i]);
  }
  if (children) XFree(children);
  return shown;
}

class RecordWindowX11 : public TTempHomeTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("ORL_PRIVATE_DISPLAY"))
        << "runs on a display of its own (recorder_window)";
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    Settings.FullScreen = false;
    Effect = std::make_unique<TrecordEffect>();
    recordEffect = Effect.get();
    Frame = std::make_unique<TrecordWindow>();
    recordWindow = Frame.get();
  }
  void TearDown() override {
    if (!Frame) return;
    recordWindow = nullptr;
    recordEffect = nullptr;
    Frame.reset();
    Effect.reset();
    TTempHomeTest::TearDown();
  }
  void ShowAt(const TRect& ARect) {
    Frame->SetCaptureBoundsRect(ARect);
    Frame->show();
    Frame->UpdateRegion();
    ASSERT_TRUE(WaitFor([&] { return Frame->isVisible() && Frame->windowHandle()->isExposed(); }));
  }
  QRect Monitor() const { return QGuiApplication::primaryScreen()->geometry(); }

  std::unique_ptr<TrecordEffect> Effect;
  std::unique_ptr<TrecordWindow> Frame;
};

TEST_F(RecordWindowX11, CaptureRectangleSizesAndEdits) {
  ShowAt({200, 150, 1000, 650});
  EXPECT_EQ(Frame->GetCaptureRect(), (TRect{200, 150, 1000, 650}));
  EXPECT_EQ(Frame->geometry(), QRect(199, 149, 802, 502));
  EXPECT_EQ(Frame->edWith->value(), 800);
  EXPECT_EQ(Frame->edHeight->value(), 500);

  Frame->SetNewSize(640, 360);
  EXPECT_EQ(Frame->geometry(), QRect(199, 149, 642, 362));
  EXPECT_EQ(Frame->GetCaptureRect(), (TRect{200, 150, 840, 510}));

  // 100 typed asks for 102; the panel keeps the window 356 wide and the edit says so
  Frame->edWith->setValue(100);
  EXPECT_EQ(Frame->width(), 356);
  EXPECT_EQ(Frame->edWith->value(), 354);
  Frame->edHeight->setValue(300);
  EXPECT_EQ(Frame->height(), 302);

  // the user cannot close the frame (Alt+F4)
  EXPECT_FALSE(Frame->close());
  EXPECT_TRUE(Frame->isVisible());
}

TEST_F(RecordWindowX11, ShapeIsFrameHandlesAndPanel) {
  ShowAt({100, 100, 700, 500});
  const int W = Frame->width(), H = Frame->height();
  const QRect panel = Frame->panel->geometry();
  QRegion expected = QRegion(0, 0, W, H) - QRegion(1, 1, W - 2, H - 2);
  expected += panel;
  for (const QRect& r : RecordWindowHandles(W, H)) expected += r;
  EXPECT_EQ(ShapeOf(Frame.get()), expected);
  // a point inside the frame is not part of the window
  EXPECT_FALSE(ShapeOf(Frame.get()).contains(QPoint(W / 2, H / 2)));

  Frame->screenshotmode = true;
  Frame->ForceRepaint();
  EXPECT_TRUE(ShapeOf(Frame.get()).intersected(QRect(0, 0, W, H)).isEmpty());
  Frame->screenshotmode = false;

  Frame->StartRecording();
  EXPECT_EQ(ShapeOf(Frame.get()), QRegion(0, 0, W, H) - QRegion(1, 1, W - 2, H - 2));
  Frame->StopRecording();
  EXPECT_EQ(ShapeOf(Frame.get()), expected);
}

// Pictures of the frame as the screen shows it, at 96 and 144 DPI, for a person to look at; the
// inside of the frame is the window below.
TEST_F(RecordWindowX11, PicturesOfTheFrameAt96And144) {
  TBackdrop backdrop;
  backdrop.setGeometry(Monitor());
  backdrop.show();
  ASSERT_TRUE(WaitFor([&] { return backdrop.windowHandle()->isExposed(); }));
  for (int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    SetScreenPPI(ppi);
    recordWindow = nullptr;
    Frame = std::make_unique<TrecordWindow>();
    recordWindow = Frame.get();
    ShowAt({100, 100, 740, 460});
    Frame->raise();
    const QRect area(90, 90, 660, 380);
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
      shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
      // the frame's left edge is red and its inside the grey below
      return shot.pixelColor(9, 300) == QColor(255, 0, 0) && shot.pixelColor(300, 300) == QColor(200, 200, 200);
    }));
    EXPECT_TRUE(shot.save(TestOutputFolder() + QStringLiteral("/frame-on-screen-%1.png").arg(ppi)));
  }
  SetScreenPPI(0);
}

TEST_F(RecordWindowX11, FullScreenGrowsInTenStepsOntoTheMonitor) {
  ShowAt({300, 200, 700, 500});
  const TRect start = Frame->Bounds();
  Settings.FullScreen = true;
  Frame->SetFullScreen(true);
  ASSERT_TRUE(Frame->TimerFSEffect->isActive());
  EXPECT_EQ(Frame->TimerFSEffect->interval(), 30);
  TRect last = start;
  for (int tick = 1; tick <= 10; ++tick) {
    SCOPED_TRACE(tick);
    Frame->TimerFSEffectTimer();
    const TRect now = Frame->Bounds();
    EXPECT_LE(now.Left, last.Left);
    EXPECT_LE(now.Top, last.Top);
    EXPECT_GE(now.Right, last.Right);
    EXPECT_GE(now.Bottom, last.Bottom);
    EXPECT_NE(now, last);
    last = now;
  }
  EXPECT_FALSE(Frame->TimerFSEffect->isActive());
  const QRect m = Monitor();
  EXPECT_EQ(Frame->geometry(), m);
  EXPECT_EQ(Frame->GetFullScreenRect(), (TRect{m.left(), m.top(), m.right() + 1, m.bottom() + 1}));
  // full screen: the edits show the monitor and are off; the panel and frame stay, no handles
  Frame->UpdateSize();
  EXPECT_EQ(Frame->edWith->value(), m.width());
  EXPECT_FALSE(Frame->edWith->isEnabled());
  Frame->UpdateRegion();
  QRegion expected = QRegion(0, 0, m.width(), m.height()) - QRegion(1, 1, m.width() - 2, m.height() - 2);
  expected += Frame->panel->geometry();
  EXPECT_EQ(ShapeOf(Frame.get()), expected);

  Settings.FullScreen = false;
  Frame->RestoreFullScreen();
  EXPECT_EQ(Frame->Bounds(), start);
}

// A monitor that goes away with the frame's panel on it: the frame comes back within reach, its
// size kept.
TEST_F(RecordWindowX11, AMonitorRemovedTakesTheFrameBackWithinReach) {
  {
    TMonitors monitors;
    ASSERT_TRUE(monitors.Usable());
    monitors.Add("left", {0, 0, 960, 1080}, true);
    monitors.Add("right", {960, 0, 960, 1080}, false);
    ASSERT_TRUE(WaitFor([] { return QGuiApplication::screens().size() == 2; }));
    ShowAt({1200, 200, 1700, 600});
    const QSize size = Frame->size();

    monitors.Remove("right");
    ASSERT_TRUE(WaitFor([] { return QGuiApplication::screens().size() == 1; }));
    const QRect left = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(left.width(), 960);
    EXPECT_TRUE(WaitFor([&] { return left.contains(Frame->panel->geometry().translated(Frame->pos())); }))
        << Frame->x() << "," << Frame->y();
    EXPECT_EQ(Frame->size(), size);
    EXPECT_EQ(Frame->pos(), QPoint(0, 0));
  }
  // the server's whole screen again for the tests after this one
  ASSERT_TRUE(WaitFor([&] {
    return QGuiApplication::screens().size() == 1 && QGuiApplication::primaryScreen()->geometry().width() == 1920;
  }));
}

TEST_F(RecordWindowX11, NoWindowManagerTheFrameIsResizedByItsOwnDrag) {
  // a manager of an earlier test is gone once the server has seen its connection close
  ASSERT_TRUE(WaitFor([] { return !XWindowManagerRunning(); }));
  ShowAt({200, 200, 600, 500});
  TXTestDriver x;
  ASSERT_TRUE(x.Usable());
  const QRect before = Frame->geometry();
  // the right edge's middle handle
  const QPoint grip(before.right() - 3, before.top() + before.height() / 2);
  x.Move(grip.x(), grip.y());
  x.Press(1, true);
  x.Move(grip.x() + 60, grip.y() + 5);
  EXPECT_TRUE(WaitFor([&] { return Frame->geometry().width() == before.width() + 60; }));
  x.Press(1, false);
  EXPECT_EQ(Frame->geometry().left(), before.left());
  EXPECT_EQ(Frame->geometry().height(), before.height());
  EXPECT_EQ(Frame->edWith->value(), before.width() + 60 - 2);
}

TEST_F(RecordWindowX11, OverlayDimsAllButTheFrameAndLetsClicksThrough) {
  THelperProgram compositor({"xcompmgr"});
  ASSERT_TRUE(compositor.Started());
  ASSERT_TRUE(WaitFor([] { return XCompositorRunning(); }));
  ASSERT_TRUE(TrecordEffect::CanShow());

  TBackdrop backdrop;
  backdrop.setGeometry(Monitor());
  backdrop.show();
  ASSERT_TRUE(WaitFor([&] { return backdrop.windowHandle()->isExposed(); }));

  ShowAt({400, 300, 900, 700});
  Effect->UpdateRegion(Frame->Bounds());
  Effect->ShowEffect();
  Frame->raise();
  ASSERT_TRUE(Effect->isVisible());

  const QColor grey(200, 200, 200);
  const int dark = 200 - (200 * 50 + 127) / 255;
  // outside the frame, darkened by 50 of 255
  EXPECT_TRUE(WaitFor([&] { return Near(RootPixel(100, 100), QColor(dark, dark, dark), 3); }))
      << RootPixel(100, 100).name().toStdString();
  EXPECT_TRUE(Near(RootPixel(1500, 900), QColor(dark, dark, dark), 3));
  // inside unchanged, and the frame itself red
  EXPECT_TRUE(Near(RootPixel(650, 500), grey, 1)) << RootPixel(650, 500).name().toStdString();
  EXPECT_TRUE(Near(RootPixel(399, 500), QColor(255, 0, 0), 1)) << RootPixel(399, 500).name().toStdString();
  EXPECT_TRUE(Near(RootPixel(398, 500), QColor(dark, dark, dark), 3)) << RootPixel(398, 500).name().toStdString();

  // a frame partly off the monitor: the hole is what lies on it
  Effect->UpdateRegion({-100, -100, 300, 200});
  EXPECT_TRUE(Effect->mask().contains(QPoint(350, 250)));
  EXPECT_FALSE(Effect->mask().contains(QPoint(0, 0)));
  Effect->UpdateRegion(Frame->Bounds());

  // the dark area passes a click to the window below
  TXTestDriver x;
  ASSERT_TRUE(x.Usable());
  x.Move(150, 150);
  x.Click(1);
  EXPECT_TRUE(WaitFor([&] { return backdrop.Presses == 1; }));
  // so does the inside of the frame
  x.Move(650, 500);
  x.Click(1);
  EXPECT_TRUE(WaitFor([&] { return backdrop.Presses == 2; }));
  Effect->hide();
}

// Under a window manager: the overlay still lets a click on the dark area through to the window
// below, and the frame's panel still takes its own clicks.
TEST_F(RecordWindowX11, UnderAWindowManagerTheOverlayPassesClicksAndThePanelTakesItsOwn) {
  const auto wm = StartWindowManager();
  ASSERT_FALSE(HasFailure());
  THelperProgram compositor({"xcompmgr"});
  ASSERT_TRUE(compositor.Started());
  ASSERT_TRUE(WaitFor([] { return XCompositorRunning(); }));

  TBackdrop backdrop;
  backdrop.setGeometry(Monitor());
  backdrop.show();
  ASSERT_TRUE(WaitFor([&] { return backdrop.windowHandle()->isExposed(); }));
  int screenPresses = 0;
  QObject::connect(Frame->btnScreen, &QPushButton::pressed, [&] { ++screenPresses; });

  ShowAt({400, 300, 900, 700});
  Effect->UpdateRegion(Frame->Bounds());
  Effect->ShowEffect();
  Frame->raise();
  ASSERT_TRUE(Effect->isVisible());
  // the overlay is on the screen once the area outside the frame is dark
  const int dark = 200 - (200 * 50 + 127) / 255;
  ASSERT_TRUE(WaitFor([&] { return Near(RootPixel(100, 100), QColor(dark, dark, dark), 3); }))
      << RootPixel(100, 100).name().toStdString();

  TXTestDriver x;
  ASSERT_TRUE(x.Usable());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    x.Move(150, 150);
    x.Click(1);
    EXPECT_TRUE(WaitFor([&] { return backdrop.Presses == round; }));
    // the window below took the click and the manager may have raised it: the panel still answers
    const QPoint button = Frame->btnScreen->mapToGlobal(Frame->btnScreen->rect().center());
    x.Move(button.x(), button.y());
    x.Click(1);
    EXPECT_TRUE(WaitFor([&] { return screenPresses == round; }));
  }
  EXPECT_EQ(backdrop.Presses, 2);
  Effect->hide();
}

// A settings dialog opened over the frame under a window manager: the frame and its overlay stand
// below it while it is up, so the dialog takes the clicks where the frame's panel lies under it;
// once it is gone they are on top again.
TEST_F(RecordWindowX11, ASettingsDialogStandsAboveTheFrameWhileItIsUp) {
  const auto wm = StartWindowManager();
  ASSERT_FALSE(HasFailure());
  THelperProgram compositor({"xcompmgr"});
  ASSERT_TRUE(compositor.Started());
  ASSERT_TRUE(WaitFor([] { return XCompositorRunning(); }));
  int screenPresses = 0;
  QObject::connect(Frame->btnScreen, &QPushButton::pressed, [&] { ++screenPresses; });
  ShowAt({100, 100, 1800, 1000});
  Effect->UpdateRegion(Frame->Bounds());
  Effect->ShowEffect();
  Frame->raise();
  ASSERT_TRUE(Effect->isVisible());

  TKVideoRecorderSettings dialog;
  {
    const TKFrameBelowDialog below(&dialog);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.windowHandle()->isExposed(); }));
    EXPECT_TRUE(WaitFor([&] {
      const int d = StackIndex(dialog.winId()), f = StackIndex(Frame->winId()), e = StackIndex(Effect->winId());
      return d >= 0 && f >= 0 && e >= 0 && e < f && f < d;
    }));
    // the frame's panel put under the dialog: a click there is the dialog's
    const QRect area = dialog.frameGeometry();
    Frame->SetCaptureBoundsRect({area.left() + 40, area.top() + 60, area.left() + 700, area.top() + 500});
    int dialogPresses = 0;
    TEventCounter presses(QEvent::MouseButtonPress, [&](QObject* AObject) {
      auto* w = qobject_cast<QWidget*>(AObject);
      if (w && w->window() == &dialog) ++dialogPresses;
    });
    const QPoint button = Frame->btnScreen->mapToGlobal(Frame->btnScreen->rect().center());
    ASSERT_TRUE(area.contains(button));
    TXTestDriver x;
    ASSERT_TRUE(x.Usable());
    x.Move(button.x(), button.y());
    x.Click(1);
    EXPECT_TRUE(WaitFor([&] { return dialogPresses > 0; }));
    EXPECT_EQ(screenPresses, 0);
    dialog.hide();
  }
  // on top again once the manager has let the dialog go, the overlay right below
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<Window> shown = ViewableTopLevels();
    return shown.size() >= 2 && shown.back() == Frame->winId() && shown[shown.size() - 2] == Effect->winId();
  }));
  Effect->hide();
}

// Beside a frame partly off the screen's right edge the panel is placed on the screen, so that the
// window manager has nothing to correct, and it follows the frame. A move that comes from outside
// the program (the window manager's keyboard move, a pager) is the user's: the panel stays there.
TEST_F(RecordWindowX11, ThePanelStaysOnTheScreenAndAMoveFromOutsideIsTheUsers) {
  const auto wm = StartWindowManager();
  ASSERT_FALSE(HasFailure());
  TKRecorder panel;
  KRecorder = &panel;
  const auto forget = qScopeGuard([] { KRecorder = nullptr; });
  {
    const QSignalBlocker quiet(panel.btnScreen);
    panel.btnScreen->setChecked(true);
  }
  ShowAt({1433, 100, 2289, 580});
  panel.reposition = true;
  panel.TryRePosition();
  const QPoint onScreen(Monitor().right() + 1 - panel.frameGeometry().width(), 585);
  ASSERT_EQ(panel.pos(), onScreen);
  panel.show();
  ASSERT_TRUE(WaitFor([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
  EXPECT_TRUE(WaitFor([&] { return panel.frameGeometry().topLeft() == onScreen; }))
      << panel.frameGeometry().x() << "," << panel.frameGeometry().y();
  // the frame moves back: the panel follows
  Frame->SetCaptureBoundsRect({1000, 100, 1856, 580});
  EXPECT_TRUE(WaitFor([&] { return panel.frameGeometry().topLeft() == QPoint(1000, 585); }))
      << panel.frameGeometry().x() << "," << panel.frameGeometry().y();
  Frame->SetCaptureBoundsRect({900, 150, 1756, 630});
  EXPECT_TRUE(WaitFor([&] { return panel.frameGeometry().topLeft() == QPoint(900, 635); }))
      << panel.frameGeometry().x() << "," << panel.frameGeometry().y();
  EXPECT_TRUE(panel.reposition);
  // moved through the window manager, as its keyboard move does: the user's place
  const QPoint put(300, 800);
  ASSERT_TRUE(XSetClientFrameRect(panel.winId(), QRect(put, panel.frameGeometry().size())));
  EXPECT_TRUE(WaitFor([&] { return panel.frameGeometry().topLeft() == put && !panel.reposition; }))
      << panel.frameGeometry().x() << "," << panel.frameGeometry().y();
  Frame->SetCaptureBoundsRect({950, 150, 1806, 630});
  EXPECT_EQ(panel.frameGeometry().topLeft(), put);
  // the frame moved under the panel: it goes beside the frame again, and follows from there
  Frame->SetCaptureBoundsRect({200, 500, 1056, 980});
  EXPECT_TRUE(WaitFor([&] { return panel.frameGeometry().topLeft() != put; }));
  const QPoint beside = panel.frameGeometry().topLeft();
  Frame->SetCaptureBoundsRect({250, 500, 1106, 980});
  EXPECT_TRUE(WaitFor([&] { return panel.frameGeometry().topLeft() == beside + QPoint(50, 0); }))
      << panel.frameGeometry().x() << "," << panel.frameGeometry().y();
}

// The recording-time dialog of the panel's timer menu stands above the frame as the settings
// dialogs do: the frame's dashes are not drawn over it.
TEST_F(RecordWindowX11, TheRecordingTimeDialogStandsAboveTheFrameWhileItIsUp) {
  const auto wm = StartWindowManager();
  ASSERT_FALSE(HasFailure());
  ShowAt({100, 100, 1800, 1000});
  Frame->raise();
  TKRecordingTime limit;
  KRecordingTime = &limit;
  TKRecorder panel;
  bool above = false;
  QTimer::singleShot(0, &limit, [&] {
    above = WaitFor([&] {
      const int d = limit.isVisible() ? StackIndex(limit.winId()) : -1, f = StackIndex(Frame->winId());
      return d >= 0 && f >= 0 && f < d;
    });
    limit.btnCancelClick();
  });
  panel.rtLimitedClick();
  KRecordingTime = nullptr;
  EXPECT_TRUE(above);
  // on top again once it is gone
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<Window> shown = ViewableTopLevels();
    return !shown.empty() && shown.back() == Frame->winId();
  }));
}

// Each step of the fade reaches the server when the clock's tick ends, with nothing else of the
// program's to send it (the event loop of a modal session sent nothing, and the fade stopped half way).
TEST_F(RecordWindowX11, EveryStepOfTheOverlaysFadeReachesTheServer) {
  static Display* const other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  auto opacity = [&]() -> double {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    double value = -1;
    if (XGetWindowProperty(other, Effect->winId(), XInternAtom(other, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
      value = double(*reinterpret_cast<unsigned long*>(data)) / 4294967295.0;
    if (data) XFree(data);
    return value;
  };
  AnimationThread()->SetManualClock(true);
  Effect->UpdateRegion({400, 300, 900, 700});
  Effect->show();
  XSync(QtDisplay(), False);
  EXPECT_NEAR(opacity(), 0.0, 1e-6);
  AnimationThread()->Advance(0.15, 0.01);
  const double half = opacity();
  EXPECT_GT(half, 0.0);
  EXPECT_LT(half, TrecordEffect::Dimmed);
  AnimationThread()->Advance(0.2, 0.01);
  EXPECT_NEAR(opacity(), TrecordEffect::Dimmed, 1e-6);
  Effect->hide();
  AnimationThread()->StopAll();
  AnimationThread()->SetManualClock(false);
}

TEST_F(RecordWindowX11, OverlayStaysHiddenWithoutACompositor) {
  ASSERT_TRUE(WaitFor([] { return !XCompositorRunning(); }));
  Effect->ShowEffect();
  EXPECT_FALSE(Effect->isVisible());
}

TEST_F(RecordWindowX11, ApplicationWindowsUnderAWindowManager) {
  const auto wm = StartWindowManager();
  ASSERT_FALSE(HasFailure());
  TForeignWindows foreign;
  ShowAt({100, 100, 500, 400});

  const Window gamma = foreign.Make("gamma", {600, 100, 300, 200});
  const Window beta = foreign.Make("Beta", {650, 350, 400, 300});
  const Window alpha = foreign.Make("alpha", {700, 500, 320, 240});
  const Window fixed = foreign.Make("Fixed size", {100, 600, 200, 100}, true, true);
  const Window named = foreign.Make("Orlendra", {200, 650, 200, 100});
  const Window hidden = foreign.Make("Hidden", {300, 700, 200, 100}, false);
  ASSERT_TRUE(WaitFor([&] { return Listed(gamma) && Listed(beta) && Listed(alpha) && Listed(fixed) && Listed(named); }));
  EXPECT_FALSE(Listed(hidden));

  RefreshAppWindowList();
  ASSERT_NE(AppWindowList, nullptr);
  QStringList titles;
  for (const TAppWindow& w : *AppWindowList) titles << w.Title;
  EXPECT_EQ(titles, QStringList({"alpha", "Beta", "gamma"}));

  // Fit To: the capture rectangle takes Beta's visible frame, decorations included
  QRect frame;
  ASSERT_TRUE(XClientFrameRect(beta, frame));
  Frame->FitToApp(1);
  EXPECT_EQ(Frame->GetCaptureRect(), (TRect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1}));

  // Resize Application: alpha's visible frame takes the capture rectangle
  Frame->SetCaptureBoundsRect({150, 120, 750, 520});
  Frame->FitAppTo(0);
  EXPECT_TRUE(WaitFor([&] { return XClientFrameRect(alpha, frame) && frame == QRect(150, 120, 600, 400); }))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

  // a window closed after the list was made: nothing changes
  foreign.Destroy(gamma);
  const TRect before = Frame->GetCaptureRect();
  Frame->FitToApp(2);
  Frame->FitAppTo(2);
  EXPECT_EQ(Frame->GetCaptureRect(), before);
  // and indexes outside the list do nothing
  Frame->FitToApp(-1);
  Frame->FitToApp(3);
  EXPECT_EQ(Frame->GetCaptureRect(), before);
}

}  // namespace
