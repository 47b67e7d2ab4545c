// Kept apart from the tests that see the encoder test's table: the camera layer names the video
// subtypes alike.

#include "foundation/UKSettings.h"
#include "recording/UMFWebCamApi.h"

// Stores the camera of that name with its first format, as the settings keep a chosen camera.
void StoreFirstCameraFormat(TKSettings& S, const QString& AName) {
  const TWebCamFormat f = GetWebCamFormats(AName).at(0);
  S.CameraName.Set(AName);
  S.CameraStream = f.Stream;
  S.CameraFPS = f.FPS;
  S.CameraWidth = f.Width;
  S.CameraHeight = f.Height;
  S.CameraSubType = f.SubType;
  S.CameraFormatType = f.FormatType;
}
