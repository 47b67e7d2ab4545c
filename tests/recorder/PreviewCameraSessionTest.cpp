// The webcam preview in a recorder session whose engines only take notes: shown and hidden with the
// camera, repainted with every frame, placed from the last session, emptied at the end.

#include <QPushButton>

#include "../recording/FakeVideoDevice.h"
#include "PreviewCameraFixture.h"
#include "RecorderFixture.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKPreviewCameraPaint.h"

using namespace preview;

class PreviewCameraSessionTest : public RecorderFixture {
protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    ASSERT_TRUE(GraphicsUp());
    TFakeCamera camera;
    camera.Path = QStringLiteral("/dev/video0");
    camera.Card = QStringLiteral("Cam");
    camera.Modes = {{V4L2_PIX_FMT_YUYV, 320, 240, 1, 30}};
    Io.Cameras.push_back(camera);
    KRecorder = Panel.get();
    Preview = std::make_unique<TpreviewCamera>();
    previewCamera = Preview.get();
    Settings.CameraWidth = 320;
    Settings.CameraHeight = 240;
    Settings.CameraOverlayScale = 9;
    Settings.CameraOverlayPosition = 0;
  }
  void TearDown() override {
    previewCamera = nullptr;
    Preview.reset();
    KRecorder = nullptr;
    RecorderFixture::TearDown();
  }
  // A frame of AColor from the camera engine, and the preview's repaint showing AShown.
  bool Frame(QRgb AColor, QRgb AShown) {
    TFakeEngine* camera = Engines.Engine(QStringLiteral("camera"));
    if (!camera || !camera->OnFrame) return false;
    camera->OnFrame(Quadrants(320, 240, AColor, AColor, AColor, AColor));
    return WaitUntil([&] {
      const QImage& p = Preview->Picture();
      return !p.isNull() && Near(Straight(p, 240, 180), AShown);
    });
  }
  std::unique_ptr<TpreviewCamera> Preview;
  // a camera, so that the session's Camera button is enabled; its one format is the stored size
  TFakeVideoDeviceIo Io;
  TVideoDeviceIoOverride Override{&Io};
};

TEST_F(PreviewCameraSessionTest, FollowsTheCameraThroughADirectSession) {
  Sources(false, true, false, false);
  Settings.CameraWindowBounds = TRect{40, 50, 360, 290};
  // A keyed background is loaded while the session runs and let go at its end.
  QTemporaryDir dir;
  Settings.CameraOverlayChromaKey = true;
  Settings.CameraOverlayKeyColor = 0x00FF00;
  Settings.CameraOverlayKeyTolerance = 10;
  Settings.CameraOverlayBackground = true;
  Settings.CameraOverlayBackgroundFile.Set(SaveImage(dir, QStringLiteral("b.png"), Quadrants(8, 8)));
  Run(true, [&] {
    EXPECT_TRUE(Preview->isVisible());
    EXPECT_EQ(Preview->pos(), QPoint(40, 50));
    EXPECT_TRUE(Frame(0xFFFF0000, 0xFFFF0000));
    EXPECT_TRUE(Frame(0xFF0000FF, 0xFF0000FF));
    EXPECT_TRUE(Frame(0xFF00FF00, kBR));  // keyed: the picture behind shows
    EXPECT_TRUE(Preview->Painter().HasBackground());
    Panel->btnCamera->click();
    EXPECT_FALSE(Preview->isVisible());
    Panel->btnCamera->click();
    EXPECT_TRUE(Preview->isVisible());
    Panel->close();
  });
  EXPECT_FALSE(Preview->isVisible());
  EXPECT_FALSE(Preview->Painter().HasBackground());
  EXPECT_TRUE(Preview->Painter().BackFile().isEmpty());
}

TEST_F(PreviewCameraSessionTest, ProjectSessionShowsItOnlyWithThePreviewSetting) {
  Sources(true, true, false, false);
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    Settings.CameraPreview = preview;
    Run(false, [&] {
      EXPECT_EQ(Preview->isVisible(), preview);
      // The screen switched off and on keeps the preview as the setting has it.
      Panel->btnScreen->click();
      Panel->btnScreen->click();
      EXPECT_EQ(Preview->isVisible(), preview);
      Panel->close();
    });
    EXPECT_FALSE(Preview->isVisible());
  }
}
