// The device lists of the recorder settings: cameras from a scripted camera layer, the microphone and
// system sound from the test sound server (with devices of the test's own), and their disabled state
// when there are none.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "../platform/audio/PulseFixtures.h"
#include "RecorderSettingsFixture.h"
#include "recording/UMFWebCamApi.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKWidgets.h"

namespace {

TEST_F(RecorderSettingsTest, WithoutDevicesTheSourceBoxesAreDisabledAndKeepTheirCheck) {
  LoadMediaForTests();
  pulse::TNoServer noServer;
  Settings.SourceCamera = true;
  Settings.SourceMic = true;
  Settings.SourceSound = false;
  Form->Load(true);
  EXPECT_FALSE(Form->edCamera->isEnabled());
  EXPECT_TRUE(Form->edCamera->isChecked());
  EXPECT_FALSE(Form->cbCameraName->isEnabled());
  EXPECT_EQ(Form->cbCameraName->count(), 0);
  // the empty list says why it is empty
  EXPECT_EQ(Form->cbCameraName->currentIndex(), -1);
  EXPECT_EQ(Form->cbCameraName->placeholderText(), NoCameraText);
  EXPECT_FALSE(Form->edMic->isEnabled());
  EXPECT_TRUE(Form->edMic->isChecked());
  EXPECT_FALSE(Form->edVolume->isEnabled());
  EXPECT_FALSE(Form->edSound->isEnabled());
  EXPECT_EQ(Form->cbMic->count(), 0);
  Settings.SourceCamera = false;
  Settings.SourceSound = true;
  const TKSettings before = Settings;
  Form->btnSaveClick();
  EXPECT_TRUE(Settings.SourceCamera);
  EXPECT_TRUE(Settings.SourceMic);
  EXPECT_FALSE(Settings.SourceSound);
  EXPECT_EQ(Settings.MicName.Get(), before.MicName.Get());
  EXPECT_EQ(Settings.CameraName.Get(), before.CameraName.Get());
}

TEST(WebCamFormatCaption, NamesTheFiveSubtypesTheStreamAndTheOldFormatType) {
  const TGUID other = FourCCGuid(0x47504A4D);  // MJPG
  struct TCase {
    TWebCamFormat Format;
    const char* Text;
  };
  const TCase cases[] = {
      {{0, 1280, 720, 30, MFVideoFormat_YUY2, FORMAT_VideoInfo}, "30 fps, 1280 x 720, YUY2*"},
      {{1, 640, 480, 15, other, FORMAT_VideoInfo2}, "15 fps, 640 x 480,1"},
      {{0, 320, 240, 5, MFVideoFormat_NV12, FORMAT_VideoInfo2}, "5 fps, 320 x 240, NV12"},
      {{2, 800, 600, 24, MFVideoFormat_RGB32, FORMAT_VideoInfo}, "24 fps, 800 x 600, RGB32,2*"},
      {{0, 1, 1, 1, MFVideoFormat_ARGB32, FORMAT_VideoInfo2}, "1 fps, 1 x 1, ARGB"},
      {{0, 160, 120, 60, MFVideoFormat_RGB24, FORMAT_VideoInfo2}, "60 fps, 160 x 120, RGB24"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WebCamFormatCaption(c.Format), QString::fromLatin1(c.Text));
}

TEST_F(RecorderSettingsTest, CameraListsSelectTheStoredFormatOnlyUnderTheStoredName) {
  const std::vector<TFakeMode> modes = {{V4L2_PIX_FMT_YUYV, 1280, 720, 1, 30},
                                        {V4L2_PIX_FMT_YUYV, 640, 480, 1, 30},
                                        {V4L2_PIX_FMT_NV12, 640, 480, 1, 15}};
  for (const char* card : {"Cam A", "Cam B"}) {
    TFakeCamera c;
    c.Path = QStringLiteral("/dev/video%1").arg(Io.Cameras.size());
    c.Card = QString::fromLatin1(card);
    c.Modes = modes;
    Io.Cameras.push_back(c);
  }
  const TWebCamFormats formats = GetWebCamFormats(QStringLiteral("Cam B"));
  ASSERT_EQ(formats.size(), 3);
  const auto store = [](const QString& AName, const TWebCamFormat& F) {
    Settings.CameraName.Set(AName);
    Settings.CameraStream = F.Stream;
    Settings.CameraFPS = F.FPS;
    Settings.CameraWidth = F.Width;
    Settings.CameraHeight = F.Height;
    Settings.CameraSubType = F.SubType;
    Settings.CameraFormatType = F.FormatType;
  };
  struct TCase {
    const char* Name;
    QString StoredName;
    int StoredFormat;  // -1: one no camera offers
    int Camera, Format;
  };
  const TCase cases[] = {
      {"stored camera and format", QStringLiteral("Cam B"), 2, 1, 2},
      {"stored format gone", QStringLiteral("Cam B"), -1, 1, 0},
      {"stored camera gone", QStringLiteral("Cam Z"), 2, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWebCamFormat f = formats[c.StoredFormat < 0 ? 0 : c.StoredFormat];
    if (c.StoredFormat < 0) f.Width = 333;
    store(c.StoredName, f);
    Form->Load(true);
    EXPECT_TRUE(Form->edCamera->isEnabled());
    EXPECT_EQ(Form->cbCameraName->count(), 2);
    EXPECT_EQ(Form->cbCameraName->currentIndex(), c.Camera);
    ASSERT_EQ(Form->cbCameraFormat->count(), 3);
    EXPECT_EQ(Form->cbCameraFormat->itemText(1), QStringLiteral("30 fps, 640 x 480, YUY2"));
    EXPECT_EQ(Form->cbCameraFormat->currentIndex(), c.Format);
  }

  // The same format values under the other camera select the first format.
  store(QStringLiteral("Cam B"), formats[2]);
  Form->Load(true);
  Form->cbCameraName->setCurrentIndex(0);
  Q_EMIT Form->cbCameraName->activated(0);
  EXPECT_EQ(Form->cbCameraFormat->currentIndex(), 0);

  // Save finds the chosen format again by its place in a fresh list.
  Form->cbCameraName->setCurrentIndex(1);
  Q_EMIT Form->cbCameraName->activated(1);
  Form->cbCameraFormat->setCurrentIndex(1);
  Form->edCamera->setChecked(true);
  store(QStringLiteral("Cam A"), formats[0]);
  Form->btnSaveClick();
  EXPECT_EQ(Settings.CameraName.Get(), QStringLiteral("Cam B"));
  EXPECT_EQ(Settings.CameraWidth, 640);
  EXPECT_EQ(Settings.CameraFPS, 30);
  EXPECT_EQ(Settings.CameraSubType, MFVideoFormat_YUY2);
  EXPECT_TRUE(Settings.SourceCamera);
}

TEST_F(RecorderSettingsTest, MicrophoneVolumeShowsAndChangesAtOnce) {
  ASSERT_TRUE(pulse::ServerRuns()) << "scripts/test starts the sound server";
  LoadMediaForTests();
  pulse::TOwnDevice quiet(true, QStringLiteral("Quiet")), loud(true, QStringLiteral("Loud"));
  ASSERT_TRUE(quiet.Loaded() && loud.Loaded());
  ASSERT_FALSE(pulse::Pactl({QStringLiteral("set-source-volume"), quiet.Name, QStringLiteral("30%")}).isNull());
  ASSERT_FALSE(pulse::Pactl({QStringLiteral("set-source-volume"), loud.Name, QStringLiteral("70%")}).isNull());
  Settings.SourceMic = true;
  Settings.MicName.Set(quiet.Description);
  const TKSettings before = Settings;

  Form->Load(true);
  EXPECT_TRUE(Form->edMic->isEnabled());
  EXPECT_EQ(Form->cbMic->currentText(), quiet.Description);
  EXPECT_NEAR(Form->edVolume->Value(), 30.0, 0.5);

  const int other = Form->cbMic->findText(loud.Description);
  ASSERT_GE(other, 0);
  Form->cbMic->setCurrentIndex(other);
  Q_EMIT Form->cbMic->activated(other);
  EXPECT_NEAR(Form->edVolume->Value(), 70.0, 0.5);
  // Showing a volume writes nothing back.
  EXPECT_NE(pulse::Pactl({QStringLiteral("get-source-volume"), loud.Name}).indexOf(QStringLiteral("70%")), -1);

  // The user's move sets the device at once, and stays when the dialog is closed without Save.
  Form->edVolume->KTrackBar()->SetValue(40);
  EXPECT_NE(pulse::Pactl({QStringLiteral("get-source-volume"), loud.Name}).indexOf(QStringLiteral("40%")), -1);
  EXPECT_NE(pulse::Pactl({QStringLiteral("get-source-volume"), quiet.Name}).indexOf(QStringLiteral("30%")), -1);
  Form->close();
  EXPECT_EQ(Form->Tag, 0);
  EXPECT_TRUE(SameRecord(Settings, before));
  EXPECT_NE(pulse::Pactl({QStringLiteral("get-source-volume"), loud.Name}).indexOf(QStringLiteral("40%")), -1);

  // A stored microphone that is gone: the first one.
  Settings.MicName.Set(QStringLiteral("Gone Microphone"));
  Form->Load(true);
  EXPECT_EQ(Form->cbMic->currentIndex(), 0);
  Settings.MicName.Set(quiet.Description);

  // Save stores the name found afresh at the chosen place. The place is looked up in this list:
  // other tests add and remove devices on the same sound server meanwhile.
  Form->Load(true);
  const int chosen = Form->cbMic->findText(loud.Description);
  ASSERT_GE(chosen, 0);
  Form->cbMic->setCurrentIndex(chosen);
  Form->btnSaveClick();
  EXPECT_EQ(Settings.MicName.Get(), loud.Description);
}

}  // namespace
