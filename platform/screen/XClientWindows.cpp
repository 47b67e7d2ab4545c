#include "platform/screen/XClientWindows.h"

#include <QGuiApplication>

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace {

// The display of the program's own windows; errors on it go to the program's handler, which drops
// them, so a window that closes under a query only makes that query fail.
Display* QtDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

Atom Intern(Display* D, const char* AName) { return XInternAtom(D, AName, False); }

// A property's items of 32-bit format (as longs); empty when missing.
std::vector<unsigned long> LongProperty(Display* D, Window W, Atom AName, Atom AType, long AMaxItems = 65536) {
  std::vector<unsigned long> items;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(D, W, AName, 0, AMaxItems, False, AType, &type, &format, &count, &after, &data) !=
      Success)
    return items;
  if (data && format == 32 && type == AType) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

QString Title(Display* D, Window W) {
  QString title;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // 260 characters of up to 4 bytes each
  if (XGetWindowProperty(D, W, Intern(D, "_NET_WM_NAME"), 0, 260, False, Intern(D, "UTF8_STRING"), &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 8)
    title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
  if (data) XFree(data);
  if (title.isEmpty()) {
    char* name = nullptr;
    if (XFetchName(D, W, &name) && name) title = QString::fromLocal8Bit(name).left(1040);
    if (name) XFree(name);
  }
  return title.left(260).trimmed();
}

// WM_STATE: 1 shown, 3 minimised, 0 withdrawn; -1 when the window has none.
long WmState(Display* D, Window W) {
  const Atom wmState = Intern(D, "WM_STATE");
  const std::vector<unsigned long> state = LongProperty(D, W, wmState, wmState, 2);
  return state.empty() ? -1 : long(state[0]);
}

bool Resizable(Display* D, Window W) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(D, W, &hints, &supplied)) return true;
  const bool fixed = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
                     hints.min_height == hints.max_height;
  return !fixed;
}

bool WmSupports(Display* D, const char* AName) {
  const Atom wanted = Intern(D, AName);
  for (unsigned long a : LongProperty(D, DefaultRootWindow(D), Intern(D, "_NET_SUPPORTED"), XA_ATOM))
    if (a == wanted) return true;
  return false;
}

// Left, right, top, bottom decoration widths; zeros without decorations.
std::vector<unsigned long> FrameExtents(Display* D, Window W) {
  std::vector<unsigned long> e = LongProperty(D, W, Intern(D, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
  if (e.size() != 4) e.assign(4, 0);
  for (unsigned long& v : e) v = std::min<unsigned long>(v, 4096);
  return e;
}

void SendRootMessage(Display* D, Window W, const char* AType, const std::vector<long>& AData) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = W;
  e.xclient.message_type = Intern(D, AType);
  e.xclient.format = 32;
  for (size_t i = 0; i < AData.size() && i < 5; ++i) e.xclient.data.l[i] = AData[i];
  XSendEvent(D, DefaultRootWindow(D), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool Exists(Display* D, Window W) {
  XWindowAttributes a{};
  return XGetWindowAttributes(D, W, &a) != 0;
}

}  // namespace

std::vector<TXClientWindow> XClientWindows() {
  std::vector<TXClientWindow> list;
  Display* d = QtDisplay();
  if (!d) return list;
  for (unsigned long w : LongProperty(d, DefaultRootWindow(d), Intern(d, "_NET_CLIENT_LIST"), XA_WINDOW)) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) continue;
    // shown, or minimised by the user; a withdrawn window is hidden
    if (a.map_state != IsViewable && WmState(d, w) != IconicState) continue;
    list.push_back({w, Title(d, w), Resizable(d, w)});
  }
  return list;
}

bool XWindowManagerRunning() {
  Display* d = QtDisplay();
  if (!d) return false;
  const std::vector<unsigned long> check =
      LongProperty(d, DefaultRootWindow(d), Intern(d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 1);
  // a manager that went away leaves its property behind; its check window goes with it
  return !check.empty() && Exists(d, check[0]);
}

bool XCompositorRunning() {
  Display* d = QtDisplay();
  if (!d) return false;
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(d));
  return XGetSelectionOwner(d, Intern(d, name.constData())) != None;
}

bool XClientFrameRect(TXWindowId AWindow, QRect& AFrame) {
  Display* d = QtDisplay();
  if (!d || !AWindow) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, AWindow, &a)) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, AWindow, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return false;
  const std::vector<unsigned long> e = FrameExtents(d, AWindow);
  AFrame = QRect(x - int(e[0]), y - int(e[2]), a.width + int(e[0] + e[1]), a.height + int(e[2] + e[3]));
  return true;
}

bool XSetClientFrameRect(TXWindowId AWindow, const QRect& AFrame) {
  Display* d = QtDisplay();
  if (!d || !AWindow || !Exists(d, AWindow)) return false;
  const std::vector<unsigned long> e = FrameExtents(d, AWindow);
  const int x = AFrame.x() + int(e[0]), y = AFrame.y() + int(e[2]);
  const int w = std::max(1, AFrame.width() - int(e[0] + e[1])), h = std::max(1, AFrame.height() - int(e[2] + e[3]));
  if (XWindowManagerRunning() && WmSupports(d, "_NET_MOVERESIZE_WINDOW")) {
    // static gravity: x and y place the window itself, the manager adds its decorations around it
    const long flags = 10 /* StaticGravity */ | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);
    SendRootMessage(d, AWindow, "_NET_MOVERESIZE_WINDOW", {flags, x, y, w, h});
  } else {
    XMoveResizeWindow(d, AWindow, x, y, unsigned(w), unsigned(h));
  }
  XFlush(d);
  return true;
}

bool XActivateClient(TXWindowId AWindow) {
  Display* d = QtDisplay();
  if (!d || !AWindow || !Exists(d, AWindow)) return false;
  const std::vector<unsigned long> active =
      LongProperty(d, DefaultRootWindow(d), Intern(d, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
  const bool minimised = WmState(d, AWindow) == IconicState;
  if (!minimised && !active.empty() && active[0] == AWindow) return true;
  if (XWindowManagerRunning()) {
    // source 2: a request on the user's behalf, which managers honour and which also restores
    SendRootMessage(d, AWindow, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
  } else {
    XMapRaised(d, AWindow);
  }
  XFlush(d);
  return true;
}

bool XStackBelow(TXWindowId AWindow, TXWindowId AAbove) {
  Display* d = QtDisplay();
  if (!d || !AWindow || !AAbove || !Exists(d, AWindow)) return false;
  // the child of the root that holds AAbove: the manager's frame round it where one runs
  Window top = AAbove;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, top, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (!parent || parent == root) break;
    top = parent;
  }
  if (top == AWindow) return false;
  XWindowChanges changes{};
  changes.sibling = top;
  changes.stack_mode = Below;
  XConfigureWindow(d, AWindow, CWSibling | CWStackMode, &changes);
  XFlush(d);
  return true;
}
