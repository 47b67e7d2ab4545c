/*
 * Turns camera overlay settings into drawing values and draws the picture behind a keyed camera.
 * Colours, mask outlines and key values are plain conversions that keep no state.
 * DrawCameraBackground asks PlaceBackground for the rectangle and scales, then draws either
 * straight into that rectangle or through the blur effect under a scaling transform.
 */
#include "recording/UKCameraOverlay.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "platform/d2d/D2DEffect.h"
#include "recording/UKVideoRecorderOptions.h"

D2D1_COLOR_F CameraColorOf(TColor AColor, float AAlpha) {
  return {float(AColor & 0xFF) / 255.f, float((AColor >> 8) & 0xFF) / 255.f, float((AColor >> 16) & 0xFF) / 255.f,
          AAlpha};
}

ID2D1Geometry CameraMaskGeometry(const TD2DFactory& AFactory, int32_t AMask, int32_t W, int32_t H) {
  const float w = float(W), h = float(H);
  const int32_t side = std::min(W, H);
  switch (CameraMaskOf(AMask)) {
    case TKCameraMask::Rectangle:
      return AFactory.CreateRectangleGeometry({0, 0, w, h});
    case TKCameraMask::RoundedRectangle: {
      // The division is between integers: a 250 × 187 picture gets corners of 18, not 18.7.
      const float radius = float(side / 10);
      return AFactory.CreateRoundedRectangleGeometry({{0, 0, w, h}, radius, radius});
    }
    case TKCameraMask::Ellipse:
      return AFactory.CreateEllipseGeometry({{w / 2, h / 2}, w / 2, h / 2});
    case TKCameraMask::Circle:
      return AFactory.CreateEllipseGeometry({{w / 2, h / 2}, side / 2.f, side / 2.f});
    case TKCameraMask::NoOutline:
      break;
  }
  return nullptr;
}

void SetChromaKeyValues(TD2DEffect& AEffect, int32_t ATolerancePercent, TColor AKeyColor) {
  // The effect takes the tolerance on the 0 to 255 scale of the colour bytes: 20 percent becomes
  // 51.
  AEffect.SetValue(0, float(ATolerancePercent) * 255.f / 100.f);
  AEffect.SetValue(1, float(AKeyColor & 0xFF));
  AEffect.SetValue(2, float((AKeyColor >> 8) & 0xFF));
  AEffect.SetValue(3, float((AKeyColor >> 16) & 0xFF));
  AEffect.SetValue(4, 0.f);
}

bool IsStillBackgroundFile(const QString& AFileName) {
  const QString ext = QFileInfo(AFileName).suffix().toLower();
  return ext == QLatin1String("gif") || ext == QLatin1String("png") || ext == QLatin1String("jpg") ||
         ext == QLatin1String("jpeg") || ext == QLatin1String("bmp");
}

TKBackgroundPlacement PlaceBackground(int32_t AScaleMode, int32_t ABackW, int32_t ABackH, int32_t AVideoW,
                                      int32_t AVideoH) {
  TKBackgroundPlacement p;
  p.Width = AVideoW;
  p.Height = AVideoH;
  // A background without a size would divide by zero below; it keeps the whole area and scales of
  // 1.
  const bool sized = ABackW > 0 && ABackH > 0;
  if (sized) {
    p.ScaleX = double(AVideoW) / ABackW;
    p.ScaleY = double(AVideoH) / ABackH;
  }
  const TKBackgroundFit fit = BackgroundFitOf(AScaleMode);
  if (sized && fit == TKBackgroundFit::AspectCenter) {
    p.Width = ABackW;
    p.Height = ABackH;
    p.ScaleX = p.ScaleY = 1;
  } else if (sized && (fit == TKBackgroundFit::AspectFit || fit == TKBackgroundFit::AspectFill)) {
    // The smaller scale shows the whole picture, the larger leaves no gap. For 800 × 600 on 400 ×
    // 400 the scales are 0.5 and 0.667: fit gives 400 × 300 with Top 50, fill gives 533 × 400 with
    // Left -66.
    const double s = fit == TKBackgroundFit::AspectFit ? std::min(p.ScaleX, p.ScaleY) : std::max(p.ScaleX, p.ScaleY);
    p.ScaleX = p.ScaleY = s;
    p.Width = int32_t(std::nearbyint(s * ABackW));
    p.Height = int32_t(std::nearbyint(s * ABackH));
  }
  p.Left = (AVideoW - p.Width) / 2;
  p.Top = (AVideoH - p.Height) / 2;
  return p;
}

int32_t BackgroundVideoTime(int64_t t, int32_t ADurationMs) {
  // The loop divides by the duration: without one there is only the first frame to show.
  if (ADurationMs <= 0) return 0;
  if (t < 0) t = -t;
  // With a duration of 5000, 12500 shows 2500 and 10000 shows 0, while exactly 5000 stays 5000.
  if (t > ADurationMs) t %= ADurationMs;
  return int32_t(t);
}

void DrawCameraBackground(TD2DDeviceContext& C, const ID2D1Bitmap& ABack, int32_t AFit, int32_t ABlur,
                          const ID2D1Effect& ABlurEffect, int32_t W, int32_t H) {
  if (!ABack) return;
  const D2D1_SIZE_U size = ABack->GetPixelSize();
  const TKBackgroundPlacement p = PlaceBackground(AFit, int32_t(size.width), int32_t(size.height), W, H);
  // The blurred path divides by both scales, so a scale that is not above 0 also takes this plain
  // path.
  if (ABlur < 1 || !ABlurEffect || !(p.ScaleX > 0) || !(p.ScaleY > 0)) {
    C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
    const D2D1_RECT_F dest{float(p.Left), float(p.Top), float(p.Left + p.Width), float(p.Top + p.Height)};
    C.DrawBitmap(ABack, &dest, 1, D2D1_INTERPOLATION_MODE_CUBIC);
    return;
  }
  // Blurred at the picture's own size, then scaled: the blur spreads by σ pixels of the picture.
  ABlurEffect->SetInput(0, ABack);
  ABlurEffect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, float(ABlur));
  ABlurEffect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, int32_t(D2D1_BORDER_MODE_HARD));
  C.SetTransform(D2D1_MATRIX_3X2_F::Scale(float(p.ScaleX), float(p.ScaleY)));
  // The transform multiplies the offset too, so it is divided first: Left 50 at scale 0.5 is
  // passed as 100.
  const D2D1_POINT_2F at{float(p.Left / p.ScaleX), float(p.Top / p.ScaleY)};
  C.DrawImage(ABlurEffect->GetOutput(), &at, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  C.SetTransform(D2D1_MATRIX_3X2_F::Identity());
}
