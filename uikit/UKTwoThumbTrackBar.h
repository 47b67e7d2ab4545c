#pragma once
// A track bar with two independent thumbs, as the gradient editor uses it for its two colour stops:
// thumb 1 is Value (set through SetValue, which reports the change), thumb 2 is Value2, a plain
// field. The thumbs may meet and pass each other; a press on a spot both cover takes thumb 1. The
// owner may paint the track itself (OnPaintTrack); the bar then paints thumb 1 over it.

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "uikit/UKWidgets.h"

class QPainter;

class TKTwoThumbTrackBar : public QWidget {
  Q_OBJECT
public:
  explicit TKTwoThumbTrackBar(QWidget* AParent = nullptr);

  int Tag = 0;
  int MinValue = 0;
  int MaxValue = 100;
  int Value() const { return FValue; }
  // Clamped to the range; repaints and fires OnChange when the value moves.
  void SetValue(int AValue);
  // Thumb 2: written directly, without a change event.
  int Value2 = 0;
  // The thumb last pressed.
  int ActiveThumb = 1;

  // The thumbs' squares for the present values and size (what the next paint draws).
  QRect ThumbR() const { return ThumbRect(FValue); }
  QRect Thumb2R() const { return ThumbRect(Value2); }
  // The track: the client rectangle inset by 2 px.
  QRect TrackR() const { return rect().adjusted(2, 2, -2, -2); }
  // The value whose thumb centre lies nearest to AX.
  int ValueAt(double AX) const;

  // Thumb 1's colours at rest, under the mouse and pressed (0x00BBGGRR, painted opaque).
  TColor ThumbColor = 0xFFFFFF;
  TColor ThumbHotColor = 0xFFFFFF;
  TColor ThumbPressedColor = 0xFFFFFF;

  // When set, the bar leaves the track (and thumb 2) to it and paints thumb 1 afterwards.
  std::function<void(QPainter* G, const QRect& ARect, const QRect& AThumb2R)> OnPaintTrack;
  // A left press on a thumb.
  TNotifyEvent OnStartDragButton;
  // Value moved, and every mouse move while thumb 2 is held.
  TNotifyEvent OnChange;
  // The left button let go after a press on a thumb, and each wheel step.
  TNotifyEvent OnLastChange;
  // Every press, before the bar acts on it (the owner picks the context menu here).
  std::function<void(QObject* Sender, Qt::MouseButton AButton, const QPoint& APos)> OnMouseDown;
  // The menu a right click opens; none when nil.
  QPointer<QMenu> PopupMenu;

  bool Dragging() const { return FDragging; }

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  int ThumbSize() const { return std::max(1, height() - 4); }
  double ThumbCentre(int AValue) const;
  QRect ThumbRect(int AValue) const;

  int FValue = 0;
  bool FDragging = false;
  bool FHot = false;
  // How far right of the held thumb's centre the press landed, so the thumb does not jump.
  double FGrabOffset = 0;
};
