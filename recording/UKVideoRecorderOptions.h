#pragma once
// The description of one direct recording: which sources are composed, how the pointer, its clicks,
// the camera, its background and the logo look, and what is written. The recorder panel fills it from
// the settings; the live compositing recorder copies it and composes every frame from it.
//
// Every field starts at zero, false or empty; the panel sets them all.
// Several fields are indexes into small tables; the helpers below turn them into what they stand for,
// with the answer for values outside the table.

#include <QString>
#include <cstdint>

#include "foundation/UKTypes.h"

struct TKVideoRecorderOptions {
  bool RecordScreen = false;
  int32_t ScreenWidth = 0;   // with the screen on, the output width
  int32_t ScreenHeight = 0;  // with the screen on, the output height
  bool ShowCursor = false;
  float ScaleCursor = 0;  // percent
  bool CursorEffect = false;
  int32_t CEId = 0;  // 1 magnify, 2 fisheye lens, other values the highlight disc
  TColor CEColor = 0;
  float CEOpacity = 0;  // 0 … 1
  float CESize = 0;     // radius in pixels
  float CEZoom = 0;
  bool LeftClick = false;
  TColor LEColor = 0;
  float LEOpacity = 0;  // peak, 0 … 1
  float LESize = 0;     // final radius in pixels
  float LEThickness = 0;
  float LEDuration = 0;  // ms; 0 or less draws no ring
  bool RightClick = false;
  TColor REColor = 0;
  float REOpacity = 0;
  float RESize = 0;
  float REThickness = 0;
  float REDuration = 0;
  bool RecordCamera = false;
  int32_t CameraWidth = 0;
  int32_t CameraHeight = 0;
  int32_t CameraScale = 0;  // size index: CameraScaleFactor
  int32_t CameraMask = 0;   // outline: CameraMaskOf
  int32_t CameraBorderWidth = 0;
  TColor CameraBorderColor = 0;
  bool CameraFlipH = false;
  bool CameraFlipV = false;
  int32_t CameraOpacity = 0;  // percent: CameraOpacityPercent
  bool CameraChroma = false;
  TColor CameraChColor = 0;
  int32_t CameraChTol = 0;  // percent
  bool CameraBack = false;
  QString CameraBackFile;           // an image, or a video that loops
  int32_t CameraBackScaleMode = 0;  // fit: BackgroundFitOf
  int32_t CameraBackBlur = 0;       // standard deviation in pixels
  bool RecordMic = false;
  bool RecordSC = false;
  QString OutputFileName;    // without extension
  int32_t OutputFormat = 0;  // 1, 2 H.264; 3, 4 HEVC (2 and 4 may use hardware); 6 GIF; others nothing
  int32_t OutputFramePS = 0;
  int32_t OutputFrameMode = 0;  // 0 variable, 1 constant frame rate
  int32_t OutputVideoQuality = 0;
  TColor OutputBkColor = 0;
  int32_t OutputAudioBitrate = 0;  // AAC rate index: AudioBytesPerSecond
  int32_t OutputFrameGIF = 0;
  int32_t OutputGifOptimize = 0;  // 0 none, 1 changes, 2 transparency, 3 both
  TColor OutputGifColor = 0;
  bool Logo = false;
  QString LogoFileName;
  int32_t LogoPosition = 0;  // LogoPositionOf
  int32_t LogoMarginsX = 0;
  int32_t LogoMarginsY = 0;
  int32_t LogoOpacity = 0;  // index: LogoOpacityValue
  int32_t LogoScale = 0;    // index: LogoScaleFactor
};

enum class TKCameraMask { Rectangle = 0, RoundedRectangle = 1, Ellipse = 2, Circle = 3, NoOutline };
enum class TKBackgroundFit { ScaleToFill = 0, AspectCenter = 1, AspectFit = 2, AspectFill = 3 };
enum class TKLogoPosition { TopLeft = 0, TopRight = 1, Center = 2, BottomLeft = 3, BottomRight = 4 };

// Camera size index 0 … 9: drawn at (index + 1) / 10 of the frame size.
double CameraScaleFactor(int32_t ACameraScale);
// Any value but 0 … 3 draws no outline.
TKCameraMask CameraMaskOf(int32_t ACameraMask);
// 10 … 100 percent; any other value counts as 100.
int32_t CameraOpacityPercent(int32_t ACameraOpacity);
// Any value but 0 … 3 scales to fill.
TKBackgroundFit BackgroundFitOf(int32_t AScaleMode);
// AAC rate index 0 … 3: 12,000, 16,000, 20,000 and 24,000 bytes per second; any other value 24,000.
int32_t AudioBytesPerSecond(int32_t AOutputAudioBitrate);
// Any value but 0 … 4 is the top-left corner.
TKLogoPosition LogoPositionOf(int32_t ALogoPosition);
// Opacity index 0 … 9: 0.1 … 1.0; above 9, 1.0; −1 gives 0 and lower indexes 0.1.
double LogoOpacityValue(int32_t ALogoOpacity);
// Scale index 0 … 14: 0.1, 0.2 … 0.9, 1, 1.25, 1.5, 1.75, 2, 3; any other value 1.
double LogoScaleFactor(int32_t ALogoScale);

struct TKLogoPlacement {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
// Where a logo of ALogoWidth × ALogoHeight pixels is drawn on an AVideoWidth × AVideoHeight output.
TKLogoPlacement PlaceLogo(const TKVideoRecorderOptions& AOptions, int32_t AVideoWidth, int32_t AVideoHeight,
                          int32_t ALogoWidth, int32_t ALogoHeight);
