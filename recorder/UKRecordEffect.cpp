#include "recorder/UKRecordEffect.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/screen/XClientWindows.h"

TrecordEffect* recordEffect = nullptr;

TrecordEffect::TrecordEffect(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("recordEffect"));
  // Past the window manager: a manager's frame round it would not let the clicks through.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                 Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setEnabled(false);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setWindowOpacity(50.0 / 255.0);
  resize(651, 338);
}

bool TrecordEffect::CanShow() { return QGuiApplication::screens().size() == 1 && XCompositorRunning(); }

void TrecordEffect::ShowEffect() {
  if (CanShow())
    show();
  else
    hide();
}

void TrecordEffect::UpdateRegion(const TRect& R) {
  const QScreen* screen = QGuiApplication::screenAt(geometry().topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect monitor = screen->geometry();
  setGeometry(monitor);
  // client coordinates: the hole is the frame's rectangle relative to the monitor
  QRegion region(0, 0, monitor.width(), monitor.height());
  region -= QRect(R.Left - monitor.left(), R.Top - monitor.top(), R.Width(), R.Height());
  // an empty mask would mean the whole window: a pixel outside shows nothing
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  setMask(region);
}
