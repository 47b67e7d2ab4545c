/*
 * Supplies the values for drawing the camera overlay, copied from the settings and replaced by
 * those of an installed source in direct mode. A new overlay setting must also be copied in
 * CameraOverlayValuesOf, or it keeps its default.
 */
#include "recorder/UKCameraOverlaySource.h"

#include "foundation/UKSettings.h"

namespace {
// Not owned: whoever installs a source has to take it away before destroying it.
IKCameraOverlaySource* GSource = nullptr;
}

TKCameraOverlayValues CameraOverlayValuesOf(const TKSettings& S) {
  TKCameraOverlayValues v;
  v.Mask = S.CameraOverlayMask;
  v.Position = S.CameraOverlayPosition;
  v.MarginX = S.CameraOverlayMarginX;
  v.MarginY = S.CameraOverlayMarginY;
  v.Scale = S.CameraOverlayScale;
  v.Opacity = S.CameraOverlayOpacity;
  v.BorderWidth = S.CameraOverlayBorderWidth;
  v.BorderColor = S.CameraOverlayBorderColor;
  v.FlipH = S.CameraOverlayFlipH;
  v.FlipV = S.CameraOverlayFlipV;
  v.ChromaKey = S.CameraOverlayChromaKey;
  v.KeyColor = S.CameraOverlayKeyColor;
  v.KeyTolerance = S.CameraOverlayKeyTolerance;
  v.Background = S.CameraOverlayBackground;
  v.BackgroundFile = S.CameraOverlayBackgroundFile.Get();
  v.BackgroundFit = S.CameraOverlayBackgroundFit;
  v.BackgroundBlur = S.CameraOverlayBackgroundBlur;
  return v;
}

void SetCameraOverlaySource(IKCameraOverlaySource* ASource) { GSource = ASource; }

TKCameraOverlayValues CameraOverlayValues(bool ADirect) {
  TKCameraOverlayValues v = CameraOverlayValuesOf(Settings);
  if (ADirect && GSource) {
    // The source fills a copy, so one that changes some fields and then returns false leaves v
    // intact.
    TKCameraOverlayValues live = v;
    if (GSource->LiveOverlayValues(live)) v = live;
  }
  return v;
}
