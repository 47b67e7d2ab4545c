/*
 * Draws the visible part of a sketch's stroke into the object bitmap and composes that bitmap on
 * the scene. PaintOnScene has UpdateBitmap redraw the bitmap at each paint inside the time span,
 * then sends it through flip, blur, transition, rotation and opacity. Each step takes the image
 * the one before it returned, so their order shapes the result. Both methods borrow the caller's
 * D2DContext and have to leave its transform as they found it.
 */
#include "objects/UKSketch.h"

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKComposition.h"
#include "objects/UKTargetBitmap.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropSketch.h"

TKSketch::TKSketch(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Sketch ") + QString::number(FObjectId);
  if (FTrIn) FTrIn->SetChecked(false);
}

void TKSketch::UpdateBitmap() {
  auto* sketch = GetPropertyAs<TKPropSketch>(ptSketch, false);
  if (!sketch || !D2DContext) return;
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  // An unchecked sketch counts as thickness 0: the bitmap then has just the rectangle's size and
  // stays transparent.
  const float T = sketch->GetChecked() ? sketch->Thickness() : 0;
  const TD2D_RECT_F R = placement ? placement->GetZeroBoundsRect() : TD2D_RECT_F{0, 0, 100, 100};
  const double SW = double(R.right) - R.left, SH = double(R.bottom) - R.top;
  // The stroke reaches half its width beyond the outline on every side.
  EnsureTargetBitmap(FBitmap, Trunc(SW + 2.0 * T), Trunc(SH + 2.0 * T));
  if (!FBitmap) return;

  const float p = TransitionsShown(FProject) ? sketch->DrawnFraction(FTimePosition, FTimeStart, FTimeEnd) : 1.f;
  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  D2DContext->SetTarget(FBitmap);
  D2DContext->BeginDraw();
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(T, T));
  D2DContext->Clear({0, 0, 0, 0});
  if (T > 0 && p > 0) sketch->DrawStroke(R, p);
  D2DContext->EndDraw();
  D2DContext->SetTarget(savedTarget);
  D2DContext->SetTransform(savedTransform);
}

void TKSketch::PaintOnScene(bool AMouseOver, bool) {
  if (!D2DContext) return;
  // Both ends belong to the span, so the sketch is still painted at exactly FTimeEnd.
  if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd) return;
  const bool drawing = D2DContext->Drawing();
  // Direct2D does not allow BeginDraw inside another one, and UpdateBitmap opens its own, so the
  // caller's drawing is closed around the call and opened again.
  if (drawing) D2DContext->EndDraw();
  UpdateBitmap();
  if (drawing) D2DContext->BeginDraw();
  if (!FBitmap) return;

  const D2D1_MATRIX_3X2_F M0 = D2DContext->GetTransform();
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  const D2D1_POINT_2F position = placement ? placement->Position() : D2D1_POINT_2F{0, 0};
  D2D1_MATRIX_3X2_F M = D2D1_MATRIX_3X2_F::Translation(position.x, position.y) * M0;
  D2DContext->SetTransform(M);

  if (AMouseOver) {
    if (EditorView.Timeline && FProject) {
      const float scale = FProject->InterfaceOptions.DesignScale > 0 ? FProject->InterfaceOptions.DesignScale : 1;
      PaintMouseOverRectangle(placement, nullptr, EditorView.Timeline->m_brush_front, 1 / scale);
    }
    D2DContext->SetTransform(M0);
    return;
  }

  const D2D1_SIZE_U px = FBitmap->GetPixelSize();
  const float bw = float(px.width), bh = float(px.height);
  // Centres the image on the placement's position: a 112 × 62 bitmap starts at (-56, -31).
  const D2D1_POINT_2F offset{-bw / 2, -bh / 2};
  ID2D1Image image = FBitmap;
  if (auto* sketch = GetPropertyAs<TKPropSketch>(ptSketch, false)) {
    image = sketch->DrawFlip(image, bw, bh);
    image = sketch->DrawBlur(image);
  }
  float trOpacity = 1, trRotation = 0;
  if (TransitionsShown(FProject)) {
    TD2D_MATRIX_3X2_F T = TD2D_MATRIX_3X2_F::Identity();
    ApplyInOutTransition(image, position.x, position.y, bw, bh, T, trOpacity, trRotation, image);
    // With Direct2D's row vectors the left factor acts first, so the transition moves the image
    // about its own centre before the position is applied.
    M = T * M;
    D2DContext->SetTransform(M);
  }
  if (placement) image = placement->DrawRotations(image, int(bw), int(bh));
  const float opacity = (placement ? placement->Opacity() : 1) * trOpacity;
  auto* shadow = GetPropertyAs<TKPropShadow>(ptShadow, false);
  // The shadow is made from the image before it is faded and takes the opacity as an argument. It
  // is drawn first so that it lies under the stroke.
  if (shadow && shadow->GetChecked())
    D2DContext->DrawImage(shadow->ComputeShadow(image, (placement ? placement->RotationZ() : 0) - trRotation, opacity),
                          &offset, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  if (placement && opacity != 1) image = placement->DrawOpacity(image, trOpacity);
  D2DContext->DrawImage(image, &offset, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  D2DContext->SetTransform(M0);
}
