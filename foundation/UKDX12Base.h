#pragma once
// The process-wide graphics objects: one drawing factory, one imaging factory, one text factory
// and the shared drawing context of the main thread, all made before the first window.
//
// Creation runs in nine stages; GraphicsInitStage keeps the number of the stage that failed:
//   1 drawing factory          (D2DFactory)
//   2 imaging factory          (WICFactory: image files through Qt's image plugins)
//   3 text factory             (DWriteFactory: HarfBuzz shaping and font outlines)
//   4 raster device            (D2DRasterCheck: QPainter paints a probe image)
//   5 device memory            (the probe's pixels read back as drawn)
//   6 drawing device           (D2DDevice)
//   7 shared drawing context   (D2DContext)
//   8 desktop                  (the desktop's dots per inch given to the factory)
//   9 back-buffer factory      (DXGIAdapterFactory: makes window back buffers)

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DImaging.h"
#include "platform/d2d/D2DText.h"

#include <cstdint>
#include <memory>

// Makes the back buffers of window controls: target bitmaps of a pixel size at a pixel ratio.
class TKBackBufferFactory {
public:
  explicit TKBackBufferFactory(ID2D1Factory AFactory) : FFactory(std::move(AFactory)) {}
  // A bitmap of AWidth × AHeight device-independent pixels at ARatio pixels each; nil for an
  // empty size.
  ID2D1Bitmap1 CreateBackBuffer(const TD2DDeviceContext& AContext, int AWidth, int AHeight, double ARatio) const;

private:
  ID2D1Factory FFactory;
};

extern ID2D1Factory1 D2DFactory;
extern IWICImagingFactory WICFactory;
extern IDWriteFactory DWriteFactory;
extern ID2D1Device D2DDevice;
extern ID2D1DeviceContext D2DContext;
extern std::shared_ptr<TKBackBufferFactory> DXGIAdapterFactory;

// True once the graphics objects exist; GraphicsInitStage names the step that failed otherwise
// (0 after complete success and before the first attempt).
extern bool GraphicsReady;
extern int GraphicsInitStage;

void InitializeGraphics();
void FinalizeGraphics();
HRESULT CreateGraphicsFactories();
HRESULT CreateGraphicsDevice();

// Test seam: makes the given stage fail (0: none).
void SetGraphicsStageFailure(int AStage);

// What a worker thread draws with: objects of its own, never the shared ones above.
struct TKThreadGraphics {
  ID2D1Factory1 Factory;
  IWICImagingFactory WIC;
  IDWriteFactory DWrite;
  ID2D1Device Device;
  ID2D1DeviceContext Context;
};
// Made on (and used by) the calling thread only; nil when the drawing layer cannot work there.
std::unique_ptr<TKThreadGraphics> CreateThreadGraphics();
