#pragma once
// The webcam preview: a frameless, always-on-top tool window that shows the latest camera frame
// while a recorder session is open. In a direct recording it is the camera overlay of the finished
// video (the screen capture records it): masked, bordered, flipped, faded and keyed as set, sized by
// the scale setting and placed on the capture rectangle by the position preset. A fit toggle
// animates it to fill the capture rectangle and back.
//
// Per-pixel transparency needs a compositor; without one the window's shape is the mask.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>

#include "foundation/UKTypes.h"
#include "recorder/UKCameraOverlaySource.h"

class QMenu;
class QAction;
class TIKAnimation;
class TKPreviewCameraPainter;

// What the preview reads of the recorder session.
class IKPreviewHost {
public:
  virtual ~IKPreviewHost() = default;
  virtual bool HasRecorder() const = 0;
  virtual bool RecordToVideo() const = 0;
  // The Screen source button is down.
  virtual bool ScreenOn() const = 0;
  // The latest camera frame, top row first; null before the first one.
  virtual QImage CameraBitmap() const = 0;
  // The bounds of the capture-region window on the desktop.
  virtual TRect CaptureBounds() const = 0;
};

class TpreviewCamera : public QWidget {
  Q_OBJECT
public:
  explicit TpreviewCamera(QWidget* AParent = nullptr);
  ~TpreviewCamera() override;

  // The recorder panel and the capture-region window are read through AHost (the program's own
  // when none is given).
  void SetHost(IKPreviewHost* AHost);

  void ShowAnimate(bool AForce);
  void HideAnimate();
  void Hide1Click();
  void UpdateState();
  void UpdateStyle();
  void UpdateSize();
  void UpdatePosition();
  void TryReposition();
  bool CanMove() const;
  void MoveAnimate();
  void OnMoveAnimate(double ANormalizedTime);
  void OnMoveAnimateFinish();
  void CreateBitmaps();
  // Renders the current frame into the window's picture; false when there was nothing to draw.
  bool PaintCamera();
  void CleanUpBackgroundMemory();
  // Back to the left and top kept from an earlier session, unless no screen would show any of it.
  void RestorePosition(const TRect& ABounds);

  // The window's pixels as last painted, and what drew them.
  const QImage& Picture() const;
  TKPreviewCameraPainter& Painter() { return *FPainter; }
  bool MoveWorking() const { return FMoveWorking; }
  bool Dragging() const { return FDown; }
  QMenu* PopupMenu1 = nullptr;
  QAction* Hide1 = nullptr;

  bool ScaleToFit = false;
  QRect ScaleFrom;
  QRect ScaleTo;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
  TKCameraOverlayValues Values() const;
  TRect CaptureRect() const;
  void Animate();
  void UpdateShape(const TKCameraOverlayValues& AValues);

  IKPreviewHost* FHost = nullptr;
  std::unique_ptr<IKPreviewHost> FOwnHost;
  std::unique_ptr<TKPreviewCameraPainter> FPainter;
  TIKAnimation* FMoveAnimation = nullptr;
  bool FMoveWorking = false;
  bool FDown = false;
  QPoint FDownP;
  QRegion FShape;
};

// Created once at start, kept for the whole run.
extern TpreviewCamera* previewCamera;
