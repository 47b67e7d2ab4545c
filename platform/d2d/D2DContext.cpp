/*
 * Carries out Direct2D-style drawing with Qt: a factory makes geometries, stroke styles and a
 * device, and the device's context turns fills, strokes, bitmaps, images and layers into QPainter
 * work on a QImage. BeginDraw opens a painter on the target bitmap; a layer that needs pixels of
 * its own stacks a further surface on top, and PopLayer blends it into the one below. Setters of
 * transform, blend and antialiasing only store the value and mark the state dirty; Painter() hands
 * it to Qt when something next draws. Without an open surface the drawing calls do nothing, and
 * the outermost EndDraw reports a missing target or layers left open.
 */
#include "platform/d2d/D2DContext.h"

#include "platform/d2d/D2DCoverage.h"
#include "platform/d2d/D2DEffect.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

// ----- factory ---------------------------------------------------------------------------------

ID2D1Factory TD2DFactory::Create() { return std::make_shared<TD2DFactory>(); }

ID2D1PathGeometry TD2DFactory::CreatePathGeometry() const { return std::make_shared<TD2DPathGeometry>(); }

ID2D1Geometry TD2DFactory::CreateRectangleGeometry(const D2D1_RECT_F& ARect) const {
  return std::make_shared<TD2DRectangleGeometry>(ARect);
}

ID2D1Geometry TD2DFactory::CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& ARect) const {
  return std::make_shared<TD2DRoundedRectangleGeometry>(ARect);
}

ID2D1Geometry TD2DFactory::CreateEllipseGeometry(const D2D1_ELLIPSE& AEllipse) const {
  return std::make_shared<TD2DEllipseGeometry>(AEllipse);
}

ID2D1Geometry TD2DFactory::CreateTransformedGeometry(ID2D1Geometry ASource, const D2D1_MATRIX_3X2_F& ATransform) const {
  // A transform has nothing to place without a source, so null in gives null out instead of a
  // geometry that fails later.
  if (!ASource) return nullptr;
  return std::make_shared<TD2DTransformedGeometry>(std::move(ASource), ATransform);
}

ID2D1Geometry TD2DFactory::CreateGeometryGroup(D2D1_FILL_MODE AFillMode,
                                               const std::vector<ID2D1Geometry>& AGeometries) const {
  return std::make_shared<TD2DGeometryGroup>(AFillMode, AGeometries);
}

ID2D1StrokeStyle TD2DFactory::CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1& AProps, const float* ADashes,
                                                uint32_t ACount) const {
  // The dash array and the dash style must agree: a custom style needs at least one dash, and a
  // built-in style must come with a count of zero. A solid style passed with two dashes is refused
  // by the second test.
  if (AProps.dashStyle == D2D1_DASH_STYLE_CUSTOM && (!ADashes || ACount == 0)) return nullptr;
  if (AProps.dashStyle != D2D1_DASH_STYLE_CUSTOM && ACount != 0) return nullptr;
  return std::make_shared<TD2DStrokeStyle>(AProps, ADashes, ACount);
}

// shared_from_this needs the factory to be owned by a shared_ptr already, which is what Create
// provides; a factory built on the stack could not make a device.
ID2D1Device TD2DFactory::CreateDevice() { return std::make_shared<TD2DDevice>(shared_from_this()); }

void TD2DFactory::GetDesktopDpi(float* ADpiX, float* ADpiY) const {
  // Either pointer may be null when the caller wants one axis only; both axes report the same
  // value.
  if (ADpiX) *ADpiX = FDesktopDpi;
  if (ADpiY) *ADpiY = FDesktopDpi;
}

ID2D1DeviceContext TD2DDevice::CreateDeviceContext() { return std::make_shared<TD2DDeviceContext>(FFactory); }

// ----- helpers -----------------------------------------------------------------------------------

QPainter::CompositionMode D2DQtComposite(D2D1_COMPOSITE_MODE AMode) {
  // Modes without a case of their own, plain source-over among them, fall to the default. The
  // bounded and the unbounded source copy share one Qt mode.
  switch (AMode) {
  case D2D1_COMPOSITE_MODE_DESTINATION_OVER: return QPainter::CompositionMode_DestinationOver;
  case D2D1_COMPOSITE_MODE_SOURCE_IN: return QPainter::CompositionMode_SourceIn;
  case D2D1_COMPOSITE_MODE_DESTINATION_IN: return QPainter::CompositionMode_DestinationIn;
  case D2D1_COMPOSITE_MODE_SOURCE_OUT: return QPainter::CompositionMode_SourceOut;
  case D2D1_COMPOSITE_MODE_DESTINATION_OUT: return QPainter::CompositionMode_DestinationOut;
  case D2D1_COMPOSITE_MODE_SOURCE_ATOP: return QPainter::CompositionMode_SourceAtop;
  case D2D1_COMPOSITE_MODE_DESTINATION_ATOP: return QPainter::CompositionMode_DestinationAtop;
  case D2D1_COMPOSITE_MODE_XOR: return QPainter::CompositionMode_Xor;
  case D2D1_COMPOSITE_MODE_PLUS: return QPainter::CompositionMode_Plus;
  case D2D1_COMPOSITE_MODE_SOURCE_COPY:
  case D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY: return QPainter::CompositionMode_Source;
  default: return QPainter::CompositionMode_SourceOver;
  }
}

// Both libraries multiply row vectors from the left, so the elements go over without a transpose.
// The third row is left out because z is 0 on input, the third column because the resulting z is
// not used.
QTransform D2DPerspectiveToQTransform(const D2D1_MATRIX_4X4_F& M) {
  // A point (x, y, 0, 1) as a row vector: z drops out, w comes from the fourth column.
  return QTransform(M.m[0][0], M.m[0][1], M.m[0][3], M.m[1][0], M.m[1][1], M.m[1][3], M.m[3][0], M.m[3][1],
                    M.m[3][3]);
}

namespace {

// A picture moved right and down by fractions (0 <= AFx, AFy < 1) of a pixel, one pixel larger
// where it moved: each pixel shares its colour with its neighbours by the part it covers.
QImage ShiftedByFraction(const QImage& AImage, double AFx, double AFy) {
  // The weighting below works on premultiplied 32-bit pixels; mixing straight colours would let
  // the hidden colour of transparent pixels bleed into the edges.
  const QImage src = AImage.format() == QImage::Format_ARGB32_Premultiplied
                         ? AImage
                         : AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Fractions become weights in 256ths: 0.25 gives 64. Anything below 1/512 rounds to 0, and then
  // that side does not grow.
  const uint32_t wx = uint32_t(std::lround(AFx * 256)), wy = uint32_t(std::lround(AFy * 256));
  const int sw = src.width(), sh = src.height();
  const int w = sw + (wx ? 1 : 0), h = sh + (wy ? 1 : 0);
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  // Reads outside the picture give transparent black, which makes the outer rows and columns fade
  // by the part they cover.
  auto at = [&](int x, int y) -> uint32_t {
    return x < 0 || y < 0 || x >= sw || y >= sh ? 0 : reinterpret_cast<const uint32_t*>(src.constScanLine(y))[x];
  };
  // Each channel of a + b weighted 256 - t and t, the weights summing to 256.
  auto mix = [](uint32_t a, uint32_t b, uint32_t t) {
    // Red and blue are weighted together in one word. The weights sum to 256, so a channel reaches
    // at most 255 * 256 = 65280, which fits its 16 bits and cannot carry into the neighbour.
    const uint32_t rb = ((a & 0x00FF00FF) * (256 - t) + (b & 0x00FF00FF) * t) >> 8 & 0x00FF00FF;
    // Alpha and green are first moved down a byte, so their products already end in the high bytes
    // where they belong and need no shift back.
    const uint32_t ag = (((a >> 8) & 0x00FF00FF) * (256 - t) + ((b >> 8) & 0x00FF00FF) * t) & 0xFF00FF00;
    return rb | ag;
  };
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Moving right by wx means each output pixel takes that share from its left neighbour. A
      // single opaque column with wx = 64 becomes two columns of alpha 191 and 63. The rows are
      // then mixed in the same way with the row above.
      const uint32_t upper = mix(at(x, y - 1), at(x - 1, y - 1), wx), lower = mix(at(x, y), at(x - 1, y), wx);
      line[x] = mix(lower, upper, wy);
    }
  }
  return out;
}

// One edge that is not finite, NaN included, is enough for the whole rectangle to count as
// unbounded.
bool IsInfinite(const D2D1_RECT_F& r) {
  return !std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom);
}

// Edges are taken as given, so a right edge left of the left one yields a negative width; callers
// that need ordered edges add normalized().
QRectF ToQ(const D2D1_RECT_F& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }

// Qt's raster painter hands a picture of more than 95 rows that it blends span by span to its
// thread pool in pieces of 64 rows and waits for them. For a small picture waking the pool costs
// more than the drawing (a zoom area's magnified part: half its time went to the wake-ups), and
// with the kernels held to one thread the painter should not fan out either; such a picture is
// drawn in bands that each stay below that size, on this thread. The bands tile the rows
// exactly, so the pixels are the same; a turned picture is left to the painter, whose edges
// come out a level or two apart when a band cuts them.
constexpr int kBandRows = 64;
constexpr double kThreadedArea = 512.0 * 512.0;

// Runs ADraw once or once per band, so ADraw must paint the same thing each time and leave no
// lasting change behind. ADeviceBounds is in pixels of the painter's surface and has to enclose
// all that ADraw paints, since the bands clip away the rest.
void DrawInBands(QPainter& P, const QRectF& ADeviceBounds, const std::function<void()>& ADraw) {
  const QRect rows = ADeviceBounds.toAlignedRect();
  // 64 + 31 is the 95 rows up to which one call is enough. Rotated, sheared or projected painters
  // and, when several kernel threads are allowed, large areas also go through whole.
  if (rows.height() <= kBandRows + 31 || P.transform().type() > QTransform::TxScale ||
      (double(rows.width()) * rows.height() > kThreadedArea && D2DKernelThreads() > 1)) {
    ADraw();
    return;
  }
  const QTransform world = P.transform();
  // With 150 rows the bands are 64, 64 and 22 high. QRect::bottom() is the last row inside the
  // rectangle, hence the + 1 in the height of the final band.
  for (int top = rows.top(); top <= rows.bottom(); top += kBandRows) {
    P.save();
    // The clip rectangle is in device pixels, and setClipRect reads it through the current
    // transform, so the transform is cleared for the clip and put back before drawing.
    // Intersecting keeps a clip that a layer has already set.
    P.resetTransform();
    P.setClipRect(QRect(rows.left(), top, rows.width(), std::min(kBandRows, rows.bottom() + 1 - top)),
                  P.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    P.setTransform(world);
    ADraw();
    P.restore();
  }
}

} // namespace

// ----- context -----------------------------------------------------------------------------------

struct TD2DDeviceContext::TSurface {
  QImage* Image = nullptr; // the target's pixels or Own
  QImage Own;
  QPoint Origin;           // where pixel (0, 0) lies on the target
  // Declared after Own so that it is destroyed first: a painter must not outlive the image it
  // paints on.
  QPainter Painter;
};

// One entry on the stack shared by layers and axis-aligned clips. A Clip entry stands for a save()
// on the current painter, a Buffer entry for an extra surface on FSurfaces, and PopLayer undoes
// whichever it finds. The remaining fields matter for Buffer only.
struct TD2DDeviceContext::TLayerEntry {
  enum TKind { Clip, Buffer } Kind = Clip;
  QPainterPath Mask;          // device pixels of the layer's surface; empty without a mask
  bool MaskAntialiased = true;
  float Opacity = 1;
  ID2D1Brush OpacityBrush;
  QTransform BrushTransform;  // the world-to-device transform at the push
  QRect Bounds;               // the buffer's rectangle on its parent surface
};

TD2DDeviceContext::TD2DDeviceContext(ID2D1Factory AFactory) : FFactory(std::move(AFactory)) {}

// A context destroyed in the middle of a drawing still folds its open layers into the target and
// ends its painters.
TD2DDeviceContext::~TD2DDeviceContext() { EndAllSurfaces(); }

ID2D1Bitmap TD2DDeviceContext::CreateBitmap(D2D1_SIZE_U ASize, const void* ASrc, uint32_t APitch,
                                            const D2D1_BITMAP_PROPERTIES1& AProps) const {
  // Far beyond any frame the program draws; refuses sizes whose byte count would overflow.
  constexpr uint32_t kMaxSide = 32768;
  if (ASize.width > kMaxSide || ASize.height > kMaxSide) return nullptr;
  const QImage::Format fmt =
      AProps.alphaMode == D2D1_ALPHA_MODE_IGNORE ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  QImage img(int(ASize.width), int(ASize.height), fmt);
  // A side of zero legitimately gives a null QImage and still makes a bitmap; a null image for a
  // real size means the allocation failed.
  if (ASize.width > 0 && ASize.height > 0 && img.isNull()) return nullptr;
  if (!img.isNull()) {
    if (ASrc) {
      // A pitch shorter than one row of 4-byte pixels would make the rows overlap and the last one
      // read past the source.
      if (APitch < ASize.width * 4) return nullptr;
      // Copied row by row because the distance between source rows may be larger than the row
      // itself and need not match the image's own.
      for (uint32_t y = 0; y < ASize.height; ++y)
        std::memcpy(img.scanLine(int(y)), static_cast<const uint8_t*>(ASrc) + size_t(y) * APitch, size_t(ASize.width) * 4);
    } else {
      // A new QImage holds undefined pixels, so a bitmap without source data is cleared here.
      img.fill(0);
    }
  }
  return std::make_shared<TD2DBitmap>(std::move(img), AProps);
}

ID2D1Bitmap TD2DDeviceContext::CreateBitmapFromImage(const QImage& AImage, const D2D1_BITMAP_PROPERTIES1* AProps) const {
  // Unlike CreateBitmap, which accepts an empty size, this refuses an empty picture.
  if (AImage.isNull()) return nullptr;
  D2D1_BITMAP_PROPERTIES1 props;
  if (AProps) props = *AProps;
  return std::make_shared<TD2DBitmap>(AImage.convertToFormat(props.alphaMode == D2D1_ALPHA_MODE_IGNORE
                                                                 ? QImage::Format_RGB32
                                                                 : QImage::Format_ARGB32_Premultiplied),
                                      props);
}

ID2D1SolidColorBrush TD2DDeviceContext::CreateSolidColorBrush(const D2D1_COLOR_F& AColor,
                                                              const D2D1_BRUSH_PROPERTIES* AProps) const {
  return std::make_shared<TD2DSolidColorBrush>(AColor, AProps);
}

ID2D1GradientStopCollection TD2DDeviceContext::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* AStops,
                                                                            uint32_t ACount,
                                                                            D2D1_EXTEND_MODE AExtend) const {
  return std::make_shared<TD2DGradientStopCollection>(AStops, ACount, AExtend);
}

ID2D1LinearGradientBrush TD2DDeviceContext::CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& AProps,
                                                                      const D2D1_BRUSH_PROPERTIES* ABrush,
                                                                      ID2D1GradientStopCollection AStops) const {
  // Gradient brushes are made only with a stop collection, here and for the radial one below.
  if (!AStops) return nullptr;
  return std::make_shared<TD2DLinearGradientBrush>(AProps, ABrush, std::move(AStops));
}

ID2D1RadialGradientBrush TD2DDeviceContext::CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& AProps,
                                                                      const D2D1_BRUSH_PROPERTIES* ABrush,
                                                                      ID2D1GradientStopCollection AStops) const {
  if (!AStops) return nullptr;
  return std::make_shared<TD2DRadialGradientBrush>(AProps, ABrush, std::move(AStops));
}

ID2D1BitmapBrush TD2DDeviceContext::CreateBitmapBrush(ID2D1Bitmap ABitmap, const D2D1_BITMAP_BRUSH_PROPERTIES1* AProps,
                                                      const D2D1_BRUSH_PROPERTIES* ABrush) const {
  return std::make_shared<TD2DBitmapBrush>(std::move(ABitmap), AProps, ABrush);
}

ID2D1Layer TD2DDeviceContext::CreateLayer(const D2D1_SIZE_F* ASize) const {
  // The size is optional and has no effect on drawing here: PushLayer ignores the layer object and
  // sizes its buffer from the mask and the clip.
  return std::make_shared<TD2DLayer>(ASize ? *ASize : D2D1_SIZE_F{});
}

void TD2DDeviceContext::SetTarget(ID2D1Image ATarget) {
  if (ATarget == FTarget) return;
  const bool drawing = FDrawDepth > 0;
  // The open painters point into the old target's pixels, so they have to finish, with their
  // layers blended in, before the reference to that target is let go.
  if (drawing) EndAllSurfaces();
  FTarget = std::move(ATarget);
  // A target that is no bitmap leaves this null; then no surface is opened and drawing calls have
  // no effect until another target is set.
  FTargetBitmap = dynamic_cast<TD2DBitmap*>(FTarget.get());
  // The bitmap's resolution replaces whatever SetDpi chose before, so a caller that wants another
  // value sets it after the target.
  if (FTargetBitmap) FTargetBitmap->GetDpi(&FDpiX, &FDpiY);
  FStateDirty = true;
  if (drawing) BeginSurfaceOnTarget();
}

void TD2DDeviceContext::SetTransform(const D2D1_MATRIX_3X2_F& M) {
  FTransform = M;
  FStateDirty = true;
}

void TD2DDeviceContext::SetDpi(float ADpiX, float ADpiY) {
  // Zero, negative and NaN values all fail the comparison and fall back to 96, which also keeps
  // GetSize from dividing by zero.
  FDpiX = ADpiX > 0 ? ADpiX : 96;
  FDpiY = ADpiY > 0 ? ADpiY : 96;
  FStateDirty = true;
}

void TD2DDeviceContext::GetDpi(float* ADpiX, float* ADpiY) const {
  if (ADpiX) *ADpiX = FDpiX;
  if (ADpiY) *ADpiY = FDpiY;
}

D2D1_SIZE_U TD2DDeviceContext::GetPixelSize() const {
  return FTargetBitmap ? FTargetBitmap->GetPixelSize() : D2D1_SIZE_U{};
}

D2D1_SIZE_F TD2DDeviceContext::GetSize() const {
  const D2D1_SIZE_U p = GetPixelSize();
  // Pixels to device-independent units: 1920 pixels at 192 DPI are 960 units.
  return {p.width * 96.f / FDpiX, p.height * 96.f / FDpiY};
}

void TD2DDeviceContext::SetAntialiasMode(D2D1_ANTIALIAS_MODE AMode) {
  FAntialias = AMode;
  FStateDirty = true;
}

void TD2DDeviceContext::SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND ABlend) {
  FBlend = ABlend;
  FStateDirty = true;
}

// Maps user space to pixels of the topmost surface, in the order world transform, DPI scale,
// surface origin. At 192 DPI with a layer buffer starting at pixel 5, x = 10 becomes 20 and then
// 15. The origin is in target pixels and so must come after the scale.
QTransform TD2DDeviceContext::DeviceTransform() const {
  QTransform t = D2DToQTransform(FTransform);
  if (FDpiX != 96 || FDpiY != 96) t *= QTransform::fromScale(FDpiX / 96.0, FDpiY / 96.0);
  if (!FSurfaces.empty()) {
    const QPoint o = FSurfaces.back()->Origin;
    if (!o.isNull()) t *= QTransform::fromTranslate(-o.x(), -o.y());
  }
  return t;
}

void TD2DDeviceContext::BeginSurfaceOnTarget() {
  // Leaving without a surface is not reported here; Painter() then returns null and the drawing
  // calls skip their work.
  if (!FTargetBitmap || FTargetBitmap->Image().isNull()) return;
  auto s = std::make_unique<TSurface>();
  // The painter works directly in the bitmap's own image, so what is drawn needs no copying back.
  s->Image = &FTargetBitmap->Image();
  if (!s->Painter.begin(s->Image)) return;
  FSurfaces.push_back(std::move(s));
  // A fresh painter starts with Qt's defaults and knows nothing of the context's transform, blend
  // or antialiasing.
  FStateDirty = true;
}

// Layers are popped first, because PopLayer needs both the buffer and the surface below it. Only
// then are the painters ended, topmost first, and the surfaces dropped.
void TD2DDeviceContext::EndAllSurfaces() {
  while (!FLayers.empty()) PopLayer();
  for (auto it = FSurfaces.rbegin(); it != FSurfaces.rend(); ++it) (*it)->Painter.end();
  FSurfaces.clear();
}

void TD2DDeviceContext::BeginDraw() {
  // Nested pairs only count; the outermost BeginDraw opens the surface and the matching EndDraw
  // closes it.
  if (FDrawDepth++ > 0) return;
  BeginSurfaceOnTarget();
}

HRESULT TD2DDeviceContext::EndDraw() {
  if (FDrawDepth <= 0) return D2DERR_WRONG_STATE;
  if (--FDrawDepth > 0) return S_OK;
  // Both facts are noted before EndAllSurfaces, which pops leftover layers and would make every
  // drawing look balanced. Leftover layers are still blended in, though the result is an error
  // code, and a missing target is reported ahead of them.
  const bool balanced = FLayers.empty();
  const bool hadTarget = FTargetBitmap != nullptr;
  EndAllSurfaces();
  if (!hadTarget) return D2DERR_NOT_INITIALIZED;
  return balanced ? S_OK : D2DERR_WRONG_STATE;
}

// Gives the topmost surface's painter with the context's state applied, or null when nothing is
// open. A method that changes the transform or composition mode must restore it or set
// FStateDirty, or the change leaks into the next call. Opacity is not part of this state: drawing
// methods set it and return it to 1 themselves.
QPainter* TD2DDeviceContext::Painter() {
  if (FSurfaces.empty()) return nullptr;
  QPainter* p = &FSurfaces.back()->Painter;
  if (FStateDirty) {
    p->setTransform(DeviceTransform());
    p->setRenderHint(QPainter::Antialiasing, FAntialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    switch (FBlend) {
    case D2D1_PRIMITIVE_BLEND_COPY: p->setCompositionMode(QPainter::CompositionMode_Source); break;
    case D2D1_PRIMITIVE_BLEND_ADD: p->setCompositionMode(QPainter::CompositionMode_Plus); break;
    case D2D1_PRIMITIVE_BLEND_MIN: p->setCompositionMode(QPainter::CompositionMode_Darken); break;
    default: p->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
    FStateDirty = false;
  }
  return p;
}

void TD2DDeviceContext::Clear(const D2D1_COLOR_F& AColor) {
  QPainter* p = Painter();
  if (!p) return;
  // Components are limited to 0..1 before they become a Qt colour, so values outside that range
  // end at the nearest limit.
  const QColor c = QColor::fromRgbF(std::clamp(AColor.r, 0.f, 1.f), std::clamp(AColor.g, 0.f, 1.f),
                                    std::clamp(AColor.b, 0.f, 1.f), std::clamp(AColor.a, 0.f, 1.f));
  QImage& image = *FSurfaces.back()->Image;
  // All of the surface, when nothing else shares its pixels (a fill would copy them away from the
  // painter): filled where it lies, without the painter's pool of threads, which costs more to
  // wake than a fill of a frame. The colour is premultiplied as the painter does it.
  if (!p->hasClipping() && image.format() == QImage::Format_ARGB32_Premultiplied && image.isDetached()) {
    image.fill(uint(qPremultiply(c.rgba64()).toArgb32()));
    return;
  }
  // Used when a clip is active or the image cannot be filled directly. With the transform cleared,
  // image.rect() means surface pixels, and Source mode replaces colour and alpha instead of
  // blending over them. An active clip still limits the fill.
  p->save();
  p->resetTransform();
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(image.rect(), c);
  p->restore();
}

// Turns a brush into a Qt brush and tells the caller what opacity to put on the painter. False
// means there is nothing to paint with. For bitmap brushes it also sets the smoothing hint on P.
bool TD2DDeviceContext::PrepareBrush(QPainter* P, const TD2DBrush* B, QBrush& AOut, float& AOpacity) {
  if (!B) return false;
  AOpacity = std::clamp(B->GetOpacity(), 0.f, 1.f);
  if (!B->ToQBrush(AOut)) return false;
  if (B->Kind() == TD2DBrushKind::Solid) {
    // fold the opacity into the colour: cheaper than a painter opacity
    QColor c = AOut.color();
    // A colour alpha of 0.5 with a brush opacity of 0.5 becomes an alpha of 0.25, and the caller
    // is told 1 so that the opacity is not applied twice.
    c.setAlphaF(c.alphaF() * AOpacity);
    AOut.setColor(c);
    AOpacity = 1;
  } else if (B->Kind() == TD2DBrushKind::Bitmap) {
    const auto* bb = static_cast<const TD2DBitmapBrush*>(B);
    P->setRenderHint(QPainter::SmoothPixmapTransform,
                     bb->GetInterpolationMode() != D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  }
  return true;
}

void TD2DDeviceContext::FillClampedBitmap(QPainter* P, const QPainterPath& APath, const TD2DBitmapBrush& ABrush) {
  // Clamped edges: sample the bitmap per device pixel over the path's bounds, then use the result
  // as a device-space texture, so that the path's edges stay antialiased.
  const ID2D1Bitmap bmp = ABrush.GetBitmap();
  if (!bmp || bmp->Image().isNull()) return;
  const QTransform dev = P->transform();
  // Limited to the surface, so the texture built below never exceeds the surface however large the
  // path is.
  QRect box = dev.map(APath).boundingRect().toAlignedRect().intersected(FSurfaces.back()->Image->rect());
  if (box.isEmpty()) return;
  QBrush tmp;
  ABrush.ToQBrush(tmp); // brush space (bitmap pixels) to user space
  bool ok = false;
  // The brush chain runs from bitmap pixels to user space to device; its inverse finds the bitmap
  // pixel for a device pixel. A transform without an inverse has collapsed the bitmap, and nothing
  // is drawn.
  const QTransform toBitmap = (tmp.transform() * dev).inverted(&ok);
  if (!ok) return;
  const QImage src = bmp->Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage tex(box.size(), QImage::Format_ARGB32_Premultiplied);
  const int w = src.width(), h = src.height();
  // The axes are treated apart, since one may clamp while the other wraps or mirrors.
  const bool cx = ABrush.GetExtendModeX() == D2D1_EXTEND_MODE_CLAMP, cy = ABrush.GetExtendModeY() == D2D1_EXTEND_MODE_CLAMP;
  // Brings any index into 0..n-1. With n = 4, clamping turns 6 into 3, mirroring turns 5 into 2
  // and -1 into 0, and wrapping turns 5 into 1 and -1 into 3. The corrections for negative values
  // are needed because % keeps the sign of v in C++.
  auto fold = [](int v, int n, bool clamp, bool mirror) {
    if (clamp) return std::clamp(v, 0, n - 1);
    if (mirror) {
      int m = v % (2 * n);
      if (m < 0) m += 2 * n;
      return m < n ? m : 2 * n - 1 - m;
    }
    int m = v % n;
    return m < 0 ? m + n : m;
  };
  const bool mx = ABrush.GetExtendModeX() == D2D1_EXTEND_MODE_MIRROR, my = ABrush.GetExtendModeY() == D2D1_EXTEND_MODE_MIRROR;
  for (int y = 0; y < box.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(tex.scanLine(y));
    for (int x = 0; x < box.width(); ++x) {
      // Sampled at the pixel's centre, hence the 0.5; floor then picks the single bitmap pixel
      // under it, also for negative coordinates, where a cast alone would round towards zero.
      const QPointF s = toBitmap.map(QPointF(box.left() + x + 0.5, box.top() + y + 0.5));
      const int sx = fold(int(std::floor(s.x())), w, cx, mx), sy = fold(int(std::floor(s.y())), h, cy, my);
      row[x] = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
    }
  }
  QBrush texBrush(tex);
  // The painter will apply dev to the brush as well, so its inverse is built in here; the two
  // cancel and each texture pixel lands on the device pixel it was computed for.
  texBrush.setTransform(QTransform::fromTranslate(box.left(), box.top()) * dev.inverted());
  P->fillPath(APath, texBrush);
}

void TD2DDeviceContext::FillPath(const QPainterPath& APath, const TD2DBrush* ABrush) {
  QPainter* p = Painter();
  if (!p || !ABrush || APath.isEmpty()) return;
  QBrush qb;
  float op = 1;
  if (!PrepareBrush(p, ABrush, qb, op)) return;
  if (op <= 0) return;
  // Opacity goes back to 1 after the fill because Painter() does not reset it and later calls
  // count on it.
  if (op < 1) p->setOpacity(op);
  // A Qt texture brush repeats its picture in both directions, so clamped edges need the path of
  // their own.
  if (ABrush->Kind() == TD2DBrushKind::Bitmap && static_cast<const TD2DBitmapBrush*>(ABrush)->Clamped())
    FillClampedBitmap(p, APath, *static_cast<const TD2DBitmapBrush*>(ABrush));
  else
    p->fillPath(APath, qb);
  if (op < 1) p->setOpacity(1);
}

void TD2DDeviceContext::FillGeometry(const ID2D1Geometry& AGeometry, const ID2D1Brush& ABrush,
                                     const ID2D1Brush& AOpacityBrush) {
  if (!AGeometry || !ABrush || FSurfaces.empty()) return;
  // The fill goes into a layer buffer, and PopLayer multiplies that buffer by the opacity brush's
  // alpha before blending it into the surface below.
  if (AOpacityBrush) {
    D2D1_LAYER_PARAMETERS1 lp;
    lp.opacityBrush = AOpacityBrush;
    PushLayer(lp);
    FillPath(AGeometry->FillPath(), ABrush.get());
    PopLayer();
    return;
  }
  // Kept coverage is tried first; a false return means that nothing was painted and the ordinary
  // path fill must do it.
  if (FillFromCoverage(AGeometry, ABrush.get())) return;
  FillPath(AGeometry->FillPath(), ABrush.get());
}

// Paints a solid fill from cached coverage masks. True means the fill is complete, even if there
// was nothing visible to paint; false is returned only before any painting, so the caller can fill
// the path without covering it twice.
bool TD2DDeviceContext::FillFromCoverage(const ID2D1Geometry& AGeometry, const TD2DBrush* ABrush) {
  // Only kept geometries (placed as they are or through a transform, alone or as a winding group)
  // with a solid brush; anything else is filled as a path.
  if (!ABrush || ABrush->Kind() != TD2DBrushKind::Solid || FAntialias != D2D1_ANTIALIAS_MODE_PER_PRIMITIVE ||
      FBlend != D2D1_PRIMITIVE_BLEND_SOURCE_OVER)
    return false;
  struct TPart {
    // Points at a reference held inside the geometry being filled, which therefore has to stay
    // alive for the whole call.
    const ID2D1Geometry* Geometry;
    D2D1_MATRIX_3X2_F Transform;
  };
  std::vector<TPart> parts;
  // Accepts a kept geometry itself or one transform over a kept source. Deeper nesting is refused,
  // which sends the whole fill to the path route.
  auto collect = [&parts](const ID2D1Geometry& G) {
    if (G->CoverageKept()) {
      parts.push_back({&G, D2D1_MATRIX_3X2_F::Identity()});
      return true;
    }
    const auto* t = dynamic_cast<const TD2DTransformedGeometry*>(G.get());
    if (!t || !t->Source() || !t->Source()->CoverageKept()) return false;
    parts.push_back({&t->Source(), t->GetTransform()});
    return true;
  };
  if (const auto* group = dynamic_cast<const TD2DGeometryGroup*>(AGeometry.get())) {
    // With alternate filling, overlapping parts cancel each other out, and adding up masks cannot
    // express that; only winding groups qualify.
    if (group->GetFillMode() != D2D1_FILL_MODE_WINDING || group->Parts().empty()) return false;
    for (const auto& g : group->Parts())
      if (!g || !collect(g)) return false;
  } else if (!collect(AGeometry)) {
    return false;
  }
  QPainter* p = Painter();
  if (!p || p->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  QBrush qb;
  float op = 1;
  if (!PrepareBrush(p, ABrush, qb, op)) return false;
  // An invisible colour is a finished fill: returning false would make the caller fill the path
  // for nothing.
  if (op <= 0 || qb.color().alpha() == 0) return true;
  if (!FCoverage) FCoverage = std::make_unique<TD2DCoverageCache>();
  const QTransform dev = p->transform();
  std::vector<std::shared_ptr<const TD2DCoverage>> masks;
  std::vector<QPoint> at;
  masks.reserve(parts.size());
  at.reserve(parts.size());
  QRect all;
  for (const auto& part : parts) {
    QPoint shift;
    // The part's own transform comes before the device transform. The mask's top left on the
    // surface is the returned shift plus the mask's Origin.
    auto m = FCoverage->Coverage(*part.Geometry, D2DToQTransform(part.Transform) * dev, shift);
    // One part without a mask gives up the whole fill, which is still possible because nothing has
    // been painted yet.
    if (!m) return false;
    // An empty mask, as opposed to a missing one, covers no pixels and is simply left out.
    if (m->Alpha.isNull()) continue;
    all |= QRect(shift + m->Origin, m->Alpha.size());
    at.push_back(shift + m->Origin);
    masks.push_back(std::move(m));
  }
  // The union of the masks is cut to the surface, which bounds the canvas below and lets a fill
  // that lies wholly outside end here.
  all &= FSurfaces.back()->Image->rect();
  if (all.isEmpty()) return true;
  const uint32_t colour = qPremultiply(qb.color().rgba());
  p->save();
  // Masks are already in surface pixels, so the transform must not act on them a second time.
  p->resetTransform();
  if (masks.size() == 1) {
    p->drawImage(at.front(), D2DColouredCoverage(masks.front()->Alpha, colour));
  } else {
    // one canvas for all, so that letters that overlap are covered once, as by one fill
    QImage canvas(all.size(), QImage::Format_Alpha8);
    canvas.fill(0);
    for (size_t i = 0; i < masks.size(); ++i) D2DAddCoverage(canvas, all.topLeft(), {masks[i]->Alpha, at[i]});
    p->drawImage(all.topLeft(), D2DColouredCoverage(canvas, colour));
  }
  p->restore();
  return true;
}

// Shared by the stroke calls for every shape. D2DPlanStroke works out what to stroke from the
// visible area; then a simple plan goes to Qt as a pen and any other is turned into an outline and
// filled.
void TD2DDeviceContext::StrokeGeometryImpl(const TD2DGeometry& AGeometry, const TD2DBrush* ABrush, float AWidth,
                                           const TD2DStrokeStyle* AStyle) {
  QPainter* p = Painter();
  if (!p || !ABrush) return;
  const auto type = AStyle ? AStyle->GetStrokeTransformType() : D2D1_STROKE_TRANSFORM_TYPE_NORMAL;
  if (type == D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE) AWidth = 1;
  // Dashes are laid only where they can reach the surface.
  const QTransform dev = p->transform();
  bool invertible = false;
  const QTransform toGeometry = dev.inverted(&invertible);
  // Without an inverse the visible area cannot be brought into geometry space, so a collapsed
  // transform draws no stroke.
  if (!invertible) return;
  const bool untransformed = type != D2D1_STROKE_TRANSFORM_TYPE_NORMAL;
  const float reach = D2DStrokeReach(AWidth, AStyle);
  // A normal stroke's width is in geometry units, so its reach is added after mapping back,
  // through grow. A width that ignores the transform is added here, on the device side. The 2
  // pixels are a margin in both cases.
  const float deviceGrow = 2 + (untransformed ? reach : 0);
  const QRectF surface = QRectF(FSurfaces.back()->Image->rect()).adjusted(-deviceGrow, -deviceGrow, deviceGrow, deviceGrow);
  const QRectF seen = toGeometry.mapRect(surface);
  const float grow = untransformed ? 0 : reach;
  TD2DStrokeView view;
  view.Visible = {float(seen.left()) - grow, float(seen.top()) - grow, float(seen.right()) + grow,
                  float(seen.bottom()) + grow};
  // The square root of the area factor serves as one average scale: a transform that stretches by
  // 2 across and 8 down has determinant 16 and counts as 4.
  view.DeviceScale = float(std::sqrt(std::fabs(dev.determinant())));
  view.MinPieceSpacing = kD2DMinDashSpacing;
  view.MaxPieces = kD2DMaxDashPieces;
  TD2DStrokePlan plan;
  if (!D2DPlanStroke(AGeometry, AWidth, AStyle, plan, &view)) return;
  QBrush qb;
  float op = 1;
  if (!PrepareBrush(p, ABrush, qb, op)) return;
  // The plan's Coverage is multiplied into the opacity, so it thins the stroke on top of the
  // brush's own opacity.
  op *= plan.Coverage;
  if (op <= 0) return;
  if (op < 1) p->setOpacity(op);
  QTransform saved;
  QPainterPath path = plan.Path;
  if (untransformed) {
    // the stroke keeps its width whatever the transform: stroke in device space
    saved = p->transform();
    // The world transform is moved out of the painter and into the path, leaving only the DPI
    // scale and surface origin to act on the pen. Under a world scale of 3, a width of 2 stays 2
    // units instead of becoming 6.
    const QTransform world = D2DToQTransform(FTransform);
    path = world.map(path);
    for (auto& piece : plan.Pieces) piece.Path = world.map(piece.Path);
    plan.Path = path;
    p->setTransform(world.inverted() * saved);
    // The path has been moved through the world transform, so the brush follows it; otherwise
    // gradients and bitmaps would slide against the shape.
    qb.setTransform(qb.transform() * world);
  }
  if (plan.Simple) {
    // Width 0 together with the cosmetic flag is Qt's one-pixel line, which no transform widens.
    QPen pen(qb, type == D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE ? 0 : AWidth, Qt::SolidLine, plan.Cap,
             D2DQtJoin(AStyle ? AStyle->GetLineJoin() : D2D1_LINE_JOIN_MITER));
    pen.setMiterLimit(AStyle ? AStyle->GetMiterLimit() : 10);
    if (type == D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE) pen.setCosmetic(true);
    p->strokePath(plan.Path, pen);
  } else {
    p->fillPath(D2DStrokeOutline(plan, AWidth, AStyle), qb);
  }
  // The state is not marked dirty here, so the painter's transform has to be put back by hand for
  // the next call.
  if (untransformed) p->setTransform(saved);
  if (op < 1) p->setOpacity(1);
}

void TD2DDeviceContext::DrawGeometry(const ID2D1Geometry& AGeometry, const ID2D1Brush& ABrush, float AStrokeWidth,
                                     const ID2D1StrokeStyle& AStyle) {
  if (!AGeometry) return;
  StrokeGeometryImpl(*AGeometry, ABrush.get(), AStrokeWidth, AStyle.get());
}

void TD2DDeviceContext::FillRectangle(const D2D1_RECT_F& ARect, const ID2D1Brush& ABrush) {
  QPainter* p = Painter();
  if (!p || !ABrush) return;
  QBrush qb;
  float op = 1;
  if (!PrepareBrush(p, ABrush.get(), qb, op) || op <= 0) return;
  // Handed over before any opacity is set on the painter, because FillPath prepares the brush
  // again and applies the opacity itself.
  if (ABrush->Kind() == TD2DBrushKind::Bitmap && static_cast<const TD2DBitmapBrush*>(ABrush.get())->Clamped()) {
    QPainterPath path;
    path.addRect(ToQ(ARect));
    FillPath(path, ABrush.get());
    return;
  }
  if (op < 1) p->setOpacity(op);
  // Normalized so that a rectangle given with swapped edges is filled as well.
  p->fillRect(ToQ(ARect).normalized(), qb);
  if (op < 1) p->setOpacity(1);
}

void TD2DDeviceContext::DrawRectangle(const D2D1_RECT_F& ARect, const ID2D1Brush& ABrush, float AStrokeWidth,
                                      const ID2D1StrokeStyle& AStyle) {
  // The temporary geometry only has to last for this call, since the stroke is painted before it
  // returns.
  TD2DRectangleGeometry g(ARect);
  StrokeGeometryImpl(g, ABrush.get(), AStrokeWidth, AStyle.get());
}

void TD2DDeviceContext::FillRoundedRectangle(const D2D1_ROUNDED_RECT& ARect, const ID2D1Brush& ABrush) {
  TD2DRoundedRectangleGeometry g(ARect);
  FillPath(g.FillPath(), ABrush.get());
}

void TD2DDeviceContext::DrawRoundedRectangle(const D2D1_ROUNDED_RECT& ARect, const ID2D1Brush& ABrush,
                                             float AStrokeWidth, const ID2D1StrokeStyle& AStyle) {
  TD2DRoundedRectangleGeometry g(ARect);
  StrokeGeometryImpl(g, ABrush.get(), AStrokeWidth, AStyle.get());
}

void TD2DDeviceContext::FillEllipse(const D2D1_ELLIPSE& AEllipse, const ID2D1Brush& ABrush) {
  QPainterPath path;
  // A negative radius describes the same ellipse as its absolute value.
  path.addEllipse(QPointF(AEllipse.point.x, AEllipse.point.y), std::fabs(AEllipse.radiusX), std::fabs(AEllipse.radiusY));
  FillPath(path, ABrush.get());
}

void TD2DDeviceContext::DrawEllipse(const D2D1_ELLIPSE& AEllipse, const ID2D1Brush& ABrush, float AStrokeWidth,
                                    const ID2D1StrokeStyle& AStyle) {
  TD2DEllipseGeometry g(AEllipse);
  StrokeGeometryImpl(g, ABrush.get(), AStrokeWidth, AStyle.get());
}

void TD2DDeviceContext::DrawLine(D2D1_POINT_2F AP0, D2D1_POINT_2F AP1, const ID2D1Brush& ABrush, float AStrokeWidth,
                                 const ID2D1StrokeStyle& AStyle) {
  TD2DPathGeometry g;
  ID2D1GeometrySink s;
  g.Open(&s);
  // Hollow, because a line has no inside to fill, and ended open, so that the two ends get caps
  // instead of being joined by a closing segment.
  s->BeginFigure(AP0, D2D1_FIGURE_BEGIN_HOLLOW);
  s->AddLine(AP1);
  s->EndFigure(D2D1_FIGURE_END_OPEN);
  s->Close();
  StrokeGeometryImpl(g, ABrush.get(), AStrokeWidth, AStyle.get());
}

void TD2DDeviceContext::DrawBitmap(const ID2D1Bitmap& ABitmap, const D2D1_RECT_F* ADest, float AOpacity,
                                   D2D1_INTERPOLATION_MODE AMode, const D2D1_RECT_F* ASource,
                                   const D2D1_MATRIX_4X4_F* APerspective) {
  QPainter* p = Painter();
  // Written as a negated comparison so that a NaN opacity is turned away together with zero and
  // negative ones.
  if (!p || !ABitmap || ABitmap->Image().isNull() || !(AOpacity > 0)) return;
  const QImage& img = ABitmap->Image();
  const D2D1_SIZE_F size = ABitmap->GetSize();
  const QRectF dest = ADest ? ToQ(*ADest) : QRectF(0, 0, size.width, size.height);
  // the source rectangle is in the bitmap's device-independent units
  float dx = 96, dy = 96;
  ABitmap->GetDpi(&dx, &dy);
  QRectF src = ASource ? ToQ(*ASource) : QRectF(0, 0, size.width, size.height);
  // Qt wants the source rectangle in pixels: at 192 DPI a left edge of 10 units is pixel 20.
  src = QRectF(src.left() * dx / 96, src.top() * dy / 96, src.width() * dx / 96, src.height() * dy / 96);
  if (dest.isEmpty() || src.isEmpty()) return;
  const bool smooth = AMode != D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  p->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  if (AOpacity < 1) p->setOpacity(AOpacity);
  if (APerspective) {
    const QTransform proj = D2DPerspectiveToQTransform(*APerspective);
    // Keep only the part in front of the viewer: w = x·m13 + y·m23 + m33 must stay positive.
    constexpr double kNear = 0.01;
    auto w = [&](const QPointF& q) { return q.x() * proj.m13() + q.y() * proj.m23() + proj.m33(); };
    const QPolygonF quad(dest);
    QPolygonF front;
    bool allFront = true;
    // Walks the four edges and cuts them at w = kNear: corners in front are kept, and an edge that
    // crosses gets a new point. With wa = 0.51 and wb = -0.49 the factor is (0.01 - 0.51) / (-0.49
    // - 0.51) = 0.5, the middle of the edge. Dividing by a w near zero would throw points out
    // towards infinity.
    for (int i = 0; i < 4; ++i) {
      const QPointF a = quad[i], b = quad[(i + 1) % 4];
      const double wa = w(a), wb = w(b);
      if (wa >= kNear) front << a;
      else allFront = false;
      if ((wa >= kNear) != (wb >= kNear)) front << a + (b - a) * ((kNear - wa) / (wb - wa));
    }
    const QTransform saved = p->transform();
    // The perspective acts first, in the units of the destination rectangle, and the context's
    // transform then places the result.
    p->setTransform(proj * saved);
    if (allFront) {
      p->drawImage(dest, img, src);
    } else if (front.size() >= 3) {
      // What remains after the cut is no longer a rectangle, so the bitmap becomes a texture on
      // the polygon. The brush transform moves the source corner to zero, scales, and moves on to
      // the destination: for a source at 10, 20 wide, and a destination at 0, 40 wide, pixel 15
      // goes to 5 and then to 10.
      QBrush tex(img);
      tex.setTransform(QTransform::fromTranslate(-src.left(), -src.top()) *
                       QTransform::fromScale(dest.width() / src.width(), dest.height() / src.height()) *
                       QTransform::fromTranslate(dest.left(), dest.top()));
      p->setPen(Qt::NoPen);
      p->setBrush(tex);
      p->drawPolygon(front);
      p->setBrush(Qt::NoBrush);
    }
    p->setTransform(saved);
  } else {
    DrawInBands(*p, p->transform().mapRect(dest), [&] { p->drawImage(dest, img, src); });
  }
  if (AOpacity < 1) p->setOpacity(1);
}

// The whole target in user units, regardless of any layer buffer's smaller area. Under a rotation
// this is the bounding box, so it can be larger than what is seen. A transform without an inverse
// gives an empty rectangle, and DrawImage then draws nothing.
D2D1_RECT_F TD2DDeviceContext::VisibleWorldRect() const {
  const D2D1_SIZE_U px = GetPixelSize();
  QTransform t = D2DToQTransform(FTransform) * QTransform::fromScale(FDpiX / 96.0, FDpiY / 96.0);
  bool ok = false;
  const QTransform inv = t.inverted(&ok);
  if (!ok) return {0, 0, 0, 0};
  const QRectF r = inv.mapRect(QRectF(0, 0, px.width, px.height));
  return {float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
}

void TD2DDeviceContext::DrawImage(const ID2D1Image& AImage, const D2D1_POINT_2F* ATargetOffset,
                                  const D2D1_RECT_F* AImageRect, D2D1_INTERPOLATION_MODE AMode,
                                  D2D1_COMPOSITE_MODE AComposite) {
  QPainter* p = Painter();
  if (!p || !AImage) return;
  const D2D1_POINT_2F off = ATargetOffset ? *ATargetOffset : D2D1_POINT_2F{};
  // The region of image space that can show: the visible area moved by the offset, limited to
  // the image rectangle and the image's own bounds.
  D2D1_RECT_F vis = VisibleWorldRect();
  // Image space is user space moved by the offset: with 0 to 800 visible and an offset of 100, the
  // image is needed from -100 to 700.
  D2D1_RECT_F region = {vis.left - off.x, vis.top - off.y, vis.right - off.x, vis.bottom - off.y};
  if (AImageRect) {
    region.left = std::max(region.left, AImageRect->left);
    region.top = std::max(region.top, AImageRect->top);
    region.right = std::min(region.right, AImageRect->right);
    region.bottom = std::min(region.bottom, AImageRect->bottom);
  }
  const D2D1_RECT_F b = AImage->GetImageLocalBounds();
  region.left = std::max(region.left, b.left);
  region.top = std::max(region.top, b.top);
  region.right = std::min(region.right, b.right);
  region.bottom = std::min(region.bottom, b.bottom);
  // Negated comparisons also stop on NaN edges, not only on empty or reversed regions.
  if (!(region.right > region.left) || !(region.bottom > region.top)) return;
  // Only the part that can show is computed. The result may come with its own origin and scale,
  // which the placement below takes into account.
  const TD2DImageData d = AImage->Realize(region);
  if (d.IsNull()) return;
  const QTransform saved = p->transform();
  // Pixel i of the result lies at OriginX + off.x + i * ScaleX in user space; the painter's
  // transform takes it from there to the surface.
  const QTransform placed = QTransform(d.ScaleX, 0, 0, d.ScaleY, d.OriginX + off.x, d.OriginY + off.y) * saved;
  p->setTransform(placed);
  p->setRenderHint(QPainter::SmoothPixmapTransform, AMode != D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  const auto mode = D2DQtComposite(AComposite);
  // Source-over leaves the painter's mode alone, so the context's primitive blend stays in force
  // for it.
  if (mode != QPainter::CompositionMode_SourceOver) p->setCompositionMode(mode);
  // Moved by a fraction of a pixel, a picture is resampled as Direct2D does; the raster painter
  // would snap it to whole pixels.
  const double ix = std::floor(placed.dx()), iy = std::floor(placed.dy());
  const double fx = placed.dx() - ix, fy = placed.dy() - iy;
  // Only for a plain move without an image rectangle. 1/512 is half of the 1/256 weight step, so
  // an offset closer than that to a whole pixel would not change the weights.
  const bool fraction = !AImageRect && placed.type() <= QTransform::TxTranslate &&
                        AMode != D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR &&
                        (std::min(fx, 1 - fx) > 1.0 / 512 || std::min(fy, 1 - fy) > 1.0 / 512);
  if (fraction) {
    const QImage shifted = ShiftedByFraction(d.Image, fx, fy);
    // The fraction is now in the pixels themselves, so only the whole-pixel part is left to the
    // transform.
    p->setTransform(QTransform::fromTranslate(ix, iy));
    if (!shifted.isNull())
      DrawInBands(*p, QRectF(ix, iy, shifted.width(), shifted.height()),
                  [&] { p->drawImage(QPointF(0, 0), shifted); });
  } else if (AImageRect) {
    // only the image rectangle, in pixels of the realized image
    const QRectF r((AImageRect->left - d.OriginX) / d.ScaleX, (AImageRect->top - d.OriginY) / d.ScaleY,
                   (AImageRect->right - AImageRect->left) / d.ScaleX, (AImageRect->bottom - AImageRect->top) / d.ScaleY);
    const QRectF src = r.intersected(QRectF(d.Image.rect()));
    if (!src.isEmpty())
      DrawInBands(*p, placed.mapRect(src), [&] { p->drawImage(src.topLeft(), d.Image, src); });
  } else {
    DrawInBands(*p, placed.mapRect(QRectF(d.Image.rect())), [&] { p->drawImage(QPointF(0, 0), d.Image); });
  }
  // The composite mode was set behind the context's back; marking the state dirty makes the next
  // Painter() call put the primitive blend back.
  if (mode != QPainter::CompositionMode_SourceOver) FStateDirty = true;
  p->setTransform(saved);
}

// Opens a layer in one of two ways: as a clip on the current painter, or as a separate buffer that
// PopLayer masks, fades and blends back. Each call adds exactly one entry to FLayers, so each
// needs one PopLayer.
void TD2DDeviceContext::PushLayer(const D2D1_LAYER_PARAMETERS1& AParams, const ID2D1Layer&) {
  QPainter* p = Painter();
  auto e = std::make_unique<TLayerEntry>();
  if (!p) {
    // keeps pushes and pops balanced outside a drawing
    FLayers.push_back(std::move(e));
    return;
  }
  const QTransform dev = p->transform();
  QPainterPath mask;
  if (AParams.geometricMask) {
    // The mask is gathered in user space. maskTransform applies to the geometry alone, and the
    // content bounds are intersected afterwards in their own coordinates.
    mask = AParams.geometricMask->FillPath();
    if (!AParams.maskTransform.IsIdentity()) mask = D2DToQTransform(AParams.maskTransform).map(mask);
  }
  if (!IsInfinite(AParams.contentBounds)) {
    QPainterPath cb;
    cb.addRect(ToQ(AParams.contentBounds));
    mask = AParams.geometricMask ? mask.intersected(cb) : cb;
  }
  const bool hasMask = AParams.geometricMask || !IsInfinite(AParams.contentBounds);
  // Content bounds without a geometry count as aliased, so a layer that only limits the area takes
  // the cheap route.
  const bool aliased = AParams.maskAntialiasMode == D2D1_ANTIALIAS_MODE_ALIASED || !AParams.geometricMask;
  const float opacity = std::clamp(AParams.opacity, 0.f, 1.f);
  if (opacity >= 1 && !AParams.opacityBrush && aliased) {
    // Cheap form: a clip on the current surface.
    e->Kind = TLayerEntry::Clip;
    // Paired with the restore() that PopLayer does for Clip entries; everything set on this
    // painter in between is undone there.
    p->save();
    if (hasMask) p->setClipPath(mask, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    FLayers.push_back(std::move(e));
    return;
  }
  // A buffer of its own, as large as the visible part of the mask.
  TSurface& parent = *FSurfaces.back();
  QRect bounds = parent.Image->rect();
  // Grown by a pixel on each side so that antialiased mask edges are not cut off.
  if (hasMask) bounds &= dev.map(mask).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
  // clipBoundingRect is in user coordinates and has to go through dev before it can be compared
  // with pixels.
  if (p->hasClipping()) bounds &= p->clipBoundingRect().isEmpty() ? QRect() : dev.mapRect(p->clipBoundingRect()).toAlignedRect();
  e->Kind = TLayerEntry::Buffer;
  e->Bounds = bounds;
  e->Opacity = opacity;
  e->OpacityBrush = AParams.opacityBrush;
  e->BrushTransform = dev;
  e->MaskAntialiased = !aliased;
  // Moved from the parent's pixels to the buffer's, whose (0, 0) is the corner of bounds.
  if (hasMask) e->Mask = dev.map(mask).translated(-bounds.left(), -bounds.top());
  auto s = std::make_unique<TSurface>();
  // At least one pixel each way, because a painter cannot begin on an empty image, and later
  // drawing calls still expect a surface on the stack.
  s->Own = QImage(std::max(bounds.width(), 1), std::max(bounds.height(), 1), QImage::Format_ARGB32_Premultiplied);
  if (AParams.layerOptions & D2D1_LAYER_OPTIONS1_INITIALIZE_FROM_BACKGROUND && !bounds.isEmpty())
    s->Own = parent.Image->copy(bounds).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  else
    s->Own.fill(0);
  s->Image = &s->Own;
  // Counted from the target, not from the parent: a buffer at (20, 10) in a parent at (100, 50)
  // gets (120, 60), which is the value DeviceTransform subtracts.
  s->Origin = parent.Origin + bounds.topLeft();
  if (bounds.isEmpty()) e->Opacity = 0; // nothing of it can show
  s->Painter.begin(s->Image);
  FSurfaces.push_back(std::move(s));
  FLayers.push_back(std::move(e));
  FStateDirty = true;
}

// Closes the topmost entry, whether a layer or a clip. A buffer is cut by its mask, then
// multiplied by the opacity brush, then drawn onto the surface below with the layer's opacity.
// With nothing pushed it does nothing.
void TD2DDeviceContext::PopLayer() {
  if (FLayers.empty()) return;
  std::unique_ptr<TLayerEntry> e = std::move(FLayers.back());
  FLayers.pop_back();
  if (FSurfaces.empty()) return;
  if (e->Kind == TLayerEntry::Clip) {
    FSurfaces.back()->Painter.restore();
    // restore() brought back the painter's state from the time of the push, which may be older
    // than the context's current settings.
    FStateDirty = true;
    return;
  }
  std::unique_ptr<TSurface> s = std::move(FSurfaces.back());
  // Taken off the stack before blending, so that back() is the parent surface from here on.
  FSurfaces.pop_back();
  QPainter& lp = s->Painter;
  // Drawing inside the layer may have left a transform or clip on this painter; the mask has to
  // reach the buffer's pixels one to one.
  lp.resetTransform();
  lp.setOpacity(1);
  lp.setClipping(false);
  if (!e->Mask.isEmpty()) {
    // coverage of the mask, then the buffer keeps only what the mask covers
    QImage cover(s->Own.size(), QImage::Format_ARGB32_Premultiplied);
    cover.fill(0);
    {
      // The inner block ends this painter before the cover image is drawn from.
      QPainter mp(&cover);
      mp.setRenderHint(QPainter::Antialiasing, e->MaskAntialiased);
      mp.fillPath(e->Mask, Qt::black);
    }
    // DestinationIn keeps the buffer's colours and multiplies them by the cover's alpha, so a
    // half-covered edge pixel keeps half of its value.
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    lp.drawImage(0, 0, cover);
  }
  if (e->OpacityBrush) {
    QBrush qb;
    if (e->OpacityBrush->ToQBrush(qb)) {
      // The opacity brush belongs to the transform in force at the push, not to one set since. The
      // translation then turns the parent's pixels into the buffer's.
      lp.setTransform(e->BrushTransform * QTransform::fromTranslate(-e->Bounds.left(), -e->Bounds.top()));
      lp.setOpacity(std::clamp(e->OpacityBrush->GetOpacity(), 0.f, 1.f));
      lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      bool ok = false;
      const QTransform inv = lp.transform().inverted(&ok);
      // The fill is given in brush space, so the buffer's rectangle is mapped back through the
      // inverse to reach all of its pixels.
      if (ok) lp.fillRect(inv.mapRect(QRectF(s->Own.rect())), qb);
      lp.setOpacity(1);
    }
  }
  // Ended before the buffer is read as a picture below.
  lp.end();
  if (FSurfaces.empty()) return;
  QPainter& pp = FSurfaces.back()->Painter;
  if (e->Opacity > 0) {
    pp.save();
    // Bounds are in the parent's pixels, so its transform is put aside; a clip already active
    // there still limits what the layer shows.
    pp.resetTransform();
    pp.setOpacity(e->Opacity);
    pp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    pp.drawImage(e->Bounds.topLeft(), s->Own);
    pp.restore();
  }
  // Settings changed while the layer was open were handed to the buffer's painter only; the
  // parent's painter has to receive them now.
  FStateDirty = true;
}

// The clip is read in the transform current at the push and stays there when the transform changes
// later. The antialias argument has no effect.
void TD2DDeviceContext::PushAxisAlignedClip(const D2D1_RECT_F& ARect, D2D1_ANTIALIAS_MODE) {
  QPainter* p = Painter();
  auto e = std::make_unique<TLayerEntry>();
  e->Kind = TLayerEntry::Clip;
  if (p) {
    p->save();
    p->setClipRect(ToQ(ARect).normalized(), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  // Pushed even without a painter, so that the matching pop does not remove somebody else's entry.
  FLayers.push_back(std::move(e));
}

// Clips and layers share one stack, so they must be closed in the reverse order of opening; this
// removes the topmost entry whatever it is.
void TD2DDeviceContext::PopAxisAlignedClip() { PopLayer(); }
