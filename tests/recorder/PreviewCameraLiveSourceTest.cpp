// The video recorder settings opened from a direct session: the webcam preview shows the overlay as
// the dialog's controls have it while the dialog is up, and the settings once it is gone.

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "../recording/FakeVideoDevice.h"
#include "PreviewCameraFixture.h"
#include "RecorderFixture.h"
#include "foundation/UKFolders.h"
#include "recorder/UKCameraOverlaySource.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKVideoRecorderSettings.h"

using namespace preview;

namespace {

class PreviewCameraLiveSourceTest : public RecorderFixture {
protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    ASSERT_TRUE(GraphicsUp());
    FDefaultRecordings = DefaultRecordingsFolder;
    DefaultRecordingsFolder = Folder;
    GetRecordingsFolder(Settings);
    TFakeCamera c;
    c.Path = QStringLiteral("/dev/video0");
    c.Card = QStringLiteral("Cam A");
    c.Modes = {{V4L2_PIX_FMT_YUYV, 320, 240, 1, 30}};
    Io.Cameras.push_back(c);
    KRecorder = Panel.get();
    Preview = std::make_unique<TpreviewCamera>();
    previewCamera = Preview.get();
    Form = std::make_unique<TKVideoRecorderSettings>();
    KVideoRecorderSettings = Form.get();
    Settings.CameraWidth = 320;
    Settings.CameraHeight = 240;
    Settings.CameraOverlayScale = 9;
    Settings.CameraOverlayMask = 0;
    Settings.CameraOverlayPosition = 0;
    Settings.CameraOverlayOpacity = 100;
  }
  void TearDown() override {
    KVideoRecorderSettings = nullptr;
    Form.reset();
    previewCamera = nullptr;
    Preview.reset();
    KRecorder = nullptr;
    DefaultRecordingsFolder = FDefaultRecordings;
    RecorderFixture::TearDown();
  }
  // A white camera frame, and the preview's repaint with its top-left corner as AShown.
  bool CornerAfterFrame(QRgb AShown) {
    TFakeEngine* camera = Engines.Engine(QStringLiteral("camera"));
    if (!camera || !camera->OnFrame) return false;
    camera->OnFrame(Quadrants(320, 240, kBR, kBR, kBR, kBR));
    return WaitUntil([&] {
      const QImage& p = Preview->Picture();
      return !p.isNull() && Near(Straight(p, 1, 1), AShown);
    });
  }
  // The panel's Settings with AAct done on the shown dialog, which is then saved or cancelled.
  void Settle(const std::function<void(TKVideoRecorderSettings&)>& AAct, bool ASave) {
    QTimer::singleShot(0, Form.get(), [this, AAct, ASave] {
      AAct(*Form);
      ASave ? Form->btnSave->click() : (void)Form->close();
    });
    Panel->SettingsClick();
  }
  TFakeVideoDeviceIo Io;
  TVideoDeviceIoOverride Override{&Io};
  std::unique_ptr<TpreviewCamera> Preview;
  std::unique_ptr<TKVideoRecorderSettings> Form;
  QString FDefaultRecordings;
};

}  // namespace

TEST_F(PreviewCameraLiveSourceTest, TheOpenDialogDrivesThePreviewUntilItCloses) {
  Sources(false, true, false, false);
  Run(true, [&] {
    ASSERT_TRUE(Preview->isVisible());
    EXPECT_EQ(Preview->size(), QSize(320, 240));
    EXPECT_TRUE(CornerAfterFrame(kBR));

    Settle(
        [&](TKVideoRecorderSettings& F) {
          F.cbCameraScale->setCurrentIndex(4);
          EXPECT_EQ(Preview->size(), QSize(160, 120));
          F.cbCameraMask->setCurrentIndex(2);
          EXPECT_EQ(CameraOverlayValues(true).Mask, 2);
          // outside the ellipse nothing is drawn
          EXPECT_TRUE(CornerAfterFrame(0));
          // a project recording never reads the dialog
          EXPECT_EQ(CameraOverlayValues(false).Mask, 0);
        },
        false);
    // cancelled: the settings again, at once
    EXPECT_EQ(CameraOverlayValues(true).Mask, 0);
    EXPECT_EQ(Preview->size(), QSize(320, 240));
    EXPECT_TRUE(CornerAfterFrame(kBR));

    // saved: the settings take the dialog's values, and a fitted preview is fitted no more
    Preview->ScaleToFit = true;
    Settle([](TKVideoRecorderSettings& F) { F.cbCameraMask->setCurrentIndex(3); }, true);
    EXPECT_FALSE(Preview->ScaleToFit);
    EXPECT_EQ(Settings.CameraOverlayMask, 3);
    EXPECT_EQ(CameraOverlayValues(true).Mask, 3);
    Panel->close();
  });
}
