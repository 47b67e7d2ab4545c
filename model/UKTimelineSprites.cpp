#include "model/UKTimelineSprites.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QThread>
#include <cmath>

namespace {

// Kept bitmaps, in pixels (16 MB): the bars and labels of several views several times over.
constexpr int64_t MaxPixels = 4 << 20;
// A larger piece is painted in place each time (a bar wider than any screen, for one).
constexpr int64_t MaxSpritePixels = 1 << 20;
constexpr int MaxSpriteSide = 8192;

bool IsWhole(float AValue) { return std::floor(AValue) == AValue; }
// A ratio whose divisions and products are exact (1, 2, 4 …): the piece's pixels are then the
// ones painting in place gives. Other ratios are painted in place.
bool ExactRatio(float AValue) {
  int e = 0;
  return AValue > 0 && std::frexp(AValue, &e) == 0.5f && e >= 1 && e <= 4;
}

}  // namespace

size_t qHash(const TKTimelineSprites::TKey& AKey, size_t ASeed) {
  ASeed = qHashMulti(ASeed, AKey.Text, AKey.Format);
  ASeed = qHashBits(AKey.Place.data(), sizeof(float) * AKey.Place.size(), ASeed);
  return qHashBits(AKey.Params.data(), sizeof(float) * AKey.Params.size(), ASeed);
}

std::array<float, 4> TKTimelineSprites::BrushKey(const ID2D1Brush& ABrush) {
  if (!ABrush) return {0, 0, 0, 0};
  if (ABrush->Kind() != TD2DBrushKind::Solid) return {NAN, NAN, NAN, NAN};
  const D2D1_COLOR_F c = static_cast<const TD2DSolidColorBrush&>(*ABrush).GetColor();
  return {c.r, c.g, c.b, c.a * ABrush->GetOpacity()};
}

void TKTimelineSprites::Clear() {
  FSprites.clear();
  FPixels = 0;
}

void TKTimelineSprites::Draw(TD2DDeviceContext& ATarget, const QString& AText, const IDWriteTextFormat& AFormat,
                             const TParams& AParams, D2D1_POINT_2F AOrigin, D2D1_SIZE_F AExtent, float AMargin,
                             const TPaint& APaint) {
  // Copies land on whole device pixels: the target may only move by whole device pixels. At a
  // pixel ratio other than 1 the piece is kept in device pixels, drawn at the same ratio.
  const D2D1_MATRIX_3X2_F m = ATarget.GetTransform();
  float dpiX = 0, dpiY = 0;
  ATarget.GetDpi(&dpiX, &dpiY);
  const float sx = dpiX / 96, sy = dpiY / 96;
  bool kept = m._11 == 1 && m._22 == 1 && m._12 == 0 && m._21 == 0 && ExactRatio(sx) && ExactRatio(sy) &&
              IsWhole(m._31 * sx) && IsWhole(m._32 * sy) && ATarget.GetPrimitiveBlend() == D2D1_PRIMITIVE_BLEND_SOURCE_OVER;
  kept = kept && std::isfinite(AOrigin.x) && std::isfinite(AOrigin.y) && std::isfinite(AExtent.width) &&
         std::isfinite(AExtent.height) && std::isfinite(AMargin) && AMargin >= 0 && std::abs(AOrigin.x) < 1e6f &&
         std::abs(AOrigin.y) < 1e6f;
  for (float v : AParams) kept = kept && !std::isnan(v);
  kept = kept && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  // the origin in device pixels, and where it falls inside its pixel (exact for a power of two)
  const float ox = AOrigin.x * sx, oy = AOrigin.y * sy;
  const float ix = std::floor(ox), iy = std::floor(oy);
  const float fx = ox - ix, fy = oy - iy;
  const int margin = kept ? int(std::ceil(AMargin * std::max(sx, sy))) : 0;
  const int64_t w = kept ? int64_t(std::ceil(double(fx) + std::max(0.f, AExtent.width * sx))) + 2 * margin : 0;
  const int64_t h = kept ? int64_t(std::ceil(double(fy) + std::max(0.f, AExtent.height * sy))) + 2 * margin : 0;
  kept = kept && w <= MaxSpriteSide && h <= MaxSpriteSide && w * h <= MaxSpritePixels;
  if (kept && !FContext) {
    if (ID2D1Factory f = ATarget.GetFactory())
      if (ID2D1Device d = f->CreateDevice()) FContext = d->CreateDeviceContext();
    kept = FContext != nullptr;
  }
  if (!kept) {
    APaint(ATarget, AOrigin);
    return;
  }
  TKey key{AText, AFormat.get(), AParams, {AExtent.width, AExtent.height, float(margin), fx, fy, sx, sy}};
  auto it = FSprites.constFind(key);
  if (it == FSprites.constEnd()) {
    if (FPixels + w * h > MaxPixels) Clear();
    TSprite sprite;
    sprite.Format = AFormat;
    sprite.Left = -margin;
    sprite.Top = -margin;
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    ID2D1Bitmap bitmap = FContext->CreateBitmap({uint32_t(w), uint32_t(h)}, nullptr, 0, props);
    if (!bitmap) {
      APaint(ATarget, AOrigin);
      return;
    }
    FContext->SetTarget(bitmap);
    FContext->SetDpi(dpiX, dpiY);
    FContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    FContext->SetAntialiasMode(ATarget.GetAntialiasMode());
    FContext->BeginDraw();
    APaint(*FContext, {(fx + float(margin)) / sx, (fy + float(margin)) / sy});
    FContext->EndDraw();
    FContext->SetTarget(nullptr);
    // a piece without ink keeps no bitmap
    const QImage& img = bitmap->Image();
    for (int y = 0; y < img.height() && !sprite.Bitmap; ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (line[x]) {
          sprite.Bitmap = bitmap;
          break;
        }
    }
    FPixels += sprite.Bitmap ? w * h : 1;
    it = FSprites.insert(std::move(key), sprite);
  }
  if (!it->Bitmap) return;
  const D2D1_SIZE_U size = it->Bitmap->GetPixelSize();
  // copied pixel for pixel: in device pixels, with the target's move in them
  const float left = ix + m._31 * sx + float(it->Left), top = iy + m._32 * sy + float(it->Top);
  const D2D1_RECT_F dest{left, top, left + float(size.width), top + float(size.height)};
  const bool scaled = sx != 1 || sy != 1;
  if (scaled) ATarget.SetDpi(96, 96);
  ATarget.SetTransform(D2D1_MATRIX_3X2_F::Identity());
  ATarget.DrawBitmap(it->Bitmap, &dest, 1, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  if (scaled) ATarget.SetDpi(dpiX, dpiY);
  ATarget.SetTransform(m);
}

TKTimelineSprites& TimelineSprites() {
  static TKTimelineSprites sprites;
  return sprites;
}
