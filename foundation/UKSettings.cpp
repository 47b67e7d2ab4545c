/*
 * Keeps the preferences as one raw memory image in the registry. LoadSettings copies the stored
 * bytes over the global Settings record, or fills the record with defaults when no image of the
 * right size is found. SaveSettings writes the record back whole, and SaveStepMarker normally
 * replaces just the slice that holds the last step. Since the image is the memory of the struct,
 * field order and padding are the storage format. Load before saving: until then Settings is all
 * zero, and those zeros would be stored.
 */
#include "foundation/UKSettings.h"

#include "foundation/UKFolders.h"
#include "platform/Registry.h"

TKSettings Settings{};
bool SettingsLoaded = false;

const QString SettingsKey = QStringLiteral("\\Software\\Orlendra\\");
const QString SettingsValue = QStringLiteral("Data");

// Copies the bytes, padding included, so later changes to the record don't reach an image already
// taken.
QByteArray SettingsImage(const TKSettings& ASettings) {
  return QByteArray(reinterpret_cast<const char*>(&ASettings), sizeof(TKSettings));
}

namespace {
// A loaded limit of 0 or less means no limit.
void CorrectLoadedValues(TKSettings& S) {
  // The limit goes back to the default 600 so that a positive number is there if the unlimited
  // option is switched off. A stored -5 becomes unlimited with 600; a stored 90 stays as it is.
  if (S.TimeLimit <= 0) {
    S.UnlimitedTime = true;
    S.TimeLimit = 600;
  }
}
}  // namespace

// Returns true when the stored image was taken and false when the defaults were filled in; the
// record is usable either way.
bool LoadSettings() {
  SettingsLoaded = true;
  TRegistry reg(HKEY_CURRENT_USER);
  QByteArray image;
  // The size is compared before the copy, which reads exactly sizeof(TKSettings) bytes. An image
  // of 14,896 bytes is refused whole and gives the defaults, never a partly filled record.
  if (reg.OpenKeyReadOnly(SettingsKey) && reg.ReadBinaryData(SettingsValue, image) &&
      image.size() == SettingsImageSize) {
    std::memcpy(&Settings, image.constData(), sizeof(TKSettings));
    CorrectLoadedValues(Settings);
    return true;
  }
  SetDefaultSettings(Settings);
  return false;
}

namespace {
// Takes the record as a parameter because SaveStepMarker falls back on it with the record of its
// caller. If the key can't be opened, nothing is written and the result is false.
bool SaveImage(const TKSettings& ASettings) {
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKey(SettingsKey, true)) return false;
  return reg.WriteBinaryData(SettingsValue, SettingsImage(ASettings));
}
}  // namespace

bool SaveSettings() { return SaveImage(Settings); }

bool SaveStepMarker(const TKSettings& ASettings) {
  // The slice runs from offset 14,616 up to 14,873: 256 bytes of text and the one-byte flag, 257
  // in all. A field placed between the two would be written along with them.
  constexpr size_t first = offsetof(TKSettings, LastStep);
  constexpr size_t end = offsetof(TKSettings, LastStepProjectOpen) + sizeof(TKSettings::LastStepProjectOpen);
  const QByteArray part(reinterpret_cast<const char*>(&ASettings) + first, qsizetype(end - first));
  // The whole image is written only if the partial write returns false. That stores every other
  // field too, so ASettings must be a fully loaded record.
  return TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, SettingsKey, SettingsValue, int(first), part) ||
         SaveImage(ASettings);
}

// Assigns field by field and leaves CameraSubType, CameraFormatType and StartTick as they were,
// which is zero on a first load.
void SetDefaultSettings(TKSettings& S) {
  S.CheckForUpdates = true;
  S.CopySamplesPending = true;
  S.PropertiesLayout = 1;
  S.FloatingInspector = false;
  S.DefaultObjectDuration = 5;
  S.DefaultTransitionDuration = 500;
  S.DefaultAnimationDuration = 500;
  S.TempStorageFolder.Set(GetTempFolder());

  S.ConfirmDelete = true;
  S.ConfirmTrim = true;
  S.ConfirmSplit = true;
  S.BlankProjectWidth = 1280;
  S.BlankProjectHeight = 720;
  S.ProjectsFolder.Set(DefaultProjectsFolder);

  // The slots are emptied before a default folder is added, so no entry of an earlier record
  // remains in the lists.
  for (auto& slot : S.RecentProjects) slot.Clear();
  for (auto& slot : S.VideosFolders) slot.Clear();
  AddVideosFolder(S, DefaultVideosFolder);
  for (auto& slot : S.ImagesFolders) slot.Clear();
  AddImagesFolder(S, DefaultImagesFolder);

  S.AlignToSelection = false;
  S.TTS.API = 0;
  S.TTS.SAPI_Voice.Clear();
  S.TTS.SAPI_Rate = 0;
  S.TTS.SAPI_Volume = 100;
  S.TTS.Google_Lang = 12;
  S.TTS.Google_Voice = 80;
  S.TTS.Google_Rate = 100;
  S.TTS.Google_Volume = 0;
  S.TTSExportFilterIndex = 1;
  S.HotkeyStart = {2, 0x70};
  S.HotkeyPause = {2, 0x71};
  S.HotkeyCameraShow = {6, 0x43};
  S.HotkeyCameraFit = {6, 0x46};
  S.HotkeyScreenshot = {2, 0x72};
  S.HotkeyDrawing = {2, 0x44};
  // The ten entries share the first value 3 and count up in the second: 0x30 for i = 0, 0x39 for i
  // = 9.
  for (uint32_t i = 0; i < 10; ++i) S.HotkeyDrawTool[i] = {3, 0x30 + i};
  S.HotkeyDrawUndo = {3, 0x5A};
  S.HotkeyDrawRedo = {3, 0x59};
  S.HotkeyDrawClear = {3, 0x43};

  S.FullScreen = false;
  S.CaptureFPS = 30;
  S.CaptureMode = 1;
  S.CaptureHardware = true;
  S.CaptureQuality = 80;
  S.CameraName.Clear();
  S.CameraStream = 0;
  S.CameraFPS = 30;
  S.CameraWidth = 0;
  S.CameraHeight = 0;
  S.CameraQuality = 60;
  S.CameraHardware = true;
  S.CameraPreview = true;
  S.CameraWindowBounds = {};
  S.MicName.Clear();
  S.SoundName.Clear();
  for (auto& r : S.RecentCaptureRects) r = {};

  S.SourceScreen = true;
  S.SourceCamera = false;
  S.SourceMic = false;
  S.SourceSound = false;
  S.Countdown = 3;
  S.UnlimitedTime = true;
  S.TimeLimit = 600;
  S.ShowSRConfigurator = true;
  S.CursorVisible = true;
  S.CursorScale = 100;
  S.CursorEffect = true;
  S.CursorEffectKind = 0;
  S.CursorEffectColor = 0xA0FFFF;
  S.CursorEffectRadius = 30;
  S.CursorEffectOpacity = 50;
  S.CursorEffectZoom = 2.0f;
  S.LeftClickEffect = true;
  S.LeftClickColor = 0xFF0000;
  S.LeftClickRadius = 30;
  S.RightClickEffect = true;
  S.RightClickColor = 0x0000FF;
  S.RightClickRadius = 30;
  S.CameraOverlayScale = 4;
  S.CameraOverlayMask = 0;
  S.CameraOverlayPosition = 2;
  S.CameraOverlayMarginX = 5;
  S.CameraOverlayMarginY = 5;
  S.CameraOverlayBorderWidth = 2;
  S.CameraOverlayBorderColor = 0xFFFFFF;
  S.CameraOverlayFlipH = false;
  S.CameraOverlayFlipV = false;
  S.CameraOverlayOpacity = 100;
  S.CameraOverlayChromaKey = false;
  S.CameraOverlayKeyColor = 0x00FF00;
  S.CameraOverlayKeyTolerance = 0;
  S.CameraOverlayBackground = false;
  S.CameraOverlayBackgroundFile.Clear();
  S.CameraOverlayBackgroundFit = 0;
  S.CameraOverlayBackgroundBlur = 0;
  S.SaveCameraFile = false;
  S.SaveMicFile = false;
  S.SaveSoundFile = false;

  for (auto& slot : S.RecordingsFolders) slot.Clear();
  AddRecordingsFolder(S, DefaultRecordingsFolder);

  S.VideoFormat = 1;
  S.VideoFPS = 30;
  S.VideoFrameRateMode = 0;
  S.VideoQuality = 80;
  S.VideoBackColor = 0x000000;
  S.VideoAudioBitrate = 3;
  S.GifFPS = 10;
  S.GifOptimize = 1;
  S.GifColor = 0xFF00FF00;
  S.VideoLogo = false;
  S.VideoLogoFile.Clear();
  S.VideoLogoPosition = 1;
  S.VideoLogoMarginX = 10;
  S.VideoLogoMarginY = 10;
  S.VideoLogoOpacity = 9;
  S.VideoLogoScale = 9;
  S.ScreenshotLogo = false;
  S.ScreenshotLogoFile.Clear();
  S.ScreenshotLogoPosition = 2;
  S.ScreenshotLogoMarginX = 10;
  S.ScreenshotLogoMarginY = 10;
  S.ScreenshotLogoOpacity = 9;
  S.ScreenshotLogoScale = 9;
  S.ShowVRConfigurator = true;
  S.ScreenshotFormat = 0;
  S.ScreenshotPrefix.Set(QStringLiteral("Screenshot"));
  S.ScreenshotCursor = true;
  S.ScreenshotCameraShot = false;
  S.ScreenshotSound = true;
  // Colours and sizes are matched by index: entry 7 pairs 0x0000FF with size 20. Another tool
  // needs an entry in both tables, and a larger DrawToolCount also changes the size of the stored
  // record.
  static constexpr TColor colors[DrawToolCount] = {clNone,   0x0000FF, 0x008000, 0xFF0000, 0xFF0000, 0x000000,
                                                   0xA0FFFF, 0x0000FF, 0x000000, 0x0000FF, clNone};
  static constexpr uint8_t sizes[DrawToolCount] = {0, 5, 5, 5, 5, 5, 10, 20, 20, 5, 0};
  std::copy(std::begin(colors), std::end(colors), S.DrawColors);
  std::copy(std::begin(sizes), std::end(sizes), S.DrawSizes);
  S.DrawTool = dtLine;
  S.DrawerBounds = {};
  S.StartPage = 0;
  // An empty marker doesn't count as a crash in SendStartReport, and zero for both CloseCount and
  // MinutesOfUse selects its short "_" report.
  S.LastStep.Clear();
  S.LastStepProjectOpen = false;
  S.CloseCount = 0;
  S.MinutesOfUse = 0;
  S.SecondsRecordedApp = 0;
  S.SecondsRecordedVideo = 0;
  S.SecondsRecordedDirect = 0;
}
