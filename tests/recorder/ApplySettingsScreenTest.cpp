// The settings saved from the panel move the capture frame into and out of full screen, leave a
// frame that keeps its mode where the user put it, and end with the panel's caption up to date.

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "RecorderFixture.h"
#include "foundation/UKFolders.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKVideoRecorderSettings.h"

namespace {

class ApplySettingsScreenTest : public RecorderFixture {
protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    FDefaultRecordings = DefaultRecordingsFolder;
    DefaultRecordingsFolder = Folder;
    GetRecordingsFolder(Settings);
    KRecorder = Panel.get();
    Frame = std::make_unique<TrecordWindow>();
    recordWindow = Frame.get();
    Form = std::make_unique<TKVideoRecorderSettings>();
    KVideoRecorderSettings = Form.get();
  }
  void TearDown() override {
    KVideoRecorderSettings = nullptr;
    Form.reset();
    recordWindow = nullptr;
    Frame.reset();
    KRecorder = nullptr;
    DefaultRecordingsFolder = FDefaultRecordings;
    RecorderFixture::TearDown();
  }
  // The panel's Settings with AEdit done on the shown dialog, then saved.
  void Save(const std::function<void(TKVideoRecorderSettings&)>& AEdit) {
    QTimer::singleShot(0, Form.get(), [this, AEdit] {
      AEdit(*Form);
      Form->btnSave->click();
    });
    Panel->SettingsClick();
  }
  void Grow() {
    for (int tick = 0; tick < 10 && Frame->TimerFSEffect->isActive(); ++tick) Frame->TimerFSEffectTimer();
  }
  static QRect Monitor() { return QGuiApplication::primaryScreen()->geometry(); }
  static auto FullScreen(bool AOn) {
    return [AOn](TKVideoRecorderSettings& F) { F.edFullScreen->setChecked(AOn); };
  }
  std::unique_ptr<TrecordWindow> Frame;
  std::unique_ptr<TKVideoRecorderSettings> Form;
  QString FDefaultRecordings;
};

}  // namespace

TEST_F(ApplySettingsScreenTest, FullScreenOnAndOffThroughTheDialog) {
  Sources(true, false, false, false);
  const QRect start(9, 19, 642, 482);  // the recent rectangle {10, 20, 650, 500} with its frame
  Run(true, [&] {
    ASSERT_TRUE(Frame->isVisible());
    ASSERT_EQ(Frame->geometry(), start);

    // the shown frame grows onto the monitor in its steps, and the caption says so
    Save(FullScreen(true));
    EXPECT_TRUE(Settings.FullScreen);
    EXPECT_TRUE(Frame->TimerFSEffect->isActive());
    Grow();
    EXPECT_EQ(Frame->geometry(), Monitor());
    EXPECT_EQ(Panel->windowTitle(), QStringLiteral("Screen [%1x%2]").arg(Monitor().width()).arg(Monitor().height()));

    // saved again in full screen: nothing moves, and the way back is kept
    Save([](TKVideoRecorderSettings&) {});
    EXPECT_FALSE(Frame->TimerFSEffect->isActive());
    EXPECT_EQ(Frame->geometry(), Monitor());

    // off: back at once
    Save(FullScreen(false));
    EXPECT_FALSE(Settings.FullScreen);
    EXPECT_EQ(Frame->geometry(), start);
    EXPECT_EQ(Panel->windowTitle(), QStringLiteral("Screen [640x480]"));

    // a frame the user dragged stays where it is when its mode does not change
    const QRect dragged = start.translated(40, 30);
    Frame->setGeometry(dragged);
    Save(FullScreen(false));
    EXPECT_EQ(Frame->geometry(), dragged);

    // screen off in full screen: hidden, and back on its rectangle for the next showing
    Save(FullScreen(true));
    Grow();
    Save([](TKVideoRecorderSettings& F) { F.edScreen->setChecked(false); });
    EXPECT_FALSE(Panel->btnScreen->isChecked());
    EXPECT_FALSE(Frame->isVisible());
    EXPECT_EQ(Frame->geometry(), dragged);

    // screen on with full screen: shown and on the whole monitor at once
    Save([](TKVideoRecorderSettings& F) {
      F.edScreen->setChecked(true);
      F.edFullScreen->setChecked(true);
    });
    EXPECT_TRUE(Panel->btnScreen->isChecked());
    EXPECT_TRUE(Frame->isVisible());
    EXPECT_FALSE(Frame->TimerFSEffect->isActive());
    EXPECT_EQ(Frame->geometry(), Monitor());
    Panel->close();
  });
}

TEST_F(ApplySettingsScreenTest, TheCaptionFollowsTheSourcesSaved) {
  Sources(true, false, false, false);
  Run(true, [&] {
    ASSERT_EQ(Panel->windowTitle(), QStringLiteral("Screen [640x480]"));
    Save([](TKVideoRecorderSettings& F) { F.edMic->setChecked(true); });
    EXPECT_EQ(Panel->windowTitle(), QStringLiteral("Screen [640x480] - Voice"));
    Save([](TKVideoRecorderSettings& F) {
      F.edScreen->setChecked(false);
      F.edMic->setChecked(false);
    });
    EXPECT_EQ(Panel->windowTitle(), QStringLiteral("Screen Recorder"));
    EXPECT_FALSE(Panel->btnRec->isEnabled());
    Panel->close();
  });
}
