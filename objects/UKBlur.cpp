/*
 * Paints an effect over whatever the target already holds, so its place in the paint order decides
 * what it changes. The target is copied into FBitmap, the effect is computed from that copy, and a
 * layer masked by the object's shape limits where the effect, or for an inverted one the untouched
 * copy, appears. The border follows on top, and the transform found on entry is put back at the
 * end.
 */
#include "objects/UKBlur.h"

#include <algorithm>
#include <cmath>

#include "foundation/UKDX12Base.h"
#include "objects/UKTargetBitmap.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShape.h"

TKBlur::TKBlur(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video Effect ") + QString::number(FObjectId);
  if (FTrIn) FTrIn->SetChecked(false);
  if (FTrOut) FTrOut->SetChecked(false);
  // The effect is what the object is: always on.
  if (TKPropList* first = KeyframeProperties(0))
    if (TKPropBase* effect = first->GetProperty(ptEffect)) effect->SetUseCheckBox(false);
}

void TKBlur::PaintOnScene(bool AMouseOver, bool) {
  if (AMouseOver || !D2DContext) return;
  if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd) return;
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  auto* shape = GetPropertyAs<TKPropShape>(ptShape, false);
  auto* effect = GetPropertyAs<TKPropEffect>(ptEffect, false);
  if (!placement || !shape || !effect) return;
  const auto target = std::dynamic_pointer_cast<TD2DBitmap>(D2DContext->GetTarget());
  if (!target) return;
  const D2D1_MATRIX_3X2_F M0 = D2DContext->GetTransform();
  const D2D1_SIZE_U T = D2DContext->GetPixelSize();

  // The picture made so far by the objects before this one.
  EnsureTargetBitmap(FBitmap, T.width, T.height);
  if (!FBitmap) return;
  const D2D1_POINT_2U origin{0, 0};
  const D2D1_RECT_U all{0, 0, T.width, T.height};
  // Direct2D cannot read a bitmap while drawing into it, so the effect works from this copy.
  FBitmap->CopyFromBitmap(&origin, target.get(), &all);

  const TD2D_RECT_F bounds = placement->GetBoundsRect();
  const ID2D1Geometry g = shape->GetGeometry(bounds, -1);
  // Half the shorter side: bounds of 400 by 200 give a radius of 100.
  const float r = std::min(bounds.right - bounds.left, bounds.bottom - bounds.top) / 2;
  // The copy is in target pixels, so the centre is carried there through the scene transform.
  const D2D1_POINT_2F centre = M0.TransformPoint(placement->Position());
  const bool invert = effect->Invert();
  // An inverted effect reaches from r outwards to the target's diagonal, which no two points of
  // the target exceed: about 2203 for 1920 by 1080.
  const float radiusOut = invert ? float(std::sqrt(double(T.width) * T.width + double(T.height) * T.height)) : r;
  const float radiusIn = invert ? r : 0;
  const ID2D1Image E = effect->Draw(FBitmap, centre.x, centre.y, false, radiusOut, radiusIn);

  D2D1_LAYER_PARAMETERS1 layer;
  layer.geometricMask = g;
  layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
  layer.maskTransform = placement->GetTransformMatrixWithRZ();
  const D2D1_POINT_2F zero{0, 0};
  if (E) {
    if (!invert) {
      // The layer is pushed while M0 is in force, because the mask is placed by maskTransform and
      // then by the current transform. Identity follows for the image alone, which is already in
      // target pixels.
      D2DContext->PushLayer(layer);
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
      D2DContext->DrawImage(E, &zero, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      D2DContext->PopLayer();
    } else {
      // Inverted, the effect first covers the whole target; then the untouched copy is drawn back
      // inside the shape. M0 has to return before the push, or the mask would miss the scene's
      // offset and scale.
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
      D2DContext->DrawImage(E, &zero, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      D2DContext->SetTransform(M0);
      D2DContext->PushLayer(layer);
      D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
      D2DContext->DrawImage(FBitmap, &zero, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      D2DContext->PopLayer();
    }
  }

  CreateAndUpdateBitmapBorder();
  if (FBitmapBorder) {
    D2DContext->SetTransform(placement->GetTransformMatrixWithRZ() * M0);
    auto* border = GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
    const ID2D1Image image = border ? border->DrawBlurAndComposite(nullptr, FBitmapBorder) : ID2D1Image(FBitmapBorder);
    const D2D1_SIZE_U px = FBitmapBorder->GetPixelSize();
    // Centres the border on the placement: a bitmap of 301 by 200 is drawn at -150.5, -100.
    const D2D1_POINT_2F at{-float(px.width) / 2, -float(px.height) / 2};
    if (image)
      D2DContext->DrawImage(image, &at, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }
  D2DContext->SetTransform(M0);
}
