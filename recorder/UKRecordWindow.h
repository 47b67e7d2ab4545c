#pragma once
// The capture-region window: a red dashed frame with eight handles and a small panel, placed
// around the part of the screen to record. The window is shaped to the frame, handles and panel,
// so everything inside the frame is the live screen and clicks there reach the windows below. The
// capture rectangle is the window's bounds less one pixel on every side.

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "foundation/UKTypes.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TKDrawer;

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

  // ---- drawing mode (UKRecordWindowDraw.cpp) ----
  // The window becomes a translucent layer over the capture area that shows the drawer's
  // annotations and takes the mouse for drawing.
  void SetDrawMode(bool ADrawMode);
  bool DrawMode() const { return FDrawMode; }
  // Applies the current tool to the window's mouse transparency; 1, 2, 3 end text entry and run
  // undo, redo or clear.
  void UpdateDrawerTool(uint8_t AspecialOperation);
  // Commits typed text to the drawer and ends text entry.
  void CancelEditTexttMode();
  void TimerTextTimer();
  void edMemoChange();
  // Moves the text box by a drag of ADelta pixels, kept inside the window.
  void MoveTextBox(const QPoint& ADelta);
  // Rebuilds the drawing layer and shows it.
  void Paint();
  // The drawing layer as the last rebuild left it.
  const QImage& Layer() const { return FLayer; }
  // The session's drawer; the window never creates or frees it.
  TKDrawer* drawer = nullptr;
  QPlainTextEdit* edMemo = nullptr;
  QTimer* TimerText = nullptr;
  int TimerTextTag = 0;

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
  void changeEvent(QEvent* AEvent) override;

private:
  void SetBounds(const TRect& ARect);
  void FormResize();
  // The panel follows the frame; failures leave the frame's change standing.
  void FollowFrame();
  void Activate(int AIndex, unsigned long& AWindow);
  // A drag of our own where no window manager moves or sizes the window.
  void StartOwnDrag(int AHit, const QPoint& AGlobal);

  // drawing mode
  void BuildDrawMode();
  void BuildLayer();
  void RenderTextBox(QPainter& APainter);
  void StartTextEntry(int X, int Y);
  bool DrawPress(QMouseEvent* AEvent);
  bool DrawMove(QMouseEvent* AEvent);
  bool DrawRelease(QMouseEvent* AEvent);
  bool TextBoxEvent(QEvent* AEvent);
  QImage FLayer;
  bool FRenderingMemo = false;  // the text box paints only into the layer
  QPoint FDragPoint;            // the cursor while the text box is dragged
  bool FMemoDrag = false;
  bool FPanelHiddenForShot = false;

  bool FDrawMode = false;
  int FDragHit = 0;  // 0: no drag of our own; the hit area otherwise (1: moving)
  QPoint FDragStart;
  QRect FDragGeometry;
};

// Created once at start, kept for the whole run.
extern TrecordWindow* recordWindow;
