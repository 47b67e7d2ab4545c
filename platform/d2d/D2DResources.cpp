/*
 * Holds the pixel storage of bitmaps and turns brushes into the QBrush that QPainter paints with.
 * Bitmaps settle on one of two 32-bit formats when constructed, so the copy and map methods can
 * work on raw rows of 4 bytes a pixel. Gradient stops are sorted and fitted to Qt's 0..1 range
 * once, in the collection's constructor, and both gradient brushes read the result. A bitmap brush
 * keeps a prepared tile that has to be rebuilt when its bitmap or extend modes change. Sizes and
 * scales are in units of 1/96 inch, derived from the bitmap's dpi.
 */
#include "platform/d2d/D2DResources.h"

#include "platform/d2d/D2DGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// NaN is tested first because std::clamp would return it unchanged, its comparisons all being
// false.
float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

// Alpha is clamped before it multiplies the colour, so no channel can exceed it: straight (1, 0.5,
// 0) at alpha 0.5 becomes (0.5, 0.25, 0, 0.5).
D2D1_COLOR_F Premul(const D2D1_COLOR_F& c) {
  const float a = Clamp01(c.a);
  return {Clamp01(c.r) * a, Clamp01(c.g) * a, Clamp01(c.b) * a, a};
}

// Undoes Premul for QColor, which takes straight colours. At zero alpha the colour cannot be
// recovered, and dividing would fail, so the result is transparent black.
QColor StraightFromPremul(const D2D1_COLOR_F& p) {
  if (p.a <= 0) return QColor::fromRgbF(0, 0, 0, 0);
  return QColor::fromRgbF(Clamp01(p.r / p.a), Clamp01(p.g / p.a), Clamp01(p.b / p.a), Clamp01(p.a));
}

QGradient::Spread QtSpread(D2D1_EXTEND_MODE M) {
  switch (M) {
  case D2D1_EXTEND_MODE_WRAP: return QGradient::RepeatSpread;
  case D2D1_EXTEND_MODE_MIRROR: return QGradient::ReflectSpread;
  default: return QGradient::PadSpread;
  }
}

} // namespace

// Channels are rounded after premultiplying: white at alpha 0.5 gives 127.5, rounded to 128 in all
// four bytes, so 0x80808080.
uint32_t D2DPremultipliedPixel(const D2D1_COLOR_F& C) {
  const D2D1_COLOR_F p = Premul(C);
  auto b = [](float v) { return uint32_t(std::lround(v * 255)); };
  return (b(p.a) << 24) | (b(p.r) << 16) | (b(p.g) << 8) | b(p.b);
}

// ----- bitmap ----------------------------------------------------------------------------------

TD2DBitmap::TD2DBitmap(QImage AImage, const D2D1_BITMAP_PROPERTIES1& AProps) : FImage(std::move(AImage)), FProps(AProps) {
  // Written as a negated test so that NaN falls back to 96 too, not just zero and negative values;
  // the dpi is a divisor later.
  if (!(FProps.dpiX > 0)) FProps.dpiX = 96;
  if (!(FProps.dpiY > 0)) FProps.dpiY = 96;
  const QImage::Format want =
      FProps.alphaMode == D2D1_ALPHA_MODE_IGNORE ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  if (!FImage.isNull() && FImage.format() != want) FImage = FImage.convertToFormat(want);
}

D2D1_SIZE_F TD2DBitmap::GetSize() const {
  return {FImage.width() * 96.f / FProps.dpiX, FImage.height() * 96.f / FProps.dpiY};
}

void TD2DBitmap::GetDpi(float* ADpiX, float* ADpiY) const {
  if (ADpiX) *ADpiX = FProps.dpiX;
  if (ADpiY) *ADpiY = FProps.dpiY;
}

// Works in pixels and ignores dpi. The source rectangle is clipped to the source and the result to
// this bitmap, so an oversized copy is trimmed: 100 columns placed at x = 80 of a 100-pixel-wide
// bitmap copy 20. Nothing left to copy counts as success.
HRESULT TD2DBitmap::CopyFromBitmap(const D2D1_POINT_2U* ADest, const TD2DBitmap* ASource, const D2D1_RECT_U* ASrcRect) {
  if (!ASource || ASource == this || FImage.isNull()) return E_INVALIDARG;
  const QImage& src = ASource->Image();
  QRect s = ASrcRect ? QRect(int(ASrcRect->left), int(ASrcRect->top), int(ASrcRect->right - ASrcRect->left),
                             int(ASrcRect->bottom - ASrcRect->top))
                     : src.rect();
  s = s.intersected(src.rect());
  const QPoint d = ADest ? QPoint(int(ADest->x), int(ADest->y)) : QPoint(0, 0);
  const QRect dst = QRect(d, s.size()).intersected(FImage.rect());
  if (dst.isEmpty()) return S_OK;
  // Brings the part to this bitmap's format, so that whole rows can be copied as bytes.
  const QImage part = src.copy(QRect(s.topLeft(), dst.size())).convertToFormat(FImage.format());
  for (int y = 0; y < dst.height(); ++y)
    std::memcpy(FImage.scanLine(dst.top() + y) + dst.left() * 4, part.constScanLine(y), size_t(dst.width()) * 4);
  return S_OK;
}

// Unlike CopyFromBitmap, this does not clip: an empty rectangle or one reaching outside the bitmap
// is refused. The bytes are taken as already being in the bitmap's own format.
HRESULT TD2DBitmap::CopyFromMemory(const D2D1_RECT_U* ADest, const void* ASrc, uint32_t APitch) {
  if (!ASrc || FImage.isNull()) return E_INVALIDARG;
  QRect r = ADest ? QRect(int(ADest->left), int(ADest->top), int(ADest->right - ADest->left),
                          int(ADest->bottom - ADest->top))
                  : FImage.rect();
  if (r.intersected(FImage.rect()) != r || r.isEmpty()) return E_INVALIDARG;
  // The pitch is in bytes and may include padding; a row 10 pixels wide needs at least 40.
  if (APitch < uint32_t(r.width()) * 4) return E_INVALIDARG;
  const auto* src = static_cast<const uint8_t*>(ASrc);
  for (int y = 0; y < r.height(); ++y)
    std::memcpy(FImage.scanLine(r.top() + y) + r.left() * 4, src + size_t(y) * APitch, size_t(r.width()) * 4);
  return S_OK;
}

// One mapping at a time: a second Map fails until Unmap is called.
HRESULT TD2DBitmap::Map(uint32_t AOptions, D2D1_MAPPED_RECT* AMapped) {
  if (!AMapped || FImage.isNull() || FMapped) return E_INVALIDARG;
  if (!(AOptions & (D2D1_MAP_OPTIONS_READ | D2D1_MAP_OPTIONS_WRITE))) return E_INVALIDARG;
  FMapped = true;
  AMapped->pitch = uint32_t(FImage.bytesPerLine());
  // bits() first detaches the image from other QImages sharing its pixels, so writes do not show
  // in them; constBits() does not detach, which spares reading that copy.
  AMapped->bits = (AOptions & D2D1_MAP_OPTIONS_WRITE) ? FImage.bits() : const_cast<uint8_t*>(FImage.constBits());
  return S_OK;
}

HRESULT TD2DBitmap::Unmap() {
  if (!FMapped) return D2DERR_WRONG_STATE;
  FMapped = false;
  return S_OK;
}

D2D1_RECT_F TD2DBitmap::GetImageLocalBounds() const {
  const D2D1_SIZE_F s = GetSize();
  return {0, 0, s.width, s.height};
}

// The region is ignored and the whole bitmap returned, sharing its pixels rather than copying
// them. At 192 dpi a pixel spans 0.5 units.
TD2DImageData TD2DBitmap::Realize(const D2D1_RECT_F&) {
  TD2DImageData d;
  d.Image = FImage;
  d.ScaleX = 96.f / FProps.dpiX;
  d.ScaleY = 96.f / FProps.dpiY;
  return d;
}

// ----- brushes ---------------------------------------------------------------------------------

bool TD2DSolidColorBrush::ToQBrush(QBrush& AOut) const {
  AOut = QBrush(QColor::fromRgbF(Clamp01(FColor.r), Clamp01(FColor.g), Clamp01(FColor.b), Clamp01(FColor.a)));
  return true;
}

TD2DGradientStopCollection::TD2DGradientStopCollection(const D2D1_GRADIENT_STOP* AStops, uint32_t ACount,
                                                       D2D1_EXTEND_MODE AExtend)
    : FExtend(AExtend) {
  // Non-finite positions are dropped because NaN would break the ordering the sort relies on. The
  // stored count can therefore be lower than ACount.
  for (uint32_t i = 0; AStops && i < ACount; ++i)
    if (std::isfinite(AStops[i].position)) FStops.push_back(AStops[i]);
  std::stable_sort(FStops.begin(), FStops.end(),
                   [](const D2D1_GRADIENT_STOP& a, const D2D1_GRADIENT_STOP& b) { return a.position < b.position; });
  // Qt wants stops inside 0..1: keep those and put the interpolated colours at both ends.
  if (FStops.empty()) {
    FQtStops = {{0.0, QColor(0, 0, 0, 0)}, {1.0, QColor(0, 0, 0, 0)}};
    return;
  }
  // The end colours are computed, since stops may lie outside the range: with black at -0.5 and
  // white at 0.5, position 0 gets mid grey.
  FQtStops.append({0.0, StraightFromPremul(PremulAt(0))});
  for (const auto& s : FStops)
    if (s.position > 0 && s.position < 1) {
      // an equal position gives a hard edge: Qt keeps the order of equal stops
      FQtStops.append({double(s.position), StraightFromPremul(Premul(s.color))});
    }
  FQtStops.append({1.0, StraightFromPremul(PremulAt(1))});
}

// Returns the sorted, filtered stops; entries beyond the stored count are left untouched.
void TD2DGradientStopCollection::GetGradientStops(D2D1_GRADIENT_STOP* AStops, uint32_t ACount) const {
  for (uint32_t i = 0; AStops && i < ACount && i < FStops.size(); ++i) AStops[i] = FStops[i];
}

D2D1_COLOR_F TD2DGradientStopCollection::PremulAt(float t) const {
  if (FStops.empty()) return {0, 0, 0, 0};
  if (t <= FStops.front().position) return Premul(FStops.front().color);
  if (t >= FStops.back().position) return Premul(FStops.back().color);
  // With t short of the last stop, the walk ends before it, so FStops[i + 1] exists. Among stops
  // at exactly t the last is chosen, giving the colour after a hard edge.
  size_t i = 0;
  while (i + 1 < FStops.size() && FStops[i + 1].position <= t) ++i;
  const auto& a = FStops[i];
  const auto& b = FStops[i + 1];
  const float span = b.position - a.position;
  // Stops at 0.2 and 0.6 with t = 0.3 give f = 0.25, a quarter of the way from a to b.
  const float f = span > 0 ? (t - a.position) / span : 1;
  const D2D1_COLOR_F pa = Premul(a.color), pb = Premul(b.color);
  return {pa.r + (pb.r - pa.r) * f, pa.g + (pb.g - pa.g) * f, pa.b + (pb.b - pa.b) * f, pa.a + (pb.a - pa.a) * f};
}

// Folds the position into 0..1 before the lookup: -0.25 wraps to 0.75 but mirrors to 0.25, and
// 1.25 mirrors to 0.75.
D2D1_COLOR_F TD2DGradientStopCollection::ColorAt(float APosition) const {
  float t = APosition;
  switch (FExtend) {
  case D2D1_EXTEND_MODE_WRAP: t = t - std::floor(t); break;
  case D2D1_EXTEND_MODE_MIRROR: {
    const float m = std::fmod(std::fabs(t), 2.f);
    t = m > 1 ? 2 - m : m;
    break;
  }
  default: t = Clamp01(t); break;
  }
  return PremulAt(t);
}

bool TD2DLinearGradientBrush::ToQBrush(QBrush& AOut) const {
  if (!FStops) return false;
  const auto s = FProps.startPoint, e = FProps.endPoint;
  if (s == e) {
    // no direction: D2D paints the colour of the gradient's end
    AOut = QBrush(StraightFromPremul(FStops->ColorAt(1)));
    return true;
  }
  QLinearGradient g(s.x, s.y, e.x, e.y);
  g.setStops(FStops->QtStops());
  g.setSpread(QtSpread(FStops->GetExtendMode()));
  AOut = QBrush(g);
  if (!FTransform.IsIdentity()) AOut.setTransform(D2DToQTransform(FTransform));
  return true;
}

bool TD2DRadialGradientBrush::ToQBrush(QBrush& AOut) const {
  if (!FStops) return false;
  const float rx = std::fabs(FProps.radiusX), ry = std::fabs(FProps.radiusY);
  // Such a radius would blow up the division below and flatten the transform, so a plain colour is
  // used instead.
  if (rx < 1e-6f || ry < 1e-6f) {
    AOut = QBrush(StraightFromPremul(FStops->ColorAt(1)));
    return true;
  }
  // A unit circle stretched to the ellipse by the brush transform.
  QRadialGradient g(QPointF(0, 0), 1.0, QPointF(FProps.gradientOriginOffset.x / rx, FProps.gradientOriginOffset.y / ry));
  g.setStops(FStops->QtStops());
  g.setSpread(QtSpread(FStops->GetExtendMode()));
  AOut = QBrush(g);
  // With radii 40 and 20 and centre (100, 50), the unit point (1, 0) lands on (140, 50). The
  // origin offset was divided by the radii above because this stretch multiplies it back.
  QTransform t(rx, 0, 0, ry, FProps.center.x, FProps.center.y);
  // Qt applies the left factor first, so the circle becomes the ellipse before the brush transform
  // acts on it.
  if (!FTransform.IsIdentity()) t = t * D2DToQTransform(FTransform);
  AOut.setTransform(t);
  return true;
}

TD2DBitmapBrush::TD2DBitmapBrush(ID2D1Bitmap ABitmap, const D2D1_BITMAP_BRUSH_PROPERTIES1* AProps,
                                 const D2D1_BRUSH_PROPERTIES* ABrush)
    : TD2DBrush(ABrush), FBitmap(std::move(ABitmap)) {
  if (AProps) FProps = *AProps;
  UpdateTile();
}

void TD2DBitmapBrush::SetBitmap(ID2D1Bitmap ABitmap) {
  FBitmap = std::move(ABitmap);
  UpdateTile();
}

void TD2DBitmapBrush::SetExtendModeX(D2D1_EXTEND_MODE M) {
  FProps.extendModeX = M;
  UpdateTile();
}

void TD2DBitmapBrush::SetExtendModeY(D2D1_EXTEND_MODE M) {
  FProps.extendModeY = M;
  UpdateTile();
}

// A QBrush texture can only repeat, so mirroring is drawn into the tile: a 64×32 bitmap mirrored
// in X becomes 128×32, the flipped copy on the right. Without a bitmap the tile stays null, which
// makes ToQBrush return false.
void TD2DBitmapBrush::UpdateTile() {
  FTile = QImage();
  if (!FBitmap || FBitmap->Image().isNull()) return;
  const QImage& src = FBitmap->Image();
  const bool mx = FProps.extendModeX == D2D1_EXTEND_MODE_MIRROR, my = FProps.extendModeY == D2D1_EXTEND_MODE_MIRROR;
  if (!mx && !my) {
    FTile = src;
    return;
  }
  FTile = QImage(src.width() * (mx ? 2 : 1), src.height() * (my ? 2 : 1), src.format());
  QPainter p(&FTile);
  // The new image's pixels are uninitialised, so they must be replaced; blending would mix them
  // into translucent areas.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, src);
  if (mx) p.drawImage(src.width(), 0, src.mirrored(true, false));
  if (my) p.drawImage(0, src.height(), src.mirrored(false, true));
  if (mx && my) p.drawImage(src.width(), src.height(), src.mirrored(true, true));
}

bool TD2DBitmapBrush::ToQBrush(QBrush& AOut) const {
  if (FTile.isNull()) return false;
  AOut = QBrush(FTile);
  float dx = 96, dy = 96;
  // A non-null tile implies a bitmap, since UpdateTile clears the tile when there is none.
  FBitmap->GetDpi(&dx, &dy);
  // Scales texture pixels to units as Realize does, and must come before the brush transform,
  // which works in those units.
  QTransform t = QTransform::fromScale(96.0 / dx, 96.0 / dy);
  if (!FTransform.IsIdentity()) t = t * D2DToQTransform(FTransform);
  AOut.setTransform(t);
  return true;
}
