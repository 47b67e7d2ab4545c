#pragma once
// The factory, device and device context of the drawing layer: a context draws with QPainter into
// the QImage of its target bitmap. A context belongs to one thread; a worker thread that draws
// makes a factory and a context of its own.

#include "platform/d2d/D2DGeometry.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DTypes.h"

#include <QPainter>
#include <QString>
#include <memory>
#include <vector>

class TD2DFactory;
class TD2DDevice;
class TD2DDeviceContext;
class TD2DSvgDocument;
// The effect graph (D2DEffect.h).
struct TD2DGuid;
struct D2D1_PROPERTY_BINDING;
class TD2DEffect;
class TD2DEffectImpl;
class TD2DEffectRegistry;
class TD2DShaderTable;
class TD2DCoverageCache;
using ID2D1Effect = std::shared_ptr<TD2DEffect>;
using PD2D1_EFFECT_FACTORY = HRESULT (*)(std::shared_ptr<TD2DEffectImpl>* AEffectImpl);
using ID2D1Factory = std::shared_ptr<TD2DFactory>;
using ID2D1Factory1 = ID2D1Factory;
using ID2D1Device = std::shared_ptr<TD2DDevice>;
using ID2D1DeviceContext = std::shared_ptr<TD2DDeviceContext>;

class TD2DFactory : public std::enable_shared_from_this<TD2DFactory> {
public:
  static ID2D1Factory Create();

  ID2D1PathGeometry CreatePathGeometry() const;
  ID2D1Geometry CreateRectangleGeometry(const D2D1_RECT_F& ARect) const;
  ID2D1Geometry CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& ARect) const;
  ID2D1Geometry CreateEllipseGeometry(const D2D1_ELLIPSE& AEllipse) const;
  ID2D1Geometry CreateTransformedGeometry(ID2D1Geometry ASource, const D2D1_MATRIX_3X2_F& ATransform) const;
  ID2D1Geometry CreateGeometryGroup(D2D1_FILL_MODE AFillMode, const std::vector<ID2D1Geometry>& AGeometries) const;
  ID2D1StrokeStyle CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1& AProps, const float* ADashes = nullptr,
                                     uint32_t ACount = 0) const;
  ID2D1Device CreateDevice();

  // The dots per inch that a new window target gets (96 unless the desktop is scaled).
  void GetDesktopDpi(float* ADpiX, float* ADpiY) const;
  void SetDesktopDpi(float ADpi) { FDesktopDpi = ADpi > 0 ? ADpi : 96; }

  // Effects of the program's own, registered on this factory (D2DEffect.h). Registering a class
  // again counts; it stays registered until unregistered as often.
  HRESULT RegisterEffectFromString(const TD2DGuid& AClassId, const QString& AXml, const D2D1_PROPERTY_BINDING* ABindings,
                                   uint32_t ABindingCount, PD2D1_EFFECT_FACTORY AEffectFactory);
  HRESULT UnregisterEffect(const TD2DGuid& AClassId);
  TD2DEffectRegistry& EffectRegistry();

private:
  float FDesktopDpi = 96;
  std::shared_ptr<TD2DEffectRegistry> FEffectRegistry;
};

class TD2DDevice {
public:
  explicit TD2DDevice(ID2D1Factory AFactory) : FFactory(std::move(AFactory)) {}
  ID2D1DeviceContext CreateDeviceContext();
  ID2D1Factory GetFactory() const { return FFactory; }

private:
  ID2D1Factory FFactory;
};

class TD2DDeviceContext {
public:
  explicit TD2DDeviceContext(ID2D1Factory AFactory);
  ~TD2DDeviceContext();
  TD2DDeviceContext(const TD2DDeviceContext&) = delete;
  TD2DDeviceContext& operator=(const TD2DDeviceContext&) = delete;

  ID2D1Factory GetFactory() const { return FFactory; }

  // Resources.
  ID2D1Bitmap CreateBitmap(D2D1_SIZE_U ASize, const void* ASrc, uint32_t APitch,
                           const D2D1_BITMAP_PROPERTIES1& AProps) const;
  // From decoded pixels (what the image-file layer gives); converted to premultiplied BGRA.
  ID2D1Bitmap CreateBitmapFromImage(const QImage& AImage, const D2D1_BITMAP_PROPERTIES1* AProps = nullptr) const;
  ID2D1SolidColorBrush CreateSolidColorBrush(const D2D1_COLOR_F& AColor,
                                             const D2D1_BRUSH_PROPERTIES* AProps = nullptr) const;
  ID2D1GradientStopCollection CreateGradientStopCollection(const D2D1_GRADIENT_STOP* AStops, uint32_t ACount,
                                                           D2D1_EXTEND_MODE AExtend = D2D1_EXTEND_MODE_CLAMP) const;
  ID2D1LinearGradientBrush CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& AProps,
                                                     const D2D1_BRUSH_PROPERTIES* ABrush,
                                                     ID2D1GradientStopCollection AStops) const;
  ID2D1RadialGradientBrush CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& AProps,
                                                     const D2D1_BRUSH_PROPERTIES* ABrush,
                                                     ID2D1GradientStopCollection AStops) const;
  ID2D1BitmapBrush CreateBitmapBrush(ID2D1Bitmap ABitmap, const D2D1_BITMAP_BRUSH_PROPERTIES1* AProps = nullptr,
                                     const D2D1_BRUSH_PROPERTIES* ABrush = nullptr) const;
  ID2D1Layer CreateLayer(const D2D1_SIZE_F* ASize = nullptr) const;
  // A built-in effect or one registered on the factory; D2DERR_EFFECT_IS_NOT_REGISTERED otherwise.
  HRESULT CreateEffect(const TD2DGuid& AClassId, ID2D1Effect* AEffect);
  ID2D1Effect CreateEffect(const TD2DGuid& AClassId);

  // State.
  void SetTarget(ID2D1Image ATarget);
  ID2D1Image GetTarget() const { return FTarget; }
  void SetTransform(const D2D1_MATRIX_3X2_F& M);
  void GetTransform(D2D1_MATRIX_3X2_F* M) const {
    if (M) *M = FTransform;
  }
  const D2D1_MATRIX_3X2_F& GetTransform() const { return FTransform; }
  void SetDpi(float ADpiX, float ADpiY);
  void GetDpi(float* ADpiX, float* ADpiY) const;
  // Size of the target in device-independent units and in pixels.
  D2D1_SIZE_F GetSize() const;
  D2D1_SIZE_U GetPixelSize() const;
  void SetAntialiasMode(D2D1_ANTIALIAS_MODE AMode);
  D2D1_ANTIALIAS_MODE GetAntialiasMode() const { return FAntialias; }
  void SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND ABlend);
  D2D1_PRIMITIVE_BLEND GetPrimitiveBlend() const { return FBlend; }

  void BeginDraw();
  // D2DERR_WRONG_STATE without a BeginDraw; layers still pushed are popped.
  HRESULT EndDraw();
  HRESULT Flush() { return S_OK; }
  bool Drawing() const { return FDrawDepth > 0; }

  // Drawing. Calls outside BeginDraw/EndDraw or without a target do nothing.
  void Clear(const D2D1_COLOR_F& AColor = {0, 0, 0, 0});
  void FillGeometry(const ID2D1Geometry& AGeometry, const ID2D1Brush& ABrush,
                    const ID2D1Brush& AOpacityBrush = nullptr);
  void DrawGeometry(const ID2D1Geometry& AGeometry, const ID2D1Brush& ABrush, float AStrokeWidth = 1,
                    const ID2D1StrokeStyle& AStyle = nullptr);
  void FillRectangle(const D2D1_RECT_F& ARect, const ID2D1Brush& ABrush);
  void DrawRectangle(const D2D1_RECT_F& ARect, const ID2D1Brush& ABrush, float AStrokeWidth = 1,
                     const ID2D1StrokeStyle& AStyle = nullptr);
  void FillRoundedRectangle(const D2D1_ROUNDED_RECT& ARect, const ID2D1Brush& ABrush);
  void DrawRoundedRectangle(const D2D1_ROUNDED_RECT& ARect, const ID2D1Brush& ABrush, float AStrokeWidth = 1,
                            const ID2D1StrokeStyle& AStyle = nullptr);
  void FillEllipse(const D2D1_ELLIPSE& AEllipse, const ID2D1Brush& ABrush);
  void DrawEllipse(const D2D1_ELLIPSE& AEllipse, const ID2D1Brush& ABrush, float AStrokeWidth = 1,
                   const ID2D1StrokeStyle& AStyle = nullptr);
  void DrawLine(D2D1_POINT_2F AP0, D2D1_POINT_2F AP1, const ID2D1Brush& ABrush, float AStrokeWidth = 1,
                const ID2D1StrokeStyle& AStyle = nullptr);
  // A bitmap into a destination rectangle (its own size at the origin when none), optionally
  // through a perspective transform that acts before the context's transform.
  void DrawBitmap(const ID2D1Bitmap& ABitmap, const D2D1_RECT_F* ADest = nullptr, float AOpacity = 1,
                  D2D1_INTERPOLATION_MODE AMode = D2D1_INTERPOLATION_MODE_LINEAR, const D2D1_RECT_F* ASource = nullptr,
                  const D2D1_MATRIX_4X4_F* APerspective = nullptr);
  // Any image (a bitmap or an effect's output) with its origin at ATargetOffset.
  void DrawImage(const ID2D1Image& AImage, const D2D1_POINT_2F* ATargetOffset = nullptr,
                 const D2D1_RECT_F* AImageRect = nullptr,
                 D2D1_INTERPOLATION_MODE AMode = D2D1_INTERPOLATION_MODE_LINEAR,
                 D2D1_COMPOSITE_MODE AComposite = D2D1_COMPOSITE_MODE_SOURCE_OVER);

  // An SVG document (D2DSvg.h) into its viewport at the current transform.
  void DrawSvgDocument(const std::shared_ptr<TD2DSvgDocument>& ADocument);

  void PushLayer(const D2D1_LAYER_PARAMETERS1& AParams, const ID2D1Layer& ALayer = nullptr);
  void PopLayer();
  void PushAxisAlignedClip(const D2D1_RECT_F& ARect, D2D1_ANTIALIAS_MODE AMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  void PopAxisAlignedClip();

  // The part of image space that is visible on the target (for effects that draw on demand).
  D2D1_RECT_F VisibleWorldRect() const;

private:
  struct TSurface;
  struct TLayerEntry;
  QPainter* Painter();
  void BeginSurfaceOnTarget();
  void EndAllSurfaces();
  QTransform DeviceTransform() const;
  bool PrepareBrush(QPainter* P, const TD2DBrush* B, QBrush& AOut, float& AOpacity);
  void FillPath(const QPainterPath& APath, const TD2DBrush* ABrush);
  bool FillFromCoverage(const ID2D1Geometry& AGeometry, const TD2DBrush* ABrush);
  void StrokeGeometryImpl(const TD2DGeometry& AGeometry, const TD2DBrush* ABrush, float AWidth,
                          const TD2DStrokeStyle* AStyle);
  void FillClampedBitmap(QPainter* P, const QPainterPath& APath, const TD2DBitmapBrush& ABrush);

  ID2D1Factory FFactory;
  ID2D1Image FTarget;
  TD2DBitmap* FTargetBitmap = nullptr;
  D2D1_MATRIX_3X2_F FTransform;
  float FDpiX = 96, FDpiY = 96;
  D2D1_ANTIALIAS_MODE FAntialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_PRIMITIVE_BLEND FBlend = D2D1_PRIMITIVE_BLEND_SOURCE_OVER;
  int FDrawDepth = 0;
  bool FStateDirty = true;
  std::vector<std::unique_ptr<TSurface>> FSurfaces;
  std::vector<std::unique_ptr<TLayerEntry>> FLayers;
  std::shared_ptr<TD2DShaderTable> FShaders; // kernels loaded by the effects of this context
  std::unique_ptr<TD2DCoverageCache> FCoverage; // of kept geometries (letters), made on first use
};

QPainter::CompositionMode D2DQtComposite(D2D1_COMPOSITE_MODE AMode);
QTransform D2DPerspectiveToQTransform(const D2D1_MATRIX_4X4_F& M);
