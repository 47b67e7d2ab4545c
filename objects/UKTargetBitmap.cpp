/*
 * Replaces a kept target bitmap only when its pixel size no longer fits, so paints at an unchanged
 * size reuse the same one.
 */
#include "objects/UKTargetBitmap.h"

#include "foundation/UKDX12Base.h"
#include "model/UKPaintModels.h"

void EnsureTargetBitmap(ID2D1Bitmap1& ABitmap, int64_t AWidth, int64_t AHeight) {
  if (ABitmap) {
    const D2D1_SIZE_U s = ABitmap->GetPixelSize();
    if (int64_t(s.width) == AWidth && int64_t(s.height) == AHeight) return;
  }
  // Dropped before the checks, so a refused size leaves nil and not a bitmap of the old size.
  ABitmap.reset();
  if (!D2DContext || AWidth < 1 || AHeight < 1 || AWidth > MaxBitmapSide || AHeight > MaxBitmapSide) return;
  D2D1_BITMAP_PROPERTIES1 props;
  props.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  props.dpiX = props.dpiY = 96;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  ABitmap =
      D2DContext->CreateBitmap(D2D1_SIZE_U{uint32_t(AWidth), uint32_t(AHeight)}, nullptr, uint32_t(AWidth) * 4, props);
}
