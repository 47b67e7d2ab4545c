/*
 * Gives a text label the manner of a link. The enter and leave handlers only emit signals and
 * leave the glow to callers of SetGlow, while a left press and its release together make a Click.
 */
#include "uikit/UKLinkLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>

TKLinkLabel::TKLinkLabel(QWidget* AParent) : TKLabel(AParent) { setCursor(Qt::PointingHandCursor); }

bool TKLinkLabel::Glowing() const { return graphicsEffect() != nullptr; }

void TKLinkLabel::SetGlow(bool AValue) {
  if (AValue == Glowing()) return;
  if (!AValue) {
    setGraphicsEffect(nullptr);  // frees the effect
    return;
  }
  // A shadow without offset spreads evenly around the letters: a glow.
  auto* glow = new QGraphicsDropShadowEffect(this);
  glow->setOffset(0, 0);
  glow->setBlurRadius(8);
  // GlowColor is read only here, so a new colour shows once the glow has been switched off and on
  // again.
  glow->setColor(TColorToQColor(GlowColor));
  setGraphicsEffect(glow);
}

void TKLinkLabel::enterEvent(QEnterEvent* AEvent) {
  TKLabel::enterEvent(AEvent);
  Q_EMIT MouseEnter();
}

void TKLinkLabel::leaveEvent(QEvent* AEvent) {
  TKLabel::leaveEvent(AEvent);
  Q_EMIT MouseLeave();
}

void TKLinkLabel::mousePressEvent(QMouseEvent* AEvent) {
  FPressed = AEvent->button() == Qt::LeftButton;
  AEvent->accept();
}

void TKLinkLabel::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A release outside the label gives no click.
  const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  AEvent->accept();
  if (click) Q_EMIT Click();
}
