#pragma once
// The ten handles around the selected object on the scene: painting, hit tests and the drags that
// move, resize and turn the object's placement.

#include <Qt>
#include <memory>
#include <vector>

#include "foundation/UKTypes.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DTypes.h"

class TKObject;
class TKPropPlacement;
class TKSelectionTool;
class TKScene;

enum TKHandleType { htCenter, htCorner, htMiddle, htRotation };

// The cursor identifier of the rotation handle in the application's cursor list.
constexpr int crRotate = 12356;

class TKHandle {
public:
  TKHandle(TKSelectionTool* AParent, TKHandleType AType, int ACursor);
  ~TKHandle();

  void PaintOnScene(bool InAnimation, bool Locked);
  TKHitScene TestHitOnScene(int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix);

  std::unique_ptr<TKPropPlacement> FPropPlacement;
  TKHandleType FHandleType;
  bool FVisible = true;
  TKSelectionTool* FParent;
  int FCursor;  // a Qt::CursorShape, or crRotate
  D2D1_POINT_2F FPoints[8]{};
  ID2D1SolidColorBrush m_brushf, m_brushw, m_brushblue, m_brushred;
};

class TKSelectionTool {
public:
  explicit TKSelectionTool(TKScene* AScene);
  virtual ~TKSelectionTool();

  TKScene* Scene() const { return FScene; }
  TKObject* ActiveObject() const { return FActiveObject; }
  int ActiveHandleId() const { return FActiveHandleId; }
  TKHandle* Handle(int AIndex) const {
    return AIndex >= 0 && AIndex < int(FHandles.size()) ? FHandles[size_t(AIndex)].get() : nullptr;
  }

  void CreateHandles();
  void DestroyHandles();
  void SetObject(TKObject* AObject);
  void UpdateHandles();
  virtual void PaintOnScene();
  bool TestHitOnScene(int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix);
  void MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
  bool MouseMove(Qt::KeyboardModifiers Shift, int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix, int X0, int Y0);

  // The design scale the handles are sized for (the scene's, 1 without one).
  float DesignScale() const;
  // Whether the handles are hidden for playback or a playhead drag.
  static bool Suspended();
  ID2D1StrokeStyle DashStyle() const { return FDashStyle; }

  // The rotation angle for a drag to (X, Y) around the centre (CX, CY), in degrees clockwise from
  // straight up.
  static float RotationAngle(float X, float Y, float CX, float CY);

private:
  TKObject* FActiveObject = nullptr;
  int FNrHandles = 0;
  std::vector<std::unique_ptr<TKHandle>> FHandles;
  TKHandle* FActiveHandle = nullptr;
  int FActiveHandleId = -1;
  TKScene* FScene;
  ID2D1StrokeStyle FDashStyle;
};

// The object's own placement in the current keyframe (not an eased copy); nil without one.
TKPropPlacement* ObjectPlacement(TKObject* AObject, bool ForShowProperties = true);
