/*
 * Turns a left press on the strip into a window move, handed to the window manager when it
 * accepts, else done here from the press, move and release events.
 */
#include "recorder/UKWindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "platform/screen/XClientWindows.h"

TKWindowDrag::TKWindowDrag(QWidget* AStrip, std::function<void()> AOnPress)
    : QObject(AStrip), FStrip(AStrip), FOnPress(std::move(AOnPress)) {
  AStrip->installEventFilter(this);
}

bool TKWindowDrag::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject != FStrip) return false;
  QWidget* window = FStrip->window();
  switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(AEvent);
      if (e->button() != Qt::LeftButton) return false;
      if (FOnPress) FOnPress();
      if (XWindowManagerRunning() && window->windowHandle() && window->windowHandle()->startSystemMove()) return true;
      // Set only when the system move did not start; otherwise FGrab keeps INT_MIN and the moves
      // below are ignored. Pointer 500,300 on a window at 420,280 gives 80,20, so a pointer at
      // 510,300 moves the window to 430,280.
      FGrab = e->globalPosition().toPoint() - window->frameGeometry().topLeft();
      return true;
    }
    case QEvent::MouseMove:
      if (FGrab.x() == INT_MIN) return false;
      window->move(static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint() - FGrab);
      return true;
    case QEvent::MouseButtonRelease: FGrab = QPoint(INT_MIN, INT_MIN); return false;
    default: return false;
  }
}
