#pragma once
// What the webcam preview shows: the latest camera frame drawn on the shared drawing context into a
// premultiplied picture of the window's size. In a direct recording the picture is the camera
// overlay as the screen capture records it (mask, border, flips, opacity, chroma key over a
// replacement background); in a project recording it is the plain camera.
//
// Main thread only: it draws on the shared context and leaves it with the target and transform it
// found.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>

#include "platform/d2d/D2DContext.h"
#include "recorder/UKCameraOverlaySource.h"

class TVideoReaderEx;

// The recorder's side of a paint.
struct TKPreviewPaintState {
  bool Direct = false;    // a direct recording: the window is the overlay
  bool ScreenOn = true;   // the Screen source is on
  TColor VideoBackColor = 0;  // under the camera when the screen is not recorded
};

class TKPreviewCameraPainter {
public:
  // AContext: the context to draw on (the shared one in the program); its factory must have the
  // chroma-key effect registered for the key to be drawn.
  explicit TKPreviewCameraPainter(ID2D1DeviceContext AContext);
  ~TKPreviewCameraPainter();
  TKPreviewCameraPainter(const TKPreviewCameraPainter&) = delete;
  TKPreviewCameraPainter& operator=(const TKPreviewCameraPainter&) = delete;

  // Makes the target and the picture anew when the size changed; false when they cannot be made.
  bool CreateBitmaps(int W, int H);
  // Renders ACamera (top row first) into the picture; false, leaving the picture as it was,
  // without a frame or a target.
  bool PaintCamera(const QImage& ACamera, const TKCameraOverlayValues& V, const TKPreviewPaintState& S);
  // The window's pixels, premultiplied, top row first.
  const QImage& Picture() const { return m_bitmapimg; }

  // Loads the background the first time a file name is seen, or moves a background video to the
  // frame of the time elapsed since it was opened.
  void LoadBackground(const QString& ABackFile);
  // Lets go of the background: picture, file name, video reader and its frame.
  void CleanUpBackgroundMemory();

  bool HasBackground() const { return FBackBitmap != nullptr; }
  bool BackgroundIsVideo() const { return videoreaderex != nullptr; }
  QString BackFile() const { return FBackFile; }
  bool HasChromaKey() const { return chromekeyeffect != nullptr; }
  bool HasContext() const { return FContext != nullptr; }

private:
  void LoadBackgroundImage(const QString& AFile);
  void OpenBackgroundVideo(const QString& AFile);
  void NextBackgroundFrame();
  void DrawBackground(TD2DDeviceContext& C, const TKCameraOverlayValues& V, int W, int H);

  ID2D1DeviceContext FContext;
  ID2D1Effect chromekeyeffect;
  ID2D1Effect blureffect;
  ID2D1Bitmap FTargetBitmap;
  QImage m_bitmapimg;
  ID2D1Bitmap FBackBitmap;
  QString FBackFile;
  std::unique_ptr<TVideoReaderEx> videoreaderex;
  int64_t videostarttime = 0;
  // A picture that failed to load is tried again only once the file changed.
  QString FFailedFile;
  QDateTime FFailedTime;
  int64_t FFailedSize = -1;
  // The still background as drawn (fitted, blurred) on the window's size, and what it was made of.
  ID2D1Bitmap FBackCache;
  struct TCacheKey {
    const void* Source = nullptr;
    int W = 0, H = 0, Fit = 0, Blur = 0;
    bool operator==(const TCacheKey&) const = default;
  } FBackCacheKey;
};
