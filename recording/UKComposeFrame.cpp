/*
 * Composes one video frame at a time, straight into the caller's output buffer: the screen, the
 * pointer effect, click rings and pointer, then the camera and the logo. InitGraphics has to run
 * first, since composing does nothing until the context and target exist; FreeGraphics undoes it.
 * ComposeChangedFrame and ComposeOrTakeScreen decide whether anything has to be drawn, and the
 * latter also whether the screen can serve as the frame with at most one part redrawn. Both rely
 * on FShown, FDrawnCursor and FDrawnRing, which remember what the last frame showed. The screen
 * bitmap is a view of FScreenBlock, so the two must change together.
 */
#include "recording/UKComposeFrame.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/UKCEChromakey.h"
#include "foundation/UKCEFisheyelens.h"
#include "foundation/UKCEMagnify.h"
#include "media/UVideoReader.h"
#include "platform/d2d/D2DEffect.h"

namespace {

D2D1_COLOR_F ColorOf(TColor AColor, float AAlpha) { return CameraColorOf(AColor, AAlpha); }

D2D1_BITMAP_PROPERTIES1 Props(D2D1_ALPHA_MODE AAlpha, uint32_t AOptions) {
  D2D1_BITMAP_PROPERTIES1 p;
  p.alphaMode = AAlpha;
  p.bitmapOptions = AOptions;
  return p;
}

// The first picture of an image file, premultiplied; null when it cannot be decoded.
QImage ReadFirstImage(const QString& AFile) {
  if (AFile.isEmpty() || !QFileInfo(AFile).isFile()) return QImage();
  QImageReader reader(AFile);
  // The picture is taken as its pixels are stored; an orientation noted in the file is not
  // applied.
  reader.setAutoTransform(false);
  QImage image = reader.read();
  if (image.isNull()) return QImage();
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A radial brush centred at AC with radius AR.
ID2D1RadialGradientBrush RadialBrush(TD2DDeviceContext& C, D2D1_POINT_2F AC, float AR, const D2D1_GRADIENT_STOP* AStops,
                                     uint32_t ACount) {
  ID2D1GradientStopCollection stops = C.CreateGradientStopCollection(AStops, ACount, D2D1_EXTEND_MODE_CLAMP);
  D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES p;
  p.center = AC;
  // A zero offset keeps the gradient concentric, so each stop is a fraction of AR measured from
  // the centre.
  p.gradientOriginOffset = {0, 0};
  p.radiusX = p.radiusY = AR;
  return C.CreateRadialGradientBrush(p, nullptr, stops);
}

}  // namespace

// The ring grows from nothing to ASize over ADuration, and its stops are fractions of the outer
// radius. With size 40, thickness 4, duration 500 and a click at 1000, time 1250 gives r = 20 and
// h = 0.1, so Radius is 28 and the stops are 0.6, 0.7, 0.9 and 1.
TKClickRing ClickRingOf(int32_t t, int32_t AClickTime, float AOpacity, float ASize, float AThickness, float ADuration) {
  TKClickRing ring;
  // A negative click time stands for no click. The negated test also turns away a NaN duration,
  // and the divisions below need one above 0.
  if (AClickTime < 0 || !(ADuration > 0)) return ring;
  // Subtracting in 64 bits keeps the difference of two 32-bit times from overflowing.
  const float d = float(int64_t(t) - AClickTime);
  if (d < 0 || d > ADuration) return ring;
  const float r = ASize * d / ADuration;
  // At the very moment of the click r is 0 and cannot be divided by.
  const float h = r > 0 ? AThickness / r / 2 : 0;
  ring.Radius = r + 2 * AThickness;
  // Full opacity for the first four fifths, then a straight fade that starts at 1 without a jump:
  // at 0.9 of the duration half the opacity is left, at the end none.
  ring.Alpha = d / ADuration > 0.8f ? AOpacity * (5 - 5 * d / ADuration) : AOpacity;
  ring.Stops[0] = 1 - 4 * h;
  ring.Stops[1] = 1 - 3 * h;
  ring.Stops[2] = 1 - h;
  ring.Stops[3] = 1;
  ring.Visible = ring.Radius > 0;
  return ring;
}

// The hot spot is scaled with the picture, so it stays on the pointer's position. At (100, 100)
// with hot spot (10, 5), a 32 × 32 shape at 200 percent covers 80 to 144 across and 90 to 154
// down.
D2D1_RECT_F PointerRectOf(int32_t AX, int32_t AY, const TPoint& AHotSpot, uint32_t AWidth, uint32_t AHeight,
                          float AScalePercent) {
  const float s = AScalePercent / 100.f;
  const float left = AX - AHotSpot.X * s, top = AY - AHotSpot.Y * s;
  return {left, top, left + AWidth * s, top + AHeight * s};
}

TKFrameComposer::TKFrameComposer(const TKVideoRecorderOptions& AData, const TKVideoLayout& ALayout, uint8_t* AOutput)
    : FData(AData), FLayout(ALayout), pOutputData(AOutput) {}

TKFrameComposer::~TKFrameComposer() { FreeGraphics(); }

// The target bitmap exists only after CreateDevices has run with a video layout and an output
// buffer, so this is false before InitGraphics and after FreeGraphics.
bool TKFrameComposer::Ready() const { return FLayout.Video && FDevice2DContext && FTargetBitmap && pOutputData; }

uint8_t* TKFrameComposer::ScreenPixels() { return FScreenBitmap ? FScreenBlock.Data() : nullptr; }

TScreenPicture* TKFrameComposer::ScreenBlock() { return FScreenBitmap && FScreenBlock ? &FScreenBlock : nullptr; }

void TKFrameComposer::ScreenBlockSwapped() {
  // Cleared before the early return: the same block may hold new pixels, whose high bytes must be
  // set again before drawing.
  FScreenOpaque = false;
  if (!FScreenBitmap || !FScreenBlock || FScreenBitmap->Image().constBits() == FScreenBlock.Data()) return;
  // A bitmap is a view of the block: a new one for the new block, the pixels stay where they are.
  const QImage view(FScreenBlock.Data(), FData.ScreenWidth, FData.ScreenHeight, FData.ScreenWidth * 4,
                    QImage::Format_RGB32);
  FScreenBitmap = std::make_shared<TD2DBitmap>(view, Props(D2D1_ALPHA_MODE_IGNORE, D2D1_BITMAP_OPTIONS_TARGET));
}

uint8_t* TKFrameComposer::CameraPixels() { return FCameraBitmap ? FCameraBitmap->Image().bits() : nullptr; }

// The order matters: the factory gives the context, the target must exist before a still camera
// background is prepared, and an effect is registered before one is created. Without a context it
// stops here and Ready stays false.
void TKFrameComposer::InitGraphics() {
  FDirect2DFactory = TD2DFactory::Create();
  if (ID2D1Device device = FDirect2DFactory->CreateDevice()) FDevice2DContext = device->CreateDeviceContext();
  if (!FDevice2DContext) return;
  CreateDevices();
  if (FLayout.Camera) CreateCameraObjects();
  LoadLogo();
  FMagnifyRegistered = SUCCEEDED(TKCEMagnify::RegisterEffect(FDirect2DFactory));
  // When registration fails the effect stays null, and DrawPointerEffect then leaves the lens out.
  if (FMagnifyRegistered) FDevice2DContext->CreateEffect(CLSID_CEMagnify, &m_magnifyeffect);
  FFisheyeRegistered = SUCCEEDED(TKCEFisheyelens::RegisterEffect(FDirect2DFactory));
  if (FFisheyeRegistered) FDevice2DContext->CreateEffect(CLSID_CEFisheyelens, &m_fisheyelensffect);
}

void TKFrameComposer::CreateDevices() {
  if (FLayout.Video && pOutputData) {
    // The target is the output buffer itself: what is drawn is the frame, without a copy.
    QImage target(pOutputData, FLayout.VideoWidth, FLayout.VideoHeight, FLayout.VideoWidth * 4, QImage::Format_RGB32);
    FTargetBitmap = std::make_shared<TD2DBitmap>(
        target, Props(D2D1_ALPHA_MODE_IGNORE, D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW));
    FDevice2DContext->SetTarget(FTargetBitmap);
  }
  const D2D1_BITMAP_PROPERTIES1 frame = Props(D2D1_ALPHA_MODE_IGNORE, D2D1_BITMAP_OPTIONS_TARGET);
  if (FLayout.Screen) {
    FScreenBlock = TScreenPicture::Allocate(FData.ScreenWidth, FData.ScreenHeight);
    FScreenOpaque = false;
    // The bitmap looks directly at the block's memory, so pixels written through ScreenPixels are
    // drawn without an upload.
    const QImage view(FScreenBlock.Data(), FData.ScreenWidth, FData.ScreenHeight, FData.ScreenWidth * 4,
                      QImage::Format_RGB32);
    FScreenBitmap = std::make_shared<TD2DBitmap>(view, frame);
  }
  // Kept at the camera's own size; scaling to its place in the output happens while drawing.
  if (FLayout.Camera)
    FCameraBitmap =
        FDevice2DContext->CreateBitmap({uint32_t(FData.CameraWidth), uint32_t(FData.CameraHeight)}, nullptr, 0, frame);
}

void TKFrameComposer::CreateCameraObjects() {
  // The circle of a camera-only recording fills the square output; the others the camera's area.
  const int32_t side = std::min(FLayout.CameraW, FLayout.CameraH);
  const bool circle = CameraMaskOf(FData.CameraMask) == TKCameraMask::Circle;
  m_camerageom = CameraMaskGeometry(*FDirect2DFactory, FData.CameraMask, circle ? side : FLayout.CameraW,
                                    circle ? side : FLayout.CameraH);
  m_opacitybrush = FDevice2DContext->CreateSolidColorBrush(
      ColorOf(FData.OutputBkColor, CameraOpacityPercent(FData.CameraOpacity) / 100.f));
  m_cameralayer = FDevice2DContext->CreateLayer();
  m_cameralayerp = D2D1_LAYER_PARAMETERS1();
  // The layer applies the outline and the opacity to everything drawn between PushLayer and
  // PopLayer, background and border included. Of the opacity brush only the alpha counts, not its
  // colour.
  m_cameralayerp.geometricMask = m_camerageom;
  m_cameralayerp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
  m_cameralayerp.opacity = 1;
  m_cameralayerp.opacityBrush = m_opacitybrush;
  if (FData.CameraBorderWidth > 0)
    m_camerabrush = FDevice2DContext->CreateSolidColorBrush(ColorOf(FData.CameraBorderColor, 1));

  const float scale = float(CameraScaleFactor(FData.CameraScale));
  // Only the keyed camera needs a scale: it is drawn as an effect's output at its natural size,
  // while the unkeyed one is stretched into a destination rectangle.
  const D2D1_MATRIX_3X2_F S =
      FData.CameraChroma ? D2D1_MATRIX_3X2_F::Scale(scale, scale) : D2D1_MATRIX_3X2_F::Identity();
  // Mirrors about the middle of the whole output, not of the camera: in a video 640 wide, x = 100
  // goes to 540.
  const D2D1_MATRIX_3X2_F H =
      FData.CameraFlipH ? D2D1_MATRIX_3X2_F{-1, 0, 0, 1, float(FLayout.VideoWidth), 0} : D2D1_MATRIX_3X2_F::Identity();
  const D2D1_MATRIX_3X2_F V =
      FData.CameraFlipV ? D2D1_MATRIX_3X2_F{1, 0, 0, -1, 0, float(FLayout.VideoHeight)} : D2D1_MATRIX_3X2_F::Identity();
  // Direct2D multiplies row vectors, so the leftmost matrix acts first: scale, then mirror.
  m_cameramatrix = S * H * V;

  FChromaRegistered = SUCCEEDED(TKCEChromakey::RegisterEffect(FDirect2DFactory));
  if (FChromaRegistered) FDevice2DContext->CreateEffect(CLSID_CEChromakey, &m_chromekeyeffect);
  // Without the key effect DrawCamera falls back to the destination rectangle, which scales by
  // itself; keeping the scale here would apply it twice.
  if (!m_chromekeyeffect) m_cameramatrix = H * V;
  m_blureffect = FDevice2DContext->CreateEffect(CLSID_D2D1GaussianBlur);
  // Has to come after the blur effect is created, because a still background is blurred during
  // loading.
  if (FData.CameraBack) LoadBackground();
}

// When the file is missing or cannot be read, both background bitmaps stay null and the keyed
// camera is drawn with nothing behind it.
void TKFrameComposer::LoadBackground() {
  m_videofile = false;
  FBackBitmap = nullptr;
  FBackImage = nullptr;
  const QString file = FData.CameraBackFile;
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  if (IsStillBackgroundFile(file))
    LoadBackgroundImage(file);
  else
    LoadBackgroundVideo(file);
}

void TKFrameComposer::LoadBackgroundImage(const QString& AFile) {
  const QImage image = ReadFirstImage(AFile);
  if (image.isNull()) return;
  FBackBitmap = FDevice2DContext->CreateBitmapFromImage(image);
  // Without an output target the fitted copy is not made; FBackBitmap alone remains.
  if (!FBackBitmap || !FTargetBitmap) return;
  // A still background is fitted and blurred once, into a picture of the output's size.
  ID2D1Bitmap fitted =
      FDevice2DContext->CreateBitmap({uint32_t(FLayout.VideoWidth), uint32_t(FLayout.VideoHeight)}, nullptr, 0,
                                     Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_TARGET));
  if (!fitted) return;
  FDevice2DContext->SetTarget(fitted);
  FDevice2DContext->BeginDraw();
  // Starts transparent, so that a background smaller than the output leaves the frame visible
  // around it.
  FDevice2DContext->Clear({0, 0, 0, 0});
  // FBackImage is still null here, which sends DrawBackground down its fit-and-blur path. It may
  // be set only after this drawing, or the cached picture would be drawn instead.
  DrawBackground(0);
  FDevice2DContext->EndDraw();
  // Put the output back as the target, or later frames would be drawn into the fitted picture.
  FDevice2DContext->SetTarget(FTargetBitmap);
  FDevice2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  FBackImage = fitted;
}

void TKFrameComposer::LoadBackgroundVideo(const QString& AFile) {
  m_videoreaderex.reset();
  try {
    auto reader = std::make_unique<TVideoReaderEx>(AFile);
    // The local reader is destroyed on these early returns, so a video that cannot be used leaves
    // no member set.
    if (!reader->IsValid() || reader->GetWidth() <= 0 || reader->GetHeight() <= 0) return;
    FBackBitmap = FDevice2DContext->CreateBitmap({uint32_t(reader->GetWidth()), uint32_t(reader->GetHeight())}, nullptr,
                                                 0, Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_TARGET));
    if (!FBackBitmap) return;
    // The reader must be in its member before the first frame is fetched, since
    // UpdateBackgroundFrame returns at once without it. If that fetch throws, the handler clears
    // reader, bitmap and flag together.
    m_videoreaderex = std::move(reader);
    m_videofile = true;
    UpdateBackgroundFrame(0);
  } catch (...) {
    m_videoreaderex.reset();
    FBackBitmap = nullptr;
    m_videofile = false;
  }
}

void TKFrameComposer::LoadLogo() {
  if (!FData.Logo || !FDevice2DContext) return;
  try {
    const QImage image = ReadFirstImage(FData.LogoFileName);
    // A logo that cannot be read leaves FLogoBitmap null and the recording goes on without it;
    // ScreenCanBeBase tests the bitmap, not the option.
    if (!image.isNull()) FLogoBitmap = FDevice2DContext->CreateBitmapFromImage(image);
  } catch (...) {
    FLogoBitmap = nullptr;
  }
}

// Lets go of the screen view before its block, and unregisters the effects while the factory is
// still there. A second call finds null members and cleared flags, so the destructor may follow an
// explicit call.
void TKFrameComposer::FreeGraphics() {
  FTargetBitmap = nullptr;
  FScreenBitmap = nullptr;
  FScreenBlock.Reset();
  FCameraBitmap = nullptr;
  FCursorBitmap = nullptr;
  FLogoBitmap = nullptr;
  FBackBitmap = nullptr;
  FBackImage = nullptr;
  m_videoreaderex.reset();
  m_videofile = false;
  if (FDirect2DFactory) {
    if (FChromaRegistered) FDirect2DFactory->UnregisterEffect(CLSID_CEChromakey);
    if (FMagnifyRegistered) FDirect2DFactory->UnregisterEffect(CLSID_CEMagnify);
    if (FFisheyeRegistered) FDirect2DFactory->UnregisterEffect(CLSID_CEFisheyelens);
  }
  FChromaRegistered = FMagnifyRegistered = FFisheyeRegistered = false;
  m_chromekeyeffect = nullptr;
  m_blureffect = nullptr;
  m_magnifyeffect = nullptr;
  m_fisheyelensffect = nullptr;
  m_camerabrush = nullptr;
  m_camerageom = nullptr;
  m_cameralayer = nullptr;
  m_cameralayerp = D2D1_LAYER_PARAMETERS1();
  m_opacitybrush = nullptr;
  FDevice2DContext = nullptr;
  FDirect2DFactory = nullptr;
}

// Asks ClickRingOf with the same values that DrawClickRing uses, so the answer agrees with what is
// drawn.
bool TKFrameComposer::RingShows(int32_t t, const TKCursorFrame& ACursor) const {
  return (FData.LeftClick &&
          ClickRingOf(t, ACursor.LastLeft.Time, FData.LEOpacity, FData.LESize, FData.LEThickness, FData.LEDuration)
              .Visible) ||
         (FData.RightClick &&
          ClickRingOf(t, ACursor.LastRight.Time, FData.REOpacity, FData.RESize, FData.REThickness, FData.REDuration)
              .Visible);
}

namespace {

// Time and position are what a click ring is drawn from, so records equal in these give the same
// ring.
bool SameRecord(const TCursorRecord& A, const TCursorRecord& B) {
  return A.Time == B.Time && A.Position.X == B.Position.X && A.Position.Y == B.Position.Y;
}

// The pointer draws the same picture for both.
bool SamePointer(const TKCursorFrame& A, const TKCursorFrame& B) {
  if (A.HasPosition != B.HasPosition) return false;
  // Without a position no pointer is drawn, so differences in shape do not matter.
  if (!A.HasPosition) return true;
  const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX &a = A.Pointer, &b = B.Pointer;
  return A.Cursor.Position.X == B.Cursor.Position.X && A.Cursor.Position.Y == B.Cursor.Position.Y &&
         a.Width == b.Width && a.Height == b.Height && a.Pitch == b.Pitch && a.HotSpot.X == b.HotSpot.X &&
         a.HotSpot.Y == b.HotSpot.Y && a.PointerShapeBuffer == b.PointerShapeBuffer;
}

}  // namespace

// True when the screen's pixels can be the frame unchanged: same size as the output, and neither a
// camera nor a loaded logo on top.
bool TKFrameComposer::ScreenCanBeBase() const {
  return FLayout.Screen && FScreenBitmap && !FLayout.Camera && !FLogoBitmap &&
         FLayout.VideoWidth == FData.ScreenWidth && FLayout.VideoHeight == FData.ScreenHeight;
}

// Gives the part of the output that the pointer effect, the pointer and the rings can touch, as
// the rectangle around them all; W is 0 when there is none. It has to cover whatever ComposeFrame
// draws over the screen, as anything outside is clipped away.
TKPart TKFrameComposer::OverScreen(int32_t t, const TKCursorFrame& ACursor) const {
  // The bounds start inside out, so the first rectangle added replaces them, and if none is added
  // the test below sees an empty area.
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  auto add = [&](float ALeft, float ATop, float ARight, float ABottom) {
    left = std::min(left, ALeft);
    top = std::min(top, ATop);
    right = std::max(right, ARight);
    bottom = std::max(bottom, ABottom);
  };
  if (ACursor.HasPosition) {
    const float x = float(ACursor.Cursor.Position.X), y = float(ACursor.Cursor.Position.Y);
    // The extra pixel matches the square that DrawPointerEffect redraws around a lens.
    if (FData.CursorEffect) add(x - FData.CESize - 1, y - FData.CESize - 1, x + FData.CESize + 1, y + FData.CESize + 1);
    const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& shape = ACursor.Pointer;
    if (FData.ShowCursor && shape.Width > 0 && shape.Height > 0) {
      const D2D1_RECT_F r = PointerRectOf(ACursor.Cursor.Position.X, ACursor.Cursor.Position.Y, shape.HotSpot,
                                          shape.Width, shape.Height, FData.ScaleCursor);
      // Ordering the edges keeps the bounds right even if the scale has turned the rectangle over.
      add(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom));
    }
  }
  auto ring = [&](bool AOn, const TCursorRecord& AClick, float AOpacity, float ASize, float AThickness,
                  float ADuration) {
    if (!AOn) return;
    const TKClickRing r = ClickRingOf(t, AClick.Time, AOpacity, ASize, AThickness, ADuration);
    if (r.Visible)
      add(AClick.Position.X - r.Radius, AClick.Position.Y - r.Radius, AClick.Position.X + r.Radius,
          AClick.Position.Y + r.Radius);
  };
  ring(FData.LeftClick, ACursor.LastLeft, FData.LEOpacity, FData.LESize, FData.LEThickness, FData.LEDuration);
  ring(FData.RightClick, ACursor.LastRight, FData.REOpacity, FData.RESize, FData.REThickness, FData.REDuration);
  TKPart part;
  if (!(right > left && bottom > top)) return part;
  // Two pixels more on every side for the smoothing filters, then whole blocks of the 4:2:0 kernel.
  const int w = FLayout.VideoWidth, h = FLayout.VideoHeight;
  const int x0 = std::clamp(int(std::floor(left)) - 2, 0, w), x1 = std::clamp(int(std::ceil(right)) + 2, 0, w);
  const int y0 = std::clamp(int(std::floor(top)) - 2, 0, h), y1 = std::clamp(int(std::ceil(bottom)) + 2, 0, h);
  if (x1 <= x0 || y1 <= y0) return part;
  // Start rounds down and end rounds up, 16 across and 2 down, the end limited to the picture.
  // Columns 37 to 70 become 32 to 80 (W 48), rows 21 to 45 become 20 to 46 (H 26).
  part.X = x0 / 16 * 16;
  part.Y = y0 / 2 * 2;
  part.W = std::min(w, (x1 + 15) / 16 * 16) - part.X;
  part.H = std::min(h, (y1 + 1) / 2 * 2) - part.Y;
  return part;
}

// Only answers the question; unlike ComposeOrTakeScreen it leaves the remembered state alone.
bool TKFrameComposer::ScreenAlone(int32_t t, const TKCursorFrame& ACursor) const {
  return ScreenCanBeBase() && OverScreen(t, ACursor).W == 0;
}

// Tells whether the last drawn frame still holds. A ring changes with time, so a visible one
// always means drawing; FDrawnRing forces one more frame after it ends, to wipe it away. A layout
// with a camera is never current.
bool TKFrameComposer::OutputCurrent(const TKCursorFrame& ACursor, bool AScreenChanged, bool ARing) const {
  return (FShown == TFrame::Output || FShown == TFrame::ScreenAndPart) && !AScreenChanged && !ARing && !FDrawnRing &&
         !FLayout.Camera && SamePointer(ACursor, FDrawnCursor) && SameRecord(ACursor.LastLeft, FDrawnCursor.LastLeft) &&
         SameRecord(ACursor.LastRight, FDrawnCursor.LastRight);
}

bool TKFrameComposer::ComposeChangedFrame(int32_t t, const TKCursorFrame& ACursor, bool AScreenChanged) {
  if (!Ready()) return false;
  // Rings are drawn only over a screen, so without one they cannot make a frame differ.
  const bool ring = FLayout.Screen && RingShows(t, ACursor);
  // A frame drawn in part leaves the rest of the output behind: it is drawn whole here.
  if (FShown == TFrame::Output && OutputCurrent(ACursor, AScreenChanged, ring)) return false;
  ComposeFrame(t, ACursor);
  FShown = TFrame::Output;
  FDrawnRing = ring;
  FDrawnCursor = ACursor;
  return true;
}

// Unchanged means the previous answer still holds. Screen means the screen's pixels are the frame
// and the output was not touched. ScreenAndPart means only FPart of the output is drawn and the
// rest comes from the screen. Output means the whole frame is in the output buffer.
TKFrameComposer::TFrame TKFrameComposer::ComposeOrTakeScreen(int32_t t, const TKCursorFrame& ACursor,
                                                             bool AScreenChanged) {
  if (!Ready()) return TFrame::Unchanged;
  if (!ScreenCanBeBase()) return ComposeChangedFrame(t, ACursor, AScreenChanged) ? TFrame::Output : TFrame::Unchanged;
  const TKPart part = OverScreen(t, ACursor);
  if (part.W == 0) {
    if (FShown == TFrame::Screen && !AScreenChanged) return TFrame::Unchanged;
    // The output buffer now lags behind. With FShown set to Screen, OutputCurrent is false and the
    // next frame with something over the screen is drawn anew.
    FShown = TFrame::Screen;
    return TFrame::Screen;
  }
  const bool ring = RingShows(t, ACursor);
  if (OutputCurrent(ACursor, AScreenChanged, ring)) return TFrame::Unchanged;
  FDrawnRing = ring;
  FDrawnCursor = ACursor;
  // Past half the picture, drawing it whole costs about the same.
  if (int64_t(part.W) * part.H * 2 > int64_t(FLayout.VideoWidth) * FLayout.VideoHeight) {
    // For 1920 × 1080 the limit is 1036800 pixels: a part of 1920 × 560 has 1075200 and is drawn
    // whole.
    ComposeFrame(t, ACursor);
    FShown = TFrame::Output;
    return TFrame::Output;
  }
  ComposeFrame(t, ACursor, &part);
  FPart = part;
  FShown = TFrame::ScreenAndPart;
  return TFrame::ScreenAndPart;
}

// Draws from back to front. With AClip only that part of the output changes; the remaining pixels
// keep whatever an earlier frame left there.
void TKFrameComposer::ComposeFrame(int32_t t, const TKCursorFrame& ACursor, const TKPart* AClip) {
  if (!Ready()) return;
  TD2DDeviceContext& C = *FDevice2DContext;
  const D2D1_MATRIX_3X2_F kept = C.GetTransform();
  C.BeginDraw();
  C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
  // Pushed under the identity transform, so the clip is in output pixels.
  if (AClip)
    C.PushAxisAlignedClip({float(AClip->X), float(AClip->Y), float(AClip->X + AClip->W), float(AClip->Y + AClip->H)},
                          D2D1_ANTIALIAS_MODE_ALIASED);
  // The target ignores alpha: the colour shows as it is. The opaque screen covers the whole
  // output, so the colour would only be painted over.
  if (!(FLayout.Screen && FScreenBitmap)) C.Clear(ColorOf(FData.OutputBkColor, 1));
  if (FLayout.Screen && FScreenBitmap) {
    // Comes before the bitmap is drawn, and covers only the part this frame reads.
    MakeScreenOpaque(AClip);
    const D2D1_RECT_F all{0, 0, float(FData.ScreenWidth), float(FData.ScreenHeight)};
    C.DrawBitmap(FScreenBitmap, &all, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
    // The effect comes first because a lens redraws its area from the bare screen bitmap; rings or
    // a pointer drawn earlier would disappear under it.
    if (FData.CursorEffect && ACursor.HasPosition) DrawPointerEffect(ACursor);
    if (FData.LeftClick)
      DrawClickRing(t, ACursor.LastLeft, FData.LEColor, FData.LEOpacity, FData.LESize, FData.LEThickness,
                    FData.LEDuration);
    if (FData.RightClick)
      DrawClickRing(t, ACursor.LastRight, FData.REColor, FData.REOpacity, FData.RESize, FData.REThickness,
                    FData.REDuration);
    if (FData.ShowCursor && ACursor.HasPosition) DrawPointer(ACursor);
  }
  if (FLayout.Camera && FCameraBitmap) DrawCamera(t);
  if (FLogoBitmap) DrawLogo();
  // Direct2D wants each pushed clip popped before EndDraw.
  if (AClip) {
    C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
    C.PopAxisAlignedClip();
  }
  C.EndDraw();
  C.SetTransform(kept);
  // Drawing never copies the target's pixels away from the output buffer; should it ever, the frame
  // is copied back so the output stays the frame.
  const QImage& drawn = FTargetBitmap->Image();
  if (drawn.constBits() != pOutputData)
    std::memcpy(pOutputData, drawn.constBits(), size_t(FLayout.VideoWidth) * FLayout.VideoHeight * 4);
}

// Sets the high byte of every pixel to 0xff, as Format_RGB32 expects, and leaves the colours
// alone. Once the whole screen is done the flag saves the work until ScreenBlockSwapped clears it.
void TKFrameComposer::MakeScreenOpaque(const TKPart* AClip) {
  if (FScreenOpaque || !FScreenBlock.Shared()) return;
  const int w = FScreenBlock.Width(), h = FScreenBlock.Height();
  int x0 = 0, y0 = 0, x1 = w, y1 = h;
  if (AClip) {
    x0 = std::clamp(AClip->X, 0, w);
    y0 = std::clamp(AClip->Y, 0, h);
    // The lower limit is x0, so a clip outside the picture gives an empty range, not a reversed
    // one.
    x1 = std::clamp(AClip->X + AClip->W, x0, w);
    y1 = std::clamp(AClip->Y + AClip->H, y0, h);
  }
  for (int y = y0; y < y1; ++y) {
    // Rows are stepped by the block's own stride, which need not be taken as width × 4.
    auto* __restrict row = reinterpret_cast<uint32_t*>(FScreenBlock.Data() + size_t(y) * FScreenBlock.Stride());
    for (int x = x0; x < x1; ++x) row[x] |= 0xff000000u;
  }
  // After a clipped pass the rest of the block is still undone, so the flag stays false.
  if (!AClip) FScreenOpaque = true;
}

// CEId 1 magnifies, 2 applies the fisheye, and any other value paints a soft coloured disc at the
// pointer.
void TKFrameComposer::DrawPointerEffect(const TKCursorFrame& ACursor) {
  TD2DDeviceContext& C = *FDevice2DContext;
  const D2D1_POINT_2F p{float(ACursor.Cursor.Position.X), float(ACursor.Cursor.Position.Y)};
  const float r = FData.CESize;
  // Outside its circle a lens shows the screen as it is: only the square around it is drawn again.
  const D2D1_RECT_F around{p.x - r - 1, p.y - r - 1, p.x + r + 1, p.y + r + 1};
  const D2D1_POINT_2F origin{0, 0};
  if (FData.CEId == 1 || FData.CEId == 2) {
    const ID2D1Effect& lens = FData.CEId == 1 ? m_magnifyeffect : m_fisheyelensffect;
    if (!lens || !(r > 0)) return;
    lens->SetInput(0, FScreenBitmap);
    if (FData.CEId == 1) {
      // The lens takes the inverse of the zoom: 2 becomes 0.5, and a zoom of 0 counts as 1 to
      // avoid the division.
      lens->SetValue(0, FData.CEZoom != 0 ? 1.f / FData.CEZoom : 1.f);
      lens->SetValue(1, D2D1_VECTOR_2F{p.x, p.y});
      lens->SetValue(2, r);
    } else {
      // Zoom 1 gives strength 0 and zoom 3 gives 0.5.
      lens->SetValue(0, (FData.CEZoom - 1) / 4);
      lens->SetValue(1, D2D1_VECTOR_2F{p.x, p.y});
      lens->SetValue(3, 0.f);
      lens->SetValue(2, r);
    }
    C.DrawImage(lens->GetOutput(), &origin, &around, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                D2D1_COMPOSITE_MODE_SOURCE_OVER);
    return;
  }
  if (!(r > 0)) return;
  // Even colour up to 0.8 of the radius, then a fade to nothing: with a radius of 50 the disc is
  // even to 40.
  const D2D1_GRADIENT_STOP stops[3] = {{0.f, ColorOf(FData.CEColor, FData.CEOpacity)},
                                       {0.8f, ColorOf(FData.CEColor, FData.CEOpacity)},
                                       {1.f, ColorOf(FData.CEColor, 0)}};
  if (ID2D1RadialGradientBrush brush = RadialBrush(C, p, r, stops, 3)) C.FillEllipse({p, r, r}, brush);
}

void TKFrameComposer::DrawClickRing(int32_t t, const TCursorRecord& AClick, TColor AColor, float AOpacity, float ASize,
                                    float AThickness, float ADuration) {
  const TKClickRing ring = ClickRingOf(t, AClick.Time, AOpacity, ASize, AThickness, ADuration);
  if (!ring.Visible) return;
  const D2D1_POINT_2F c{float(AClick.Position.X), float(AClick.Position.Y)};
  // Clear, coloured, coloured, clear: the band lies between the two middle stops with soft edges.
  // Clamping extends the clear first stop over the inside, so the middle of the ring stays open.
  const D2D1_GRADIENT_STOP stops[4] = {{ring.Stops[0], ColorOf(AColor, 0)},
                                       {ring.Stops[1], ColorOf(AColor, ring.Alpha)},
                                       {ring.Stops[2], ColorOf(AColor, ring.Alpha)},
                                       {ring.Stops[3], ColorOf(AColor, 0)}};
  if (ID2D1RadialGradientBrush brush = RadialBrush(*FDevice2DContext, c, ring.Radius, stops, 4))
    FDevice2DContext->FillEllipse({c, ring.Radius, ring.Radius}, brush);
}

void TKFrameComposer::UpdateCursorBitmap(int w, int h) {
  if (w <= 0 || h <= 0) {
    FCursorBitmap = nullptr;
    return;
  }
  // The bitmap is reused while the size stays the same; DrawPointer overwrites its pixels each
  // time.
  if (FCursorBitmap && FCursorBitmap->GetPixelSize().width == uint32_t(w) &&
      FCursorBitmap->GetPixelSize().height == uint32_t(h))
    return;
  FCursorBitmap = FDevice2DContext->CreateBitmap({uint32_t(w), uint32_t(h)}, nullptr, 0,
                                                 Props(D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_TARGET));
}

void TKFrameComposer::DrawPointer(const TKCursorFrame& ACursor) {
  const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& shape = ACursor.Pointer;
  const int64_t w = shape.Width, h = shape.Height;
  // An empty shape or one above 1024 on a side is not drawn. The limit also keeps the sizes within
  // int for the casts below.
  if (w == 0 || h == 0 || w > 1024 || h > 1024) return;
  // The shape came from another thread's store: its pixels must really be there.
  const int64_t pitch = shape.Pitch >= w * 4 ? shape.Pitch : w * 4;
  // The last row needs only its pixels, not a full pitch: 32 × 32 with pitch 256 needs 256 × 31 +
  // 128 = 8064 bytes. A pitch too small for a row was replaced by w × 4 above.
  if (shape.PointerShapeBuffer.size() < pitch * (h - 1) + w * 4) return;
  UpdateCursorBitmap(int(w), int(h));
  if (!FCursorBitmap) return;
  FCursorBitmap->CopyFromMemory(nullptr, shape.PointerShapeBuffer.constData(), uint32_t(pitch));
  const D2D1_RECT_F dest = PointerRectOf(ACursor.Cursor.Position.X, ACursor.Cursor.Position.Y, shape.HotSpot,
                                         uint32_t(w), uint32_t(h), FData.ScaleCursor);
  FDevice2DContext->DrawBitmap(FCursorBitmap, &dest, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
}

// Two ways to draw: the plain camera is stretched into its rectangle, the keyed one is drawn over
// the background through the effect. Mask, opacity and border are common to both.
void TKFrameComposer::DrawCamera(int32_t t) {
  TD2DDeviceContext& C = *FDevice2DContext;
  C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
  C.PushLayer(m_cameralayerp, m_cameralayer);
  if (!FData.CameraChroma || !m_chromekeyeffect) {
    C.SetTransform(m_cameramatrix);
    const D2D1_RECT_F dest{float(FLayout.CameraX), float(FLayout.CameraY), float(FLayout.CameraX + FLayout.CameraW),
                           float(FLayout.CameraY + FLayout.CameraH)};
    C.DrawBitmap(FCameraBitmap, &dest, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
  } else {
    // Only keyed-out pixels let a background through, so it is drawn only here. It changes the
    // transform, which is why the camera's own is set afterwards.
    if (FData.CameraBack && FBackBitmap) DrawBackground(t);
    m_chromekeyeffect->SetInput(0, FCameraBitmap);
    SetChromaKeyValues(*m_chromekeyeffect, FData.CameraChTol, FData.CameraChColor);
    // The same place as the unkeyed camera: the offset turns with a mirrored axis.
    const float tx = FData.CameraFlipH ? -float(FLayout.CameraX) : float(FLayout.CameraX);
    const float ty = FData.CameraFlipV ? -float(FLayout.CameraY) : float(FLayout.CameraY);
    // The offset acts after the mirroring. In a video 640 wide with CameraX 20 the camera's left
    // edge lands at 640 - 20 = 620, just where the mirrored rectangle puts it.
    C.SetTransform(m_cameramatrix * D2D1_MATRIX_3X2_F::Translation(tx, ty));
    const D2D1_POINT_2F origin{0, 0};
    C.DrawImage(m_chromekeyeffect->GetOutput(), &origin, nullptr, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }
  C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
  // The stroke is centred on the outline and the layer's mask cuts off its outer half, so it is
  // drawn twice as wide: a border of 3 is a stroke of 6. It needs the identity transform, as the
  // outline itself is not mirrored.
  if (FData.CameraBorderWidth > 0 && m_camerabrush && m_camerageom)
    C.DrawGeometry(m_camerageom, m_camerabrush, 2.f * FData.CameraBorderWidth);
  C.PopLayer();
}

void TKFrameComposer::DrawBackground(int32_t t) {
  TD2DDeviceContext& C = *FDevice2DContext;
  if (FBackImage) {
    C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
    const D2D1_POINT_2F origin{0, 0};
    // The cached picture already has the output's size, so it is copied pixel for pixel without
    // smoothing.
    C.DrawImage(FBackImage, &origin, nullptr, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                D2D1_COMPOSITE_MODE_SOURCE_OVER);
    return;
  }
  // A video cannot be cached like a still: each call fetches the frame for t, then fits and blurs
  // it again.
  if (m_videofile) UpdateBackgroundFrame(t);
  DrawCameraBackground(C, FBackBitmap, FData.CameraBackScaleMode, FData.CameraBackBlur, m_blureffect,
                       FLayout.VideoWidth, FLayout.VideoHeight);
}

// Overwrites the pixels of FBackBitmap in place. The bitmap was created with the reader's width
// and height, which the decoded frame relies on.
void TKFrameComposer::UpdateBackgroundFrame(int32_t t) {
  if (!m_videoreaderex || !FBackBitmap) return;
  const int32_t at = BackgroundVideoTime(t, m_videoreaderex->GetDurationMs());
  // Decoded frames are opaque: the bitmap's rows (width × 4 bytes) take them as they are.
  m_videoreaderex->GetFrame(at, FBackBitmap->Image().bits());
}

// Expects a loaded logo, which ComposeFrame checks. Drawn last and under the identity transform,
// it lies over the camera and is not mirrored with it.
void TKFrameComposer::DrawLogo() {
  const D2D1_SIZE_U size = FLogoBitmap->GetPixelSize();
  const TKLogoPlacement p =
      PlaceLogo(FData, FLayout.VideoWidth, FLayout.VideoHeight, int32_t(size.width), int32_t(size.height));
  const float opacity = float(LogoOpacityValue(FData.LogoOpacity));
  FDevice2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  const D2D1_RECT_F dest{float(p.X), float(p.Y), float(p.X + p.Width), float(p.Y + p.Height)};
  FDevice2DContext->DrawBitmap(FLogoBitmap, &dest, opacity, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
}
