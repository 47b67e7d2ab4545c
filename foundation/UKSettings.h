#pragma once
// The settings record: every preference and remembered choice in one fixed-layout image of
// 14,900 bytes, stored whole as the binary value "Data" under "\Software\Orlendra\".

#include "foundation/UKTypes.h"

#include <QByteArray>
#include <cstddef>

struct TKSettings {
  TBool8 CheckForUpdates;
  TBool8 CopySamplesPending;
  uint8_t Pad2[2];
  int32_t PropertiesLayout;
  TBool8 FloatingInspector;
  uint8_t Pad9[3];
  int32_t DefaultObjectDuration;
  int32_t DefaultTransitionDuration;
  int32_t DefaultAnimationDuration;
  TShortString TempStorageFolder;
  int32_t BlankProjectWidth;
  int32_t BlankProjectHeight;
  TShortString ProjectsFolder;
  TShortString VideosFolders[11];
  TShortString RecentProjects[11];
  TShortString ImagesFolders[11];
  TKTTSRecord TTS;
  int32_t TTSExportFilterIndex;
  TBool8 AlignToSelection;
  TBool8 ConfirmDelete;
  TBool8 ConfirmTrim;
  TBool8 ConfirmSplit;
  TKHotkey HotkeyStart;
  TKHotkey HotkeyPause;
  TKHotkey HotkeyCameraShow;
  TKHotkey HotkeyCameraFit;
  TKHotkey HotkeyScreenshot;
  TKHotkey HotkeyDrawing;
  TKHotkey HotkeyDrawTool[10];
  TKHotkey HotkeyDrawUndo;
  TKHotkey HotkeyDrawRedo;
  TKHotkey HotkeyDrawClear;
  TBool8 FullScreen;
  uint8_t Pad9437[3];
  int32_t CaptureFPS;
  uint8_t CaptureMode;
  TBool8 CaptureHardware;
  uint8_t Pad9446[2];
  int32_t CaptureQuality;
  TShortString CameraName;
  int32_t CameraStream;
  int32_t CameraFPS;
  int32_t CameraWidth;
  int32_t CameraHeight;
  TGUID CameraSubType;
  TGUID CameraFormatType;
  int32_t CameraQuality;
  TBool8 CameraHardware;
  TBool8 CameraPreview;
  uint8_t Pad9762[2];
  TRect CameraWindowBounds;
  TShortString MicName;
  TShortString SoundName;
  TRect RecentCaptureRects[11];
  TBool8 SourceScreen;
  TBool8 SourceCamera;
  TBool8 SourceMic;
  TBool8 SourceSound;
  int32_t Countdown;
  TBool8 UnlimitedTime;
  uint8_t Pad10477[3];
  int32_t TimeLimit;
  TBool8 ShowSRConfigurator;
  TBool8 CursorVisible;
  uint8_t Pad10486[2];
  int32_t CursorScale;
  TBool8 CursorEffect;
  uint8_t Pad10493[3];
  int32_t CursorEffectKind;
  TColor CursorEffectColor;
  int32_t CursorEffectRadius;
  int32_t CursorEffectOpacity;
  float CursorEffectZoom;
  TBool8 LeftClickEffect;
  uint8_t Pad10517[3];
  TColor LeftClickColor;
  int32_t LeftClickRadius;
  TBool8 RightClickEffect;
  uint8_t Pad10529[3];
  TColor RightClickColor;
  int32_t RightClickRadius;
  int32_t CameraOverlayScale;
  int32_t CameraOverlayMask;
  int32_t CameraOverlayPosition;
  int32_t CameraOverlayMarginX;
  int32_t CameraOverlayMarginY;
  int32_t CameraOverlayBorderWidth;
  TColor CameraOverlayBorderColor;
  TBool8 CameraOverlayFlipH;
  TBool8 CameraOverlayFlipV;
  uint8_t Pad10570[2];
  int32_t CameraOverlayOpacity;
  TBool8 CameraOverlayChromaKey;
  uint8_t Pad10577[3];
  TColor CameraOverlayKeyColor;
  int32_t CameraOverlayKeyTolerance;
  TBool8 CameraOverlayBackground;
  TShortString CameraOverlayBackgroundFile;
  uint8_t Pad10845[3];
  int32_t CameraOverlayBackgroundFit;
  int32_t CameraOverlayBackgroundBlur;
  TBool8 SaveCameraFile;
  TBool8 SaveMicFile;
  TBool8 SaveSoundFile;
  TShortString RecordingsFolders[11];
  uint8_t Pad13675[1];
  int32_t VideoFormat;
  int32_t VideoFPS;
  int32_t VideoFrameRateMode;
  int32_t VideoQuality;
  TColor VideoBackColor;
  int32_t VideoAudioBitrate;
  int32_t GifFPS;
  int32_t GifOptimize;
  TColor GifColor;
  TBool8 VideoLogo;
  TShortString VideoLogoFile;
  uint8_t Pad13969[3];
  int32_t VideoLogoPosition;
  int32_t VideoLogoMarginX;
  int32_t VideoLogoMarginY;
  int32_t VideoLogoOpacity;
  int32_t VideoLogoScale;
  TBool8 ScreenshotLogo;
  TShortString ScreenshotLogoFile;
  uint8_t Pad14249[3];
  int32_t ScreenshotLogoPosition;
  int32_t ScreenshotLogoMarginX;
  int32_t ScreenshotLogoMarginY;
  int32_t ScreenshotLogoOpacity;
  int32_t ScreenshotLogoScale;
  TBool8 ShowVRConfigurator;
  uint8_t Pad14273[3];
  int32_t ScreenshotFormat;
  TShortString ScreenshotPrefix;
  TBool8 ScreenshotCursor;
  TBool8 ScreenshotCameraShot;
  TBool8 ScreenshotSound;
  uint8_t Pad14539[1];
  TColor DrawColors[DrawToolCount];
  uint8_t DrawSizes[DrawToolCount];
  TKDrawTool DrawTool;
  TRect DrawerBounds;
  int32_t StartPage;
  TShortString LastStep;
  TBool8 LastStepProjectOpen;
  uint8_t Pad14873[3];
  uint32_t StartTick;
  uint32_t CloseCount;
  uint32_t MinutesOfUse;
  uint32_t SecondsRecordedApp;
  uint32_t SecondsRecordedVideo;
  uint32_t SecondsRecordedDirect;
};

constexpr int SettingsImageSize = 14900;
static_assert(sizeof(TKSettings) == SettingsImageSize, "the stored image is 14,900 bytes");
static_assert(std::is_trivially_copyable_v<TKSettings>);
static_assert(offsetof(TKSettings, TempStorageFolder) == 24);
static_assert(offsetof(TKSettings, TTS) == 8992);
static_assert(offsetof(TKSettings, RecentCaptureRects) == 10292);
static_assert(offsetof(TKSettings, RecordingsFolders) == 10859);
static_assert(offsetof(TKSettings, LastStep) == 14616);

// The one record of the process; all zero until it is loaded.
extern TKSettings Settings;
// True once the record has been loaded, so that it may be written back at the end.
extern bool SettingsLoaded;

// The registry key and value that hold the image.
extern const QString SettingsKey;
extern const QString SettingsValue;

bool LoadSettings();
bool SaveSettings();
// Writes only the step marker and its project flag (the bytes from LastStep to
// LastStepProjectOpen): one small write beside the stored record that readers see over it, or
// the whole record when there is none stored yet to write over.
bool SaveStepMarker(const TKSettings& ASettings);
void SetDefaultSettings(TKSettings& ASettings);

QByteArray SettingsImage(const TKSettings& ASettings);
