#pragma once

#include <QWidget>

#include "foundation/UKTypes.h"

class TrecordWindow : public QWidget {
  Q_OBJECT
public:
  explicit TrecordWindow(QWidget* AParent = nullptr);

  // The capture rectangle in desktop pixels; until it is set, the primary screen.
  void SetInitialBoundsRect(const TRect& AMonitor);
  void SetCaptureBoundsRect(const TRect& ARect);
  TRect GetCaptureRect() const;
  // The monitor of the capture rectangle.
  TRect GetFullScreenRect() const;

private:
  TRect FCaptureRect;
};

// Created once at start, kept for the whole run.
extern TrecordWindow* recordWindow;
