/*
 * Turns mouse, wheel and preset-menu input into one clamped value and paints it as a pointer on a
 * knob. Every change after construction goes through SetValue, which repaints and raises OnChange
 * only if the clamped value differs from the old one. Dragging takes the direction from the knob's
 * centre to the mouse as an angle and lets ValueOfAngle fit it to the range and step; the wheel
 * and the presets skip that fitting.
 */
#include "uikit/UKGearDial.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

TKGearDial::TKGearDial(QWidget* AParent) : QWidget(AParent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::ClickFocus);
  resize(21, 21);
}

void TKGearDial::SetRange(int AMin, int AMax) {
  FMinValue = std::min(AMin, AMax);
  FMaxValue = std::max(AMin, AMax);
  const double v = std::clamp(FValue, double(FMinValue), double(FMaxValue));
  // OnChange is raised here only when the new range pushes the old value out.
  if (v != FValue) SetValue(v);
}

void TKGearDial::SetValue(double AValue) {
  const double v = std::clamp(AValue, double(FMinValue), double(FMaxValue));
  if (v == FValue) return;
  FValue = v;
  update();
  if (OnChange) OnChange(this);
}

double TKGearDial::ValueOfAngle(double ADegrees) const {
  // Returning the current value makes a following SetValue do nothing.
  if (!std::isfinite(ADegrees)) return FValue;
  double a = std::fmod(ADegrees, 360.0);
  // The angle now lies in 0 to 360. With a range of −180 to 180, 270 then loses one turn and
  // becomes −90.
  if (a < 0) a += 360;
  // whole turns bring the angle into the range where one fits
  while (a > FMaxValue && a - 360 >= FMinValue) a -= 360;
  while (a < FMinValue && a + 360 <= FMaxValue) a += 360;
  const int step = std::max(1, Step);
  a = std::round(a / step) * step;
  // Rounding can step past the end of the range: with 0 to 100 and a Step of 40, 100 rounds to 120
  // and is cut back to 100.
  return std::clamp(a, double(FMinValue), double(FMaxValue));
}

void TKGearDial::SetPresets(const std::vector<int>& AAngles) {
  // The menu is made once, so later calls refill it without connecting its signal a second time.
  if (!FPopupMenu) {
    FPopupMenu = new QMenu(this);
    connect(FPopupMenu, &QMenu::triggered, this, [this](QAction* a) { PopupMenuClick(a); });
  }
  FPopupMenu->clear();
  for (const int angle : AAngles) {
    QAction* a = FPopupMenu->addAction(QStringLiteral("%1\u00ba").arg(angle));
    SetTag(a, angle);
  }
}

void TKGearDial::PopupMenuClick(QAction* ASender) {
  if (ASender) SetValue(TagOf(ASender));
}

QSize TKGearDial::sizeHint() const { return {ShowValue ? 60 : 21, 21}; }

QRectF TKGearDial::KnobRect() const {
  const double side = std::min(width(), height());
  // A square at the left edge, centred in height and inset by half a pixel so the outline stays
  // inside: a 60 by 21 widget gives a 20 by 20 knob at (0.5, 0.5).
  return {0.5, (height() - side) / 2 + 0.5, side - 1, side - 1};
}

void TKGearDial::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF knob = KnobRect();
  const int alpha = isEnabled() ? 255 : 100;
  const QColor ring = TColorToQColor(clBtnText, alpha);
  QColor face = TColorToQColor(clBtnText, alpha);
  face.setAlpha(isEnabled() ? 40 : 15);
  // the knob with its teeth
  const QPointF c = knob.center();
  const double r = knob.width() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(face);
  p.drawEllipse(c, r, r);
  p.setPen(QPen(ring, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r - 2, r - 2);
  for (int i = 0; i < 8; ++i) {
    const double t = i * M_PI / 4;
    p.drawLine(QPointF(c.x() + std::sin(t) * (r - 2), c.y() - std::cos(t) * (r - 2)),
               QPointF(c.x() + std::sin(t) * r, c.y() - std::cos(t) * r));
  }
  // the pointer at the value, clockwise from straight up
  const double t = FValue * M_PI / 180;
  p.setPen(QPen(TColorToQColor(clHighlight, alpha), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, QPointF(c.x() + std::sin(t) * (r - 3), c.y() - std::cos(t) * (r - 3)));
  if (ShowValue && width() > knob.width() + 4) {
    p.setPen(ring);
    const QRectF text(knob.right() + 4, 0, width() - knob.right() - 4, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::number(std::lround(FValue)) + UnitText);
  }
}

void TKGearDial::DragTo(const QPointF& APos) {
  const QPointF d = APos - KnobRect().center();
  // too near the centre to tell a direction
  if (std::hypot(d.x(), d.y()) < 2) return;
  // Swapping the arguments and negating y, which grows downwards on screen, puts 0 at the top and
  // runs clockwise: a mouse straight right of the centre gives 90, straight below 180.
  SetValue(ValueOfAngle(std::atan2(d.x(), -d.y()) * 180 / M_PI));
}

void TKGearDial::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) return QWidget::mousePressEvent(AEvent);
  FDragging = true;
  DragTo(AEvent->position());
}

void TKGearDial::mouseMoveEvent(QMouseEvent* AEvent) {
  if (FDragging) DragTo(AEvent->position());
}

void TKGearDial::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton) FDragging = false;
  QWidget::mouseReleaseEvent(AEvent);
}

void TKGearDial::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) return;
  // The second press arrives here instead of in mousePressEvent; with dragging off, moving before
  // the release does not turn the dial.
  FDragging = false;
  if (OnDblClick) OnDblClick(this);
}

void TKGearDial::wheelEvent(QWheelEvent* AEvent) {
  const int notch = AEvent->angleDelta().y();
  if (notch == 0) return;
  // Only the wheel's direction counts, not its distance, and the value stops at the ends of the
  // range instead of wrapping round.
  SetValue(FValue + (notch > 0 ? 1 : -1) * std::max(1, Step));
  AEvent->accept();
}

void TKGearDial::contextMenuEvent(QContextMenuEvent* AEvent) {
  if (!FPopupMenu || !isEnabled()) return;
  FPopupMenu->popup(AEvent->globalPos());
  AEvent->accept();
}
