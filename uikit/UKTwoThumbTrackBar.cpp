/*
 * Maps two values onto one track and turns mouse positions back into values. ThumbCentre and
 * ValueAt are inverse to each other, and painting and hit testing share the same thumb rectangles.
 * A left press picks the thumb and its grab offset, moves change that thumb's value, and the
 * release ends the drag with OnLastChange. Thumb 1 goes through SetValue, while a drag writes
 * Value2 directly.
 */
#include "uikit/UKTwoThumbTrackBar.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "foundation/UKMath.h"

namespace {

// A thumb's colour as 0x00BBGGRR, opaque; the top byte plays no part.
QColor Opaque(TColor AColor) {
  // Red sits in the lowest byte: 0x0000FF gives pure red.
  return QColor(int(AColor & 0xFF), int((AColor >> 8) & 0xFF), int((AColor >> 16) & 0xFF));
}

}  // namespace

TKTwoThumbTrackBar::TKTwoThumbTrackBar(QWidget* AParent) : QWidget(AParent) {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

void TKTwoThumbTrackBar::SetValue(int AValue) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; such a range yields MinValue.
  const int v = std::clamp(AValue, MinValue, std::max(MinValue, MaxValue));
  if (v == FValue) return;
  FValue = v;
  update();
  if (OnChange) OnChange(this);
}

// The centre travels the track's width less one thumb. In a bar of 204 by 24 the track starts at 2
// and is 200 wide, the thumb is 20 and the run 180, so value 50 of 0 to 100 is centred at 2 + 10 +
// 90 = 102.
double TKTwoThumbTrackBar::ThumbCentre(int AValue) const {
  const QRect t = TrackR();
  const double d = ThumbSize();
  const double run = std::max(0.0, t.width() - d);
  const int span = std::max(1, MaxValue - MinValue);
  const double f = std::clamp(double(AValue - MinValue) / span, 0.0, 1.0);
  return t.left() + d / 2 + f * run;
}

QRect TKTwoThumbTrackBar::ThumbRect(int AValue) const {
  const int d = ThumbSize();
  const int left = int(Round(ThumbCentre(AValue) - d / 2.0));
  return {left, (height() - d) / 2, d, d};
}

int TKTwoThumbTrackBar::ValueAt(double AX) const {
  const QRect t = TrackR();
  const double d = ThumbSize();
  const double run = t.width() - d;
  // A bar no wider than its thumb has no run to divide by.
  if (run <= 0) return MinValue;
  const double f = std::clamp((AX - (t.left() + d / 2)) / run, 0.0, 1.0);
  return MinValue + int(Round(f * std::max(0, MaxValue - MinValue)));
}

void TKTwoThumbTrackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect track = TrackR();
  const QRect thumb2 = Thumb2R();
  if (OnPaintTrack) {
    OnPaintTrack(&p, track, thumb2);
  } else {
    // a track 4 px thick, thumb 2 on it
    const QRectF line(track.left(), track.center().y() - 1.5, track.width(), 4);
    p.fillRect(line, TColorToQColor(clBtnShadow));
    p.setPen(Qt::NoPen);
    p.setBrush(Opaque(ThumbColor));
    p.drawEllipse(thumb2);
  }
  // The pressed colour wins over the hot one, and only while thumb 1 itself is held.
  const TColor c = FDragging && ActiveThumb == 1 ? ThumbPressedColor : FHot ? ThumbHotColor : ThumbColor;
  // the thumb's colour alone vanishes on a track of that colour: a thin light ring keeps it seen
  p.setPen(QPen(QColor(255, 255, 255, 200), 1));
  p.setBrush(Opaque(c));
  // Half a pixel of inset keeps the ring, 1 px wide, inside the thumb's square.
  p.drawEllipse(QRectF(ThumbR()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void TKTwoThumbTrackBar::mousePressEvent(QMouseEvent* AEvent) {
  const QPoint pos = AEvent->position().toPoint();
  if (OnMouseDown) OnMouseDown(this, AEvent->button(), pos);
  if (AEvent->button() != Qt::LeftButton) return;
  int hit = 0;
  if (ThumbR().contains(pos))
    hit = 1;
  else if (Thumb2R().contains(pos))
    hit = 2;
  // beside the thumbs a press moves nothing
  if (!hit) return;
  ActiveThumb = hit;
  FDragging = true;
  // A press 4 px right of the centre stores 4, and each move subtracts it again, so the thumb
  // keeps its place under the mouse.
  FGrabOffset = AEvent->position().x() - ThumbCentre(hit == 1 ? FValue : Value2);
  update();
  if (OnStartDragButton) OnStartDragButton(this);
}

void TKTwoThumbTrackBar::mouseMoveEvent(QMouseEvent* AEvent) {
  if (!FDragging || !(AEvent->buttons() & Qt::LeftButton)) return;
  const int v = ValueAt(AEvent->position().x() - FGrabOffset);
  if (ActiveThumb == 1) {
    SetValue(v);
  } else {
    Value2 = std::clamp(v, MinValue, MaxValue);
    update();
    if (OnChange) OnChange(this);
  }
}

void TKTwoThumbTrackBar::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton || !FDragging) return;
  FDragging = false;
  update();
  if (OnLastChange) OnLastChange(this);
}

void TKTwoThumbTrackBar::wheelEvent(QWheelEvent* AEvent) {
  // Only whole notches count, 240 giving two steps, and the wheel moves thumb 1 whichever thumb
  // was pressed last.
  const int steps = AEvent->angleDelta().y() / 120;
  if (steps == 0) return;
  AEvent->accept();
  SetValue(FValue + steps);
  if (OnLastChange) OnLastChange(this);
}

void TKTwoThumbTrackBar::contextMenuEvent(QContextMenuEvent* AEvent) {
  if (PopupMenu && isEnabled()) PopupMenu->popup(AEvent->globalPos());
}

void TKTwoThumbTrackBar::enterEvent(QEnterEvent* AEvent) {
  FHot = true;
  update();
  QWidget::enterEvent(AEvent);
}

void TKTwoThumbTrackBar::leaveEvent(QEvent* AEvent) {
  FHot = false;
  update();
  QWidget::leaveEvent(AEvent);
}
