/*
 * Draws the project's canvas centred in the control and turns mouse input into selecting, moving
 * and resizing its objects. Paint sets mtransform, the canvas-to-control mapping, and the mouse
 * methods use that same matrix for their hit tests, so a hit matches the last painted frame.
 * MouseDown decides which gesture begins and keeps it in hit, drag, dragms and dragmscreate;
 * MouseMove carries it on from hitX and hitY, and MouseUp ends it. The history gesture opened by
 * MouseDown stays open until MouseUp or a change of project. Callbacks such as OnSelectObject
 * replace the built-in handling when they are set.
 */
#include "editor/UKScene.h"

#include <QBitmap>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "editor/UKEditorServices.h"
#include "editor/UKSelectionTool.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "properties/UKPropPlacement.h"

namespace {

ID2D1SolidColorBrush Brush(uint32_t ARgb, float AOpacity) {
  if (!D2DContext) return nullptr;
  return D2DContext->CreateSolidColorBrush(ColorF(ARgb, AOpacity));
}

// The turning arrow shown over the rotation handle.
QCursor RotateCursor() {
  // Drawn once at the first use and shared after that. The wide white pass under the narrow black
  // one leaves a light edge, so the arrow shows on dark and light content alike.
  static const QCursor cursor = [] {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
      p.setPen(QPen(color, width));
      // Qt counts arc angles in sixteenths of a degree, so this starts at the top and runs 270
      // degrees counterclockwise, leaving the upper right quarter open for the arrowhead.
      p.drawArc(QRectF(5, 5, 14, 14), 90 * 16, 270 * 16);
      p.setBrush(color);
      p.drawPolygon(QPolygonF({QPointF(12, 1), QPointF(17, 5), QPointF(12, 9)}));
    }
    return QCursor(pm, 12, 12);
  }();
  return cursor;
}

}  // namespace

TKScene::TKScene(QWidget* AOwner) : TKCustomControl(AOwner) {
  setObjectName(QStringLiteral("Scene"));
  resize(100, 100);
  // Without tracking, Qt sends moves just while a button is held, and the hover part of MouseMove
  // would not work.
  setMouseTracking(true);
  mtransform = D2D1_MATRIX_3X2_F::Identity();
  SelectionTool = std::make_unique<TKSelectionTool>(this);
  m_line_brush = Brush(0xFFFFFF, 1);
  m_line_red = Brush(0xFF0000, 0.8f);
  m_checkerboard_white_brush = Brush(0xCACACA, 1);
  m_checkerboard_black_brush = Brush(0x474747, 1);
  if (D2DContext) {
    D2D1_STROKE_STYLE_PROPERTIES1 props;
    props.dashCap = D2D1_CAP_STYLE_SQUARE;
    props.dashStyle = D2D1_DASH_STYLE_CUSTOM;
    // Dash lengths count in stroke widths. The dashed lines are 1 / s wide, so their pattern keeps
    // its size on screen at every zoom.
    const float dashes[2] = {3, 3};
    m_istrokeStyle = D2DContext->GetFactory()->CreateStrokeStyle(props, dashes, 2);
  }
}

TKScene::~TKScene() {
  // The tool was given a pointer to this scene, so it goes first, while the scene's members still
  // exist.
  SelectionTool.reset();
  HelperLines.clear();
  // Detaches the bitmap from the shared context, which would otherwise go on using the target of a
  // scene that is gone.
  if (FTargetProject && D2DContext && D2DContext->GetTarget() == FTargetProject) D2DContext->SetTarget(nullptr);
}

// Returns a scale above 0 and up to 2, and 1 for anything else: 2.5 gives 1 and not 2. The callers
// divide by the result and rely on it not being zero.
float TKScene::GetDesignScale() const {
  if (!FProject) return 1;
  const float s = FProject->InterfaceOptions.DesignScale;
  // NaN fails both comparisons and is treated as out of range too
  if (!(s > 0 && s <= 2)) return 1;
  return s;
}

bool TKScene::ClearHelperLines() {
  const bool any = !HelperLines.empty();
  HelperLines.clear();
  return any;
}

void TKScene::AddNewHelperLine(float AX, float AY, float BX, float BY, float ASnapX, float ASnapY, bool ASelected) {
  HelperLines.push_back({{AX, AY}, {BX, BY}, ASnapX, ASnapY, ASelected});
}

void TKScene::SetSceneCursor(int ACursor) {
  // crRotate is the one value with a drawn cursor; other values are passed on as Qt cursor shapes.
  if (ACursor == crRotate)
    setCursor(RotateCursor());
  else
    setCursor(Qt::CursorShape(ACursor));
}

void TKScene::Repaint() {
  Q_EMIT RepaintRequested();
  update();
}

void TKScene::SetProject(TKProject* AValue) {
  // The project being left must not keep a half-drawn selection rectangle, a hovered object or an
  // open history gesture, as the MouseUp that would end them now goes to the new project.
  if (FProject && FProject != AValue) {
    FProject->rectMultiSelect = {0, 0, 0, 0};
    if (FProject->MouseOverObject) FProject->MouseOverObject = nullptr;
    FProject->History_EndGesture();
  }
  // hitObject points into the old project, so the whole drag state is dropped before the new
  // project is stored.
  drag = false;
  dragms = false;
  dragmscreate = false;
  hit = hsNone;
  hitObject = nullptr;
  ClearHelperLines();
  unsetCursor();
  FProject = AValue;
  // the last frame of a project that is gone is not kept
  if (!FProject) FTargetProject.reset();
  update();
}

// Maps a control pixel to canvas units, whose origin is the middle of the control. The halves use
// integer division just as Paint does, so both agree for odd sizes. With a width of 801 and a
// scale of 0.5, X = 500 gives (500 - 400) / 0.5 = 200.
D2D1_POINT_2F TKScene::CanvasPoint(int X, int Y) const {
  const float cx = float(width() / 2), cy = float(height() / 2);
  float x = X - cx, y = Y - cy;
  if (mtransform._11 != 0) x /= mtransform._11;
  if (mtransform._22 != 0) y /= mtransform._22;
  return {x, y};
}

void TKScene::PaintCheckerboard() {
  if (!FProject || !D2DContext) return;
  int32_t w = 0, h = 0;
  FProject->GetProjectSize(w, h);
  if (w <= 0 || h <= 0) return;
  // Only the squares that the control shows are filled: the part of the canvas inside the visible
  // part of the control, mapped back through the design scale.
  const QRegion shown = visibleRegion();
  // A control that is not on screen has an empty visible region, and then the whole control is
  // taken, so rendering to an image still gets its squares.
  const QRect area = shown.isEmpty() ? rect() : shown.boundingRect();
  if (area.isEmpty() || mtransform._11 <= 0 || mtransform._22 <= 0) return;
  const double x0 = -double(w) / 2, y0 = -double(h) / 2;
  // The inverse of mtransform for one axis: take off the offset, then divide by the scale.
  const double left = (area.left() - double(mtransform._31)) / mtransform._11;
  const double right = (area.left() + area.width() - double(mtransform._31)) / mtransform._11;
  const double top = (area.top() - double(mtransform._32)) / mtransform._22;
  const double bottom = (area.top() + area.height() - double(mtransform._32)) / mtransform._22;
  // Rounded up, so a width that is no multiple of 16 gets a narrower last column: 100 units make 7
  // columns, the last one 4 units wide.
  const int64_t cols = (int64_t(w) + 15) / 16, rows = (int64_t(h) + 15) / 16;
  // The first column is rounded down and the end rounded up, so squares cut by the edge are
  // included. For w = 100 with -20 to 20 in view, 30 / 16 gives 1 and 70 / 16 gives 5, so columns
  // 1 to 4 are filled, from -34 to 30. The clamp keeps areas outside the canvas from adding
  // columns.
  const int64_t c0 = std::clamp<int64_t>(int64_t(std::floor((left - x0) / 16)), 0, cols);
  const int64_t c1 = std::clamp<int64_t>(int64_t(std::ceil((right - x0) / 16)), 0, cols);
  const int64_t r0 = std::clamp<int64_t>(int64_t(std::floor((top - y0) / 16)), 0, rows);
  const int64_t r1 = std::clamp<int64_t>(int64_t(std::ceil((bottom - y0) / 16)), 0, rows);
  for (int64_t r = r0; r < r1; ++r) {
    const double t = y0 + double(r) * 16, b = std::min(t + 16, y0 + double(h));
    for (int64_t c = c0; c < c1; ++c) {
      const double l = x0 + double(c) * 16, rt = std::min(l + 16, x0 + double(w));
      D2DContext->FillRectangle({float(l), float(t), float(rt), float(b)},
                                (r + c) % 2 ? m_checkerboard_black_brush : m_checkerboard_white_brush);
    }
  }
}

void TKScene::PaintHelperLines() {
  if (!D2DContext) return;
  const float s = GetDesignScale();
  for (const TKHelperLine& l : HelperLines) {
    const ID2D1SolidColorBrush color = l.SnapX != 0 && l.SnapY != 0 ? m_line_brush : m_line_red;
    if (!l.Selected) {
      // Widths are divided by the scale because the transform multiplies them again: at 0.5 the
      // line is 4 units wide and shows as 2 pixels.
      D2DContext->DrawLine(l.PointA, l.PointB, color, 2 / s);
      continue;
    }
    const D2D1_POINT_2F A = l.PointA, B = l.PointB;
    if (A.x == B.x && A.y == B.y) continue;
    D2DContext->DrawLine(A, B, color, 2 / s);
    D2DContext->DrawLine(A, B, m_line_red, 1 / s, m_istrokeStyle);
    D2DContext->FillEllipse(Ellipse(A, 3 / s, 3 / s), color);
    D2DContext->DrawEllipse(Ellipse(A, 3 / s, 3 / s), m_line_red, 1 / s);
    // A line shorter than 15 units in both directions has no room for the arrowhead, which reaches
    // back 20 units from B.
    if (std::fabs(B.x - A.x) < 15 && std::fabs(B.y - A.y) < 15) continue;
    float L = std::hypot(B.x - A.x, B.y - A.y);
    if (L == 0) L = 1;
    // The unit vector from B back towards A. The arrow's tip lies 5 units from B along it, and its
    // wings are the point at 20 units turned 22 degrees either way around the tip. For A = (0, 0)
    // and B = (100, 0) the tip is (95, 0) and the wings are near (81.1, 5.6) and (81.1, -5.6).
    const float ux = (A.x - B.x) / L, uy = (A.y - B.y) / L;
    const D2D1_POINT_2F P5{B.x + ux * 5, B.y + uy * 5}, P20{B.x + ux * 20, B.y + uy * 20};
    const D2D1_POINT_2F w1 = D2D1_MATRIX_3X2_F::Rotation(-22, P5).TransformPoint(P20);
    const D2D1_POINT_2F w2 = D2D1_MATRIX_3X2_F::Rotation(22, P5).TransformPoint(P20);
    ID2D1PathGeometry head = D2DContext->GetFactory()->CreatePathGeometry();
    auto sink = head->Open();
    sink->BeginFigure(P5, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(w1);
    sink->AddLine(w2);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    sink->Close();
    D2DContext->FillGeometry(head, color);
    D2DContext->DrawGeometry(head, m_line_red, 1 / s, m_istrokeStyle);
    D2DContext->FillEllipse(Ellipse(B, 5 / s, 5 / s), color);
    D2DContext->DrawEllipse(Ellipse(B, 5 / s, 5 / s), m_line_red, 1 / s);
  }
}

// Expects to be called between BeginDraw and EndDraw and returns in that state, with the caller's
// target and transform restored. The checkerboard goes straight to the back buffer; the project is
// drawn into FTargetProject first and then laid over it.
void TKScene::Paint() {
  if (!D2DContext) return;
  const D2D1_MATRIX_3X2_F saved = D2DContext->GetTransform();
  const ID2D1Image backBuffer = D2DContext->GetTarget();
  D2DContext->Clear(ColorF(0x20262F, 1));
  if (FProject) {
    const float s = GetDesignScale();
    const float cx = float(width() / 2), cy = float(height() / 2);
    // The scale comes first and the move second, so canvas point (0, 0) lands in the middle of the
    // control at every zoom.
    mtransform = D2D1_MATRIX_3X2_F::Scale(s, s) * D2D1_MATRIX_3X2_F::Translation(cx, cy);
    D2DContext->SetTransform(mtransform);
    PaintCheckerboard();
    const auto pw = uint32_t(std::max(0, width())), ph = uint32_t(std::max(0, height()));
    // The bitmap is kept between frames and made again when the control's pixel size has changed.
    // A control without area gets none, and the project is then not drawn.
    if (!FTargetProject || FTargetProject->GetPixelSize() != D2D1_SIZE_U{pw, ph}) {
      FTargetProject.reset();
      if (pw > 0 && ph > 0) {
        D2D1_BITMAP_PROPERTIES1 props;
        props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
        FTargetProject = D2DContext->CreateBitmap(D2D1_SIZE_U{pw, ph}, nullptr, pw * 4, props);
      }
    }
    if (FTargetProject) {
      // Each target gets its own BeginDraw and EndDraw pair, so the caller's drawing is closed
      // here and opened again after the switch back.
      D2DContext->EndDraw();
      D2DContext->SetTarget(FTargetProject);
      D2DContext->BeginDraw();
      D2DContext->SetTransform(mtransform);
      // Whatever is thrown has to stop here: if it left Paint, the context would still point at
      // FTargetProject and the caller's drawing would not be open again.
      try {
        FProject->PaintOnScene(false, true, true, nullptr);
        // Later items lie on top of earlier ones. The hovered object is drawn over the project,
        // but just while the project still confirms the pointer, and the selection and helper
        // lines come above it.
        if (FProject->MouseOverObject && FProject->IsLiveObject(FProject->MouseOverObject))
          FProject->MouseOverObject->PaintOnScene(true, true);
        SelectionTool->PaintOnScene();
        FProject->PaintMultiSelectOnScene();
        PaintHelperLines();
      } catch (...) {
        // a failing object leaves the frame partly drawn; the scene itself stays usable
      }
      D2DContext->EndDraw();
      D2DContext->SetTarget(backBuffer);
      D2DContext->BeginDraw();
      // The bitmap already holds the scaled picture, so it is placed with the offset alone, one
      // pixel to one. For a width of 801 it runs from -400 to 401, which the offset of 400 turns
      // into 0 to 801.
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(cx, cy));
      const D2D1_RECT_F dest{-cx, -cy, -cx + float(pw), -cy + float(ph)};
      D2DContext->DrawBitmap(FTargetProject, &dest, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
    }
    D2DContext->SetTransform(mtransform);
  }
  D2DContext->SetTransform(saved);
}

// Draws a frame into the control's own target outside the normal paint cycle. The image is empty
// when there is no target or no context.
QImage TKScene::RenderToImage() {
  UpdateSwapChain();
  if (!TargetBitmap() || !D2DContext) return {};
  const ID2D1Image previous = D2DContext->GetTarget();
  D2DContext->SetTarget(TargetBitmap());
  D2DContext->BeginDraw();
  D2DContext->Clear({0, 0, 0, 0});
  Paint();
  D2DContext->EndDraw();
  D2DContext->SetTarget(previous);
  // The deep copy keeps the returned image unchanged when the target is drawn again.
  return TargetBitmap()->Image().copy();
}

// A handler in OnSelectObject takes over the selection completely, including the selection tool.
// Without one, null selects the project itself, so SelectedObject is not null afterwards.
void TKScene::SelectObject(TKObject* AObject, bool AUnSelect) {
  if (OnSelectObject) {
    OnSelectObject(AObject, AUnSelect);
    return;
  }
  SelectionTool->SetObject(AObject);
  if (!FProject) return;
  FProject->SelectedObject = AObject ? AObject : FProject;
  if (AUnSelect) FProject->UnSelectAll();
  FProject->SelectedObject->SetMultiSelect(true);
}

void TKScene::MouseOverObject(TKObject* AObject) {
  if (OnMouseOverObject) {
    OnMouseOverObject(AObject);
    return;
  }
  // Repaints just when the hovered object changes, as this is called on nearly every mouse move.
  if (FProject && FProject->MouseOverObject != AObject) {
    FProject->MouseOverObject = AObject;
    Repaint();
  }
}

// Tries the targets in a fixed order: the current selection and its handles, then the objects,
// then the empty canvas, which starts a selection rectangle. Other buttons than the left one do
// nothing.
void TKScene::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Button != Qt::LeftButton || !FProject) return;
  FProject->History_BeginGesture();
  unsetCursor();
  hit = hsNone;
  hitObject = nullptr;
  FProject->rectMultiSelect = {0, 0, 0, 0};
  const bool ctrl = Shift.testFlag(Qt::ControlModifier);
  // With Ctrl held, the selection takes the press just for handle ids up to 7. Other presses go on
  // to the objects below, so Ctrl can still toggle the selected object.
  if (SelectionTool->TestHitOnScene(X, Y, &mtransform) && (!ctrl || SelectionTool->ActiveHandleId() <= 7)) {
    hit = hsSelection;
    drag = true;
    hitX = X;
    hitY = Y;
    return;
  }
  // Goes from the last object to the first, so of two overlapping objects the later one in the
  // list gets the press.
  for (auto it = FProject->Objects.rbegin(); it != FProject->Objects.rend(); ++it) {
    TKObject* object = it->get();
    const TKHitScene h = object->TestHitOnScene(X, Y, &mtransform);
    if (h != hsObject && h != hsZoomSource) continue;
    hit = h;
    hitObject = object;
    setCursor(Qt::PointingHandCursor);
    drag = true;
    hitX = X;
    hitY = Y;
    if (h == hsZoomSource) {
      SelectObject(object, true);
      return;
    }
    if (ctrl) {
      object->SetMultiSelect(!object->MultiSelect());
      FProject->UpdateMultiSelect();
      // Ctrl just toggles the object's mark, so moving the mouse before the release must not drag
      // it.
      drag = false;
    } else if (FProject->HasMultiSelect()) {
      drag = false;
      // With several objects selected, the press keeps the selection and starts moving it as a
      // group.
      dragms = true;
    } else {
      SelectObject(object, true);
      // The object was selected just now, so the tool is asked again. MouseMove drags an object
      // for hsSelection and not for hsObject, and this lets one press both select and move.
      if (SelectionTool->TestHitOnScene(X, Y, &mtransform)) hit = hsSelection;
    }
    return;
  }
  if (ctrl) return;
  SelectObject(nullptr, true);
  drag = false;
  dragmscreate = true;
  const D2D1_POINT_2F p = CanvasPoint(X, Y);
  // The rectangle starts empty at the pressed point. MouseMove changes just right and bottom, so
  // after a drag to the left or up they are smaller than left and top.
  FProject->rectMultiSelect = {p.x, p.y, p.x, p.y};
}

void TKScene::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!FProject) return;
  const float s = GetDesignScale();
  if (dragms) {
    const float dx = (X - hitX) / s, dy = (Y - hitY) / s;
    // Steps below 2 canvas units wait, and hitX and hitY stay put so that small moves add up. At
    // scale 2, three pixels are 1.5 units and do nothing, while the fourth makes 2 and moves the
    // group.
    if (std::fabs(dx) >= 2 || std::fabs(dy) >= 2) {
      FProject->MoveMultiSelect(dx, dy);
      Repaint();
      hitX = X;
      hitY = Y;
    }
    return;
  }
  if (dragmscreate) {
    const D2D1_POINT_2F p = CanvasPoint(X, Y);
    FProject->rectMultiSelect.right = p.x;
    FProject->rectMultiSelect.bottom = p.y;
    // The selection is computed anew on every move, so it follows the rectangle before the button
    // is released.
    FProject->ComputeMultiSelect();
    Repaint();
    return;
  }
  if (drag) {
    if (FProject->MouseOverObject) MouseOverObject(nullptr);
    ClearHelperLines();
    TKObject* selected = FProject->SelectedObject;
    // The tool must still hold the selected object, as a selection handler may have chosen another
    // one since the press.
    if (hit == hsSelection && selected && selected == SelectionTool->ActiveObject()) {
      if (SelectionTool->MouseMove(Shift, X, Y, &mtransform, hitX, hitY)) {
        SelectionTool->SetObject(selected);
        FProject->History_AddModify(selected, undoPlacement, undoIncrement);
        if (IKPropertyPages* pages = PropertyPages()) pages->UpdatePlacementFrame();
        if (OnComputeHelperLines)
          OnComputeHelperLines();
        else
          FProject->ComputeSceneHelperLines();
        Repaint();
        // The start point moves on just when the tool reports a change. Until then the distance
        // keeps growing from the old point, so slow movement is not lost.
        hitX = X;
        hitY = Y;
      }
      return;
    }
    if (hit == hsZoomSource && selected && selected == hitObject) {
      const float dx = (X - hitX) / s, dy = (Y - hitY) / s;
      if (std::fabs(dx) < 2 && std::fabs(dy) < 2) return;
      hitObject->MoveZoomSource(dx, dy);
      FProject->History_AddModify(selected, undoPlacement, undoIncrement);
      if (IKPropertyPages* pages = PropertyPages()) pages->UpdateZoomSourceFrame();
      Repaint();
      hitX = X;
      hitY = Y;
      return;
    }
  }
  // hover
  unsetCursor();
  if (SelectionTool->TestHitOnScene(X, Y, &mtransform)) return;
  for (auto it = FProject->Objects.rbegin(); it != FProject->Objects.rend(); ++it) {
    const TKHitScene h = (*it)->TestHitOnScene(X, Y, &mtransform);
    if (h != hsObject && h != hsZoomSource) continue;
    hit = h;
    hitObject = it->get();
    setCursor(Qt::PointingHandCursor);
    MouseOverObject(hitObject);
    return;
  }
  MouseOverObject(nullptr);
}

// Ends every kind of gesture, whichever button was released. The selection made by the rectangle
// stays; just the rectangle and the helper lines go.
void TKScene::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (FProject) FProject->History_EndGesture();
  drag = false;
  dragms = false;
  if (dragmscreate && FProject) {
    FProject->rectMultiSelect = {0, 0, 0, 0};
    Repaint();
  }
  dragmscreate = false;
  if (ClearHelperLines()) Repaint();
  // Called on each release, even when nothing was dragged or no project is set.
  if (OnStop) OnStop();
}

void TKScene::mousePressEvent(QMouseEvent* AEvent) {
  // Qt gives fractional positions, while the scene's methods count in whole pixels, so the point
  // is rounded first.
  const QPoint p = AEvent->position().toPoint();
  MouseDown(AEvent->button(), AEvent->modifiers(), p.x(), p.y());
}

void TKScene::mouseMoveEvent(QMouseEvent* AEvent) {
  const QPoint p = AEvent->position().toPoint();
  MouseMove(AEvent->modifiers(), p.x(), p.y());
}

void TKScene::mouseReleaseEvent(QMouseEvent* AEvent) {
  const QPoint p = AEvent->position().toPoint();
  MouseUp(AEvent->button(), AEvent->modifiers(), p.x(), p.y());
}
