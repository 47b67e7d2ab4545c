#pragma once
// The capture-region window: a red dashed frame with eight handles and a small panel, placed
// around the part of the screen to record. The window is shaped to the frame, handles and panel,
// so everything inside the frame is the live screen and clicks there reach the windows below. The
// capture rectangle is the window's bounds less one pixel on every side.

#include <QStringList>
#include <QWidget>
#include <vector>

#include "foundation/UKTypes.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

// The titles of other programs' resizable windows, sorted, each with its window.
struct TAppWindow {
  QString Title;
  unsigned long Window = 0;
};
extern std::vector<TAppWindow>* AppWindowList;
// Refills AppWindowList from the windows shown on the desktop.
void RefreshAppWindowList();

class TrecordWindow : public QWidget {
  Q_OBJECT
public:
  explicit TrecordWindow(QWidget* AParent = nullptr);
  ~TrecordWindow() override;

  // The window's bounds less one pixel on every side, in desktop pixels.
  TRect GetCaptureRect() const;
  // The bounds of the monitor nearest to the window's top-left corner.
  TRect GetFullScreenRect() const;
  void SetCaptureBoundsRect(const TRect& ARect);
  // A first 854 × 480 rectangle at the top of the monitor AScreenRect.
  void SetInitialBoundsRect(const TRect& AScreenRect);
  // Keeps the top-left corner; the capture rectangle gets exactly AWidth × AHeight.
  void SetNewSize(int AWidth, int AHeight);
  // Brings the frame's panel back onto a monitor (and a frame larger than the desktop within it).
  void ForceVisibleOnScreen();
  void SetFullScreen(bool AAnimate);
  void RestoreFullScreen();
  // AIndex into AppWindowList: the capture rectangle takes that window's frame, or that window
  // takes the capture rectangle.
  void FitToApp(int AIndex);
  void FitAppTo(int AIndex);
  void StartRecording();
  void StopRecording();
  void UpdateRegion();
  void UpdateSize();
  void ForceRepaint();
  void TimerFSEffectTimer();
  void edWithChange();
  void edHeightChange();
  // The window bounds as a rectangle.
  TRect Bounds() const;

  bool screenshotmode = false;
  TRect captureRect;
  TRect fullRect;

  QWidget* panel;
  QLabel* gpChar;
  QPushButton* btnScreen;
  QLabel* Label1;
  QSpinBox* edWith;
  QLabel* Label2;
  QSpinBox* edHeight;
  QTimer* TimerFSEffect;
  int TimerFSEffectTag = 0;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void moveEvent(QMoveEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void SetBounds(const TRect& ARect);
  void FormResize();
  // The panel follows the frame; failures leave the frame's change standing.
  void FollowFrame();
  void Activate(int AIndex, unsigned long& AWindow);
  // A drag of our own where no window manager moves or sizes the window.
  void StartOwnDrag(int AHit, const QPoint& AGlobal);

  bool FDrawMode = false;
  int FDragHit = 0;  // 0: no drag of our own; the hit area otherwise (1: moving)
  QPoint FDragStart;
  QRect FDragGeometry;
};

// Created once at start, kept for the whole run.
extern TrecordWindow* recordWindow;
