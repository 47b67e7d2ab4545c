#pragma once
// The values the camera overlay is drawn with. They come from the settings record; while the video
// recorder settings dialog is shown during a direct recording, it installs itself here and the
// values come from its controls, so that every edit shows at once.

#include <QString>
#include <cstdint>

#include "foundation/UKTypes.h"

struct TKSettings;

struct TKCameraOverlayValues {
  int32_t Mask = 0;      // 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 circle; others none
  int32_t Position = 0;  // 0 custom, 1 top-left, 2 top-right, 3 centre, 4 bottom-left, 5 bottom-right
  int32_t MarginX = 0;
  int32_t MarginY = 0;
  int32_t Scale = 0;  // size index 0 … 9
  int32_t Opacity = 100;
  int32_t BorderWidth = 0;
  TColor BorderColor = 0;
  bool FlipH = false;
  bool FlipV = false;
  bool ChromaKey = false;
  TColor KeyColor = 0;
  int32_t KeyTolerance = 0;  // percent
  bool Background = false;
  QString BackgroundFile;
  int32_t BackgroundFit = 0;  // 0 scale to fill, 1 aspect centre, 2 aspect fit, 3 aspect fill
  int32_t BackgroundBlur = 0;
};

TKCameraOverlayValues CameraOverlayValuesOf(const TKSettings& ASettings);

class IKCameraOverlaySource {
public:
  virtual ~IKCameraOverlaySource() = default;
  // True with AValues filled from live controls; false leaves the settings' values.
  virtual bool LiveOverlayValues(TKCameraOverlayValues& AValues) = 0;
};

// The dialog installs itself once it exists; nullptr takes it away.
void SetCameraOverlaySource(IKCameraOverlaySource* ASource);
// The values to draw with: the live source's in direct mode when it answers, else the settings'.
TKCameraOverlayValues CameraOverlayValues(bool ADirect);
