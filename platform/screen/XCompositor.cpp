/*
 * Asks the X server whether the default screen's compositing selection, _NET_WM_CM_S0 for screen
 * 0, has an owner; the answer holds only for that moment.
 */
#include "platform/screen/XCompositor.h"

#include <QGuiApplication>
#include <X11/Xlib.h>

bool CompositorRunning() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
  const Atom selection = XInternAtom(display, name.constData(), False);
  return selection != None && XGetSelectionOwner(display, selection) != None;
}
