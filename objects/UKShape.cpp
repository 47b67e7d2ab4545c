/*
 * Draws a shape into its object bitmap and passes that to the shared scene composition.
 * UpdateBitmap works in one pass, or in two when the effect needs a finished picture: fill and
 * text then go into the media bitmap, which is drawn through the effect into the object bitmap
 * with the outline as mask. The border follows after either way. All drawing shares D2DContext
 * with the caller, so its target and transform are saved first and put back last.
 */
#include "objects/UKShape.h"

#include "foundation/UKDX12Base.h"
#include "objects/UKComposition.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShape.h"

TKShape::TKShape(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Shape ") + QString::number(FObjectId);
  // The defaults go into the first keyframe's list only, and each property is looked up first
  // because a list may lack it.
  if (TKPropList* first = KeyframeProperties(0)) {
    if (TKPropBase* fill = first->GetProperty(ptBackgroundFill)) fill->SetChecked(true);
    if (TKPropBase* border = first->GetProperty(ptBackgroundBorder)) border->SetChecked(true);
    if (auto* shape = first->Get<TKPropShape>(ptShape)) shape->SetRoundness(0.1f);
  }
}

void TKShape::UpdateBitmap() {
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  auto* border = GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
  auto* effect = GetPropertyAs<TKPropEffect>(ptEffect, false);
  auto* shape = GetPropertyAs<TKPropShape>(ptShape, false);
  auto* fill = GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, false);
  if (!D2DContext) return;
  // The inverted and "Colorize" effects work on the drawn shape: it is drawn into the media
  // bitmap first and through the effect into the object bitmap after.
  const bool twoStage = IsBitmapStageEffect(effect);
  float b = 0;
  CreateBitmaps(placement, border, b, twoStage);
  if (!FBitmap) return;
  // From here to the restore at the end there is no early return, so the caller gets its own
  // target and transform back.
  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  const TD2D_RECT_F Z = placement ? placement->GetZeroBoundsRect() : TD2D_RECT_F{0, 0, 100, 100};

  const ID2D1Bitmap1 T = twoStage ? FMediaBitmap : FBitmap;
  if (T) {
    D2DContext->SetTarget(T);
    D2DContext->BeginDraw();
    // Shifts the drawing so that the point (0, 0) of the shape lands at pixel (b, b), which leaves
    // a margin of b for what reaches beyond the rectangle.
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(b, b));
    D2DContext->Clear({0, 0, 0, 0});
    // "Pixelate" works on the whole rectangle; the outline then cuts it in the second stage.
    ID2D1Geometry G;
    if (twoStage && effect->EffectName() == QLatin1String("Pixelate")) {
      if (D2DFactory) G = D2DFactory->CreateRectangleGeometry(Z);
    } else if (shape) {
      G = shape->GetGeometry(Z, -1);
    }
    const bool filled = fill && fill->GetChecked();
    const float scale = placement ? placement->Scale() : 1;
    const TD2D_RECT_F R = shape ? shape->GetTextRectangle(Z) : Z;
    if (!HasEraseBackgroundText()) {
      if (filled && G)
        if (const ID2D1Brush brush = fill->Brush(Z.right, Z.bottom, false)) D2DContext->FillGeometry(G, brush);
      BuildTextLayout(R, scale);
    } else if (filled && G) {
      // The letters are cut out of the fill; without a fill there is nothing to cut them from.
      BuildTextLayout(R, scale);
      const ID2D1Brush brush = fill->Brush(Z.right, Z.bottom, false);
      // Stays nil when there is no text geometry or no factory, which selects the uncut fill
      // further down.
      ID2D1PathGeometry cut;
      if (textGeometry && D2DFactory) {
        cut = D2DFactory->CreatePathGeometry();
        ID2D1GeometrySink sink = cut->Open();
        // EXCLUDE keeps the part of G that lies outside the letters. The sink has to be closed
        // before the path can serve as a mask.
        G->CombineWithGeometry(textGeometry.get(), D2D1_COMBINE_MODE_EXCLUDE, nullptr, 1, sink.get());
        sink->Close();
      }
      if (brush && cut) {
        D2D1_LAYER_PARAMETERS1 layer;
        // The whole outline is filled, but only inside the mask, so the pixels under the letters
        // stay as transparent as Clear left them.
        layer.geometricMask = cut;
        layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
        D2DContext->PushLayer(layer);
        D2DContext->FillGeometry(G, brush);
        D2DContext->PopLayer();
      } else if (brush) {
        // No letters (an empty text): nothing to cut, the fill stays whole.
        D2DContext->FillGeometry(G, brush);
      }
    }
    FreeTextLayout();
    D2DContext->EndDraw();
  }

  if (twoStage) {
    D2DContext->SetTarget(FBitmap);
    D2DContext->BeginDraw();
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    D2DContext->Clear({0, 0, 0, 0});
    if (FMediaBitmap && shape) {
      const ID2D1Geometry G2 = shape->GetGeometry(Z, -1);
      const D2D1_SIZE_U px = FMediaBitmap->GetPixelSize();
      const ID2D1Image image = effect->Draw(FMediaBitmap, float(px.width) / 2, float(px.height) / 2, true, 0, 0);
      D2D1_LAYER_PARAMETERS1 layer;
      // The mask is in the shape's coordinates while the transform is now the identity, so it
      // needs the first stage's shift: with b = 4 its point (0, 0) covers pixel (4, 4), where that
      // stage drew it.
      layer.geometricMask = G2;
      layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
      layer.maskTransform = D2D1_MATRIX_3X2_F::Translation(b, b);
      D2DContext->PushLayer(layer);
      const D2D1_POINT_2F origin{0, 0};
      D2DContext->DrawImage(image, &origin, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      D2DContext->PopLayer();
    }
    D2DContext->EndDraw();
  }

  // Comes after the effect has been drawn, so the border is not part of the picture the effect
  // works on.
  UpdateBitmapBorder(Z, shape, border);
  D2DContext->SetTarget(savedTarget);
  D2DContext->SetTransform(savedTransform);
}

TKObject::TKBitmapReuse TKShape::BitmapReuse() { return TextBitmapReuse(*this); }

void TKShape::PaintOnScene(bool AMouseOver, bool) { ComposeOnScene(*this, AMouseOver, TKCompositionKind::Shape); }
