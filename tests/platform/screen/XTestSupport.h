#pragma once
// X servers for tests: the display of the test run driven through XTest, and private Xvfb servers
// that a test may start with extensions turned off and kill to see a server go away.
// Include after the Qt and project headers: Xlib defines short macros.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/screen/XDisplay.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on

extern char** environ;

// An Xvfb of the test's own, on the first free display; or, nested, an Xephyr in a window of the
// test run's display whose screen size RandR can change (Xvfb's is fixed).
class TPrivateXServer {
public:
  enum TKind { Virtual, Nested };
  explicit TPrivateXServer(const QStringList& AExtraArguments = {}, TKind AKind = Virtual) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<QByteArray> args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    if (AKind == Nested) args = {"Xephyr", "-displayfd", "3", "-nolisten", "tcp", "-resizeable", "-screen", "800x600"};
    for (const QString& a : AExtraArguments) args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int r = posix_spawnp(&FPid, args[0].constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (r != 0) {
      FPid = -1;
      close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts connections.
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    while (!number.endsWith('\n') && poll(&p, 1, 120000) > 0) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      number.append(c);
    }
    close(fds[0]);
    if (number.endsWith('\n')) FName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }
  ~TPrivateXServer() { Kill(); }

  bool Running() const { return !FName.isEmpty() && FPid > 0; }
  QString Name() const { return FName; }

  void Kill() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
  }

private:
  pid_t FPid = -1;
  QString FName;
};

// The test's own connection to a display, moving the pointer and pressing buttons through XTest.
class TXTestDriver {
public:
  explicit TXTestDriver(const QString& AName = QString()) {
    const QByteArray name = AName.toLocal8Bit();
    // XTest is an extension like those of the recorder's connections: set up and closed under their lock.
    const auto connections = LockXConnections();
    FDisplay = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    int event = 0, error = 0, major = 0, minor = 0;
    FHasXTest = FDisplay && XTestQueryExtension(FDisplay, &event, &error, &major, &minor);
  }
  ~TXTestDriver() {
    for (Window w : FWindows) XDestroyWindow(FDisplay, w);
    for (Cursor c : FCursors) XFreeCursor(FDisplay, c);
    const auto connections = LockXConnections();
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  bool Usable() const { return FDisplay && FHasXTest; }
  Display* Handle() const { return FDisplay; }

  // Returns once the server has moved the pointer.
  void Move(int AX, int AY) {
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), AX, AY, CurrentTime);
    XSync(FDisplay, False);
  }
  void Press(int AButton, bool ADown) {
    XTestFakeButtonEvent(FDisplay, unsigned(AButton), ADown, CurrentTime);
    XSync(FDisplay, False);
  }
  void Click(int AButton) {
    Press(AButton, true);
    Press(AButton, false);
  }

  // A mapped window at (AX, AY) whose cursor is a filled square of ASize pixels with the given hot spot.
  Window WindowWithCursor(int AX, int AY, int AW, int AH, int ASize, int AHotX, int AHotY) {
    Display* d = FDisplay;
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window w = XCreateWindow(d, root, AX, AY, unsigned(AW), unsigned(AH), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect, &attributes);
    const Pixmap source = XCreatePixmap(d, root, unsigned(ASize), unsigned(ASize), 1);
    const GC gc = XCreateGC(d, source, 0, nullptr);
    XSetForeground(d, gc, 1);
    XFillRectangle(d, source, gc, 0, 0, unsigned(ASize), unsigned(ASize));
    XFreeGC(d, gc);
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    const Cursor c = XCreatePixmapCursor(d, source, source, &black, &white, unsigned(AHotX), unsigned(AHotY));
    XFreePixmap(d, source);
    XDefineCursor(d, w, c);
    XMapRaised(d, w);
    XSync(d, False);
    FWindows.push_back(w);
    FCursors.push_back(c);
    return w;
  }

private:
  Display* FDisplay = nullptr;
  bool FHasXTest = false;
  std::vector<Window> FWindows;
  std::vector<Cursor> FCursors;
};
