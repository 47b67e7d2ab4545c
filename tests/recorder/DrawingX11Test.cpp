// The global hot keys and drawing mode on a real X server of the tests' own (recorder_draw_x):
// keys pressed through XTest on a second connection, a second client that holds a key, and
// strokes drawn with the pointer that a grab of the screen must show.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "DrawingFixture.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "platform/screen/XClientWindows.h"
#include "recorder/UKHotkeys.h"
#include "recorder/UKVideoRecorderSettings.h"

#include "../platform/screen/XTestSupport.h"
#include "../platform/screen/XWindowManager.h"

// clang-format off
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// clang-format on

namespace {

bool OnPrivateDisplay() {
  return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("ORL_PRIVATE_DISPLAY");
}

// Keys pressed through XTest, with the lock keys toggled the same way.
class TKeyboard {
public:
  bool Usable() const { return FDriver.Usable(); }
  void Key(KeySym ASym, bool ADown) {
    XTestFakeKeyEvent(FDriver.Handle(), XKeysymToKeycode(FDriver.Handle(), ASym), ADown, CurrentTime);
    XSync(FDriver.Handle(), False);
  }
  // The combination of a stored hot key, pressed and released.
  void Press(const TKHotkey& AKey) {
    std::vector<KeySym> mods;
    if (AKey.fsModifiers & MOD_CONTROL) mods.push_back(XK_Control_L);
    if (AKey.fsModifiers & MOD_SHIFT) mods.push_back(XK_Shift_L);
    if (AKey.fsModifiers & MOD_ALT) mods.push_back(XK_Alt_L);
    for (KeySym m : mods) Key(m, true);
    Key(VirtualKeyToKeySym(AKey.vk), true);
    Key(VirtualKeyToKeySym(AKey.vk), false);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m) Key(*m, false);
  }
  void Toggle(KeySym ALock) {
    Key(ALock, true);
    Key(ALock, false);
  }
  TXTestDriver& Driver() { return FDriver; }

private:
  TXTestDriver FDriver;
};

// Another program: its own connection, grabbing keys on the root window.
class TOtherClient {
public:
  TOtherClient() : FConnection(xcb_connect(nullptr, nullptr)) {
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
  }
  ~TOtherClient() {
    // let go of the keys before the connection goes, so that the server has freed them on return
    xcb_ungrab_key(FConnection, XCB_GRAB_ANY, FRoot, XCB_MOD_MASK_ANY);
    free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    xcb_disconnect(FConnection);
  }
  // True when the server let this client grab the combination.
  bool Grab(const TKHotkey& AKey, uint16_t ALocks = 0) {
    Display* d = XOpenDisplay(nullptr);
    const KeyCode code = XKeysymToKeycode(d, VirtualKeyToKeySym(AKey.vk));
    XCloseDisplay(d);
    const auto cookie = xcb_grab_key_checked(FConnection, 0, FRoot,
                                             uint16_t(HotkeyModifiersToX11(AKey.fsModifiers) | ALocks), code,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(FConnection, cookie);
    free(error);
    return error == nullptr;
  }

private:
  xcb_connection_t* FConnection;
  xcb_window_t FRoot = 0;
};

class HotkeysX11 : public DrawingFixture {
protected:
  void SetUp() override {
    ASSERT_TRUE(OnPrivateDisplay()) << "runs on a display of its own (recorder_draw_x)";
    DrawingFixture::SetUp();
  }
};

TEST_F(HotkeysX11, KeysArriveInEveryLockState) {
  TKeyboard keys;
  ASSERT_TRUE(keys.Usable());
  TKHotkeyGrabber grabber;
  std::vector<int> pressed;
  grabber.OnHotkey = [&](int AId) { pressed.push_back(AId); };
  const TKHotkey start{MOD_CONTROL, 0x70}, pad{MOD_CONTROL | MOD_ALT, 101}, letter{MOD_CONTROL | MOD_ALT, 'Z'};
  ASSERT_TRUE(grabber.Grab(1, start));
  ASSERT_TRUE(grabber.Grab(2, pad));  // keypad 5
  ASSERT_TRUE(grabber.Grab(3, letter));
  // one combination serves one key; a key without an X11 symbol cannot be grabbed
  EXPECT_FALSE(grabber.Grab(4, start));
  EXPECT_FALSE(grabber.Grab(5, {MOD_CONTROL, 0xFF}));
  EXPECT_FALSE(grabber.Grabbed(4));

  struct TLocks {
    const char* Name;
    std::vector<KeySym> Toggles;
  };
  const TLocks states[] = {{"none", {}}, {"CapsLock", {XK_Caps_Lock}}, {"NumLock", {XK_Num_Lock}},
                           {"both", {XK_Caps_Lock, XK_Num_Lock}}};
  for (const TLocks& s : states) {
    SCOPED_TRACE(s.Name);
    for (KeySym t : s.Toggles) keys.Toggle(t);
    pressed.clear();
    keys.Press(start);
    keys.Press(pad);
    keys.Press(letter);
    EXPECT_TRUE(WaitUntil([&] { return pressed.size() >= 3; }));
    EXPECT_EQ(pressed, std::vector<int>({1, 2, 3}));
    for (KeySym t : s.Toggles) keys.Toggle(t);
  }
  grabber.UngrabAll();
  TOtherClient other;
  EXPECT_TRUE(other.Grab(start));
  EXPECT_TRUE(other.Grab(letter, LockMask));
}

TEST_F(HotkeysX11, RefusedKeyIsReportedAndTheOthersWork) {
  TKeyboard keys;
  ASSERT_TRUE(keys.Usable());
  auto other = std::make_unique<TOtherClient>();
  ASSERT_TRUE(other->Grab(Settings.HotkeyStart));
  Sources(true, false, false, false);
  Settings.Countdown = 0;
  const bool recorded = Run(false, [&] {
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Text, QStringLiteral("The hotkey [Ctrl + F1] is not available.\r"
                                                  "You can either try another hotkey or close the application "
                                                  "which is using it."));
    EXPECT_EQ(Panel->btnRec->toolTip(), QStringLiteral("Click to start the recording"));
    EXPECT_EQ(Panel->btnStop->toolTip(), QStringLiteral("Click to stop the recording"));
    EXPECT_EQ(Panel->btnPause->toolTip(), QStringLiteral("Click to pause/resume the recording (Ctrl + F2)"));
    EXPECT_EQ(Panel->btnDraw->toolTip(), QStringLiteral("Click to draw (Ctrl + D)"));
    EXPECT_EQ(Palette->btnPen->toolTip(), QStringLiteral("Pen (Ctrl + Alt + 5)"));
    EXPECT_EQ(Palette->btnClear->toolTip(), QStringLiteral("Clear (Ctrl + Alt + C)"));

    // the drawing keys, with NumLock and CapsLock on
    keys.Toggle(XK_Num_Lock);
    keys.Toggle(XK_Caps_Lock);
    keys.Press(Settings.HotkeyDrawing);
    EXPECT_TRUE(WaitUntil([&] { return Panel->btnDraw->isChecked(); }));
    keys.Press(Settings.HotkeyDrawTool[7]);
    EXPECT_TRUE(WaitUntil([&] { return Settings.DrawTool == dtNumbering; }));
    keys.Toggle(XK_Num_Lock);
    keys.Toggle(XK_Caps_Lock);

    // REC by the button, then Pause and Stop by their keys
    Panel->btnRec->click();
    ASSERT_EQ(Panel->ActivePage(), 1);
    keys.Press(Settings.HotkeyPause);
    EXPECT_TRUE(WaitUntil([&] { return Panel->btnPause->isChecked(); }));
    keys.Press(Settings.HotkeyPause);
    EXPECT_TRUE(WaitUntil([&] { return !Panel->btnPause->isChecked(); }));
    // Ctrl+F1 belongs to the other program: the panel stays; freed, the next session has it
    other.reset();
    Panel->btnStop->click();
  });
  EXPECT_TRUE(recorded);
  // after the session every combination reaches other programs again
  {
    TOtherClient later;
    EXPECT_TRUE(later.Grab(Settings.HotkeyPause));
    EXPECT_TRUE(later.Grab(Settings.HotkeyDrawing, LockMask));
    EXPECT_TRUE(later.Grab(Settings.HotkeyDrawTool[7], Mod2Mask));
  }

  // Stop by its key on the record page, REC by its key on the start page
  Boxes.Shown.clear();
  const bool again = Run(false, [&] {
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_EQ(Panel->btnRec->toolTip(), QStringLiteral("Click to start the recording (Ctrl + F1)"));
    keys.Press(Settings.HotkeyStart);
    EXPECT_TRUE(WaitUntil([&] { return Panel->ActivePage() == 1; }));
    keys.Press(Settings.HotkeyStart);
  });
  EXPECT_TRUE(again);
}

TEST_F(HotkeysX11, KeysAreFreeWhileTheSettingsDialogRunsAndGrabbedAgainAfterIt) {
  TKeyboard keys;
  ASSERT_TRUE(keys.Usable());
  // the dialog's Save wants an output folder that exists
  struct TDialog {
    explicit TDialog(const QString& AFolder) : FDefault(DefaultRecordingsFolder) {
      DefaultRecordingsFolder = AFolder;
      GetRecordingsFolder(Settings);
      KVideoRecorderSettings = Form.get();
    }
    ~TDialog() {
      KVideoRecorderSettings = nullptr;
      DefaultRecordingsFolder = FDefault;
    }
    QString FDefault;
    std::unique_ptr<TKVideoRecorderSettings> Form = std::make_unique<TKVideoRecorderSettings>();
  } dialog(Folder);
  TKVideoRecorderSettings* form = dialog.Form.get();
  Sources(true, false, false, false);
  // Whether another program may grab the keys now: Pause as it is, Drawing with CapsLock on.
  const auto othersGetKeys = [] {
    TOtherClient other;
    return std::pair{other.Grab(Settings.HotkeyPause), other.Grab(Settings.HotkeyDrawing, LockMask)};
  };
  const std::pair<bool, bool> taken{false, false}, released{true, true};
  struct TCase {
    const char* Name;
    bool Save;
  };
  for (const TCase& c : {TCase{"Save", true}, TCase{"Cancel", false}}) {
    SCOPED_TRACE(c.Name);
    Boxes.Shown.clear();
    const bool recorded = Run(true, [&] {
      EXPECT_EQ(othersGetKeys(), taken);
      std::pair<bool, bool> duringDialog;
      QTimer::singleShot(0, form, [&] {
        duringDialog = othersGetKeys();
        c.Save ? form->btnSave->click() : form->reject();
      });
      Panel->SettingsClick();
      EXPECT_EQ(duringDialog, released);
      EXPECT_EQ(othersGetKeys(), taken);
      // and the panel hears them again: REC and Stop by their key
      keys.Press(Settings.HotkeyStart);
      EXPECT_TRUE(WaitUntil([&] { return Panel->ActivePage() == 1; }));
      keys.Press(Settings.HotkeyStart);
    });
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(Boxes.Shown.empty()) << (Boxes.Shown.empty() ? std::string() : Boxes.Shown[0].Text.toStdString());
  }
}

TEST_F(HotkeysX11, KeyWithoutAnX11SymbolIsReportedAndTheOthersWork) {
  TKeyboard keys;
  ASSERT_TRUE(keys.Usable());
  // a stored key of another keyboard layout (VK_OEM_1) that X11 has no symbol for
  Settings.HotkeyPause = {MOD_CONTROL | MOD_SHIFT, 0xBA};
  Sources(true, false, false, false);
  const bool recorded = Run(false, [&] {
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Text, QStringLiteral("The hotkey [Ctrl + Shift] is not available.\r"
                                                  "You can either try another hotkey or close the application "
                                                  "which is using it."));
    EXPECT_EQ(Panel->btnPause->toolTip(), QStringLiteral("Click to pause/resume the recording"));
    EXPECT_EQ(Panel->btnRec->toolTip(), QStringLiteral("Click to start the recording (Ctrl + F1)"));
    keys.Press(Settings.HotkeyStart);
    EXPECT_TRUE(WaitUntil([&] { return Panel->ActivePage() == 1; }));
    keys.Press(Settings.HotkeyStart);
  });
  EXPECT_TRUE(recorded);
}

// A plain window of one colour that counts the presses it gets.
class TBackdrop final : public QWidget {
public:
  TBackdrop() { setWindowFlags(Qt::Window | Qt::FramelessWindowHint); }
  int Presses = 0;

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 200, 200)); }
  void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

QColor RootPixel(int AX, int AY) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* d = x11->display();
  XImage* image = XGetImage(d, DefaultRootWindow(d), AX, AY, 1, 1, AllPlanes, ZPixmap);
  if (!image) return {};
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return QColor(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

// AColor is grey within one step of ALevel.
bool NearGrey(const QColor& AColor, int ALevel) {
  return std::abs(AColor.red() - ALevel) <= 1 && std::abs(AColor.green() - ALevel) <= 1 &&
         std::abs(AColor.blue() - ALevel) <= 1;
}

class DrawingX11 : public HotkeysX11 {};

// Under a window manager, with no stored place and the frame at the top of the screen (the window
// one pixel above it): the palette opens beside the frame, as a window of its own look without a
// manager's frame, not in the screen's corner.
TEST_F(DrawingX11, ThePaletteOpensBesideTheFrame) {
  const auto wm = StartWindowManager();
  ASSERT_FALSE(HasFailure());
  Sources(true, false, false, false);
  Settings.DrawerBounds = TRect{};
  Settings.RecentCaptureRects[0] = TRect{533, 0, 533 + 856, 480};
  Run(false, [&] {
    const QRect frame = Frame->geometry();
    ASSERT_EQ(frame.topLeft(), QPoint(532, -1));
    Panel->btnDraw->click();
    ASSERT_TRUE(WaitUntil([&] { return Palette->windowHandle() && Palette->windowHandle()->isExposed(); }));
    const QPoint beside(frame.left() + frame.width() + 5, 0);
    EXPECT_TRUE(WaitUntil([&] { return Palette->frameGeometry().topLeft() == beside; }))
        << Palette->frameGeometry().x() << "," << Palette->frameGeometry().y();
    // no frame of the window manager around it
    QRect outer;
    ASSERT_TRUE(XClientFrameRect(Palette->winId(), outer));
    EXPECT_EQ(outer, Palette->geometry());
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, 1200, 0, 720, 560).toImage();
    EXPECT_TRUE(shot.save(TestOutputFolder() + QStringLiteral("/palette-beside-frame.png")));
    // its own button closes it and ends drawing
    Palette->btnClose->click();
    EXPECT_FALSE(Palette->isVisible());
    EXPECT_FALSE(Panel->btnDraw->isChecked());
    Panel->close();
  });
}

TEST_F(DrawingX11, StrokesShowOnTheScreenAndNoDrawingLetsClicksThrough) {
  THelperProgram compositor({"xcompmgr"});
  ASSERT_TRUE(compositor.Started());
  ASSERT_TRUE(WaitUntil([] { return XCompositorRunning(); }));
  TBackdrop backdrop;
  backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
  backdrop.show();
  ASSERT_TRUE(WaitUntil([&] { return backdrop.windowHandle() && backdrop.windowHandle()->isExposed(); }));

  TKDrawer drawer;
  Frame->drawer = &drawer;
  Frame->SetCaptureBoundsRect({400, 300, 1000, 700});
  Frame->show();
  ASSERT_TRUE(WaitUntil([&] { return Frame->windowHandle() && Frame->windowHandle()->isExposed(); }));
  Settings.DrawTool = dtLine;
  Settings.DrawColors[dtLine] = 0x0000FF;
  Settings.DrawSizes[dtLine] = 7;
  Frame->SetDrawMode(true);
  Frame->raise();
  // inside the frame the layer is invisible: the screen shows the window below
  // (once the layer has painted its fill of alpha 1, which takes the mouse, the grey shows as 199)
  EXPECT_TRUE(WaitUntil([] { return NearGrey(RootPixel(700, 500), 200); })) << RootPixel(700, 500).name().toStdString();

  TXTestDriver x;
  ASSERT_TRUE(x.Usable());
  x.Move(500, 500);
  x.Press(1, true);
  for (int step = 1; step <= 10; ++step) x.Move(500 + 30 * step, 500);
  x.Press(1, false);
  EXPECT_TRUE(WaitUntil([] { return RootPixel(650, 500) == QColor(255, 0, 0); })) << RootPixel(650, 500).name().toStdString();
  EXPECT_EQ(drawer.NrOfObjects(), 1);
  EXPECT_EQ(backdrop.Presses, 0);
  QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, 380, 280, 640, 440).toImage();
  EXPECT_TRUE(shot.save(TestOutputFolder() + QStringLiteral("/drawing-on-screen.png")));

  // no drawing tool: the click reaches the window below and draws nothing
  Settings.DrawTool = dtNone;
  Frame->UpdateDrawerTool(0);
  x.Move(700, 600);
  x.Click(1);
  EXPECT_TRUE(WaitUntil([&] { return backdrop.Presses == 1; }));
  EXPECT_EQ(drawer.NrOfObjects(), 1);

  Frame->SetDrawMode(false);
  Frame->drawer = nullptr;
}

}  // namespace
