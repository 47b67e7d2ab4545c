/*
 * Computes where the camera preview goes and how large it is, from its arguments alone, with no
 * state and no window access. The size has to be settled before the position, because
 * PreviewPositionOf aligns the window by the size it is given. The fit bounds serve as an end
 * point that PreviewAnimatedBounds moves towards.
 */
#include "recorder/UKPreviewCameraGeometry.h"

#include <algorithm>

#include "foundation/UKLimits.h"
#include "foundation/UKMath.h"

namespace {

using limits::kMaxPictureSide;
using limits::kMaxPicturePixels;

constexpr int32_t kPreviewW = 320, kPreviewH = 240;

// A camera format the preview can be made for; anything else (a side of 0, a format from a damaged
// settings record) draws at the design size.
QSize BaseSize(int32_t ACameraW, int32_t ACameraH) {
  // The sides are checked before the product, which is taken in 64 bits so that it cannot
  // overflow.
  if (ACameraW <= 0 || ACameraH <= 0 || ACameraW > kMaxPictureSide || ACameraH > kMaxPictureSide ||
      int64_t(ACameraW) * ACameraH > kMaxPicturePixels)
    return {kPreviewW, kPreviewH};
  return {ACameraW, ACameraH};
}

}  // namespace

// The window is held in place only when all three hold: direct recording, screen source on and a
// preset other than 0.
bool PreviewCanMove(bool ADirect, bool AScreenOn, int32_t APosition) {
  return !ADirect || !AScreenOn || APosition == 0;
}

QSize PreviewSizeOf(bool ADirect, int32_t ACameraW, int32_t ACameraH, int32_t AScaleIndex, bool AScaleToFit,
                    const TRect& ACapture) {
  const QSize base = BaseSize(ACameraW, ACameraH);
  int32_t w = base.width(), h = base.height();
  if (!ADirect) {
    if (w > kPreviewW || h > kPreviewH) {
      // One factor for both sides keeps the proportions: 1280×720 gives min(0.25, 0.33) = 0.25, so
      // 320×180. Smaller formats are not enlarged.
      const float f = std::min(float(kPreviewW) / float(w), float(kPreviewH) / float(h));
      w = int32_t(Trunc(double(w) * f));
      h = int32_t(Trunc(double(h) * f));
    }
    return {w, h};
  }
  int64_t p;
  const int64_t rw = ACapture.Width(), rh = ACapture.Height();
  // Fitting uses whole percents up to 100: 1280×720 in a 1000×600 capture gives 78, so 998×561. An
  // empty capture counts as 100.
  if (AScaleToFit) {
    if (rw <= 0 || rh <= 0)
      p = 100;
    else
      p = std::min<int64_t>(100, Round(std::min(double(rw) / w, double(rh) / h) * 100));
  } else {
    // Index 0 to 9 stands for 10 to 100 percent, and any other index for 100.
    const int32_t i = AScaleIndex >= 0 && AScaleIndex <= 9 ? AScaleIndex : 9;
    p = (int64_t(i) + 1) * 10;
  }
  return {int32_t(int64_t(w) * p / 100), int32_t(int64_t(h) * p / 100)};
}

QPoint PreviewPositionOf(const QPoint& ACurrent, const QSize& ASize, const TRect& r, int32_t APosition,
                         int32_t AMarginX, int32_t AMarginY, int32_t AMask, bool AScaleToFit) {
  const int64_t W = ASize.width(), H = ASize.height();
  int64_t mx = AMarginX, my = AMarginY;
  if (AMask == 3) {
    // The visible circle is smaller than the window: the margins count from the circle.
    const int64_t s = std::min(W, H);
    // For 320×240 the circle is 240 wide and starts 40 pixels in, so a margin of 10 becomes -30
    // and the circle's edge still lands 10 pixels inside.
    mx -= (W - s) / 2;
    my -= (H - s) / 2;
  }
  const int64_t rw = r.Width(), rh = r.Height();
  int64_t left = ACurrent.x(), top = ACurrent.y();
  // A fitted window is centred whatever the preset.
  const int32_t position = AScaleToFit ? 3 : APosition;
  switch (position) {
    case 1:
      left = r.Left + mx;
      top = r.Top + my;
      break;
    case 2:
      left = r.Right - W - mx;
      top = r.Top + my;
      break;
    case 3:
      left = r.Left + (rw - W) / 2;
      top = r.Top + (rh - H) / 2;
      break;
    case 4:
      left = r.Left + mx;
      top = r.Bottom - H - my;
      break;
    case 5:
      left = r.Right - W - mx;
      top = r.Bottom - H - my;
      break;
    // Position 0 and unknown values keep the current place.
    default:
      break;
  }
  // Margins of any size keep the window on the desktop's coordinate range.
  constexpr int64_t kFar = int64_t(1) << 24;
  return {int32_t(std::clamp(left, -kFar, kFar)), int32_t(std::clamp(top, -kFar, kFar))};
}

QRect PreviewFitBoundsOf(int32_t ACameraW, int32_t ACameraH, const TRect& r) {
  int32_t a = ACameraW, b = ACameraH;
  // Without a camera size the bounds take the proportions of 640×320.
  if (a <= 0 || b <= 0) {
    a = 640;
    b = 320;
  }
  const int64_t rw = r.Width(), rh = r.Height();
  float f = 1;
  // Never enlarges; 1280×720 in a 1000×600 capture gives 0.78125, so 1000×562, placed 19 pixels
  // below the top. An empty capture leaves the factor at 1.
  if (rw > 0 && rh > 0) f = std::min(1.f, std::min(float(rw) / float(a), float(rh) / float(b)));
  const int32_t w = int32_t(Trunc(double(a) * f)), h = int32_t(Trunc(double(b) * f));
  return QRect(int32_t(r.Left + (rw - w) / 2), int32_t(r.Top + (rh - h) / 2), w, h);
}

// Interpolates each of the four values separately: a width going from 320 to 640 is 480 at t =
// 0.5. At t = 1 the result is exactly ATo.
QRect PreviewAnimatedBounds(const QRect& AFrom, const QRect& ATo, double t) {
  auto at = [t](int AFromValue, int AToValue) {
    return int(Trunc(AFromValue + double(int64_t(AToValue) - AFromValue) * t));
  };
  return QRect(at(AFrom.x(), ATo.x()), at(AFrom.y(), ATo.y()), at(AFrom.width(), ATo.width()),
               at(AFrom.height(), ATo.height()));
}
