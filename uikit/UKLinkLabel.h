#pragma once
// A label that acts as a link: a hand cursor, a glow around its text while the mouse is over it,
// and Click when it is pressed.

#include "uikit/UKWidgets.h"

class TKLinkLabel : public TKLabel {
  Q_OBJECT
public:
  explicit TKLinkLabel(QWidget* AParent = nullptr);

  TColor GlowColor = clHighlight;
  // The glow shows (the mouse is over the label).
  bool Glowing() const;
  void SetGlow(bool AValue);

Q_SIGNALS:
  void Click();
  void MouseEnter();
  void MouseLeave();

protected:
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  bool FPressed = false;
};
