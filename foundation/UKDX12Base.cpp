/*
 * Creates, holds and frees the process-wide drawing, imaging and text objects. InitializeGraphics
 * runs CreateGraphicsFactories and goes on to CreateGraphicsDevice only if that succeeded, because
 * the device is made from the drawing factory. Each step writes its number to GraphicsInitStage
 * before it tries, so an early return leaves the number of the step that failed, and the last step
 * sets it back to 0. CreateThreadGraphics builds a separate set for the calling thread and leaves
 * the shared globals alone.
 */
#include "foundation/UKDX12Base.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include <malloc.h>

#include "foundation/UKLimits.h"

ID2D1Factory1 D2DFactory;
IWICImagingFactory WICFactory;
IDWriteFactory DWriteFactory;
ID2D1Device D2DDevice;
ID2D1DeviceContext D2DContext;
std::shared_ptr<TKBackBufferFactory> DXGIAdapterFactory;

bool GraphicsReady = false;
int GraphicsInitStage = 0;

namespace {

// Stage forced to fail; it stays in force for later attempts until SetGraphicsStageFailure changes
// it.
int FailStage = 0;

bool Fails(int AStage) { return FailStage == AStage; }

// Paints one pixel and reads it back: the raster engine works on this thread.
bool ProbeRaster(bool AReadBack) {
  QImage probe(2, 2, QImage::Format_ARGB32_Premultiplied);
  if (probe.isNull()) return false;
  // A new QImage holds undefined pixels, and the read-back below expects pixel (1, 1) to be
  // exactly 0.
  probe.fill(0);
  {
    // The inner block destroys the painter, which ends painting before the pixels are read.
    QPainter p(&probe);
    if (!p.isActive()) return false;
    p.fillRect(QRect(0, 0, 1, 1), QColor(255, 0, 0, 255));
  }
  return !AReadBack || (probe.pixel(0, 0) == 0xffff0000u && probe.pixel(1, 1) == 0u);
}

TD2DPictureLimits PictureLimits() { return {limits::kMaxPictureSide, limits::kMaxPicturePixels}; }

} // namespace

void SetGraphicsStageFailure(int AStage) { FailStage = AStage; }

ID2D1Bitmap1 TKBackBufferFactory::CreateBackBuffer(const TD2DDeviceContext& AContext, int AWidth, int AHeight,
                                                   double ARatio) const {
  if (AWidth <= 0 || AHeight <= 0) return nullptr;
  // Written as !(ARatio > 0) so that NaN falls back to 1 as well; isfinite catches infinity.
  if (!(ARatio > 0) || !std::isfinite(ARatio)) ARatio = 1;
  D2D1_BITMAP_PROPERTIES1 props;
  props.alphaMode = D2D1_ALPHA_MODE_IGNORE;
  props.dpiX = props.dpiY = float(96 * ARatio);
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
  // Rounds up so that a partly covered pixel still gets memory: 101 at 1.5 is 151.5 and becomes
  // 152. Taking off 1e-6 keeps rounding noise such as 150.0000001 from adding a pixel.
  const auto pw = uint32_t(std::ceil(AWidth * ARatio - 1e-6)), ph = uint32_t(std::ceil(AHeight * ARatio - 1e-6));
  return AContext.CreateBitmap({pw, ph}, nullptr, 0, props);
}

HRESULT CreateGraphicsFactories() {
  D2DFactory.reset();
  GraphicsInitStage = 1;
  if (!Fails(1)) D2DFactory = TD2DFactory::Create();
  if (!D2DFactory) return E_FAIL;

  WICFactory.reset();
  GraphicsInitStage = 2;
  if (!Fails(2)) WICFactory = TD2DImagingFactory::Create(PictureLimits());
  if (!WICFactory) return E_FAIL;

  DWriteFactory.reset();
  GraphicsInitStage = 3;
  if (!Fails(3)) DWriteFactory = TDWriteFactory::Create();
  return DWriteFactory ? S_OK : E_FAIL;
}

HRESULT CreateGraphicsDevice() {
  GraphicsInitStage = 4;
  // Stage 4 only needs a painter that opens on the probe; stage 5 also compares the painted
  // pixels.
  if (Fails(4) || !ProbeRaster(false)) return E_FAIL;
  GraphicsInitStage = 5;
  if (Fails(5) || !ProbeRaster(true)) return E_FAIL;
  GraphicsInitStage = 6;
  if (!Fails(6)) D2DDevice = D2DFactory->CreateDevice();
  if (!D2DDevice) return E_FAIL;
  GraphicsInitStage = 7;
  if (!Fails(7)) D2DContext = D2DDevice->CreateDeviceContext();
  if (!D2DContext) return E_FAIL;
  GraphicsInitStage = 8;
  if (Fails(8)) return E_FAIL;
  // Window back buffers follow each widget's own pixel ratio; the factory keeps the desktop's.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    D2DFactory->SetDesktopDpi(float(96 * screen->devicePixelRatio()));
  GraphicsInitStage = 9;
  if (!Fails(9)) DXGIAdapterFactory = std::make_shared<TKBackBufferFactory>(D2DFactory);
  if (!DXGIAdapterFactory) return E_FAIL;
  GraphicsInitStage = 0;
  return S_OK;
}

void InitializeGraphics() {
  // Pictures and effect buffers of several megabytes are made and freed many times a frame: kept
  // in the heap instead of being mapped and given back each time, they cost no page faults.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  GraphicsInitStage = 0;
  D2DFactory.reset();
  D2DDevice.reset();
  D2DContext.reset();
  DXGIAdapterFactory.reset();
  if (SUCCEEDED(CreateGraphicsFactories())) CreateGraphicsDevice();
  GraphicsReady = D2DFactory && WICFactory && DWriteFactory && D2DDevice && DXGIAdapterFactory && D2DContext;
}

void FinalizeGraphics() {
  GraphicsReady = false;
  // Goes from the dependent objects back to their makers: context, device, and the drawing factory
  // last.
  D2DContext.reset();
  D2DDevice.reset();
  DXGIAdapterFactory.reset();
  DWriteFactory.reset();
  WICFactory.reset();
  D2DFactory.reset();
}

std::unique_ptr<TKThreadGraphics> CreateThreadGraphics() {
  if (!ProbeRaster(true)) return nullptr;
  auto g = std::make_unique<TKThreadGraphics>();
  g->Factory = TD2DFactory::Create();
  g->WIC = TD2DImagingFactory::Create(PictureLimits());
  g->DWrite = TDWriteFactory::Create();
  g->Device = g->Factory->CreateDevice();
  g->Context = g->Device->CreateDeviceContext();
  return g;
}
