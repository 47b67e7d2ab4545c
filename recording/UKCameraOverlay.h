#pragma once
// How the camera overlay looks, shared by the two places that draw it: the compositor of a direct
// recording (UKComposeFrame) and the webcam preview window of the recorder, which is the overlay
// the screen capture records. Both draw with these helpers so that the preview and the file agree.

#include <QString>
#include <cstdint>

#include "foundation/UKTypes.h"
#include "platform/d2d/D2DContext.h"

// A colour of the settings (red in the low byte) with an alpha; the high byte (a system colour's
// flag) is ignored.
D2D1_COLOR_F CameraColorOf(TColor AColor, float AAlpha);

// The camera's outline on a W × H picture by mask value: 0 the rectangle, 1 the rectangle with
// corners of min(W, H) div 10, 2 the inscribed ellipse, 3 the centred circle of diameter min(W, H).
// Any other value has no outline: null.
ID2D1Geometry CameraMaskGeometry(const TD2DFactory& AFactory, int32_t AMask, int32_t W, int32_t H);

// The key of the chroma-key effect: tolerance in percent of 255, the key colour's three bytes.
void SetChromaKeyValues(TD2DEffect& AEffect, int32_t ATolerancePercent, TColor AKeyColor);

// A background file is a still picture by its extension (gif, png, jpg, jpeg, bmp, in any case);
// any other file is a video.
bool IsStillBackgroundFile(const QString& AFileName);

// Where a camera background of ABackW × ABackH lands on an AVideoW × AVideoH area, by fit mode.
struct TKBackgroundPlacement {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  double ScaleX = 1, ScaleY = 1;
};
TKBackgroundPlacement PlaceBackground(int32_t AScaleMode, int32_t ABackW, int32_t ABackH, int32_t AVideoW,
                                      int32_t AVideoH);

// The time to show of a looping background video of ADurationMs, t ms after it started. A video
// without a duration shows its first frame.
int32_t BackgroundVideoTime(int64_t t, int32_t ADurationMs);

// Draws ABack fitted by AFit on the W × H area at the origin, through ABlurEffect with standard
// deviation ABlur when that is above 0 and the effect exists. Leaves the identity transform.
void DrawCameraBackground(TD2DDeviceContext& C, const ID2D1Bitmap& ABack, int32_t AFit, int32_t ABlur,
                          const ID2D1Effect& ABlurEffect, int32_t W, int32_t H);
