#pragma once
// Where the webcam preview sits and how large it is: the rules of its size, its place on the
// capture rectangle, whether it may be dragged, and the fit animation's bounds. Pure functions, so
// that each rule is checked by itself.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "foundation/UKTypes.h"

// The user may drag the preview of a project recording, of a direct recording without the screen,
// and of one whose position setting is 0 (custom).
bool PreviewCanMove(bool ADirect, bool AScreenOn, int32_t APosition);

// The size of the preview for a camera format ACameraW × ACameraH (320 × 240 when either is 0 or
// the format is beyond what a picture may be): at most 320 × 240 in project mode; in direct mode
// the scale index's percentage (index outside 0 … 9 counts as 9), or with AScaleToFit the percentage
// that fits the capture rectangle, at most 100.
QSize PreviewSizeOf(bool ADirect, int32_t ACameraW, int32_t ACameraH, int32_t AScaleIndex, bool AScaleToFit,
                    const TRect& ACapture);

// The top-left of a preview of ASize on the capture rectangle r by position preset and margins;
// ACurrent for position 0 and unknown presets. With the circle mask the margins count from the
// circle; with AScaleToFit the preview is centred whatever the preset.
QPoint PreviewPositionOf(const QPoint& ACurrent, const QSize& ASize, const TRect& r, int32_t APosition,
                         int32_t AMarginX, int32_t AMarginY, int32_t AMask, bool AScaleToFit);

// The bounds that fit the camera's proportions (640 × 320 when the format has a 0 side) into the
// capture rectangle, centred, never enlarged.
QRect PreviewFitBoundsOf(int32_t ACameraW, int32_t ACameraH, const TRect& r);

// The bounds at the fit animation's normalised time t between AFrom and ATo.
QRect PreviewAnimatedBounds(const QRect& AFrom, const QRect& ATo, double t);
