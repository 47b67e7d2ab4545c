#pragma once
// A window manager on a test's private display, and windows of another client for it to manage.
// Include after the Qt and project headers: Xlib defines short macros.

#include <gtest/gtest.h>

#include <QRect>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/screen/XClientWindows.h"

#include "XTestSupport.h"

// clang-format off
#include <X11/Xutil.h>
// clang-format on

// A helper program on the test's display, ended by its pid.
class THelperProgram {
public:
  explicit THelperProgram(std::vector<QByteArray> AArgs) {
    std::vector<char*> argv;
    for (QByteArray& a : AArgs) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~THelperProgram() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  bool Started() const { return FPid > 0; }

private:
  pid_t FPid = -1;
};

// A window of another client, made through a connection of the test's own.
class TForeignWindows {
public:
  TForeignWindows() {
    const auto connections = LockXConnections();
    FDisplay = XOpenDisplay(nullptr);
  }
  ~TForeignWindows() {
    for (Window w : FWindows) XDestroyWindow(FDisplay, w);
    const auto connections = LockXConnections();
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  Window Make(const QByteArray& ATitle, QRect AGeometry, bool AMap = true, bool AFixed = false) {
    Display* d = FDisplay;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), AGeometry.x(), AGeometry.y(),
                                         unsigned(AGeometry.width()), unsigned(AGeometry.height()), 0, 0, 0xFFFFFF);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(ATitle.constData()), int(ATitle.size()));
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    if (AFixed) {
      hints.flags |= PMinSize | PMaxSize;
      hints.min_width = hints.max_width = AGeometry.width();
      hints.min_height = hints.max_height = AGeometry.height();
    }
    XSetWMNormalHints(d, w, &hints);
    if (AMap) XMapWindow(d, w);
    XSync(d, False);
    FWindows.push_back(w);
    return w;
  }
  void Map(Window AWindow) {
    XMapWindow(FDisplay, AWindow);
    XSync(FDisplay, False);
  }
  void Destroy(Window AWindow) {
    XDestroyWindow(FDisplay, AWindow);
    XSync(FDisplay, False);
    std::erase(FWindows, AWindow);
  }

private:
  Display* FDisplay = nullptr;
  std::vector<Window> FWindows;
};

inline bool Listed(Window AWindow) {
  for (const TXClientWindow& w : XClientWindows())
    if (w.Id == AWindow) return true;
  return false;
}

// Starts openbox and returns once it manages the windows mapped from then on (its check window
// comes before it takes them): a probe mapped until it is listed.
inline std::unique_ptr<THelperProgram> StartWindowManager() {
  auto wm = std::make_unique<THelperProgram>(std::vector<QByteArray>{"openbox", "--sm-disable"});
  EXPECT_TRUE(wm->Started());
  EXPECT_TRUE(WaitFor([] { return XWindowManagerRunning(); }));
  TForeignWindows foreign;
  const Window probe = foreign.Make("probe", {0, 0, 50, 50});
  EXPECT_TRUE(WaitFor([&] {
    foreign.Map(probe);
    return Listed(probe);
  }));
  foreign.Destroy(probe);
  return wm;
}
