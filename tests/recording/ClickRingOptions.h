#pragma once
// The left click's ring the recording tests draw: red, opaque, 20 across, 2 thick, for 300 ms.

#include "recording/UKVideoRecorderOptions.h"

inline void SetClickRing(TKVideoRecorderOptions& AOptions) {
  AOptions.LeftClick = true;
  AOptions.LEColor = 0x0000FF;
  AOptions.LEOpacity = 1;
  AOptions.LESize = 20;
  AOptions.LEThickness = 2;
  AOptions.LEDuration = 300;
}
