/*
 * Pins down the binary record in which the program keeps its settings, and how that record is
 * loaded, repaired and saved. The tests compare two copies: the global Settings in memory and the
 * 14900-byte image under SettingsKey and SettingsValue in the registry. A load test fills a
 * TKSettings with SetDefaultSettings, turns it into bytes with SettingsImage, stores them and
 * calls LoadSettings, then looks at the global. The byte readers decode the image by fixed offsets
 * and not through TKSettings, so a changed struct cannot hide a changed format.
 */
#include "FoundationFixture.h"
#include "foundation/UKServer.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"

#include <cstddef>

namespace {

// One row ties a field's place in the stored record to its place in TKSettings as built here.
// Offset and Size are written by hand, ActualOffset and ActualSize come from offsetof and sizeof,
// and the two pairs must agree because a stored record is read by position. Inserting or widening
// a field can move the ones behind it, and their rows then fail.
struct TFieldRow {
  const char* Name;
  size_t Offset;  // as the stored format gives it
  size_t Size;
  // Follows the alignment of the struct: FloatingInspector takes one byte at 8, yet
  // DefaultObjectDuration starts at 12, because a 4-byte number begins at a multiple of 4.
  size_t ActualOffset;
  size_t ActualSize;
  bool HasPlainDefault;  // a number, or a field whose bytes are all zero by default
  // Used only when HasPlainDefault is true and Size is at most 4; it is then compared as an
  // unsigned little-endian number. Larger plain rows are compared with zero bytes instead, and in
  // rows marked false the 0 is a filler.
  uint32_t Default;
};

// The stored format, field by field. Fields whose default is not a plain number are checked below.
const TFieldRow FieldTable[] = {
    {"CheckForUpdates", 0, 1, offsetof(TKSettings, CheckForUpdates), sizeof(TKSettings::CheckForUpdates), true, 1u},
    {"CopySamplesPending", 1, 1, offsetof(TKSettings, CopySamplesPending), sizeof(TKSettings::CopySamplesPending), true, 1u},
    {"PropertiesLayout", 4, 4, offsetof(TKSettings, PropertiesLayout), sizeof(TKSettings::PropertiesLayout), true, 1u},
    {"FloatingInspector", 8, 1, offsetof(TKSettings, FloatingInspector), sizeof(TKSettings::FloatingInspector), true, 0u},
    {"DefaultObjectDuration", 12, 4, offsetof(TKSettings, DefaultObjectDuration), sizeof(TKSettings::DefaultObjectDuration), true, 5u},
    {"DefaultTransitionDuration", 16, 4, offsetof(TKSettings, DefaultTransitionDuration), sizeof(TKSettings::DefaultTransitionDuration), true, 500u},
    {"DefaultAnimationDuration", 20, 4, offsetof(TKSettings, DefaultAnimationDuration), sizeof(TKSettings::DefaultAnimationDuration), true, 500u},
    {"TempStorageFolder", 24, 256, offsetof(TKSettings, TempStorageFolder), sizeof(TKSettings::TempStorageFolder), false, 0},
    {"BlankProjectWidth", 280, 4, offsetof(TKSettings, BlankProjectWidth), sizeof(TKSettings::BlankProjectWidth), true, 1280u},
    {"BlankProjectHeight", 284, 4, offsetof(TKSettings, BlankProjectHeight), sizeof(TKSettings::BlankProjectHeight), true, 720u},
    {"ProjectsFolder", 288, 256, offsetof(TKSettings, ProjectsFolder), sizeof(TKSettings::ProjectsFolder), false, 0},
    {"VideosFolders", 544, 2816, offsetof(TKSettings, VideosFolders), sizeof(TKSettings::VideosFolders), false, 0},
    {"RecentProjects", 3360, 2816, offsetof(TKSettings, RecentProjects), sizeof(TKSettings::RecentProjects), false, 0},
    {"ImagesFolders", 6176, 2816, offsetof(TKSettings, ImagesFolders), sizeof(TKSettings::ImagesFolders), false, 0},
    {"TTS", 8992, 284, offsetof(TKSettings, TTS), sizeof(TKSettings::TTS), false, 0},
    {"TTSExportFilterIndex", 9276, 4, offsetof(TKSettings, TTSExportFilterIndex), sizeof(TKSettings::TTSExportFilterIndex), true, 1u},
    {"AlignToSelection", 9280, 1, offsetof(TKSettings, AlignToSelection), sizeof(TKSettings::AlignToSelection), true, 0u},
    {"ConfirmDelete", 9281, 1, offsetof(TKSettings, ConfirmDelete), sizeof(TKSettings::ConfirmDelete), true, 1u},
    {"ConfirmTrim", 9282, 1, offsetof(TKSettings, ConfirmTrim), sizeof(TKSettings::ConfirmTrim), true, 1u},
    {"ConfirmSplit", 9283, 1, offsetof(TKSettings, ConfirmSplit), sizeof(TKSettings::ConfirmSplit), true, 1u},
    {"HotkeyStart", 9284, 8, offsetof(TKSettings, HotkeyStart), sizeof(TKSettings::HotkeyStart), false, 0},
    {"HotkeyPause", 9292, 8, offsetof(TKSettings, HotkeyPause), sizeof(TKSettings::HotkeyPause), false, 0},
    {"HotkeyCameraShow", 9300, 8, offsetof(TKSettings, HotkeyCameraShow), sizeof(TKSettings::HotkeyCameraShow), false, 0},
    {"HotkeyCameraFit", 9308, 8, offsetof(TKSettings, HotkeyCameraFit), sizeof(TKSettings::HotkeyCameraFit), false, 0},
    {"HotkeyScreenshot", 9316, 8, offsetof(TKSettings, HotkeyScreenshot), sizeof(TKSettings::HotkeyScreenshot), false, 0},
    {"HotkeyDrawing", 9324, 8, offsetof(TKSettings, HotkeyDrawing), sizeof(TKSettings::HotkeyDrawing), false, 0},
    {"HotkeyDrawTool", 9332, 80, offsetof(TKSettings, HotkeyDrawTool), sizeof(TKSettings::HotkeyDrawTool), false, 0},
    {"HotkeyDrawUndo", 9412, 8, offsetof(TKSettings, HotkeyDrawUndo), sizeof(TKSettings::HotkeyDrawUndo), false, 0},
    {"HotkeyDrawRedo", 9420, 8, offsetof(TKSettings, HotkeyDrawRedo), sizeof(TKSettings::HotkeyDrawRedo), false, 0},
    {"HotkeyDrawClear", 9428, 8, offsetof(TKSettings, HotkeyDrawClear), sizeof(TKSettings::HotkeyDrawClear), false, 0},
    {"FullScreen", 9436, 1, offsetof(TKSettings, FullScreen), sizeof(TKSettings::FullScreen), true, 0u},
    {"CaptureFPS", 9440, 4, offsetof(TKSettings, CaptureFPS), sizeof(TKSettings::CaptureFPS), true, 30u},
    {"CaptureMode", 9444, 1, offsetof(TKSettings, CaptureMode), sizeof(TKSettings::CaptureMode), true, 1u},
    {"CaptureHardware", 9445, 1, offsetof(TKSettings, CaptureHardware), sizeof(TKSettings::CaptureHardware), true, 1u},
    {"CaptureQuality", 9448, 4, offsetof(TKSettings, CaptureQuality), sizeof(TKSettings::CaptureQuality), true, 80u},
    {"CameraName", 9452, 256, offsetof(TKSettings, CameraName), sizeof(TKSettings::CameraName), true, 0u},
    {"CameraStream", 9708, 4, offsetof(TKSettings, CameraStream), sizeof(TKSettings::CameraStream), true, 0u},
    {"CameraFPS", 9712, 4, offsetof(TKSettings, CameraFPS), sizeof(TKSettings::CameraFPS), true, 30u},
    {"CameraWidth", 9716, 4, offsetof(TKSettings, CameraWidth), sizeof(TKSettings::CameraWidth), true, 0u},
    {"CameraHeight", 9720, 4, offsetof(TKSettings, CameraHeight), sizeof(TKSettings::CameraHeight), true, 0u},
    {"CameraSubType", 9724, 16, offsetof(TKSettings, CameraSubType), sizeof(TKSettings::CameraSubType), false, 0},
    {"CameraFormatType", 9740, 16, offsetof(TKSettings, CameraFormatType), sizeof(TKSettings::CameraFormatType), false, 0},
    {"CameraQuality", 9756, 4, offsetof(TKSettings, CameraQuality), sizeof(TKSettings::CameraQuality), true, 60u},
    {"CameraHardware", 9760, 1, offsetof(TKSettings, CameraHardware), sizeof(TKSettings::CameraHardware), true, 1u},
    {"CameraPreview", 9761, 1, offsetof(TKSettings, CameraPreview), sizeof(TKSettings::CameraPreview), true, 1u},
    {"CameraWindowBounds", 9764, 16, offsetof(TKSettings, CameraWindowBounds), sizeof(TKSettings::CameraWindowBounds), true, 0u},
    {"MicName", 9780, 256, offsetof(TKSettings, MicName), sizeof(TKSettings::MicName), true, 0u},
    {"SoundName", 10036, 256, offsetof(TKSettings, SoundName), sizeof(TKSettings::SoundName), true, 0u},
    {"RecentCaptureRects", 10292, 176, offsetof(TKSettings, RecentCaptureRects), sizeof(TKSettings::RecentCaptureRects), true, 0u},
    {"SourceScreen", 10468, 1, offsetof(TKSettings, SourceScreen), sizeof(TKSettings::SourceScreen), true, 1u},
    {"SourceCamera", 10469, 1, offsetof(TKSettings, SourceCamera), sizeof(TKSettings::SourceCamera), true, 0u},
    {"SourceMic", 10470, 1, offsetof(TKSettings, SourceMic), sizeof(TKSettings::SourceMic), true, 0u},
    {"SourceSound", 10471, 1, offsetof(TKSettings, SourceSound), sizeof(TKSettings::SourceSound), true, 0u},
    {"Countdown", 10472, 4, offsetof(TKSettings, Countdown), sizeof(TKSettings::Countdown), true, 3u},
    {"UnlimitedTime", 10476, 1, offsetof(TKSettings, UnlimitedTime), sizeof(TKSettings::UnlimitedTime), true, 1u},
    {"TimeLimit", 10480, 4, offsetof(TKSettings, TimeLimit), sizeof(TKSettings::TimeLimit), true, 600u},
    {"ShowSRConfigurator", 10484, 1, offsetof(TKSettings, ShowSRConfigurator), sizeof(TKSettings::ShowSRConfigurator), true, 1u},
    {"CursorVisible", 10485, 1, offsetof(TKSettings, CursorVisible), sizeof(TKSettings::CursorVisible), true, 1u},
    {"CursorScale", 10488, 4, offsetof(TKSettings, CursorScale), sizeof(TKSettings::CursorScale), true, 100u},
    {"CursorEffect", 10492, 1, offsetof(TKSettings, CursorEffect), sizeof(TKSettings::CursorEffect), true, 1u},
    {"CursorEffectKind", 10496, 4, offsetof(TKSettings, CursorEffectKind), sizeof(TKSettings::CursorEffectKind), true, 0u},
    {"CursorEffectColor", 10500, 4, offsetof(TKSettings, CursorEffectColor), sizeof(TKSettings::CursorEffectColor), true, 0xA0FFFFu},
    {"CursorEffectRadius", 10504, 4, offsetof(TKSettings, CursorEffectRadius), sizeof(TKSettings::CursorEffectRadius), true, 30u},
    {"CursorEffectOpacity", 10508, 4, offsetof(TKSettings, CursorEffectOpacity), sizeof(TKSettings::CursorEffectOpacity), true, 50u},
    {"CursorEffectZoom", 10512, 4, offsetof(TKSettings, CursorEffectZoom), sizeof(TKSettings::CursorEffectZoom), true, 0x40000000u},
    {"LeftClickEffect", 10516, 1, offsetof(TKSettings, LeftClickEffect), sizeof(TKSettings::LeftClickEffect), true, 1u},
    {"LeftClickColor", 10520, 4, offsetof(TKSettings, LeftClickColor), sizeof(TKSettings::LeftClickColor), true, 0xFF0000u},
    {"LeftClickRadius", 10524, 4, offsetof(TKSettings, LeftClickRadius), sizeof(TKSettings::LeftClickRadius), true, 30u},
    {"RightClickEffect", 10528, 1, offsetof(TKSettings, RightClickEffect), sizeof(TKSettings::RightClickEffect), true, 1u},
    {"RightClickColor", 10532, 4, offsetof(TKSettings, RightClickColor), sizeof(TKSettings::RightClickColor), true, 0x0000FFu},
    {"RightClickRadius", 10536, 4, offsetof(TKSettings, RightClickRadius), sizeof(TKSettings::RightClickRadius), true, 30u},
    {"CameraOverlayScale", 10540, 4, offsetof(TKSettings, CameraOverlayScale), sizeof(TKSettings::CameraOverlayScale), true, 4u},
    {"CameraOverlayMask", 10544, 4, offsetof(TKSettings, CameraOverlayMask), sizeof(TKSettings::CameraOverlayMask), true, 0u},
    {"CameraOverlayPosition", 10548, 4, offsetof(TKSettings, CameraOverlayPosition), sizeof(TKSettings::CameraOverlayPosition), true, 2u},
    {"CameraOverlayMarginX", 10552, 4, offsetof(TKSettings, CameraOverlayMarginX), sizeof(TKSettings::CameraOverlayMarginX), true, 5u},
    {"CameraOverlayMarginY", 10556, 4, offsetof(TKSettings, CameraOverlayMarginY), sizeof(TKSettings::CameraOverlayMarginY), true, 5u},
    {"CameraOverlayBorderWidth", 10560, 4, offsetof(TKSettings, CameraOverlayBorderWidth), sizeof(TKSettings::CameraOverlayBorderWidth), true, 2u},
    {"CameraOverlayBorderColor", 10564, 4, offsetof(TKSettings, CameraOverlayBorderColor), sizeof(TKSettings::CameraOverlayBorderColor), true, 0xFFFFFFu},
    {"CameraOverlayFlipH", 10568, 1, offsetof(TKSettings, CameraOverlayFlipH), sizeof(TKSettings::CameraOverlayFlipH), true, 0u},
    {"CameraOverlayFlipV", 10569, 1, offsetof(TKSettings, CameraOverlayFlipV), sizeof(TKSettings::CameraOverlayFlipV), true, 0u},
    {"CameraOverlayOpacity", 10572, 4, offsetof(TKSettings, CameraOverlayOpacity), sizeof(TKSettings::CameraOverlayOpacity), true, 100u},
    {"CameraOverlayChromaKey", 10576, 1, offsetof(TKSettings, CameraOverlayChromaKey), sizeof(TKSettings::CameraOverlayChromaKey), true, 0u},
    {"CameraOverlayKeyColor", 10580, 4, offsetof(TKSettings, CameraOverlayKeyColor), sizeof(TKSettings::CameraOverlayKeyColor), true, 0x00FF00u},
    {"CameraOverlayKeyTolerance", 10584, 4, offsetof(TKSettings, CameraOverlayKeyTolerance), sizeof(TKSettings::CameraOverlayKeyTolerance), true, 0u},
    {"CameraOverlayBackground", 10588, 1, offsetof(TKSettings, CameraOverlayBackground), sizeof(TKSettings::CameraOverlayBackground), true, 0u},
    {"CameraOverlayBackgroundFile", 10589, 256, offsetof(TKSettings, CameraOverlayBackgroundFile), sizeof(TKSettings::CameraOverlayBackgroundFile), true, 0u},
    {"CameraOverlayBackgroundFit", 10848, 4, offsetof(TKSettings, CameraOverlayBackgroundFit), sizeof(TKSettings::CameraOverlayBackgroundFit), true, 0u},
    {"CameraOverlayBackgroundBlur", 10852, 4, offsetof(TKSettings, CameraOverlayBackgroundBlur), sizeof(TKSettings::CameraOverlayBackgroundBlur), true, 0u},
    {"SaveCameraFile", 10856, 1, offsetof(TKSettings, SaveCameraFile), sizeof(TKSettings::SaveCameraFile), true, 0u},
    {"SaveMicFile", 10857, 1, offsetof(TKSettings, SaveMicFile), sizeof(TKSettings::SaveMicFile), true, 0u},
    {"SaveSoundFile", 10858, 1, offsetof(TKSettings, SaveSoundFile), sizeof(TKSettings::SaveSoundFile), true, 0u},
    {"RecordingsFolders", 10859, 2816, offsetof(TKSettings, RecordingsFolders), sizeof(TKSettings::RecordingsFolders), false, 0},
    {"VideoFormat", 13676, 4, offsetof(TKSettings, VideoFormat), sizeof(TKSettings::VideoFormat), true, 1u},
    {"VideoFPS", 13680, 4, offsetof(TKSettings, VideoFPS), sizeof(TKSettings::VideoFPS), true, 30u},
    {"VideoFrameRateMode", 13684, 4, offsetof(TKSettings, VideoFrameRateMode), sizeof(TKSettings::VideoFrameRateMode), true, 0u},
    {"VideoQuality", 13688, 4, offsetof(TKSettings, VideoQuality), sizeof(TKSettings::VideoQuality), true, 80u},
    {"VideoBackColor", 13692, 4, offsetof(TKSettings, VideoBackColor), sizeof(TKSettings::VideoBackColor), true, 0u},
    {"VideoAudioBitrate", 13696, 4, offsetof(TKSettings, VideoAudioBitrate), sizeof(TKSettings::VideoAudioBitrate), true, 3u},
    {"GifFPS", 13700, 4, offsetof(TKSettings, GifFPS), sizeof(TKSettings::GifFPS), true, 10u},
    {"GifOptimize", 13704, 4, offsetof(TKSettings, GifOptimize), sizeof(TKSettings::GifOptimize), true, 1u},
    {"GifColor", 13708, 4, offsetof(TKSettings, GifColor), sizeof(TKSettings::GifColor), true, 0xFF00FF00u},
    {"VideoLogo", 13712, 1, offsetof(TKSettings, VideoLogo), sizeof(TKSettings::VideoLogo), true, 0u},
    {"VideoLogoFile", 13713, 256, offsetof(TKSettings, VideoLogoFile), sizeof(TKSettings::VideoLogoFile), true, 0u},
    {"VideoLogoPosition", 13972, 4, offsetof(TKSettings, VideoLogoPosition), sizeof(TKSettings::VideoLogoPosition), true, 1u},
    {"VideoLogoMarginX", 13976, 4, offsetof(TKSettings, VideoLogoMarginX), sizeof(TKSettings::VideoLogoMarginX), true, 10u},
    {"VideoLogoMarginY", 13980, 4, offsetof(TKSettings, VideoLogoMarginY), sizeof(TKSettings::VideoLogoMarginY), true, 10u},
    {"VideoLogoOpacity", 13984, 4, offsetof(TKSettings, VideoLogoOpacity), sizeof(TKSettings::VideoLogoOpacity), true, 9u},
    {"VideoLogoScale", 13988, 4, offsetof(TKSettings, VideoLogoScale), sizeof(TKSettings::VideoLogoScale), true, 9u},
    {"ScreenshotLogo", 13992, 1, offsetof(TKSettings, ScreenshotLogo), sizeof(TKSettings::ScreenshotLogo), true, 0u},
    {"ScreenshotLogoFile", 13993, 256, offsetof(TKSettings, ScreenshotLogoFile), sizeof(TKSettings::ScreenshotLogoFile), true, 0u},
    {"ScreenshotLogoPosition", 14252, 4, offsetof(TKSettings, ScreenshotLogoPosition), sizeof(TKSettings::ScreenshotLogoPosition), true, 2u},
    {"ScreenshotLogoMarginX", 14256, 4, offsetof(TKSettings, ScreenshotLogoMarginX), sizeof(TKSettings::ScreenshotLogoMarginX), true, 10u},
    {"ScreenshotLogoMarginY", 14260, 4, offsetof(TKSettings, ScreenshotLogoMarginY), sizeof(TKSettings::ScreenshotLogoMarginY), true, 10u},
    {"ScreenshotLogoOpacity", 14264, 4, offsetof(TKSettings, ScreenshotLogoOpacity), sizeof(TKSettings::ScreenshotLogoOpacity), true, 9u},
    {"ScreenshotLogoScale", 14268, 4, offsetof(TKSettings, ScreenshotLogoScale), sizeof(TKSettings::ScreenshotLogoScale), true, 9u},
    {"ShowVRConfigurator", 14272, 1, offsetof(TKSettings, ShowVRConfigurator), sizeof(TKSettings::ShowVRConfigurator), true, 1u},
    {"ScreenshotFormat", 14276, 4, offsetof(TKSettings, ScreenshotFormat), sizeof(TKSettings::ScreenshotFormat), true, 0u},
    {"ScreenshotPrefix", 14280, 256, offsetof(TKSettings, ScreenshotPrefix), sizeof(TKSettings::ScreenshotPrefix), false, 0},
    {"ScreenshotCursor", 14536, 1, offsetof(TKSettings, ScreenshotCursor), sizeof(TKSettings::ScreenshotCursor), true, 1u},
    {"ScreenshotCameraShot", 14537, 1, offsetof(TKSettings, ScreenshotCameraShot), sizeof(TKSettings::ScreenshotCameraShot), true, 0u},
    {"ScreenshotSound", 14538, 1, offsetof(TKSettings, ScreenshotSound), sizeof(TKSettings::ScreenshotSound), true, 1u},
    {"DrawColors", 14540, 44, offsetof(TKSettings, DrawColors), sizeof(TKSettings::DrawColors), false, 0},
    {"DrawSizes", 14584, 11, offsetof(TKSettings, DrawSizes), sizeof(TKSettings::DrawSizes), false, 0},
    {"DrawTool", 14595, 1, offsetof(TKSettings, DrawTool), sizeof(TKSettings::DrawTool), true, 1u},
    {"DrawerBounds", 14596, 16, offsetof(TKSettings, DrawerBounds), sizeof(TKSettings::DrawerBounds), true, 0u},
    {"StartPage", 14612, 4, offsetof(TKSettings, StartPage), sizeof(TKSettings::StartPage), true, 0u},
    {"LastStep", 14616, 256, offsetof(TKSettings, LastStep), sizeof(TKSettings::LastStep), true, 0u},
    {"LastStepProjectOpen", 14872, 1, offsetof(TKSettings, LastStepProjectOpen), sizeof(TKSettings::LastStepProjectOpen), true, 0u},
    {"StartTick", 14876, 4, offsetof(TKSettings, StartTick), sizeof(TKSettings::StartTick), false, 0},
    {"CloseCount", 14880, 4, offsetof(TKSettings, CloseCount), sizeof(TKSettings::CloseCount), true, 0u},
    {"MinutesOfUse", 14884, 4, offsetof(TKSettings, MinutesOfUse), sizeof(TKSettings::MinutesOfUse), true, 0u},
    {"SecondsRecordedApp", 14888, 4, offsetof(TKSettings, SecondsRecordedApp), sizeof(TKSettings::SecondsRecordedApp), true, 0u},
    {"SecondsRecordedVideo", 14892, 4, offsetof(TKSettings, SecondsRecordedVideo), sizeof(TKSettings::SecondsRecordedVideo), true, 0u},
    {"SecondsRecordedDirect", 14896, 4, offsetof(TKSettings, SecondsRecordedDirect), sizeof(TKSettings::SecondsRecordedDirect), true, 0u},
};

// Builds the number byte by byte, lowest byte first, so the result does not depend on the byte
// order or alignment rules of the machine. BlankProjectWidth at 280 is stored as 00 05 00 00,
// which gives 0x05 << 8 = 1280. The caller must keep AOffset + ASize inside the image.
uint32_t ReadLE(const QByteArray& AImage, size_t AOffset, size_t ASize) {
  uint32_t v = 0;
  // At most four bytes fit into the result, and a larger ASize is cut to them. The cast to uint8_t
  // comes first because a plain char may be signed: 0x80 would otherwise widen to 0xFFFFFF80 and
  // fill the higher bytes with ones.
  for (size_t i = 0; i < ASize && i < 4; ++i) v |= uint32_t(uint8_t(AImage[int(AOffset + i)])) << (8 * i);
  return v;
}

// A stored text is one length byte followed by UTF-8. The length counts bytes, not characters, and
// is read as unsigned so that texts of 128 to 255 bytes do not get a negative length. What lies
// behind the counted bytes is ignored, and a length of 0 gives an empty string.
QString ReadShort(const QByteArray& AImage, size_t AOffset) {
  return QString::fromUtf8(AImage.constData() + AOffset + 1, uint8_t(AImage[int(AOffset)]));
}

// Fetches the raw bytes from the registry without going through LoadSettings, so neither the
// global Settings nor any repair on loading colours the result. The array stays empty when the key
// cannot be opened.
QByteArray StoredImage() {
  TRegistry r;
  QByteArray image;
  if (r.OpenKeyReadOnly(SettingsKey)) r.ReadBinaryData(SettingsValue, image);
  return image;
}

// Puts arbitrary bytes where LoadSettings looks for the record, which lets a test plant images
// that SaveSettings would not write.
void StoreImage(const QByteArray& AImage) {
  TRegistry w;
  // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
  // failure here ends the helper and marks the test as failed, but the calling test goes on.
  ASSERT_TRUE(w.OpenKey(SettingsKey, true));
  ASSERT_TRUE(w.WriteBinaryData(SettingsValue, AImage));
}

}  // namespace

// Gives these tests their own suite name; set-up, tear-down and Home come from TFoundationTest.
class SettingsTest : public TFoundationTest {};

// First compares the table with the struct and the plain defaults with the image, then goes
// through the texts, lists and hotkeys whose defaults the table cannot express. Offsets below are
// written as numbers on purpose of the check: taking them from TKSettings would make the test
// follow a change of the format.
TEST_F(SettingsTest, EveryFieldHasItsStoredOffsetSizeAndDefault) {
  TKSettings s{};
  SetDefaultSettings(s);
  const QByteArray image = SettingsImage(s);
  // An ASSERT, because the reads below index into the image without checks of their own. The last
  // field, SecondsRecordedDirect, starts at 14896 and takes 4 bytes, which ends the record at
  // 14900.
  ASSERT_EQ(image.size(), 14900);
  // Sums the sizes of the rows so that a field left out of the table shows up in the total below,
  // even though no row of its own could fail.
  size_t covered = 0;
  for (const TFieldRow& row : FieldTable) {
    // Adds the field name to a failure message; without it the loop would report only two
    // differing numbers.
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.ActualOffset, row.Offset);
    EXPECT_EQ(row.ActualSize, row.Size);
    covered += row.Size;
    // The offset, the size and the sum are checked for these rows too; only the default is left to
    // the checks after the loop.
    if (!row.HasPlainDefault) continue;
    // Covers one-byte flags as well as 4-byte numbers. For CheckForUpdates ReadLE takes the single
    // byte at 0 and must return 1.
    if (row.Size <= 4) {
      EXPECT_EQ(ReadLE(image, row.Offset, row.Size), row.Default);
    } else {
      // QByteArray compares length and content, so zero bytes do not end the comparison early. For
      // CameraName this asks for 256 zeros from 9452 on: the length byte and the unused text
      // behind it.
      EXPECT_EQ(image.mid(int(row.Offset), int(row.Size)), QByteArray(int(row.Size), '\0'));
    }
  }
  // What the table does not name is padding, all zero in a record filled by the defaults.
  EXPECT_EQ(covered + 48, 14900u);

  // The offsets are those of TempStorageFolder and ProjectsFolder. Each text field takes 256
  // bytes, one for the length and up to 255 for the text, so the first ends at 280.
  EXPECT_EQ(ReadShort(image, 24), GetTempFolder());
  // The folder must lie below the home folder the fixture provides, so the expected value cannot
  // be a path outside it.
  EXPECT_TRUE(GetTempFolder().startsWith(Home->Path() + QStringLiteral("/.cache/")));
  EXPECT_EQ(ReadShort(image, 288), DefaultProjectsFolder);
  // The folder lists are 11 texts of 256 bytes, 2816 in all, and their default sits in slot 1, not
  // slot 0. For VideosFolders that is 544 + 256 = 800.
  EXPECT_EQ(ReadShort(image, 544 + 256), DefaultVideosFolder);
  EXPECT_EQ(ReadShort(image, 6176 + 256), DefaultImagesFolder);
  EXPECT_EQ(ReadShort(image, 10859 + 256), DefaultRecordingsFolder);
  // Samples the slot in front of the default, the one right behind it and the last one. Slot 10 of
  // VideosFolders starts at 544 + 2560 = 3104 and ends at 3360, where RecentProjects begins.
  for (int slot : {0, 2, 10}) {
    // A text read with length 0 equals QString(), since Qt treats a null and an empty string as
    // equal in a comparison.
    EXPECT_EQ(ReadShort(image, 544 + 256 * slot), QString());
    EXPECT_EQ(ReadShort(image, 10859 + 256 * slot), QString());
  }
  // Unlike the folder lists, this one has no default entry, so slot 1 must be empty too.
  for (int slot = 0; slot <= 10; ++slot) EXPECT_EQ(ReadShort(image, 3360 + 256 * slot), QString());
  EXPECT_EQ(ReadShort(image, 14280), QStringLiteral("Screenshot"));

  // The text-to-speech record: API, voice, rate, volume, language, voice row, rate, volume.
  EXPECT_EQ(ReadLE(image, 8992, 4), 0u);
  // The voice is a 256-byte text behind the 4-byte API number, so it runs from 8996 to 9252. The
  // six numbers below follow it directly and end at 9252 + 24 = 9276, where TTSExportFilterIndex
  // starts; together that is the 284 bytes of the TTS row.
  EXPECT_EQ(ReadShort(image, 8996), QString());
  const uint32_t tts[] = {0, 100, 12, 80, 100, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadLE(image, 9252 + 4 * i, 4), tts[i]) << i;

  // Pairs the offset of a stored hotkey with the value expected there. The nine single hotkeys are
  // listed; HotkeyDrawTool, which lies between the sixth and the seventh, is an array and has its
  // own loop below.
  const std::pair<size_t, TKHotkey> hotkeys[] = {{9284, {2, 0x70}}, {9292, {2, 0x71}}, {9300, {6, 0x43}},
                                                 {9308, {6, 0x46}}, {9316, {2, 0x72}}, {9324, {2, 0x44}},
                                                 {9412, {3, 0x5A}}, {9420, {3, 0x59}}, {9428, {3, 0x43}}};
  // A hotkey takes 8 bytes, the modifiers in the first four and the key code in the last four.
  // Reading the halves separately also fixes their order, which comparing two TKHotkey values
  // would not do.
  for (const auto& [offset, key] : hotkeys) {
    EXPECT_EQ(ReadLE(image, offset, 4), key.fsModifiers) << offset;
    EXPECT_EQ(ReadLE(image, offset + 4, 4), key.vk) << offset;
  }
  // Ten hotkeys of 8 bytes fill 9332 to 9412. They share their modifiers, and the key code rises
  // with the index: for i = 3 the modifiers are at 9356 and the code at 9360 must be 0x33.
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(ReadLE(image, 9332 + 8 * i, 4), 3u);
    EXPECT_EQ(ReadLE(image, 9336 + 8 * i, 4), 0x30u + i);
  }
  // DrawColors and DrawSizes are parallel lists of 11 entries, so one index serves both in the
  // loop below. The colours take 4 bytes each from 14540 to 14584, the sizes one byte each from
  // there to 14595, where DrawTool follows.
  const uint32_t colors[] = {0x1FFFFFFF, 0x0000FF, 0x008000, 0xFF0000, 0xFF0000, 0x000000,
                             0xA0FFFF,   0x0000FF, 0x000000, 0x0000FF, 0x1FFFFFFF};
  const uint8_t sizes[] = {0, 5, 5, 5, 5, 5, 10, 20, 20, 5, 0};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(ReadLE(image, 14540 + 4 * i, 4), colors[i]) << i;
    EXPECT_EQ(uint8_t(image[14584 + i]), sizes[i]) << i;
  }
}

// LoadSettings returning false still has to leave a usable record in Settings. The cases are no
// value at all, binary values of the wrong length, and a value that is not binary.
TEST_F(SettingsTest, AMissingOrForeignImageGivesTheDefaultsAndTheNextSaveWritesAWholeOne) {
  // Nothing has been stored yet in this test, so this is the case of a missing value.
  EXPECT_FALSE(LoadSettings());
  EXPECT_TRUE(Settings.CheckForUpdates);
  EXPECT_EQ(Settings.VideosFolders[1].Get(), DefaultVideosFolder);
  // RecentProjects is checked beside VideosFolders because both are lists of the same shape, but
  // only the folder list has a default in slot 1.
  EXPECT_TRUE(Settings.RecentProjects[1].IsEmpty());

  // One byte short, one byte over and empty: the length has to match exactly, and a longer image
  // is not cut down to fit.
  for (int size : {14899, 14901, 0}) {
    SCOPED_TRACE(size);
    // The filler is not zero, so bytes taken over by mistake would show: BlankProjectWidth would
    // read 0x07070707 instead of 1280.
    StoreImage(QByteArray(size, '\x07'));
    // Drops the values of the previous pass; otherwise a LoadSettings that did nothing would still
    // leave the right defaults to be found.
    Settings = TKSettings{};
    EXPECT_FALSE(LoadSettings());
    EXPECT_EQ(Settings.BlankProjectWidth, 1280);
    ASSERT_TRUE(SaveSettings());
    // The save has to replace the odd-sized value as a whole. Its size is read back raw, so the
    // check does not rely on LoadSettings accepting it.
    EXPECT_EQ(StoredImage().size(), 14900);
  }

  // A value of another type is not an image either.
  TRegistry w;
  ASSERT_TRUE(w.OpenKey(SettingsKey, true));
  // The text has as many characters as a whole image has bytes, so the matching count must not be
  // enough to get it accepted.
  ASSERT_TRUE(w.WriteString(SettingsValue, QString(14900, QLatin1Char('x'))));
  Settings = TKSettings{};
  EXPECT_FALSE(LoadSettings());
  EXPECT_EQ(Settings.CaptureFPS, 30);
}

// Loading and saving must together be neutral: a record that needs no repair goes back to the
// registry byte for byte, including bytes that belong to no field.
TEST_F(SettingsTest, ALoadedImageIsTakenAsItIsPaddingIncluded) {
  TKSettings s{};
  SetDefaultSettings(s);
  // Both values differ from the defaults, 30 and 0, so finding them after the load shows that the
  // image was used and not the fallback.
  s.CaptureFPS = 24;
  s.CloseCount = 9;
  QByteArray image = SettingsImage(s);
  // Byte 2 lies between CopySamplesPending at 1 and PropertiesLayout at 4. Byte 14873 follows
  // LastStepProjectOpen at 14872, and StartTick begins only at 14876.
  image[2] = '\x5A';  // padding
  image[14873] = '\x11';
  StoreImage(image);

  Settings = TKSettings{};
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(Settings.CaptureFPS, 24);
  EXPECT_EQ(Settings.CloseCount, 9u);
  ASSERT_TRUE(SaveSettings());
  // Compares the whole image. Copying field by field could lose the two marked bytes, and a load
  // or save that touched a counter or StartTick would fail here as well.
  EXPECT_EQ(StoredImage(), image);
}

// The image itself is accepted, so LoadSettings returns true; only the pair UnlimitedTime and
// TimeLimit is corrected on the way in.
TEST_F(SettingsTest, ANonPositiveTimeLimitIsReadAsUnlimited) {
  TKSettings s{};
  SetDefaultSettings(s);
  for (int limit : {0, -5}) {
    // The default is true, so without this line the check on UnlimitedTime would pass even if
    // nothing had been corrected.
    s.UnlimitedTime = false;
    s.TimeLimit = limit;
    StoreImage(SettingsImage(s));
    ASSERT_TRUE(LoadSettings());
    EXPECT_TRUE(Settings.UnlimitedTime);
    // The limit does not keep the bad value behind the flag but goes back to its default, so it is
    // usable if the user turns the limit on again.
    EXPECT_EQ(Settings.TimeLimit, 600);
  }
}

// The length is one byte, which caps a text at 255 bytes. A cut in the middle of a UTF-8 sequence
// would leave a broken last character, so the cut moves back to the end of the last whole one.
TEST_F(SettingsTest, TextsAreCutTo255BytesAtACharacterBoundary) {
  // In the fourth case the leading letter shifts the boundary: 1 + 84 * 3 = 253 bytes fit, and one
  // more character would need 256. The last case is short and has to come back unchanged.
  struct {
    QString Text;
    QString Stored;
  } cases[] = {
      {QString(300, QLatin1Char('a')), QString(255, QLatin1Char('a'))},
      {QString(200, QChar(0xE9)), QString(127, QChar(0xE9))},     // 2 bytes each: 254 bytes
      {QString(100, QChar(0x20AC)), QString(85, QChar(0x20AC))},  // 3 bytes each: 255 bytes
      {QStringLiteral("a") + QString(100, QChar(0x20AC)), QStringLiteral("a") + QString(84, QChar(0x20AC))},
      {QStringLiteral("/home/ü/Projects/"), QStringLiteral("/home/ü/Projects/")},
  };
  for (const auto& c : cases) {
    TShortString s;
    s.Set(c.Text);
    EXPECT_EQ(s.Get(), c.Stored);
    EXPECT_LE(s.Len, 255);
  }
  // A stored text survives the round trip through the registry.
  LoadSettings();
  // The text has 10 characters but 13 bytes, because ü takes 2 and € takes 3. A length stored in
  // characters would cut off its end on the way back.
  Settings.ProjectsFolder.Set(QStringLiteral("/home/ü/€/"));
  ASSERT_TRUE(SaveSettings());
  Settings = TKSettings{};
  ASSERT_TRUE(LoadSettings());
  EXPECT_EQ(Settings.ProjectsFolder.Get(), QStringLiteral("/home/ü/€/"));
}

// A save that fails half way must cost only the new values, not the record already stored.
TEST_F(SettingsTest, AFailedSaveLeavesThePreviousRecordWhole) {
  LoadSettings();
  Settings.CaptureFPS = 15;
  ASSERT_TRUE(SaveSettings());
  // Taken after a save that succeeded, so it holds the record with CaptureFPS 15, and the value 60
  // set next must not appear in it.
  const QByteArray before = StoredImage();

  Settings.CaptureFPS = 60;
  // Makes writing the file named registry.conf fail, which SaveSettings has to report by returning
  // false.
  SetSafeFileFaultForTests(QStringLiteral("registry.conf"), 1000);
  EXPECT_FALSE(SaveSettings());
  // Lifts the fault again, as it is not tied to a scope. The check above is an EXPECT, so this
  // line runs even when that check fails.
  SetSafeFileFaultForTests(QString(), 0);
  EXPECT_EQ(StoredImage(), before);
}

// A step marker is meant to survive a crash, so it has to reach the registry without a later
// SaveSettings.
TEST_F(SettingsTest, StepMarkersAreStoredAtOnceInTheFirstInstanceOnly) {
  LoadSettings();
  SaveLastStep(Settings, nullptr, QStringLiteral("Start"));
  // No SaveSettings stands between the call and this read. 14616 is the offset of LastStep.
  EXPECT_EQ(ReadShort(StoredImage(), 14616), QStringLiteral("Start"));

  // From here on SaveLastStep must change nothing, neither the text in Settings nor the stored
  // one, so a second instance cannot overwrite the marker of the first.
  FirstInstance = false;
  SaveLastStep(Settings, nullptr, QStringLiteral("Other"));
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("Start"));
  EXPECT_EQ(ReadShort(StoredImage(), 14616), QStringLiteral("Start"));
}
