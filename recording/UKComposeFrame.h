#pragma once
// The picture of a direct recording, one frame at a time, drawn on a drawing-layer factory and
// context of the compositing thread's own: the background colour, the latest screen frame, the
// pointer effect (highlight disc, magnifier or fisheye lens), the expanding click rings, the pointer;
// then, in a layer masked by the camera outline and faded by the camera opacity, the camera's
// background (picture or looping video, blurred once when asked) and the camera frame, keyed by
// colour when asked, with its border; last the logo.
//
// The context draws straight into the output buffer it is given: there is no read-back copy. All of
// it is made, used and freed on one thread.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d2d/D2DContext.h"
#include "platform/screen/ScreenPicture.h"
#include "properties/UCursorReader.h"
#include "recording/UKCameraOverlay.h"
#include "recording/UKVideoRecorderOptions.h"
#include "recording/UKVideoRecorderThread.h"

class TVideoReaderEx;

// What the cursor thread answered for one frame.
struct TKCursorFrame {
  TKCursorFrame() { LastLeft.Time = LastRight.Time = -1; }
  bool HasPosition = false;  // false until the cursor thread holds two samples
  TCursorRecord Cursor;
  TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX Pointer;  // Width 0: no pointer image
  TCursorRecord LastLeft, LastRight;            // Time < 0: no click yet
};

// A click ring at one frame: its outer radius, its alpha and its four gradient stops.
struct TKClickRing {
  bool Visible = false;
  float Radius = 0;  // ρ = r + 2 W
  float Alpha = 0;
  float Stops[4] = {};
};
// The ring of a click made at AClickTime, seen at time t, for colour-less parameters: opacity, final
// size, thickness and life in ms.
TKClickRing ClickRingOf(int32_t t, int32_t AClickTime, float AOpacity, float ASize, float AThickness, float ADuration);

// Where the pointer image lands: the hot spot at (AX, AY), scaled by AScalePercent / 100.
D2D1_RECT_F PointerRectOf(int32_t AX, int32_t AY, const TPoint& AHotSpot, uint32_t AWidth, uint32_t AHeight,
                          float AScalePercent);

// A rectangle of the output in pixels.
struct TKPart {
  int X = 0, Y = 0, W = 0, H = 0;
};

class TKFrameComposer {
public:
  // AOutput: the output frame, layout width × height × 4 bytes, which the context draws into.
  TKFrameComposer(const TKVideoRecorderOptions& AData, const TKVideoLayout& ALayout, uint8_t* AOutput);
  ~TKFrameComposer();
  TKFrameComposer(const TKFrameComposer&) = delete;
  TKFrameComposer& operator=(const TKFrameComposer&) = delete;

  // Makes every drawing object; call once, on the thread that composes.
  void InitGraphics();
  // Releases them (also done by the destructor).
  void FreeGraphics();
  // True when frames can be drawn (a picture and a context with its target).
  bool Ready() const;

  // Where the latest screen (capture size) and camera (frame size) pictures go, rows of width × 4
  // bytes; nullptr without that source.
  uint8_t* ScreenPixels();
  uint8_t* CameraPixels();
  // The screen picture's block itself (capture size × 4 bytes), for a slot to swap with instead of
  // copying into it; call ScreenBlockSwapped after. nullptr without the screen source.
  TScreenPicture* ScreenBlock();
  void ScreenBlockSwapped();

  // Draws the frame of recording time t into the output; with AClip, only that rectangle of it.
  void ComposeFrame(int32_t t, const TKCursorFrame& ACursor, const TKPart* AClip = nullptr);
  // The same, unless the output already shows that picture: the screen did not change
  // (AScreenChanged false), nor the pointer, and nothing moves by itself (a click ring, the camera).
  // True when it drew.
  bool ComposeChangedFrame(int32_t t, const TKCursorFrame& ACursor, bool AScreenChanged);

  // What a frame is made of.
  enum class TFrame {
    Unchanged,      // the picture of the last frame
    Output,         // the output, drawn
    Screen,         // the screen picture as it is (ScreenPixels): nothing goes over it
    ScreenAndPart,  // the screen picture, and within DrawnPart the output, drawn there only
  };
  // ComposeChangedFrame, except where no camera or logo is drawn and the output has the screen's
  // size: a frame with nothing over the screen (no pointer, effect or click ring) is not drawn at
  // all, its picture is the screen's own block, which holds the same colours as the output would;
  // a frame with the pointer, effect or rings over a small part of it is drawn there only, in whole
  // blocks of 16 columns and pairs of rows.
  TFrame ComposeOrTakeScreen(int32_t t, const TKCursorFrame& ACursor, bool AScreenChanged);
  // Nothing is drawn over the screen at t.
  bool ScreenAlone(int32_t t, const TKCursorFrame& ACursor) const;
  // The rectangle of the output a ScreenAndPart frame drew.
  const TKPart& DrawnPart() const { return FPart; }

  bool HasLogo() const { return FLogoBitmap != nullptr; }
  bool HasBackground() const { return FBackBitmap != nullptr; }
  bool BackgroundIsVideo() const { return m_videofile; }
  bool HasChromaKey() const { return m_chromekeyeffect != nullptr; }

private:
  void CreateDevices();
  void CreateCameraObjects();
  void LoadBackground();
  void LoadBackgroundImage(const QString& AFile);
  void LoadBackgroundVideo(const QString& AFile);
  void LoadLogo();
  void DrawPointerEffect(const TKCursorFrame& ACursor);
  void DrawClickRing(int32_t t, const TCursorRecord& AClick, TColor AColor, float AOpacity, float ASize,
                     float AThickness, float ADuration);
  void DrawPointer(const TKCursorFrame& ACursor);
  void UpdateCursorBitmap(int w, int h);
  void DrawCamera(int32_t t);
  void DrawBackground(int32_t t);
  void UpdateBackgroundFrame(int32_t t);
  void DrawLogo();
  // A click ring of ACursor shows at t.
  bool RingShows(int32_t t, const TKCursorFrame& ACursor) const;
  // No camera or logo, and the output of the screen's size: the screen may be the frame's base.
  bool ScreenCanBeBase() const;
  // The part of the output what goes over the screen at t covers, in whole blocks; W 0: none.
  TKPart OverScreen(int32_t t, const TKCursorFrame& ACursor) const;
  // The output already shows the picture of t (drawn whole or in part, not the screen alone).
  bool OutputCurrent(const TKCursorFrame& ACursor, bool AScreenChanged, bool ARing) const;

  const TKVideoRecorderOptions FData;
  const TKVideoLayout FLayout;
  uint8_t* const pOutputData;

  ID2D1Factory FDirect2DFactory;
  ID2D1DeviceContext FDevice2DContext;
  ID2D1Bitmap FTargetBitmap;
  ID2D1Bitmap FScreenBitmap;
  ID2D1Bitmap FCursorBitmap;
  ID2D1Bitmap FCameraBitmap;
  ID2D1Bitmap FLogoBitmap;
  ID2D1Bitmap FBackBitmap;
  // The background as drawn: the blurred picture, made once for a still background.
  ID2D1Image FBackImage;
  D2D1_MATRIX_3X2_F m_cameramatrix;
  ID2D1SolidColorBrush m_camerabrush;
  ID2D1Geometry m_camerageom;
  ID2D1Layer m_cameralayer;
  D2D1_LAYER_PARAMETERS1 m_cameralayerp;
  ID2D1SolidColorBrush m_opacitybrush;
  std::unique_ptr<TVideoReaderEx> m_videoreaderex;
  bool m_videofile = false;
  ID2D1Effect m_chromekeyeffect;
  ID2D1Effect m_blureffect;
  ID2D1Effect m_magnifyeffect;
  ID2D1Effect m_fisheyelensffect;
  bool FChromaRegistered = false, FMagnifyRegistered = false, FFisheyeRegistered = false;
  // Drawing reads the screen as opaque; a shared picture holds the server's fourth byte, which is
  // made opaque where a frame draws, once per picture when drawn whole.
  void MakeScreenOpaque(const TKPart* AClip);

  // The screen picture; FScreenBitmap draws from it.
  TScreenPicture FScreenBlock;
  bool FScreenOpaque = false;  // every fourth byte of the screen picture is 255
  // What the last frame was, for ComposeChangedFrame.
  TFrame FShown = TFrame::Unchanged;  // Unchanged: nothing yet
  TKPart FPart;
  bool FDrawnRing = false;
  TKCursorFrame FDrawnCursor;
};
