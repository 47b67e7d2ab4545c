#pragma once
// The dimming overlay: a black, click-through, always-on-top window over the monitor, with a hole
// where the capture frame is, shown at 50 of 255 opacity so that the area to be recorded stands
// out. Its opacity needs a compositing manager (without one the monitor would go black) and its
// single monitor rectangle exactly one monitor, so it shows only then. Each showing fades it in.

#include <QWidget>

#include "foundation/UKTypes.h"

class TrecordEffect : public QWidget {
  Q_OBJECT
public:
  explicit TrecordEffect(QWidget* AParent = nullptr);

  // R: the capture window's bounds in desktop pixels.
  void UpdateRegion(const TRect& R);
  // Shows the overlay where it can work (see above); hides it otherwise.
  void ShowEffect();
  static bool CanShow();

  // The dimming the overlay fades in to, as a window opacity.
  static constexpr double Dimmed = 50.0 / 255.0;

protected:
  // The fade-in: from clear to Dimmed in 0.3 s, easing in.
  void showEvent(QShowEvent* AEvent) override;

private:
  class TIKAnimation* FAnimationShow = nullptr;
};

// Created once at start, kept for the whole run.
extern TrecordEffect* recordEffect;
