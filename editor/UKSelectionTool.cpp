/*
 * Surrounds one selected object with ten handles, paints them, and turns mouse drags on them into
 * moves, resizes and turns. A handle's index is its identity in the place table, the cursors, the
 * types and the drag code: 0 to 7 run clockwise around the frame from the top left, 8 rotates, 9
 * is the frame as a whole. SetObject chooses the object and UpdateHandles places the handles
 * relative to its position; painting and hit testing then both apply the placement's transform.
 * TestHitOnScene has to run before MouseMove, because it stores the handle that the drag acts on.
 */
#include "editor/UKSelectionTool.h"

#include <cmath>

#include "editor/UKScene.h"
#include "foundation/UKDX12Base.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropText.h"

namespace {

// The highlight colour of the handles.
constexpr uint32_t HighlightColor = 0x0078D7;

// (mx, ox, my, oy) of each handle: its place as a fraction of the frame plus screen offsets of 8 pixels.
constexpr float HandlePlaces[10][4] = {
    {-0.5f, -1, -0.5f, -1}, {0, 0, -0.5f, -1},    {0.5f, 1, -0.5f, -1}, {0.5f, 1, 0, 0},   {0.5f, 1, 0.5f, 1},
    {0, 0, 0.5f, 1},        {-0.5f, -1, 0.5f, 1}, {-0.5f, -1, 0, 0},    {0, 0, -0.5f, -6}, {0, 0, 0, 0}};

ID2D1SolidColorBrush Brush(uint32_t ARgb, float AOpacity) {
  if (!D2DContext) return nullptr;
  return D2DContext->CreateSolidColorBrush(ColorF(ARgb, AOpacity));
}

}  // namespace

TKPropPlacement* ObjectPlacement(TKObject* AObject, bool ForShowProperties) {
  if (!AObject || !AObject->HasPlacement()) return nullptr;
  return AObject->GetPropertyAs<TKPropPlacement>(ptPlacement, ForShowProperties);
}

// ---------------------------------------------------------------------------------------------

TKHandle::TKHandle(TKSelectionTool* AParent, TKHandleType AType, int ACursor)
    : FPropPlacement(std::make_unique<TKPropPlacement>()), FHandleType(AType), FParent(AParent), FCursor(ACursor) {
  m_brushf = Brush(HighlightColor, 1);
  m_brushw = Brush(0xFFFFFF, 1);
  m_brushblue = Brush(HighlightColor, 1);
  m_brushred = Brush(0xFF0000, 0.8f);
}

TKHandle::~TKHandle() = default;

// A hidden handle cannot be hit, so the visibility set in UpdateHandles decides what can be
// dragged as well as what is drawn.
TKHitScene TKHandle::TestHitOnScene(int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix) {
  if (!FVisible) return hsNone;
  return FPropPlacement->TestHitOnScene(X, Y, AMatrix, 0);
}

void TKHandle::PaintOnScene(bool InAnimation, bool Locked) {
  if (!FVisible || TKSelectionTool::Suspended() || !D2DContext) return;
  // Lengths are divided by the design scale to keep their size on screen: at scale 0.5 a 2 pixel
  // line is drawn 4 units wide.
  const float s = FParent->DesignScale();
  const ID2D1StrokeStyle dash = FParent->DashStyle();
  if (FHandleType == htCenter) {
    auto poly = [&](int AFirst) {
      ID2D1PathGeometry path = D2DContext->GetFactory()->CreatePathGeometry();
      auto sink = path->Open();
      sink->BeginFigure(FPoints[AFirst], D2D1_FIGURE_BEGIN_HOLLOW);
      for (int i = 1; i < 4; ++i) sink->AddLine(FPoints[AFirst + i]);
      sink->EndFigure(D2D1_FIGURE_END_CLOSED);
      sink->Close();
      return ID2D1Geometry(path);
    };
    const ID2D1Geometry frame = poly(0);
    if (InAnimation || Locked) {
      D2DContext->DrawGeometry(frame, m_brushred, 2 / s);
      return;
    }
    // The solid white line under the dashed blue one fills its gaps, so the frame shows on light
    // and dark content.
    D2DContext->DrawGeometry(frame, m_brushw, 2 / s);
    D2DContext->DrawGeometry(frame, m_brushblue, 2 / s, dash);
    // UpdateHandles zeroes points 4 to 7 when there is no text box, and a box without width or
    // height is skipped here.
    if (FPoints[4].x != FPoints[5].x && FPoints[4].y != FPoints[6].y) {
      const ID2D1Geometry box = poly(4);
      D2DContext->DrawGeometry(box, m_brushw, 1 / s);
      D2DContext->DrawGeometry(box, m_brushred, 1 / s, dash);
    }
    return;
  }
  if (InAnimation) return;
  const D2D1_POINT_2F p = FPropPlacement->Position();
  if (FHandleType == htRotation) {
    D2DContext->DrawLine(p, FPoints[0], m_brushw, 2 / s);
    D2DContext->DrawLine(p, FPoints[0], m_brushblue, 2 / s, dash);
  }
  const D2D1_ELLIPSE dot = Ellipse(p, 5 / s, 5 / s);
  D2DContext->FillEllipse(dot, m_brushf);
  D2DContext->DrawEllipse(dot, m_brushw, 2 / s);
}

// ---------------------------------------------------------------------------------------------

TKSelectionTool::TKSelectionTool(TKScene* AScene) : FScene(AScene) {
  if (D2DContext) {
    D2D1_STROKE_STYLE_PROPERTIES1 props;
    props.dashCap = D2D1_CAP_STYLE_SQUARE;
    props.dashStyle = D2D1_DASH_STYLE_CUSTOM;
    // Direct2D measures dashes in stroke widths: a 2 pixel line gets 6 pixels on and 6 off, before
    // the square caps lengthen the dashes.
    const float dashes[2] = {3, 3};
    FDashStyle = D2DContext->GetFactory()->CreateStrokeStyle(props, dashes, 2);
  }
  CreateHandles();
}

TKSelectionTool::~TKSelectionTool() { DestroyHandles(); }

void TKSelectionTool::CreateHandles() {
  FNrHandles = 10;
  static const int cursors[10] = {
      Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor,
      Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,   crRotate,          Qt::PointingHandCursor};
  FHandles.clear();
  for (int i = 0; i < FNrHandles; ++i) {
    const TKHandleType t = i == 9 ? htCenter : i == 8 ? htRotation : (i % 2 == 0 ? htCorner : htMiddle);
    FHandles.push_back(std::make_unique<TKHandle>(this, t, cursors[i]));
  }
}

void TKSelectionTool::DestroyHandles() {
  FHandles.clear();
  FNrHandles = 0;
  FActiveHandle = nullptr;
  FActiveHandleId = -1;
}

float TKSelectionTool::DesignScale() const { return FScene ? FScene->GetDesignScale() : 1.0f; }

bool TKSelectionTool::Suspended() {
  return (EditorView.PlayerRunning && EditorView.PlayerRunning()) ||
         (EditorView.Timeline && EditorView.Timeline->MovingPlayhead);
}

// Null, or an object without a placement, ends the selection and forgets the active handle, so a
// later MouseMove does nothing.
void TKSelectionTool::SetObject(TKObject* AObject) {
  if (AObject && AObject->HasPlacement() && AObject->GetProperty(ptPlacement, false)) {
    FActiveObject = AObject;
    UpdateHandles();
  } else {
    FActiveObject = nullptr;
    FActiveHandle = nullptr;
    FActiveHandleId = -1;
  }
}

void TKSelectionTool::UpdateHandles() {
  if (!FActiveObject || FHandles.size() != 10) return;
  TKPropPlacement* pl = ObjectPlacement(FActiveObject, false);
  if (!pl) return;
  // PaintOnScene compares this index with the current one and places the handles again when they
  // differ.
  FActiveObject->LastIndexForHandles = FActiveObject->TransformationsIndex();
  const float s = DesignScale();
  const float b = 2 * FActiveObject->GetDeltaBorder();
  const D2D1_SIZE_F sz = pl->GetScaledSize();
  const float W = sz.width + b, H = sz.height + b;
  const D2D1_POINT_2F pos = pl->Position();
  const bool rotated = pl->HasRotations();
  D2D1_MATRIX_4X4_F M;
  if (rotated)
    M = D2D1_MATRIX_4X4_F::RotationX(pl->RotationX()) * D2D1_MATRIX_4X4_F::RotationY(pl->RotationY()) *
        D2D1_MATRIX_4X4_F::RotationZ(pl->RotationZ()) * D2D1_MATRIX_4X4_F::Translation(pos.x, pos.y, 0) *
        D2D1_MATRIX_4X4_F::PerspectiveProjection(PlacementPerspectiveDepth);
  // Puts a point through the object's rotations and the perspective, dividing by the fourth
  // coordinate. The position is subtracted afterwards, so the result is relative to the object
  // like an unrotated point. A zero divisor leaves the point as it was.
  auto project = [&](D2D1_POINT_2F p) -> D2D1_POINT_2F {
    if (!rotated) return p;
    const float v = p.x * M.m[0][3] + p.y * M.m[1][3] + M.m[3][3];
    if (v == 0) return p;
    return {(p.x * M.m[0][0] + p.y * M.m[1][0] + M.m[3][0]) / v - pos.x,
            (p.x * M.m[0][1] + p.y * M.m[1][1] + M.m[3][1]) / v - pos.y};
  };
  const float o = 8 / s;
  for (int i = 0; i < 10; ++i) {
    TKHandle& h = *FHandles[size_t(i)];
    const float* k = HandlePlaces[i];
    // With W = 200 and scale 0.5, o is 16 and handle 0 gets x = -100 - 16 = -116, which is 8
    // screen pixels outside the frame. The rotation handle sits 6 * 8 = 48 pixels above the top
    // edge.
    const D2D1_POINT_2F local{k[0] * W + k[1] * o, k[2] * H + k[3] * o};
    if (i == 9) {
      h.FPropPlacement->SetPosition({0, 0});
      // The frame handle reaches out to the centres of the corner handles, 8 pixels on each side.
      // It takes the rotations itself, while the other handles get positions that are already
      // projected.
      h.FPropPlacement->SetSize({W + 16 / s, H + 16 / s});
      h.FPropPlacement->SetRotationX(pl->RotationX());
      h.FPropPlacement->SetRotationY(pl->RotationY());
      h.FPropPlacement->SetRotationZ(pl->RotationZ());
    } else {
      h.FPropPlacement->SetPosition(project(local));
      h.FPropPlacement->SetSize({16 / s, 16 / s});
    }
  }
  TKHandle& c = *FHandles[9];
  c.FPoints[0] = FHandles[0]->FPropPlacement->Position();
  c.FPoints[1] = FHandles[2]->FPropPlacement->Position();
  c.FPoints[2] = FHandles[4]->FPropPlacement->Position();
  c.FPoints[3] = FHandles[6]->FPropPlacement->Position();
  for (int i = 4; i < 8; ++i) c.FPoints[i] = {0, 0};
  // The text box inside the frame, for objects that lay out a text in their shape or mask.
  TKPropShape* boxShape = nullptr;
  const TKObjectType t = FActiveObject->ObjectType();
  if (FActiveObject->GetProperty(ptTextPath, false)) {
    if (t == otText)
      boxShape = FActiveObject->GetPropertyAs<TKPropShape>(ptShape, false);
    else if (t == otImage || t == otVideo || t == otScreenRecorder) {
      TKPropBase* text = FActiveObject->GetProperty(ptText, false);
      if (text && text->GetChecked()) boxShape = FActiveObject->GetPropertyAs<TKPropShape>(ptMask, false);
    }
  }
  if (boxShape) {
    const TD2D_RECT_F r = boxShape->GetTextRectangle(pl->GetBoundsRect());
    c.FPoints[4] = project({r.left, r.top});
    c.FPoints[5] = project({r.right, r.top});
    c.FPoints[6] = project({r.right, r.bottom});
    c.FPoints[7] = project({r.left, r.bottom});
  }
  FHandles[8]->FPoints[0] = FHandles[1]->FPropPlacement->Position();
  // All handles are shown first, since the last update may have hidden some. A locked object keeps
  // only the frame (9). A fixed aspect ratio leaves the left and right handles (7 and 3), the
  // rotation handle and the frame.
  for (auto& h : FHandles) h->FVisible = true;
  if (pl->Locked()) {
    for (int i = 0; i <= 8; ++i) FHandles[size_t(i)]->FVisible = false;
  } else if (pl->AspectRatio()) {
    for (int i : {0, 1, 2, 4, 5, 6}) FHandles[size_t(i)]->FVisible = false;
  }
}

void TKSelectionTool::PaintOnScene() {
  if (!FActiveObject || Suspended() || !D2DContext || FHandles.size() != 10) return;
  if (FActiveObject->TransformationsIndex() != FActiveObject->LastIndexForHandles) UpdateHandles();
  TKPropPlacement* pl = ObjectPlacement(FActiveObject, false);
  if (!pl) return;
  const D2D1_MATRIX_3X2_F saved = D2DContext->GetTransform();
  D2DContext->SetTransform(pl->GetTransformMatrix() * saved);
  // Painted from last to first, so that the dots lie over the frame and over the line to the
  // rotation handle.
  for (int i = 9; i >= 0; --i) FHandles[size_t(i)]->PaintOnScene(FActiveObject->InAnimation(), pl->Locked());
  D2DContext->SetTransform(saved);
}

bool TKSelectionTool::TestHitOnScene(int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix) {
  if (!FActiveObject) return false;
  TKPropPlacement* pl = ObjectPlacement(FActiveObject, false);
  if (!pl) return false;
  D2D1_MATRIX_3X2_F M = pl->GetTransformMatrix();
  if (AMatrix) M = M * *AMatrix;
  FActiveHandleId = -1;
  // The frame handle covers the area of the small ones, so it is tested last and the first hit
  // ends the search.
  for (int i = 0; i < int(FHandles.size()); ++i) {
    if (FHandles[size_t(i)]->TestHitOnScene(X, Y, &M) == hsNone) continue;
    // Locked objects and objects inside an animation show their frame but cannot be dragged.
    if (!FActiveObject->InAnimation() && !pl->Locked()) {
      FActiveHandle = FHandles[size_t(i)].get();
      FActiveHandleId = i;
      if (FScene) FScene->SetSceneCursor(FActiveHandle->FCursor);
    }
    break;
  }
  return FActiveHandleId != -1;
}

// Equal heights are answered first, as they would divide by zero. The arctangent covers only half
// a turn, so the side of the centre decides whether 180 is added or taken off. Around (0, 0), the
// point (10, 10) gives about -45, and being on the right becomes 135; (-10, 10) gives about 45 and
// becomes -135.
float TKSelectionTool::RotationAngle(float X, float Y, float CX, float CY) {
  if (Y == CY) return X < CX ? -90 : 90;
  float a = float(-std::atan((X - CX) / (Y - CY)) * 180 / 3.14);
  if (a > 0 && X <= CX)
    a -= 180;
  else if (a < 0 && X >= CX)
    a += 180;
  if (X == CX && Y > CY) a = 180;
  return a;
}

bool TKSelectionTool::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix, int X0,
                                int Y0) {
  if (!FActiveObject || FActiveHandleId == -1) return false;
  const float s = DesignScale();
  // Mouse pixels become design units: 30 pixels at scale 0.5 are 60 units.
  const float dx = (X - X0) / s, dy = (Y - Y0) / s;
  if (FActiveHandleId == 9) {
    // Moves under 2 units in both directions are ignored, so a click with a slight tremble does
    // not shift the object.
    if (std::fabs(dx) < 2 && std::fabs(dy) < 2) return false;
    FActiveObject->Move(dx, dy);
    return true;
  }
  if (FActiveHandleId == 8) {
    TKPropPlacement* pl = ObjectPlacement(FActiveObject);
    if (!pl) return false;
    D2D1_POINT_2F c = pl->Position();
    // The angle comes from the mouse's own position, not from the distance dragged, so the centre
    // has to be brought into the same coordinates as X and Y.
    if (AMatrix) c = AMatrix->TransformPoint(c);
    pl->SetRotationZ(RotationAngle(float(X), float(Y), c.x, c.y));
    return true;
  }
  if (dx != 0 || dy != 0) FActiveObject->Resize(uint8_t(FActiveHandleId), dx, dy, Shift);
  return true;
}
