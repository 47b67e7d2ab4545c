#pragma once
// Images, bitmaps, brushes and layers of the drawing layer.
//
// Pixels are premultiplied BGRA in memory (QImage::Format_ARGB32_Premultiplied on a little-endian
// machine); a bitmap whose alpha is ignored is Format_RGB32, which reads as opaque.

#include "platform/d2d/D2DGeometry.h"
#include "platform/d2d/D2DTypes.h"

#include <QBrush>
#include <QImage>
#include <memory>
#include <vector>

class TD2DImage;
class TD2DBitmap;
class TD2DBrush;
class TD2DSolidColorBrush;
class TD2DGradientStopCollection;
class TD2DLinearGradientBrush;
class TD2DRadialGradientBrush;
class TD2DBitmapBrush;
class TD2DLayer;
using ID2D1Image = std::shared_ptr<TD2DImage>;
using ID2D1Bitmap = std::shared_ptr<TD2DBitmap>;
using ID2D1Bitmap1 = ID2D1Bitmap;
using ID2D1Brush = std::shared_ptr<TD2DBrush>;
using ID2D1SolidColorBrush = std::shared_ptr<TD2DSolidColorBrush>;
using ID2D1GradientStopCollection = std::shared_ptr<TD2DGradientStopCollection>;
using ID2D1GradientStopCollection1 = ID2D1GradientStopCollection;
using ID2D1LinearGradientBrush = std::shared_ptr<TD2DLinearGradientBrush>;
using ID2D1RadialGradientBrush = std::shared_ptr<TD2DRadialGradientBrush>;
using ID2D1BitmapBrush = std::shared_ptr<TD2DBitmapBrush>;
using ID2D1BitmapBrush1 = ID2D1BitmapBrush;
using ID2D1Layer = std::shared_ptr<TD2DLayer>;

// Pixels of an image made ready for drawing: pixel (0, 0) lies at (OriginX, OriginY) of image
// space and one pixel spans ScaleX × ScaleY units of it.
struct TD2DImageData {
  QImage Image;
  float OriginX = 0, OriginY = 0;
  float ScaleX = 1, ScaleY = 1;
  bool IsNull() const { return Image.isNull(); }
};

// Anything that can be drawn with DrawImage or fed to an effect: a bitmap or an effect's output.
class TD2DImage : public std::enable_shared_from_this<TD2DImage> {
public:
  virtual ~TD2DImage() = default;
  // Bounds in image space; infinite for an image without limits (a flood, say).
  virtual D2D1_RECT_F GetImageLocalBounds() const = 0;
  // The pixels covering at least ARegion of image space (limited to the image's bounds).
  virtual TD2DImageData Realize(const D2D1_RECT_F& ARegion) = 0;
};

class TD2DBitmap final : public TD2DImage {
public:
  TD2DBitmap(QImage AImage, const D2D1_BITMAP_PROPERTIES1& AProps);

  D2D1_SIZE_U GetPixelSize() const { return {uint32_t(FImage.width()), uint32_t(FImage.height())}; }
  D2D1_SIZE_F GetSize() const;
  void GetDpi(float* ADpiX, float* ADpiY) const;
  D2D1_ALPHA_MODE GetAlphaMode() const { return FProps.alphaMode; }
  uint32_t GetOptions() const { return FProps.bitmapOptions; }
  bool IsTarget() const { return (FProps.bitmapOptions & D2D1_BITMAP_OPTIONS_TARGET) != 0; }

  HRESULT CopyFromBitmap(const D2D1_POINT_2U* ADest, const TD2DBitmap* ASource, const D2D1_RECT_U* ASrcRect);
  HRESULT CopyFromMemory(const D2D1_RECT_U* ADest, const void* ASrc, uint32_t APitch);
  // The pixels for the CPU; no copy is made, so the mapping sees what was drawn so far.
  HRESULT Map(uint32_t AOptions, D2D1_MAPPED_RECT* AMapped);
  HRESULT Unmap();

  D2D1_RECT_F GetImageLocalBounds() const override;
  TD2DImageData Realize(const D2D1_RECT_F& ARegion) override;

  // The pixels themselves (drawing targets paint into them).
  QImage& Image() { return FImage; }
  const QImage& Image() const { return FImage; }

private:
  QImage FImage;
  D2D1_BITMAP_PROPERTIES1 FProps;
  bool FMapped = false;
};

enum class TD2DBrushKind { Solid, Linear, Radial, Bitmap };

class TD2DBrush {
public:
  virtual ~TD2DBrush() = default;
  virtual TD2DBrushKind Kind() const = 0;
  void SetOpacity(float AOpacity) { FOpacity = AOpacity; }
  float GetOpacity() const { return FOpacity; }
  void SetTransform(const D2D1_MATRIX_3X2_F& M) { FTransform = M; }
  void GetTransform(D2D1_MATRIX_3X2_F* M) const {
    if (M) *M = FTransform;
  }
  const D2D1_MATRIX_3X2_F& Transform() const { return FTransform; }
  // The brush for QPainter with its transform; the opacity is applied by the caller. False when
  // the brush paints nothing.
  virtual bool ToQBrush(QBrush& AOut) const = 0;

protected:
  explicit TD2DBrush(const D2D1_BRUSH_PROPERTIES* AProps) {
    if (AProps) {
      FOpacity = AProps->opacity;
      FTransform = AProps->transform;
    }
  }
  float FOpacity = 1;
  D2D1_MATRIX_3X2_F FTransform;
};

class TD2DSolidColorBrush final : public TD2DBrush {
public:
  TD2DSolidColorBrush(const D2D1_COLOR_F& AColor, const D2D1_BRUSH_PROPERTIES* AProps)
      : TD2DBrush(AProps), FColor(AColor) {}
  TD2DBrushKind Kind() const override { return TD2DBrushKind::Solid; }
  void SetColor(const D2D1_COLOR_F& AColor) { FColor = AColor; }
  D2D1_COLOR_F GetColor() const { return FColor; }
  bool ToQBrush(QBrush& AOut) const override;

private:
  D2D1_COLOR_F FColor;
};

// Stops sorted by position (stable, so equal positions keep their order and make a hard edge);
// colours are interpolated premultiplied, as the gradients of the program expect.
class TD2DGradientStopCollection {
public:
  TD2DGradientStopCollection(const D2D1_GRADIENT_STOP* AStops, uint32_t ACount, D2D1_EXTEND_MODE AExtend);
  uint32_t GetGradientStopCount() const { return uint32_t(FStops.size()); }
  void GetGradientStops(D2D1_GRADIENT_STOP* AStops, uint32_t ACount) const;
  D2D1_EXTEND_MODE GetExtendMode() const { return FExtend; }
  // Premultiplied colour at a gradient position (after the extend mode).
  D2D1_COLOR_F ColorAt(float APosition) const;
  // Stops for QGradient over 0..1, premultiplied-interpolated, with no stop outside 0..1.
  const QGradientStops& QtStops() const { return FQtStops; }
  bool Empty() const { return FStops.empty(); }

private:
  D2D1_COLOR_F PremulAt(float t) const;
  std::vector<D2D1_GRADIENT_STOP> FStops;
  D2D1_EXTEND_MODE FExtend;
  QGradientStops FQtStops;
};

class TD2DLinearGradientBrush final : public TD2DBrush {
public:
  TD2DLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& AProps, const D2D1_BRUSH_PROPERTIES* ABrush,
                          ID2D1GradientStopCollection AStops)
      : TD2DBrush(ABrush), FProps(AProps), FStops(std::move(AStops)) {}
  TD2DBrushKind Kind() const override { return TD2DBrushKind::Linear; }
  void SetStartPoint(D2D1_POINT_2F P) { FProps.startPoint = P; }
  void SetEndPoint(D2D1_POINT_2F P) { FProps.endPoint = P; }
  D2D1_POINT_2F GetStartPoint() const { return FProps.startPoint; }
  D2D1_POINT_2F GetEndPoint() const { return FProps.endPoint; }
  ID2D1GradientStopCollection GetGradientStopCollection() const { return FStops; }
  bool ToQBrush(QBrush& AOut) const override;

private:
  D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES FProps;
  ID2D1GradientStopCollection FStops;
};

class TD2DRadialGradientBrush final : public TD2DBrush {
public:
  TD2DRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& AProps, const D2D1_BRUSH_PROPERTIES* ABrush,
                          ID2D1GradientStopCollection AStops)
      : TD2DBrush(ABrush), FProps(AProps), FStops(std::move(AStops)) {}
  TD2DBrushKind Kind() const override { return TD2DBrushKind::Radial; }
  void SetCenter(D2D1_POINT_2F P) { FProps.center = P; }
  void SetGradientOriginOffset(D2D1_POINT_2F P) { FProps.gradientOriginOffset = P; }
  void SetRadiusX(float R) { FProps.radiusX = R; }
  void SetRadiusY(float R) { FProps.radiusY = R; }
  D2D1_POINT_2F GetCenter() const { return FProps.center; }
  D2D1_POINT_2F GetGradientOriginOffset() const { return FProps.gradientOriginOffset; }
  float GetRadiusX() const { return FProps.radiusX; }
  float GetRadiusY() const { return FProps.radiusY; }
  ID2D1GradientStopCollection GetGradientStopCollection() const { return FStops; }
  bool ToQBrush(QBrush& AOut) const override;

private:
  D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES FProps;
  ID2D1GradientStopCollection FStops;
};

class TD2DBitmapBrush final : public TD2DBrush {
public:
  TD2DBitmapBrush(ID2D1Bitmap ABitmap, const D2D1_BITMAP_BRUSH_PROPERTIES1* AProps, const D2D1_BRUSH_PROPERTIES* ABrush);
  TD2DBrushKind Kind() const override { return TD2DBrushKind::Bitmap; }
  void SetBitmap(ID2D1Bitmap ABitmap);
  ID2D1Bitmap GetBitmap() const { return FBitmap; }
  void SetExtendModeX(D2D1_EXTEND_MODE M);
  void SetExtendModeY(D2D1_EXTEND_MODE M);
  D2D1_EXTEND_MODE GetExtendModeX() const { return FProps.extendModeX; }
  D2D1_EXTEND_MODE GetExtendModeY() const { return FProps.extendModeY; }
  void SetInterpolationMode(D2D1_INTERPOLATION_MODE M) { FProps.interpolationMode = M; }
  D2D1_INTERPOLATION_MODE GetInterpolationMode() const { return FProps.interpolationMode; }
  // Clamped edges cannot be a QBrush texture: the context draws those itself.
  bool Clamped() const {
    return FProps.extendModeX == D2D1_EXTEND_MODE_CLAMP || FProps.extendModeY == D2D1_EXTEND_MODE_CLAMP;
  }
  bool ToQBrush(QBrush& AOut) const override;

private:
  void UpdateTile();
  ID2D1Bitmap FBitmap;
  D2D1_BITMAP_BRUSH_PROPERTIES1 FProps;
  QImage FTile; // the bitmap, mirrored where the extend mode asks
};

// A layer resource. Pushing a layer draws everything until the matching pop into a buffer of its
// own, which is then masked and composed; the object only stands for that buffer.
class TD2DLayer {
public:
  explicit TD2DLayer(D2D1_SIZE_F ASize) : FSize(ASize) {}
  D2D1_SIZE_F GetSize() const { return FSize; }

private:
  D2D1_SIZE_F FSize;
};

struct D2D1_LAYER_PARAMETERS1 {
  D2D1_RECT_F contentBounds = InfiniteRect();
  ID2D1Geometry geometricMask;
  D2D1_ANTIALIAS_MODE maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_MATRIX_3X2_F maskTransform;
  float opacity = 1;
  ID2D1Brush opacityBrush;
  uint32_t layerOptions = D2D1_LAYER_OPTIONS1_NONE;
};
using D2D1_LAYER_PARAMETERS = D2D1_LAYER_PARAMETERS1;

// Converts a straight colour to the premultiplied 32-bit pixel value.
uint32_t D2DPremultipliedPixel(const D2D1_COLOR_F& C);
