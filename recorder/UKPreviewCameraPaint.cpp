/*
 * Draws each camera frame into an off-screen target bitmap and copies the result into a picture
 * the window can show. CreateBitmaps has to succeed before PaintCamera does anything, and it sets
 * the size the paint works at. A paint clears the target, then draws from back to front: mask
 * fill, background, camera, border. The background is loaded on demand from within the paint: a
 * still is kept as a finished cache, while a video is moved on with the clock. A file that failed
 * is remembered by name, time and size.
 */
#include "recorder/UKPreviewCameraPaint.h"

#include <QFileInfo>
#include <cstring>

#include "foundation/UKCEChromakey.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKLimits.h"
#include "media/UVideoReader.h"
#include "platform/SystemInfo.h"
#include "platform/d2d/D2DEffect.h"
#include "recording/UKCameraOverlay.h"
#include "recording/UKVideoRecorderOptions.h"

namespace {

using limits::kMaxPictureSide;
using limits::kMaxPicturePixels;

D2D1_BITMAP_PROPERTIES1 Props(D2D1_ALPHA_MODE AAlpha, uint32_t AOptions) {
  D2D1_BITMAP_PROPERTIES1 p;
  p.alphaMode = AAlpha;
  p.bitmapOptions = AOptions;
  return p;
}

// The camera frame as a bitmap without a copy where its pixels can be drawn as they are.
ID2D1Bitmap CameraBitmapOf(const QImage& AFrame) {
  // The fourth byte of Format_RGB32 carries no alpha, so it is ignored; formats other than these
  // two are converted, which costs a new image for each frame.
  switch (AFrame.format()) {
    case QImage::Format_RGB32:
      return std::make_shared<TD2DBitmap>(AFrame, Props(D2D1_ALPHA_MODE_IGNORE, D2D1_BITMAP_OPTIONS_NONE));
    case QImage::Format_ARGB32_Premultiplied:
      return std::make_shared<TD2DBitmap>(AFrame, Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_NONE));
    default:
      return std::make_shared<TD2DBitmap>(AFrame.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                          Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_NONE));
  }
}

// The product is taken in 64 bits: 50000 × 50000 is 2,500,000,000, more than a 32-bit int holds.
// Zero and negative sides are refused before it is formed.
bool SideOk(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && int64_t(w) * h <= kMaxPicturePixels;
}

}  // namespace

// Without a context no effect is made, and CreateBitmaps and PaintCamera return false. Without the
// key effect PaintCamera draws the camera unkeyed and with no background.
TKPreviewCameraPainter::TKPreviewCameraPainter(ID2D1DeviceContext AContext) : FContext(std::move(AContext)) {
  if (!FContext) return;
  // Made once: the window repaints at the camera's frame rate.
  if (FAILED(FContext->CreateEffect(CLSID_CEChromakey, &chromekeyeffect))) chromekeyeffect = nullptr;
  blureffect = FContext->CreateEffect(CLSID_D2D1GaussianBlur);
}

TKPreviewCameraPainter::~TKPreviewCameraPainter() { CleanUpBackgroundMemory(); }

bool TKPreviewCameraPainter::CreateBitmaps(int W, int H) {
  if (!FContext || !SideOk(W, H)) {
    FTargetBitmap = nullptr;
    m_bitmapimg = QImage();
    return false;
  }
  // A repaint at an unchanged size keeps target, picture and cached background, which makes this
  // cheap to call before each paint.
  if (FTargetBitmap && m_bitmapimg.width() == W && m_bitmapimg.height() == H) return true;
  m_bitmapimg = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
  m_bitmapimg.fill(Qt::transparent);
  FTargetBitmap = FContext->CreateBitmap({uint32_t(W), uint32_t(H)}, nullptr, 0,
                                         Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_TARGET));
  FBackCache = nullptr;
  if (!FTargetBitmap || m_bitmapimg.isNull()) {
    FTargetBitmap = nullptr;
    m_bitmapimg = QImage();
    return false;
  }
  return true;
}

bool TKPreviewCameraPainter::PaintCamera(const QImage& ACamera, const TKCameraOverlayValues& V,
                                         const TKPreviewPaintState& S) {
  if (ACamera.isNull() || !FTargetBitmap || m_bitmapimg.isNull() || !FContext) return false;
  TD2DDeviceContext& C = *FContext;
  const int W = m_bitmapimg.width(), H = m_bitmapimg.height();
  const ID2D1Image keptTarget = C.GetTarget();
  const D2D1_MATRIX_3X2_F keptTransform = C.GetTransform();
  C.SetTarget(FTargetBitmap);
  C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
  C.BeginDraw();
  C.Clear(CameraColorOf(V.BorderColor, 0));

  // Without a geometry there is no fill and no border, and the layer below clips nothing.
  const ID2D1Geometry geometry = CameraMaskGeometry(*C.GetFactory(), V.Mask, W, H);
  if (!S.ScreenOn && geometry)
    if (ID2D1SolidColorBrush fill = C.CreateSolidColorBrush(CameraColorOf(S.VideoBackColor, 1)))
      C.FillGeometry(geometry, fill);

  // The layer below takes only the alpha of its opacity brush, so the brush's colour does not
  // matter: an opacity of 60 gives alpha 0.6.
  const int32_t opacity = S.Direct ? CameraOpacityPercent(V.Opacity) : 100;
  if (S.Direct) {
    D2D1_LAYER_PARAMETERS1 layer;
    layer.geometricMask = geometry;
    layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
    layer.opacity = 1;
    // A brush of full alpha changes nothing; without it the layer is a plain clip.
    if (opacity < 100) layer.opacityBrush = C.CreateSolidColorBrush(CameraColorOf(V.BorderColor, opacity / 100.f));
    C.PushLayer(layer);
  }

  // Pictures are stored top row first: no mirror is needed to show them upright.
  const D2D1_MATRIX_3X2_F flipH = S.Direct && V.FlipH ? D2D1_MATRIX_3X2_F{-1, 0, 0, 1, float(W), 0}
                                                      : D2D1_MATRIX_3X2_F::Identity();
  // Mirrors about the middle: with H = 240, y = 0 goes to 240 and y = 60 to 180. flipH does the
  // same with x and W.
  const D2D1_MATRIX_3X2_F flipV = S.Direct && V.FlipV ? D2D1_MATRIX_3X2_F{1, 0, 0, -1, 0, float(H)}
                                                      : D2D1_MATRIX_3X2_F::Identity();
  const ID2D1Bitmap camera = CameraBitmapOf(ACamera);
  if (chromekeyeffect && V.ChromaKey && S.Direct) {
    // Runs at each keyed paint, which is what moves a background video on. The transform is still
    // the identity, so the camera's flips do not turn the background.
    if (V.Background) {
      LoadBackground(V.BackgroundFile);
      if (FBackBitmap) DrawBackground(C, V, W, H);
    }
    chromekeyeffect->SetInput(0, camera);
    SetChromaKeyValues(*chromekeyeffect, V.KeyTolerance, V.KeyColor);
    // The frame's own size: the keyed camera fills the window as the plain one does.
    const D2D1_MATRIX_3X2_F scale =
        D2D1_MATRIX_3X2_F::Scale(float(W) / float(ACamera.width()), float(H) / float(ACamera.height()));
    // Scaling comes first, so the flips work in window units: for a 640-wide frame in a 320-wide
    // window, x = 640 becomes 320 and then, flipped, 0.
    C.SetTransform(scale * flipH * flipV);
    const D2D1_POINT_2F origin{0, 0};
    C.DrawImage(chromekeyeffect->GetOutput(), &origin, nullptr, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                D2D1_COMPOSITE_MODE_SOURCE_OVER);
    // The scale is taken off again, or the border would be drawn at the camera's size.
    C.SetTransform(flipH * flipV);
  } else {
    C.SetTransform(flipH * flipV);
    const D2D1_RECT_F all{0, 0, float(W), float(H)};
    C.DrawBitmap(camera, &all, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
  }

  if (S.Direct && V.BorderWidth > 0 && geometry)
    if (ID2D1SolidColorBrush border = C.CreateSolidColorBrush(CameraColorOf(V.BorderColor, 1)))
      // The mask cuts away the outer half: the border lies its width inside the shape.
      C.DrawGeometry(geometry, border, 2.f * float(V.BorderWidth));

  if (S.Direct) C.PopLayer();
  C.EndDraw();
  C.SetTarget(keptTarget);
  C.SetTransform(keptTransform);

  // Copied by rows since the two images may differ in stride. scanLine also detaches the picture
  // from copies a caller still holds.
  const QImage& drawn = FTargetBitmap->Image();
  const qsizetype row = qsizetype(W) * 4;
  for (int y = 0; y < H; ++y) std::memcpy(m_bitmapimg.scanLine(y), drawn.constScanLine(y), size_t(row));
  return true;
}

void TKPreviewCameraPainter::DrawBackground(TD2DDeviceContext& C, const TKCameraOverlayValues& V, int W, int H) {
  if (videoreaderex) {
    DrawCameraBackground(C, FBackBitmap, V.BackgroundFit, V.BackgroundBlur, blureffect, W, H);
    return;
  }
  // A still background is fitted and blurred once per picture, size, fit and blur.
  const TCacheKey key{FBackBitmap.get(), W, H, V.BackgroundFit, V.BackgroundBlur};
  // The key compares the bitmap's address. CleanUpBackgroundMemory clears key and cache together
  // with the bitmap, so a later bitmap at the same address cannot match an old cache.
  if (!FBackCache || !(key == FBackCacheKey)) {
    FBackCache = nullptr;
    ID2D1Bitmap cache = C.CreateBitmap({uint32_t(W), uint32_t(H)}, nullptr, 0,
                                       Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_TARGET));
    // Giving up here leaves the cache null: this paint shows no background and the next one tries
    // again.
    if (!cache) return;
    // Drawn on a context of its own: the shared one is in the middle of the window's paint.
    ID2D1DeviceContext side;
    if (ID2D1Device device = C.GetFactory()->CreateDevice()) side = device->CreateDeviceContext();
    if (!side) return;
    ID2D1Effect blur = side->CreateEffect(CLSID_D2D1GaussianBlur);
    side->SetTarget(cache);
    side->BeginDraw();
    side->Clear({0, 0, 0, 0});
    DrawCameraBackground(*side, FBackBitmap, V.BackgroundFit, V.BackgroundBlur, blur, W, H);
    side->EndDraw();
    side->SetTarget(nullptr);
    FBackCache = cache;
    FBackCacheKey = key;
  }
  C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
  const D2D1_RECT_F all{0, 0, float(W), float(H)};
  C.DrawBitmap(FBackCache, &all, 1, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
}

void TKPreviewCameraPainter::LoadBackground(const QString& ABackFile) {
  const QFileInfo info(ABackFile);
  if (ABackFile.isEmpty() || !info.isFile()) {
    // A file that went away is forgotten whole, so that one made again under its name is opened.
    CleanUpBackgroundMemory();
    return;
  }
  if (IsStillBackgroundFile(ABackFile)) {
    if (ABackFile != FBackFile || videoreaderex) {
      CleanUpBackgroundMemory();
    }
    if (!FBackBitmap) {
      // Set even if the load fails, so that later paints see the same name and do not clean up
      // again.
      FBackFile = ABackFile;
      LoadBackgroundImage(ABackFile);
    }
    return;
  }
  if (ABackFile != FBackFile || !videoreaderex) {
    // A video that failed to open is not opened again at every frame, only once it changed.
    if (ABackFile == FFailedFile && info.lastModified() == FFailedTime && info.size() == FFailedSize) return;
    OpenBackgroundVideo(ABackFile);
    return;
  }
  NextBackgroundFrame();
}

void TKPreviewCameraPainter::LoadBackgroundImage(const QString& AFile) {
  const QFileInfo info(AFile);
  if (AFile == FFailedFile && info.lastModified() == FFailedTime && info.size() == FFailedSize) return;
  QImage image;
  if (WICFactory) image = WICFactory->LoadFrame(AFile);
  if (!image.isNull() && FContext) FBackBitmap = FContext->CreateBitmapFromImage(image);
  if (FBackBitmap) {
    FFailedFile.clear();
    return;
  }
  FFailedFile = AFile;
  FFailedTime = info.lastModified();
  FFailedSize = info.size();
}

void TKPreviewCameraPainter::OpenBackgroundVideo(const QString& AFile) {
  CleanUpBackgroundMemory();
  FBackFile = AFile;
  try {
    auto reader = std::make_unique<TVideoReaderEx>(AFile);
    const int w = reader->GetWidth(), h = reader->GetHeight();
    if (reader->IsValid() && SideOk(w, h) && FContext)
      FBackBitmap = FContext->CreateBitmap({uint32_t(w), uint32_t(h)}, nullptr, 0,
                                           Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_TARGET));
    if (FBackBitmap) {
      // Decoded frames are opaque: the bitmap's rows (width × 4 bytes) take them as they are.
      reader->GetFrame(0, FBackBitmap->Image().bits());
      // The member takes the reader only after frame 0 is decoded; an exception before that falls
      // through to the failure record below.
      videoreaderex = std::move(reader);
      videostarttime = MonotonicMs();
      FFailedFile.clear();
      return;
    }
  } catch (...) {
  }
  FBackBitmap = nullptr;
  videoreaderex.reset();
  const QFileInfo info(AFile);
  FFailedFile = AFile;
  FFailedTime = info.lastModified();
  FFailedSize = info.size();
}

void TKPreviewCameraPainter::NextBackgroundFrame() {
  if (!videoreaderex || !FBackBitmap) return;
  const int32_t at = BackgroundVideoTime(MonotonicMs() - videostarttime, videoreaderex->GetDurationMs());
  // A frame that fails to decode does not stop the paint, which goes on with what the bitmap
  // holds.
  try {
    videoreaderex->GetFrame(at, FBackBitmap->Image().bits());
  } catch (...) {
  }
}

// The failure record is kept, so a file that could not be read is not tried again after a cleanup
// unless it has changed.
void TKPreviewCameraPainter::CleanUpBackgroundMemory() {
  FBackBitmap = nullptr;
  FBackCache = nullptr;
  FBackCacheKey = {};
  FBackFile.clear();
  videoreaderex.reset();
  videostarttime = 0;
}
