#pragma once
// Moving a frameless window by a strip of its own (the recorder panel's title strip, the drawing
// palette's grip): through the window manager's own move where one runs, else by moving the window
// along with the pointer. OnPress tells the owner that the user took the strip.

#include <QObject>
#include <QPoint>
#include <climits>
#include <functional>

class QWidget;

class TKWindowDrag final : public QObject {
public:
  // Watches AStrip's mouse; the window moved is AStrip's own.
  TKWindowDrag(QWidget* AStrip, std::function<void()> AOnPress);

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  QWidget* FStrip;
  std::function<void()> FOnPress;
  QPoint FGrab{INT_MIN, INT_MIN};  // the pointer's offset from the window's corner while dragging
};
