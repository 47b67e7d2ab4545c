#pragma once
// The canvas in the middle of the main window: the active project's frame at the design scale over
// a checkerboard, with the selection handles, the rubber band and the guides; the mouse picks,
// drags and selects objects.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/UKCustomControl.h"
#include "foundation/UKTypes.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DTypes.h"

class TKProject;
class TKObject;
class TKSelectionTool;

struct TKHelperLine {
  D2D1_POINT_2F PointA{0, 0};
  D2D1_POINT_2F PointB{0, 0};
  float SnapX = 0;
  float SnapY = 0;
  bool Selected = false;
};

class TKScene : public TKCustomControl {
  Q_OBJECT
public:
  explicit TKScene(QWidget* AOwner);
  ~TKScene() override;

  TKProject* Project() const { return FProject; }
  // A gesture under way belongs to the project it began on: it ends here. Each press to release
  // is one undo step of the project (see History_BeginGesture).
  void SetProject(TKProject* AValue);

  float GetDesignScale() const;
  bool ClearHelperLines();
  void AddNewHelperLine(float AX, float AY, float BX, float BY, float ASnapX, float ASnapY, bool ASelected);
  void PaintHelperLines();

  // What the main window does for the scene; without a handler the scene does the plain part itself
  // (select in the project and the handles; mark the object under the mouse).
  std::function<void(TKObject* AObject, bool AUnSelect)> OnSelectObject;
  std::function<void(TKObject* AObject)> OnMouseOverObject;
  std::function<void()> OnStop;                // ends preview playback
  std::function<void()> OnComputeHelperLines;  // the project's guides for the selected object

  // Selects through OnSelectObject, or does the plain part: the handles, the project's selected
  // object (unselecting first when asked), its membership in the selection.
  void SelectObject(TKObject* AObject, bool AUnSelect);
  // Sets the cursor of a handle or a standard shape (crRotate for the rotation handle).
  void SetSceneCursor(int ACursor);
  // Repaints when the event loop next runs.
  void Repaint();

  std::vector<TKHelperLine> HelperLines;
  D2D1_MATRIX_3X2_F mtransform;
  bool drag = false;
  TKHitScene hit = hsNone;
  TKObject* hitObject = nullptr;
  int hitX = 0, hitY = 0;
  bool dragms = false;
  bool dragmscreate = false;
  std::unique_ptr<TKSelectionTool> SelectionTool;

Q_SIGNALS:
  // A repaint was asked for.
  void RepaintRequested();

public:
  // The scene's picture as shown, painted now (for tests and screenshots).
  QImage RenderToImage();

  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
  void Paint() override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  void PaintCheckerboard();
  void MouseOverObject(TKObject* AObject);
  D2D1_POINT_2F CanvasPoint(int X, int Y) const;

  ID2D1Bitmap1 FTargetProject;
  ID2D1SolidColorBrush m_line_brush, m_line_red, m_checkerboard_white_brush, m_checkerboard_black_brush;
  ID2D1StrokeStyle m_istrokeStyle;
  TKProject* FProject = nullptr;
};
