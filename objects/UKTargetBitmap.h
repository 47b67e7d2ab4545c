#pragma once
// The drawing-target bitmaps that the object kinds keep between paints.

#include <cstdint>

#include "platform/d2d/D2DResources.h"

// ABitmap kept when it has AWidth × AHeight pixels, else replaced by a new premultiplied 96 DPI
// target bitmap of that size without initial data; nil when the size is empty or beyond the
// painters' limit, or the creation fails.
void EnsureTargetBitmap(ID2D1Bitmap1& ABitmap, int64_t AWidth, int64_t AHeight);
