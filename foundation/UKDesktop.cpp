/*
 * Reads and sets a window's outer frame rectangle through Qt's widget geometry, and answers two
 * questions about the environment with a constant false.
 */
#include "foundation/UKDesktop.h"

#include <QWidget>

bool GetWindowRectDwm(QWidget* AWnd, TRect& ARect) {
  if (!AWnd) return false;
  const QRect frame = AWnd->frameGeometry();
  // Right and bottom come from width and height because QRect::right() is left + width - 1, one
  // short of the edge.
  ARect = {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
  return true;
}

void SetWindowRectDwm(QWidget* AWnd, const TRect& ARect) {
  if (!AWnd) return;
  // move() places the frame; resize() sizes the client area, so take the decorations off.
  const QRect frame = AWnd->frameGeometry();
  const QRect client = AWnd->geometry();
  const int dw = frame.width() - client.width();
  const int dh = frame.height() - client.height();
  AWnd->move(ARect.Left, ARect.Top);
  AWnd->resize(std::max(0, ARect.Width() - dw), std::max(0, ARect.Height() - dh));
}

bool IsRemoteSession() { return false; }

bool IsIE11Available() { return false; }
