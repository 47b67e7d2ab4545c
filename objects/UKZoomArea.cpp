/*
 * Paints a magnified copy of a part of the canvas, and lets the user hit and drag the rectangle it
 * is taken from. PaintOnScene renders the objects below into FMediaBitmap, cuts the source out of
 * it into FBitmap, and composes that with border, transition and shadow. The source centre is
 * stored in half canvas sizes from the canvas centre, -1 to 1, and the source size is the
 * placement size divided by the zoom. Painting, hit test and dragging all rely on this convention,
 * so a change to it has to reach each of them.
 */
#include "objects/UKZoomArea.h"

#include <QRect>
#include <algorithm>
#include <cmath>

#include "foundation/UKDX12Base.h"
#include "foundation/UKEasing.h"
#include "foundation/UKMath.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKComposition.h"
#include "objects/UKTargetBitmap.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropZoomSource.h"

namespace {

// z of the source size: a zoom of 0 magnifies nothing.
float ZoomFactor(float AZoom) { return AZoom == 0 ? 1.f : AZoom; }

// The pixels of the PW × PH canvas picture that the cut from it into a bitmap of ABW × ABH can
// reach, with a margin for the smoothing of the magnified picture.
QRect CanvasPartShown(const D2D1_MATRIX_3X2_F& ACut, float ABW, float ABH, int32_t PW, int32_t PH) {
  // ACut leads from canvas to bitmap, so its inverse carries the bitmap's corners back to the
  // canvas. A matrix without an inverse tells nothing about the part, and the whole canvas is
  // taken.
  D2D1_MATRIX_3X2_F back = ACut;
  if (!back.Invert()) return QRect(0, 0, PW, PH);
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const D2D1_POINT_2F corner : {D2D1_POINT_2F{0, 0}, D2D1_POINT_2F{ABW, 0}, D2D1_POINT_2F{0, ABH},
                                     D2D1_POINT_2F{ABW, ABH}}) {
    const D2D1_POINT_2F q = back.TransformPoint(corner);
    l = std::min(l, double(q.x));
    t = std::min(t, double(q.y));
    r = std::max(r, double(q.x));
    b = std::max(b, double(q.y));
  }
  constexpr double margin = 4;
  const QRect canvas(0, 0, PW, PH);
  // Corners that are not numbers leave l and r at their starting values, so r >= l fails and the
  // whole canvas is taken. A span of more than about twice the canvas gives the same answer.
  if (!(r >= l && b >= t) || r - l > 2.0 * PW + 2 * margin || b - t > 2.0 * PH + 2 * margin) return canvas;
  // The second point of a QRect is its last pixel, hence the -1. A span from 280 to 680 becomes
  // columns 276 to 683, which is 400 pixels and the margin of 4 on both sides.
  const QRect part(QPoint(int(std::floor(l - margin)), int(std::floor(t - margin))),
                   QPoint(int(std::ceil(r + margin)) - 1, int(std::ceil(b + margin)) - 1));
  return part.intersected(canvas);
}

}  // namespace

TKZoomArea::TKZoomArea(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Zoom Area ") + QString::number(FObjectId);
  if (TKPropList* first = KeyframeProperties(0)) {
    if (TKPropBase* border = first->GetProperty(ptBackgroundBorder)) border->SetChecked(true);
    if (auto* shape = first->Get<TKPropShape>(ptShape)) shape->SetRoundness(0);
    int32_t W = 0, H = 0;
    if (FProject) FProject->GetProjectSize(W, H);
    if (auto* source = first->Get<TKPropZoomSource>(ptZoomSource); source && W != 0 && H != 0) {
      // Puts the source near the top-left corner, cut to two decimals: a width of 1920 gives 1800
      // * 100 / 1920 = 93.75, so -0.93, which is about 67 pixels from the left edge.
      const double cx = -double(Trunc((double(W) - 120) * 100 / W)) / 100;
      const double cy = -double(Trunc((double(H) - 67.5) * 100 / H)) / 100;
      source->SetCenterPosition({float(cx), float(cy)});
    }
  }
  // These names are compared literally in GetZoomProgress and ApplyZoomTransition; under another
  // name the transition is drawn by its own Draw instead of flying from the source.
  if (auto* in = dynamic_cast<TKPropTransition*>(FTrIn.get())) in->SetName(QStringLiteral("Zoom In"));
  if (auto* out = dynamic_cast<TKPropTransition*>(FTrOut.get())) out->SetName(QStringLiteral("Zoom Out"));
}

TKZoomArea::~TKZoomArea() = default;

// How far the zoom has flown: eased from 0 to 1 in the zoom-in, back to 0 in the zoom-out, and 1
// between them or during a transition of another name. Where the two overlap, the first one wins.
// PaintOnScene weakens the effect by it.
float TKZoomArea::GetZoomProgress() {
  auto* in = dynamic_cast<TKPropTransition*>(FTrIn.get());
  auto* out = dynamic_cast<TKPropTransition*>(FTrOut.get());
  const int64_t p = FTimePosition;
  if (in && p < int64_t(FTimeStart) + in->Duration() && in->GetChecked() && in->Duration() > 0) {
    const double t = double(p - FTimeStart) / in->Duration();
    return in->Name() == QLatin1String("Zoom In") ? float(ApplyEasing(t, in->Ease(), 0, 1)) : 1.f;
  }
  if (out && p > int64_t(FTimeEnd) - out->Duration() && out->GetChecked() && out->Duration() > 0) {
    // Counts from the start of the closing transition: with an end of 5000, a duration of 400 and
    // a position of 4900, t is 300 / 400 = 0.75.
    const double t = double(p + out->Duration() - FTimeEnd) / out->Duration();
    return out->Name() == QLatin1String("Zoom Out") ? float(1 - ApplyEasing(t, out->Ease(), 0, 1)) : 1.f;
  }
  return 1;
}

// Gives the transform, opacity, rotation and picture of the running transition; outside of one
// they stay neutral. PaintOnScene passes the same image as AInput and TrOutput, so TrOutput must
// not be cleared before AInput has been read. The time windows have to match those of
// GetZoomProgress, or effect and picture would run apart.
void TKZoomArea::ApplyZoomTransition(const ID2D1Image& AInput, float APosX, float APosY, float AWidth, float AHeight,
                                     TD2D_MATRIX_3X2_F& TrTransform, float& TrOpacity, float& TrRotation,
                                     ID2D1Image& TrOutput, float& TrProgress) {
  TrTransform = TD2D_MATRIX_3X2_F::Identity();
  TrOpacity = 1;
  TrRotation = 0;
  TrOutput = AInput;
  TrProgress = 1;
  int32_t PW = 0, PH = 0;
  if (FProject) FProject->GetProjectSize(PW, PH);
  auto* in = dynamic_cast<TKPropTransition*>(FTrIn.get());
  auto* out = dynamic_cast<TKPropTransition*>(FTrOut.get());
  const int64_t p = FTimePosition;
  bool zoom = false;
  if (in && p < int64_t(FTimeStart) + in->Duration() && in->GetChecked() && in->Duration() > 0) {
    const double t = double(p - FTimeStart) / in->Duration();
    if (in->Name() == QLatin1String("Zoom In")) {
      TrProgress = float(ApplyEasing(t, in->Ease(), 0, 1));
      zoom = true;
    } else {
      in->Draw(ptTrIn, AInput, float(t), APosX, APosY, AWidth, AHeight, float(PW), float(PH), TrTransform, TrOpacity,
               TrRotation, TrOutput);
    }
  } else if (out && p > int64_t(FTimeEnd) - out->Duration() && out->GetChecked() && out->Duration() > 0) {
    const double t = double(p + out->Duration() - FTimeEnd) / out->Duration();
    if (out->Name() == QLatin1String("Zoom Out")) {
      TrProgress = float(1 - ApplyEasing(t, out->Ease(), 0, 1));
      zoom = true;
    } else {
      out->Draw(ptTrOut, AInput, float(t), APosX, APosY, AWidth, AHeight, float(PW), float(PH), TrTransform, TrOpacity,
                TrRotation, TrOutput);
    }
  }
  if (!zoom) return;
  auto* source = GetPropertyAs<TKPropZoomSource>(ptZoomSource, false);
  if (!source) return;
  // At 0 the picture lies exactly on the source, with its angle, size and place; at 1 it has
  // reached the placement and the transform is the identity.
  const float s = TrProgress;
  TrRotation = source->Rotation() * (1 - s);
  const D2D1_MATRIX_3X2_F R = D2D1_MATRIX_3X2_F::Rotation(TrRotation);
  D2D1_MATRIX_3X2_F S = D2D1_MATRIX_3X2_F::Identity();
  if (source->Zoom() != 0) {
    // The scale runs straight from 1 / zoom to 1: for a zoom of 4 it is 0.25 at the start, 0.625
    // halfway and 1 at the end.
    const float k = 1 / source->Zoom() + s * (1 - 1 / source->Zoom());
    S = D2D1_MATRIX_3X2_F::Scale(k, k);
  }
  // The caller adds the placement's position afterwards, so it is subtracted here. With the source
  // at -480 and the placement at 200, the shift starts at -680 and the sum is -480.
  const D2D1_MATRIX_3X2_F T = D2D1_MATRIX_3X2_F::Translation((source->CenterX() * float(PW) / 2 - APosX) * (1 - s),
                                                             (source->CenterY() * float(PH) / 2 - APosY) * (1 - s));
  // Turning and scaling come first because the bitmap is drawn centred on the origin; after the
  // shift they would swing it around the canvas centre.
  TrTransform = R * S * T;
}

// The source as stored in the keyframe at FTransformationsIndex. Hit test and dragging both use
// it, so the rectangle that is hit is the one that is moved. Null when there is no such keyframe
// or property.
TKPropZoomSource* TKZoomArea::CurrentKeyframeSource() const {
  TKPropList* keyframe = KeyframeProperties(FTransformationsIndex);
  return keyframe ? keyframe->Get<TKPropZoomSource>(ptZoomSource) : nullptr;
}

void TKZoomArea::PaintZoomSourceOutline(const D2D1_MATRIX_3X2_F& AM0) {
  const TKTimelineView* timeline = EditorView.Timeline;
  auto* source = GetPropertyAs<TKPropZoomSource>(ptZoomSource, false);
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  auto* shape = GetPropertyAs<TKPropShape>(ptShape, false);
  if (!timeline || !timeline->m_brush_zoomsource || !source || !placement || !shape || !FProject) return;
  int32_t PW = 0, PH = 0;
  FProject->GetProjectSize(PW, PH);
  const float z = ZoomFactor(source->Zoom());
  const TD2D_RECT_F Z = placement->GetZeroBoundsRect();
  // A placement of 800 × 450 with a zoom of 2 has a source of 400 × 225.
  const float w = (Z.right - Z.left) / z, h = (Z.bottom - Z.top) / z;
  const float cxc = source->CenterX() * float(PW) / 2, cyc = source->CenterY() * float(PH) / 2;
  const TD2D_RECT_F r{cxc - w / 2 - 1, cyc - h / 2 - 1, cxc + w / 2 + 1, cyc + h / 2 + 1};
  const float scale = FProject->InterfaceOptions.DesignScale > 0 ? FProject->InterfaceOptions.DesignScale : 1;
  // The outline is built upright at its place and then turned around its own centre. AM0 has its
  // origin at the canvas centre, as the source coordinates do.
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Rotation(source->Rotation(), {cxc, cyc}) * AM0);
  if (const ID2D1Geometry g = shape->GetGeometry(r, -1))
    D2DContext->DrawGeometry(g, timeline->m_brush_zoomsource, 3 / scale);
  D2DContext->SetTransform(AM0);
}

// With the mouse over the object only the two outlines are drawn and the method returns before any
// bitmap is touched. Otherwise the picture is built in steps that switch the context to other
// targets; each step has to put back the target, the drawing state and M0 for the next.
void TKZoomArea::PaintOnScene(bool AMouseOver, bool) {
  if (!D2DContext || !FProject) return;
  if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd) return;
  const D2D1_MATRIX_3X2_F M0 = D2DContext->GetTransform();
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  auto* border = GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
  const D2D1_POINT_2F position = placement ? placement->Position() : D2D1_POINT_2F{0, 0};
  const D2D1_MATRIX_3X2_F M = D2D1_MATRIX_3X2_F::Translation(position.x, position.y) * M0;

  if (AMouseOver) {
    if (EditorView.Timeline) {
      const float scale = FProject->InterfaceOptions.DesignScale > 0 ? FProject->InterfaceOptions.DesignScale : 1;
      D2DContext->SetTransform(M);
      PaintMouseOverRectangle(placement, border, EditorView.Timeline->m_brush_front, 1 / scale);
      D2DContext->SetTransform(M0);
    }
    PaintZoomSourceOutline(M0);
    D2DContext->SetTransform(M0);
    return;
  }

  int32_t PW = 0, PH = 0;
  FProject->GetProjectSize(PW, PH);
  auto* source = GetPropertyAs<TKPropZoomSource>(ptZoomSource, false);
  const float cx = source ? source->CenterX() : 0, cy = source ? source->CenterY() : 0;
  // The same centre counted from the canvas's top-left corner, as the canvas picture needs it:
  // -0.5 on a width of 1920 is -480 + 960 = 480.
  const float srcX = cx * float(PW) / 2 + float(PW) / 2, srcY = cy * float(PH) / 2 + float(PH) / 2;
  auto* effect = GetPropertyAs<TKPropEffect>(ptEffect, false);
  const bool effectOn = effect && effect->GetChecked();

  // The object's own bitmap first: its size tells which part of the canvas the source needs.
  float bordersize = 0;
  CreateBitmaps(placement, border, bordersize, false);
  const D2D1_SIZE_U px = FBitmap ? FBitmap->GetPixelSize() : D2D1_SIZE_U{0, 0};
  const float bw = float(px.width), bh = float(px.height);
  // A zoom of 0 (only a damaged file has one) magnifies nothing, as the source size says.
  const float zoom = source ? ZoomFactor(source->Zoom()) : 1;
  const float rotation = source ? source->Rotation() : 0;
  // From canvas-picture pixels to the object's bitmap: the source centre onto the bitmap centre,
  // turned upright and magnified.
  const D2D1_MATRIX_3X2_F cut =
      D2D1_MATRIX_3X2_F::Translation(float(Trunc(-double(srcX))), float(Trunc(-double(srcY)))) *
      D2D1_MATRIX_3X2_F::Rotation(-rotation) * D2D1_MATRIX_3X2_F::Scale(zoom, zoom) *
      D2D1_MATRIX_3X2_F::Translation(float(Trunc(double(bw) / 2)), float(Trunc(double(bh) / 2)));

  // 1-2. What lies below the zoom area, without the background, into the canvas picture. Without
  // an effect (which works on all of it) only the part around the source is painted: the picture
  // then covers that part alone, at its place on the canvas.
  // An effect area below reads the whole target back, so it too needs the whole canvas.
  bool wholeCanvas = effectOn || !FBitmap;
  for (const auto& object : FProject->Objects) {
    // Only objects before this one in the list are painted into the canvas picture, so later ones
    // have no say.
    if (wholeCanvas || object.get() == this) break;
    wholeCanvas = object->Visibility() && object->ObjectType() == otBlur;
  }
  const QRect part = wholeCanvas ? QRect(0, 0, PW, PH) : CanvasPartShown(cut, bw, bh, PW, PH);
  if (part.isEmpty() && !effectOn) {
    // Nothing of the canvas can show: the bitmap is transparent inside the shape.
    FMediaBitmap.reset();
  } else {
    EnsureTargetBitmap(FMediaBitmap, part.width(), part.height());
    if (!FMediaBitmap) return;
    const ID2D1Image savedTarget = D2DContext->GetTarget();
    // The caller may be in the middle of drawing, and BeginDraw cannot be nested. The running
    // batch is ended before the target changes and resumed once the old target is back.
    const bool drawing = D2DContext->Drawing();
    if (drawing) D2DContext->EndDraw();
    D2DContext->SetTarget(FMediaBitmap);
    D2DContext->BeginDraw();
    // Objects paint around the canvas centre, while the bitmap starts at the part's corner. With a
    // width of 1920 and a part starting at 276, the origin lands on column 684.
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(float(Trunc(double(PW) / 2) - part.x()),
                                                            float(Trunc(double(PH) / 2) - part.y())));
    {
      // Everything before the zoom area was refreshed for this time earlier in the same pass.
      const TKKeptBitmapsScope kept;
      // Passing this object ends the pass below it, which keeps the zoom area out of its own
      // source.
      FProject->PaintOnScene(false, false, false, this);
    }
    D2DContext->EndDraw();
    D2DContext->SetTarget(savedTarget);
    if (drawing) D2DContext->BeginDraw();
    D2DContext->SetTransform(M0);
  }

  // 3. The effect works on the whole canvas picture, weakened while the zoom flies.
  if (effectOn) {
    const float p = GetZoomProgress();
    const float intensity = effect->Intensity();
    // The property itself is changed for the one Draw call and set back right after it, since the
    // lowered value would otherwise stay in the project and shrink again with the next frame. An
    // intensity of 80 at progress 0.25 draws with 20.
    if (p != 1) effect->SetIntensity(intensity * p);
    const ID2D1Image image = effect->Draw(FMediaBitmap, srcX, srcY, false, 0, 0);
    effect->SetIntensity(intensity);
    if (image) {
      // The effect picture replaces what was painted so far, except for Colorize, which is laid
      // over it. The magnified cut is still taken from FMediaBitmap and not from this image.
      if (effect->EffectName() != QLatin1String("Colorize")) D2DContext->Clear({0, 0, 0, 0});
      const D2D1_POINT_2F at{-float(Trunc(double(PW) / 2)), -float(Trunc(double(PH) / 2))};
      D2DContext->DrawImage(image, &at, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    }
  }

  // 4-7. The source, magnified and turned upright, cut out by the shape.
  if (!FBitmap) return;
  {
    const bool drawing = D2DContext->Drawing();
    if (drawing) D2DContext->EndDraw();
    const ID2D1Image savedTarget = D2DContext->GetTarget();
    D2DContext->SetTarget(FBitmap);
    D2DContext->BeginDraw();
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    // Without a canvas picture this is all that happens, so no earlier frame stays visible.
    D2DContext->Clear({0, 0, 0, 0});
    if (FMediaBitmap) {
      auto* shape = GetPropertyAs<TKPropShape>(ptShape, false);
      const TD2D_RECT_F Z = placement ? placement->GetZeroBoundsRect() : TD2D_RECT_F{0, 0, 100, 100};
      ID2D1Geometry g = shape ? shape->GetGeometry(Z, -1) : nullptr;
      if (!g && D2DFactory) g = D2DFactory->CreateRectangleGeometry(Z);
      // Placement and shape know nothing of the border's margin in the bitmap, so the mask is
      // moved in by it. The layer keeps the transform in force at PushLayer; setting the cut
      // afterwards moves the picture but not the mask.
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(bordersize, bordersize));
      D2D1_LAYER_PARAMETERS1 layer;
      layer.geometricMask = g;
      layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
      D2DContext->PushLayer(layer);
      D2DContext->SetTransform(cut);
      // A partial picture is drawn at its place on the canvas, so the same cut fits it and a whole
      // one.
      const D2D1_POINT_2F origin{float(part.x()), float(part.y())};
      D2DContext->DrawImage(FMediaBitmap, &origin, nullptr, D2D1_INTERPOLATION_MODE_CUBIC,
                            D2D1_COMPOSITE_MODE_SOURCE_OVER);
      D2DContext->PopLayer();
    }
    D2DContext->EndDraw();
    D2DContext->SetTarget(savedTarget);
    D2DContext->SetTransform(M0);
    if (drawing) D2DContext->BeginDraw();
  }

  // 8. Composed like a placed object.
  ID2D1Image image = FBitmap;
  CreateAndUpdateBitmapBorder();
  if (FBitmapBorder && border) image = border->DrawBlurAndComposite(image, FBitmapBorder);
  float trOpacity = 1, trRotation = 0;
  D2D1_MATRIX_3X2_F at = M;
  if (TransitionsShown(FProject)) {
    TD2D_MATRIX_3X2_F T;
    float progress = 1;
    ApplyZoomTransition(image, position.x, position.y, bw, bh, T, trOpacity, trRotation, image, progress);
    // The transition acts around the bitmap's own centre, and only then does the placement move
    // it.
    at = T * M;
  }
  D2DContext->SetTransform(at);
  if (placement) image = placement->DrawRotations(image, int(bw), int(bh));
  const float opacity = (placement ? placement->Opacity() : 1) * trOpacity;
  const D2D1_POINT_2F offset{-float(Trunc(double(bw) / 2)), -float(Trunc(double(bh) / 2))};
  auto* shadow = GetPropertyAs<TKPropShadow>(ptShadow, false);
  // The shadow is made from the picture before its opacity is applied and gets the opacity as a
  // value. Moving DrawOpacity ahead of it would count the opacity twice.
  if (shadow && shadow->GetChecked())
    D2DContext->DrawImage(shadow->ComputeShadow(image, -trRotation, opacity), &offset, nullptr,
                          D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  if (placement && opacity != 1) image = placement->DrawOpacity(image, trOpacity);
  D2DContext->DrawImage(image, &offset, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);

  // 9. The source the user may drag, only in the idle editor.
  if (FProject->SelectedObject == this && !TransitionsShown(FProject)) PaintZoomSourceOutline(M0);
  D2DContext->SetTransform(M0);
}

// The placed picture wins over the source where they overlap. The source is tested as a turned
// rectangle, whatever the shape, with X and Y in the space AMatrix leads to.
TKHitScene TKZoomArea::TestHitOnScene(int X, int Y, PD2D1_MATRIX_3X2_F AMatrix) {
  if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd) return hsNone;
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  if (!placement) return hsNone;
  const TKHitScene hit = TKObject::TestHitOnScene(X, Y, AMatrix);
  if (hit != hsNone) return hit;
  TKPropZoomSource* source = CurrentKeyframeSource();
  if (!source || !FProject) return hsNone;
  int32_t PW = 0, PH = 0;
  FProject->GetProjectSize(PW, PH);
  const float z = ZoomFactor(source->Zoom());
  const TD2D_RECT_F Z = placement->GetZeroBoundsRect();
  const float w = (Z.right - Z.left) / z, h = (Z.bottom - Z.top) / z;
  const D2D1_MATRIX_3X2_F T =
      D2D1_MATRIX_3X2_F::Rotation(source->Rotation()) *
      D2D1_MATRIX_3X2_F::Translation(source->CenterX() * float(PW) / 2, source->CenterY() * float(PH) / 2) *
      (AMatrix ? *AMatrix : D2D1_MATRIX_3X2_F::Identity());
  // The corners run clockwise on the screen from the top left; the sign test below depends on this
  // order.
  static constexpr float ux[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
  static constexpr float uy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  D2D1_POINT_2F c[4];
  for (int i = 0; i < 4; ++i) c[i] = T.TransformPoint({ux[i] * w, uy[i] * h});
  const double x = X, y = Y;
  for (int i = 0; i < 4; ++i) {
    const D2D1_POINT_2F a = c[i], b = c[(i + 1) % 4];
    // Tells the side of the edge from a to b. For the edge (0,0) to (10,0), the point (5,5) gives
    // 50 and is inside, (5,-5) gives -50 and is outside. A point on the edge gives 0 and counts as
    // a hit.
    const double d = x * (double(a.y) - b.y) - y * (double(a.x) - b.x) + double(a.x) * b.y - double(a.y) * b.x;
    if (d < 0) return hsNone;
  }
  return hsZoomSource;
}

// Moves the source by canvas pixels, turned into half canvas sizes: 96 pixels on a width of 1920
// are 0.1. Nothing moves while FInAnimation is set.
void TKZoomArea::MoveZoomSource(float Adx, float Ady) {
  if (FInAnimation || !FProject) return;
  TKPropZoomSource* source = CurrentKeyframeSource();
  if (!source) return;
  int32_t PW = 0, PH = 0;
  FProject->GetProjectSize(PW, PH);
  if (PW <= 0 || PH <= 0) return;
  // The limit holds the centre on the canvas; the rectangle around it may still reach over the
  // edge.
  const float cx = std::clamp(source->CenterX() + Adx * 2 / float(PW), -1.f, 1.f);
  const float cy = std::clamp(source->CenterY() + Ady * 2 / float(PH), -1.f, 1.f);
  source->SetCenterPosition({cx, cy});
}
