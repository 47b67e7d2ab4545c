/*
 * Paints a flat tool button whose content comes from its owner. The enter and leave handlers keep
 * FHot, State combines it with Qt's own button flags, and paintEvent tints the face accordingly
 * before calling OnPaintContent.
 */
#include "uikit/UKPaintButton.h"

#include <QEnterEvent>
#include <QPainter>

#include "foundation/UKScreen.h"
#include "foundation/UKStyle.h"

TKPaintButton::TKPaintButton(QWidget* AParent) : QToolButton(AParent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

QRect TKPaintButton::ContentRect() const {
  const int m = ScalePPI(3);
  return rect().adjusted(m, m, -m, -m);
}

// The order of the tests is the precedence: a checked button under the mouse counts as pressed,
// not hot.
TKPaintButtonState TKPaintButton::State() const {
  if (!isEnabled()) return pbsDisabled;
  if (isDown() || isChecked()) return pbsPressed;
  if (FHot) return pbsHot;
  if (hasFocus()) return pbsFocused;
  return pbsNormal;
}

void TKPaintButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TKPaintButtonState s = State();
  // the face brightens under the mouse and when pressed, as the kit's other buttons do
  QColor face = TColorToQColor(clBtnText);
  // Normal, focused and disabled share the faintest tint, so only the owner's painting can tell
  // them apart.
  face.setAlpha(s == pbsPressed ? 60 : s == pbsHot ? 40 : 20);
  p.fillRect(rect(), face);
  if (OnPaintContent) {
    p.save();
    OnPaintContent(&p, ContentRect(), s);
    p.restore();
  }
}

void TKPaintButton::enterEvent(QEnterEvent* AEvent) {
  FHot = true;
  update();
  QToolButton::enterEvent(AEvent);
}

void TKPaintButton::leaveEvent(QEvent* AEvent) {
  FHot = false;
  update();
  QToolButton::leaveEvent(AEvent);
}
