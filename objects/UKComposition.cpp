#include "objects/UKComposition.h"

#include <cmath>

#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "platform/d2d/D2DDetachInput.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropTransition.h"

namespace {

thread_local int KeptBitmaps = 0;
thread_local int TransitionPicture = 0;

// Whether the first transition shown at this time (the one that clears the frame) replaces the
// frame without taking what was painted so far as one of its pictures: then nothing composed
// before it can show.
bool CoveredByTransition(const TKProject* AProject) {
  if (TransitionPicture || !AProject || !TransitionsShown(AProject)) return false;
  for (const auto& object : AProject->Objects) {
    if (object->ObjectType() != otTransition) continue;
    const int32_t at = object->TimePosition();
    if (at < object->TimeStart() || at > object->TimeEnd()) continue;
    auto* tr = object->GetPropertyAs<TKPropTransition>(ptTransitionObj, false);
    if (!tr) continue;
    const int32_t kind = tr->TType();
    return !(tr->IncludeBack() && kind >= 1 && kind <= 3);
  }
  return false;
}

// Whether a bitmap drawn at AAt under AMatrix lands on whole device pixels, unscaled.
bool OnWholePixels(const D2D1_MATRIX_3X2_F& AMatrix, D2D1_POINT_2F AAt) {
  float dpiX = 0, dpiY = 0;
  D2DContext->GetDpi(&dpiX, &dpiY);
  const float x = AMatrix._31 + AAt.x, y = AMatrix._32 + AAt.y;
  return AMatrix._11 == 1 && AMatrix._22 == 1 && AMatrix._12 == 0 && AMatrix._21 == 0 && dpiX == 96 && dpiY == 96 &&
         std::floor(x) == x && std::floor(y) == y && std::abs(x) < 1e6f && std::abs(y) < 1e6f;
}

// What AObject's bitmap is made from at this moment, as far as it can change without an edit.
TKObject::TKBitmapKey BitmapKeyOf(const TKObject& AObject, TKObject::TKBitmapReuse AReuse) {
  TKObject::TKBitmapKey key;
  key.Bitmap = AObject.Bitmap().get();
  key.Changes = AObject.ChangeCount();
  key.Index = AObject.TransformationsIndex();
  key.InAnimation = AObject.InAnimation();
  key.TimeStart = AObject.TimeStart();
  key.Moving = TransitionsShown(AObject.Project());
  if (AReuse == TKObject::TKBitmapReuse::UntilChangeOrTime) key.Time = AObject.TimePosition();
  return key;
}

}  // namespace

TKObject::TKBitmapReuse TextBitmapReuse(TKObject& AObject) {
  TKPropBase* text = AObject.GetProperty(ptText, false);
  if (text && text->GetChecked()) {
    // a brush from the media library shows another object's picture, which changes on its own
    TKTextLook look;
    IKPaintModels* models = PaintModels();
    if (!models || !models->TextLook(text, look) || look.BrushStyle == brsMediaLibrary)
      return TKObject::TKBitmapReuse::Never;
    TKPropBase* animation = AObject.GetProperty(ptTextAnimation, false);
    if (animation && animation->GetChecked()) return TKObject::TKBitmapReuse::UntilChangeOrTime;
  }
  return AObject.InAnimation() ? TKObject::TKBitmapReuse::UntilChangeOrTime : TKObject::TKBitmapReuse::UntilChange;
}

TKKeptBitmapsScope::TKKeptBitmapsScope() { ++KeptBitmaps; }
TKKeptBitmapsScope::~TKKeptBitmapsScope() { --KeptBitmaps; }
TKTransitionPictureScope::TKTransitionPictureScope() { ++TransitionPicture; }
TKTransitionPictureScope::~TKTransitionPictureScope() { --TransitionPicture; }

bool IsBitmapStageEffect(const TKPropEffect* AEffect) {
  return AEffect && AEffect->GetChecked() &&
         (AEffect->Invert() || AEffect->EffectName() == QLatin1String("Colorize"));
}

bool TransitionsShown(const TKProject* AProject) {
  return (EditorView.PlayerRunning && EditorView.PlayerRunning()) ||
         (EditorView.Timeline && EditorView.Timeline->MovingPlayhead) || (AProject && AProject->Exporting);
}

void ComposeOnScene(TKObject& AObject, bool AMouseOver, TKCompositionKind AKind) {
  if (!D2DContext) return;
  const int32_t position = AObject.TimePosition();
  // Memory follows what is shown: an object off the position keeps no bitmap. (A transition's
  // picture of another time leaves the bitmaps of this time alone.)
  if (position < AObject.TimeStart() || position > AObject.TimeEnd()) {
    if (!AMouseOver && TransitionPicture == 0 && KeptBitmaps == 0) AObject.ReleaseBitmaps();
    return;
  }
  if (!AMouseOver && CoveredByTransition(AObject.Project())) return;
  // The bitmap is drawn with the context's target switched to it.
  // A bitmap that is still missing is made even when the bitmaps are kept.
  if (KeptBitmaps == 0 || !AObject.Bitmap()) {
    const TKObject::TKBitmapReuse reuse = AObject.BitmapReuse();
    const TKObject::TKBitmapKey key = BitmapKeyOf(AObject, reuse);
    if (reuse == TKObject::TKBitmapReuse::Never || !(AObject.KeptBitmapKey == key)) {
      const bool drawing = D2DContext->Drawing();
      if (drawing) D2DContext->EndDraw();
      AObject.UpdateBitmap();
      if (drawing) D2DContext->BeginDraw();
      // the bitmap itself may be new
      AObject.KeptBitmapKey = BitmapKeyOf(AObject, reuse);
    }
  }
  const ID2D1Bitmap1 bitmap = AObject.Bitmap();
  if (!bitmap) return;

  const D2D1_MATRIX_3X2_F S = D2DContext->GetTransform();
  auto* placement = AObject.GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  auto* border = AObject.GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
  D2D1_MATRIX_3X2_F M = (placement ? placement->GetTransformMatrix() : D2D1_MATRIX_3X2_F::Identity()) * S;
  D2DContext->SetTransform(M);

  if (AMouseOver) {
    // One screen pixel wide at every zoom of the scene.
    if (EditorView.Timeline) {
      const TKProject* project = AObject.Project();
      const float scale =
          project && project->InterfaceOptions.DesignScale > 0 ? project->InterfaceOptions.DesignScale : 1;
      AObject.PaintMouseOverRectangle(placement, border, EditorView.Timeline->m_brush_front, 1 / scale);
    }
    D2DContext->SetTransform(S);
    return;
  }

  const D2D1_SIZE_U px = bitmap->GetPixelSize();
  const int W = int(px.width), H = int(px.height);
  ID2D1Image image = bitmap;
  auto* effect = AObject.GetPropertyAs<TKPropEffect>(ptEffect, false);
  if (effect && effect->GetChecked() && !IsBitmapStageEffect(effect))
    image = effect->Draw(image, float(W) / 2, float(H) / 2, AKind == TKCompositionKind::Shape, 0, 0);
  if (AObject.BitmapBorder() && border) image = border->DrawBlurAndComposite(image, AObject.BitmapBorder());

  float trOpacity = 1, trRotation = 0;
  if (TransitionsShown(AObject.Project())) {
    TD2D_MATRIX_3X2_F T = TD2D_MATRIX_3X2_F::Identity();
    const D2D1_POINT_2F at = placement ? placement->Position() : D2D1_POINT_2F{0, 0};
    AObject.ApplyInOutTransition(image, at.x, at.y, float(W), float(H), T, trOpacity, trRotation, image);
    M = T * M;
    D2DContext->SetTransform(M);
  }
  if (placement) image = placement->DrawRotations(image, W, H);

  const float opacity = (placement ? placement->Opacity() : 1) * trOpacity;
  auto* shadow = AObject.GetPropertyAs<TKPropShadow>(ptShadow, false);
  ID2D1Image shadowImage;
  if (shadow && shadow->GetChecked()) {
    // Under the object; it keeps the half pixel of an odd size.
    const D2D1_POINT_2F at{-float(W) / 2, -float(H) / 2};
    shadowImage = shadow->ComputeShadow(image, -trRotation, opacity);
    D2DContext->DrawImage(shadowImage, &at, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }
  if (placement && opacity != 1) image = placement->DrawOpacity(image, trOpacity);
  const D2D1_POINT_2F at = AKind == TKCompositionKind::Picture
                               ? D2D1_POINT_2F{-float(Trunc(double(W) / 2)), -float(Trunc(double(H) / 2))}
                               : D2D1_POINT_2F{-float(W) / 2, -float(H) / 2};
  if (image.get() == bitmap.get() && OnWholePixels(M, at)) {
    // Nothing to resample: the raster engine blends it itself, instead of handing the few rows to
    // its thread pool as it does for a picture it may have to filter. The pixels are the same.
    const D2D1_RECT_F dest{at.x, at.y, at.x + float(W), at.y + float(H)};
    D2DContext->DrawBitmap(bitmap, &dest, 1, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  } else {
    D2DContext->DrawImage(image, &at, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }
  // The effects are set up anew for every frame: drawn now, they need not keep the bitmaps, which
  // go when the object is no longer shown.
  for (const ID2D1Image& chain : {image, shadowImage})
    for (const ID2D1Bitmap1& own : {bitmap, AObject.BitmapBorder()}) D2DDetachInput(chain, own.get());
  D2DContext->SetTransform(S);
}
