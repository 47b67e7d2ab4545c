/*
 * Turns the option indexes of a recording into the factors, percentages, rates and enum values
 * used to draw and encode it, and works out the logo's rectangle. The functions keep no state of
 * their own. Values outside a table get a substitute instead of an error, except in
 * CameraScaleFactor, which computes with whatever it is given. PlaceLogo builds on LogoScaleFactor
 * and LogoPositionOf.
 */
#include "recording/UKVideoRecorderOptions.h"

#include "foundation/UKMath.h"

double CameraScaleFactor(int32_t ACameraScale) { return (double(ACameraScale) + 1) / 10; }

TKCameraMask CameraMaskOf(int32_t ACameraMask) {
  // The range is tested before the cast, so these bounds must change together with the enum.
  return ACameraMask >= 0 && ACameraMask <= 3 ? TKCameraMask(ACameraMask) : TKCameraMask::NoOutline;
}

int32_t CameraOpacityPercent(int32_t ACameraOpacity) {
  return ACameraOpacity >= 10 && ACameraOpacity <= 100 ? ACameraOpacity : 100;
}

TKBackgroundFit BackgroundFitOf(int32_t AScaleMode) {
  return AScaleMode >= 0 && AScaleMode <= 3 ? TKBackgroundFit(AScaleMode) : TKBackgroundFit::ScaleToFill;
}

int32_t AudioBytesPerSecond(int32_t AOutputAudioBitrate) {
  switch (AOutputAudioBitrate) {
    case 0:
      return 12000;
    case 1:
      return 16000;
    case 2:
      return 20000;
    default:
      return 24000;
  }
}

TKLogoPosition LogoPositionOf(int32_t ALogoPosition) {
  return ALogoPosition >= 0 && ALogoPosition <= 4 ? TKLogoPosition(ALogoPosition) : TKLogoPosition::TopLeft;
}

double LogoOpacityValue(int32_t ALogoOpacity) {
  // Widened before the addition, because the largest int32_t plus 1 would overflow.
  int64_t o = int64_t(ALogoOpacity) + 1;
  if (o > 10) o = 10;
  if (o < 0) o = 1;
  return double(o) / 10;
}

double LogoScaleFactor(int32_t ALogoScale) {
  // A negative index would make the logo vanish or turn it inside out: like one past the table, 1.
  if (ALogoScale < 0) return 1;
  if (ALogoScale < 9) return (double(ALogoScale) + 1) / 10;
  switch (ALogoScale) {
    case 9:
      return 1;
    case 10:
      return 1.25;
    case 11:
      return 1.5;
    case 12:
      return 1.75;
    case 13:
      return 2;
    case 14:
      return 3;
    default:
      return 1;
  }
}

TKLogoPlacement PlaceLogo(const TKVideoRecorderOptions& AOptions, int32_t AVideoWidth, int32_t AVideoHeight,
                          int32_t ALogoWidth, int32_t ALogoHeight) {
  const double scale = LogoScaleFactor(AOptions.LogoScale);
  TKLogoPlacement p;
  // The size is settled first, since every position but the top-left is computed from it.
  p.Width = int32_t(Round(ALogoWidth * scale));
  p.Height = int32_t(Round(ALogoHeight * scale));
  const int32_t mx = AOptions.LogoMarginsX, my = AOptions.LogoMarginsY;
  switch (LogoPositionOf(AOptions.LogoPosition)) {
    case TKLogoPosition::TopLeft:
      p.X = mx;
      p.Y = my;
      break;
    case TKLogoPosition::TopRight:
      // The margin is kept from the scaled logo's right edge: 1920 wide, margin 20 and width 100
      // give X 1800.
      p.X = AVideoWidth - mx - p.Width;
      p.Y = my;
      break;
    case TKLogoPosition::Center:
      // Margins play no part here, and a logo wider than the video gets a negative X.
      p.X = (AVideoWidth - p.Width) / 2;
      p.Y = (AVideoHeight - p.Height) / 2;
      break;
    case TKLogoPosition::BottomLeft:
      p.X = mx;
      p.Y = AVideoHeight - my - p.Height;
      break;
    case TKLogoPosition::BottomRight:
      p.X = AVideoWidth - mx - p.Width;
      p.Y = AVideoHeight - my - p.Height;
      break;
  }
  return p;
}
