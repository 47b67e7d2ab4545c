#include "recorder/UKRecordWindow.h"

#include <QGuiApplication>
#include <QScreen>

TrecordWindow* recordWindow = nullptr;

namespace {

TRect RectOf(const QRect& ARect) { return TRect{ARect.left(), ARect.top(), ARect.right() + 1, ARect.bottom() + 1}; }

}  // namespace

TrecordWindow::TrecordWindow(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("recordWindow"));
}

void TrecordWindow::SetInitialBoundsRect(const TRect& AMonitor) { FCaptureRect = AMonitor; }

void TrecordWindow::SetCaptureBoundsRect(const TRect& ARect) { FCaptureRect = ARect; }

TRect TrecordWindow::GetCaptureRect() const { return FCaptureRect.IsEmpty() ? GetFullScreenRect() : FCaptureRect; }

TRect TrecordWindow::GetFullScreenRect() const {
  const QPoint centre((FCaptureRect.Left + FCaptureRect.Right) / 2, (FCaptureRect.Top + FCaptureRect.Bottom) / 2);
  const QScreen* screen = QGuiApplication::screenAt(centre);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? RectOf(screen->geometry()) : TRect{};
}
