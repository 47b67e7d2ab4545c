// The settings button of a direct session: the video recorder settings applied to the running
// session, its sources, engines and output name; Cancel changes nothing.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "RecorderFixture.h"
#include "foundation/UKFolders.h"
#include "recorder/UKRecorderSettings.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "uikit/UKLinkLabel.h"

namespace {

// Changes settings in a dialog while a session runs, then checks the panel's buttons, the global
// Settings and the engines' log. The fixture moves the default folders into the test's own and
// publishes one dialog through KVideoRecorderSettings. Settle queues the edit and the save or
// close first and only then presses the settings button, because the dialog holds control while it
// is shown. The last test does the same with the other dialog, KRecorderSettings, which serves
// project sessions.
const QString Busy = QStringLiteral(
    "Your webcam is currently being used by another application.\rPlease close the application which is using it.");

class ApplyVideoSettingsTest : public RecorderFixture {
protected:
  void SetUp() override {
    RecorderFixture::SetUp();
    FDefaultRecordings = DefaultRecordingsFolder;
    FDefaultImages = DefaultImagesFolder;
    DefaultRecordingsFolder = Folder;
    DefaultImagesFolder = Home->File(QStringLiteral("Images/"));
    QDir().mkpath(DefaultImagesFolder);
    // Showing the folders puts the defaults into their lists; done here so that records compare.
    GetRecordingsFolder(Settings);
    GetImagesFolder(Settings);
    Form = std::make_unique<TKVideoRecorderSettings>();
    KVideoRecorderSettings = Form.get();
  }
  void TearDown() override {
    // The global pointer is cleared before the dialog is destroyed, so it never points at a dead
    // one.
    KVideoRecorderSettings = nullptr;
    Form.reset();
    DefaultRecordingsFolder = FDefaultRecordings;
    DefaultImagesFolder = FDefaultImages;
    RecorderFixture::TearDown();
  }
  // Opens the settings from the running panel; AEdit acts on the shown dialog, which is then saved
  // or cancelled.
  void Settle(const std::function<void(TKVideoRecorderSettings&)>& AEdit, bool ASave) {
    // A zero timer fires only once an event loop runs, here the one that serves the shown dialog,
    // so it must be queued before SettingsClick. With the form as its context it is dropped if the
    // form goes first.
    QTimer::singleShot(0, Form.get(), [this, AEdit, ASave] {
      if (AEdit) AEdit(*Form);
      // close() returns a bool and click() nothing; the cast gives both branches the same type.
      ASave ? Form->btnSave->click() : (void)Form->close();
    });
    Panel->SettingsClick();
  }
  std::unique_ptr<TKVideoRecorderSettings> Form;
  QString FDefaultRecordings, FDefaultImages;
};

}  // namespace

TEST_F(ApplyVideoSettingsTest, SavedSettingsReachTheRunningSession) {
  const QString out = Home->File(QStringLiteral("out/"));
  QDir().mkpath(out);
  // Prepare runs before the session starts, Edit on the shown dialog, and Check after saving while
  // the session is still running.
  struct Case {
    const char* Name;
    std::function<void()> Prepare;
    std::function<void(TKVideoRecorderSettings&)> Edit;
    std::function<void()> Check;
  };
  const Case cases[] = {
      {"camera off stops its engine and releases the button", [this] { Sources(true, true, false, false); },
       [](TKVideoRecorderSettings& F) { F.edCamera->setChecked(false); },
       [this] {
         EXPECT_FALSE(Panel->btnCamera->isChecked());
         // Guards last(), which must not be called on an empty list.
         ASSERT_FALSE(Engines.Of(QStringLiteral("camera")).isEmpty());
         EXPECT_EQ(Engines.Of(QStringLiteral("camera")).last(), "free");
       }},
      {"a busy camera says so and leaves the button up",
       [this] {
         Sources(true, false, false, false);
         Engines.CameraError = Busy;
       },
       [](TKVideoRecorderSettings& F) { F.edCamera->setChecked(true); },
       [this] {
         EXPECT_FALSE(Panel->btnCamera->isChecked());
         ASSERT_FALSE(Boxes.Shown.empty());
         EXPECT_EQ(Boxes.Shown.back().Text, Busy);
       }},
      {"the microphone switched on starts its engine", [this] { Sources(true, false, false, false); },
       [](TKVideoRecorderSettings& F) { F.edMic->setChecked(true); },
       [this] {
         EXPECT_TRUE(Panel->btnMic->isChecked());
         // value(0) gives an empty string for an empty log, so a missing engine fails the
         // comparison instead of crashing.
         EXPECT_EQ(Engines.Of(QStringLiteral("mic")).value(0), "create");
       }},
      {"a name and folder name the next recording", [this] { Sources(true, false, false, false); },
       [out](TKVideoRecorderSettings& F) {
         F.edFolder->setText(out);
         F.edFilename->setText(QStringLiteral("Demo.mp4"));
         F.cbFrameRate->setCurrentIndex(9);
       },
       [this, out] {
         // The typed extension is dropped: "Demo.mp4" names the recording "Demo".
         EXPECT_EQ(Panel->filename_recording(), "Demo");
         EXPECT_EQ(Settings.RecordingsFolders[1].Get(), out);
         EXPECT_EQ(Panel->OutputFolder(), out);
         EXPECT_EQ(Settings.VideoFPS, 60);
       }},
      {"screen off", [this] { Sources(true, false, false, false); },
       [](TKVideoRecorderSettings& F) { F.edScreen->setChecked(false); },
       [this] { EXPECT_FALSE(Panel->btnScreen->isChecked()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one fixture, so the error, log and boxes of the last one are cleared. This
    // has to precede Prepare, which sets CameraError for the busy camera.
    Engines.CameraError.clear();
    Engines.Log.clear();
    Boxes.Shown.clear();
    c.Prepare();
    Run(true, [&] {
      Settle(c.Edit, true);
      c.Check();
      Panel->close();
    });
  }
}

TEST_F(ApplyVideoSettingsTest, CancelLeavesSettingsAndSources) {
  Sources(true, true, true, false);
  Run(true, [&] {
    // Taken inside the session, so that whatever starting it changes is already in the copy.
    const TKSettings before = Settings;
    const QString name = Panel->filename_recording();
    const QStringList log = Engines.Log;
    Settle(
        [](TKVideoRecorderSettings& F) {
          F.edCamera->setChecked(false);
          F.edMic->setChecked(false);
          F.edFilename->setText(QStringLiteral("Other"));
        },
        false);
    // Comparing the whole record also catches a change in a field the edit did not touch.
    EXPECT_EQ(std::memcmp(&before, &Settings, sizeof(TKSettings)), 0);
    EXPECT_TRUE(Panel->btnCamera->isChecked());
    EXPECT_TRUE(Panel->btnMic->isChecked());
    EXPECT_EQ(Panel->filename_recording(), name);
    // An equal log means that no engine was stopped and started again in between, which the
    // buttons alone would not show.
    EXPECT_EQ(Engines.Log, log);
    Panel->close();
  });
}

TEST_F(ApplyVideoSettingsTest, TheScreenRecordersDialogAppliesToAProjectSession) {
  TKRecorderSettings screen;
  KRecorderSettings = &screen;
  struct Case {
    const char* Name;
    int RateIndex;
    int Rate;
  } cases[] = {{"60 fps", 9, 60}, {"none chosen", -1, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Sources(true, true, false, false);
    // 10 is the result of neither row, so both must really write the rate; with none chosen it
    // becomes 30.
    Settings.CaptureFPS = 10;
    Run(false, [&] {
      QTimer::singleShot(0, &screen, [&] {
        screen.cbCaptureRate->setCurrentIndex(c.RateIndex);
        screen.edCamera->setChecked(false);
        screen.btnSave->click();
      });
      Panel->SettingsClick();
      EXPECT_EQ(Settings.CaptureFPS, c.Rate);
      EXPECT_FALSE(Panel->btnCamera->isChecked());
      Panel->close();
    });
  }
  // The dialog is a local, so the global must let go of it before the test returns.
  KRecorderSettings = nullptr;
}
