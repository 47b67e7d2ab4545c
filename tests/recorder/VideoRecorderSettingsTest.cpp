// The video recorder settings: the format list, the enabling rules, what a quick setup's Save writes,
// the name and folder checks, the live preview, the colour picker and the file labels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../recording/FakeVideoDevice.h"
#include "RecorderSettingsFixture.h"
#include "editor/UKColorPicker.h"
#include "editor/UKFileDialogs.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKLinkLabel.h"

// Drives the recorder settings form through its own widgets and handlers and checks what it shows
// and what it stores. A typical test edits the global Settings record, calls Load to fill the
// form, moves controls, and then reads widget states or calls btnSaveClick and compares the
// record. Tests of the blocking dialog post their steps with a zero timer, which fires inside the
// dialog's event loop. The format table, the default folders, the screen density and the pointers
// to the picker, panel and form are process-wide, so tests set them before the call that reads
// them and put them back afterwards.
void StoreFirstCameraFormat(TKSettings& S, const QString& AName);

namespace {

// Gives each test default settings, a fake video device and a form built on both. Cameras can be
// added after SetUp, because the tests expect Load to find them, not the constructor.
class VideoRecorderSettingsTest : public TTempHomeTest {
protected:
  // The base goes first because Home is used below. The form is built last, so that its
  // constructor already runs with default settings, the folders inside the temporary home and
  // hardware H.264 switched off.
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    // Both defaults are globals that outlive the test, so the old values are kept here and
    // TearDown puts them back for the next test in the process.
    FDefaultImages = DefaultImagesFolder;
    FDefaultRecordings = DefaultRecordingsFolder;
    DefaultImagesFolder = Home->File(QStringLiteral("Images/"));
    DefaultRecordingsFolder = Home->File(QStringLiteral("Recordings/"));
    QDir().mkpath(DefaultImagesFolder);
    QDir().mkpath(DefaultRecordingsFolder);
    // These calls come after the two defaults point into the temporary home.
    // WizardSaveMapsEveryControl repeats both whenever it starts again from a fresh record.
    GetImagesFolder(Settings);
    GetRecordingsFolder(Settings);
    SetHardwareH264ForTests(false);
    Form = std::make_unique<TKVideoRecorderSettings>();
  }
  void TearDown() override {
    // The form goes first, while the folders and the fake device it worked with are still in
    // place.
    Form.reset();
    // Needed here as well as at the end of the dpi test: a failed ASSERT there returns early and
    // would leave 96 or 144 set for later tests.
    SetScreenPPI(0);
    ResetEncoderTestForTests();
    DefaultImagesFolder = FDefaultImages;
    DefaultRecordingsFolder = FDefaultRecordings;
    TTempHomeTest::TearDown();
  }
  // Adds one camera with a single mode, so its first format is the only one. Call it before Load;
  // without it the form shows NoCameraText and leaves the overlay controls alone. The name "Cam A"
  // is also used to look up the format in the camera overlay case.
  void AddCamera() {
    TFakeCamera c;
    c.Path = QStringLiteral("/dev/video0");
    c.Card = QStringLiteral("Cam A");
    c.Modes = {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30}};
    Io.Cameras.push_back(c);
  }
  TFakeVideoDeviceIo Io;
  // Holds the address of Io and so must stay declared after it: members are destroyed in reverse
  // order, and the override has to end before the fake it points to.
  TVideoDeviceIoOverride Override{&Io};
  std::unique_ptr<TKVideoRecorderSettings> Form;
  QString FDefaultImages, FDefaultRecordings;
};

// Turns each entry into "text=data", so one list comparison checks the order, the label and the
// format number behind it. The software H.264 entry, for example, ends in "=1".
QStringList Items(const QComboBox* ABox) {
  QStringList items;
  for (int i = 0; i < ABox->count(); ++i) items << ABox->itemText(i) + QLatin1Char('=') + ABox->itemData(i).toString();
  return items;
}

}  // namespace

// The stored number is a table row, while the selection is a position among the offered rows. With
// rows 1 to 8 valid, the list holds 1, 2, 3, 4 and 6, so a stored 4 selects index 3. With only 1
// and 6 offered, a stored 6 selects index 1, and a stored 2 is not found and falls back to index
// 0.
TEST_F(VideoRecorderSettingsTest, FormatListHoldsTheValidRowsButWmvWithTheirRows) {
  struct Case {
    const char* Name;
    std::vector<int> Valid;  // rows set valid after a reset; empty: the table before the encoder test
    int Stored;
    QStringList Items;
    int Selected;
  };
  const QString h264 = ExportFormatTable[efMP4H264Software].Name, h264h = ExportFormatTable[efMP4H264Hardware].Name,
                hevc = ExportFormatTable[efMP4HEVCSoftware].Name, hevch = ExportFormatTable[efMP4HEVCHardware].Name,
                gif = ExportFormatTable[efGIF].Name;
  const Case cases[] = {
      {"before the encoder test", {}, efGIF, {h264 + "=1"}, 0},
      {"no hardware, no HEVC: a stored 2 selects the first", {1, 6}, 2, {h264 + "=1", gif + "=6"}, 0},
      {"everything valid, WMV too", {1, 2, 3, 4, 5, 6, 7, 8}, 4,
       {h264 + "=1", h264h + "=2", hevc + "=3", hevch + "=4", gif + "=6"}, 3},
      {"GIF stored", {1, 6}, 6, {h264 + "=1", gif + "=6"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Rows made valid by the case before would otherwise stay valid: the last case expects two
    // entries right after one that made eight rows valid.
    ExportFormatTable.Reset();
    for (int row : c.Valid) ExportFormatTable[row].Valid = true;
    Settings.VideoFormat = c.Stored;
    // The same form is loaded again for each case, so the exact list comparison also proves that
    // Load replaces the old entries and does not append to them.
    Form->Load(true, QString());
    EXPECT_EQ(Items(Form->cbFormat), c.Items);
    EXPECT_EQ(Form->cbFormat->currentIndex(), c.Selected);
  }
}

// The form is loaded once and the cases run in order on it, each starting from the state the one
// before left. Moving or removing a case can therefore change what later ones test: the corner
// case, for instance, shows the margins coming back only because Custom position has just disabled
// them.
TEST_F(VideoRecorderSettingsTest, EnablingRules) {
  AddCamera();
  // Must come before Load, which builds the format list: the GIF case selects index 1, and that
  // entry exists only if the GIF row is valid.
  ExportFormatTable[efGIF].Valid = true;
  Settings.SourceCamera = true;
  Form->Load(true, QString());
  struct Case {
    const char* Name;
    std::function<void(TKVideoRecorderSettings&)> Act;
    std::vector<std::pair<QWidget*, bool>> Enabled, Shown;
  };
  TKVideoRecorderSettings& F = *Form;
  const Case cases[] = {
      {"an MP4 format",
       [](TKVideoRecorderSettings& F) { F.cbFormat->setCurrentIndex(0); },
       {},
       {{F.cbFrameRate, true}, {F.cbAudioBitrate, true}, {F.cbFramerateGIF, false}, {F.cbOptimizeGif, false},
        {F.edGifColor, false}}},
      {"GIF swaps rate, bit rate and the GIF controls",
       [](TKVideoRecorderSettings& F) { F.cbFormat->setCurrentIndex(1); },
       {},
       {{F.cbFrameRate, false}, {F.cbAudioBitrate, false}, {F.cbFramerateGIF, true}, {F.cbOptimizeGif, true},
        {F.edGifColor, true}}},
      {"optimise Changes: no transparent colour", [](TKVideoRecorderSettings& F) { F.cbOptimizeGif->setCurrentIndex(1); },
       {{F.edGifColor, false}}, {}},
      {"Transparency", [](TKVideoRecorderSettings& F) { F.cbOptimizeGif->setCurrentIndex(2); }, {{F.edGifColor, true}}, {}},
      {"All", [](TKVideoRecorderSettings& F) { F.cbOptimizeGif->setCurrentIndex(3); }, {{F.edGifColor, true}}, {}},
      {"Magnify hides colour and opacity", [](TKVideoRecorderSettings& F) { F.cbCEname->setCurrentIndex(1); }, {},
       {{F.edCEColor, false}, {F.edCEOpacity, false}, {F.edCEZoom, true}}},
      {"Fisheye as Magnify", [](TKVideoRecorderSettings& F) { F.cbCEname->setCurrentIndex(2); }, {},
       {{F.edCEColor, false}, {F.edCEOpacity, false}, {F.edCEZoom, true}}},
      {"Highlight", [](TKVideoRecorderSettings& F) { F.cbCEname->setCurrentIndex(0); }, {},
       {{F.edCEColor, true}, {F.edCEOpacity, true}, {F.edCEZoom, false}}},
      {"Custom position disables the margins", [](TKVideoRecorderSettings& F) { F.cbCameraPosition->setCurrentIndex(0); },
       {{F.edCameraX, false}, {F.edCameraY, false}, {F.cbCameraMask, true}}, {}},
      {"a corner enables them", [](TKVideoRecorderSettings& F) { F.cbCameraPosition->setCurrentIndex(5); },
       {{F.edCameraX, true}, {F.edCameraY, true}}, {}},
      {"chroma key with background",
       [](TKVideoRecorderSettings& F) {
         // In Qt, setChecked emits toggled but not clicked, so the test emits clicked itself to
         // run what is connected to that signal. The other boxes below are handled the same way.
         F.edCameraCK->setChecked(true);
         F.edCameraCK->clicked();
         F.edCameraBackground->setChecked(true);
         F.edCameraBackground->clicked();
       },
       {{F.edCameraBackground, true}, {F.cbCameraBack, true}, {F.edCameraBackBlurSize, true},
        {F.btnOpenBackground, true}, {F.btnPicker, true}},
       {}},
      {"chroma key off disables Background and its controls",
       [](TKVideoRecorderSettings& F) {
         // Background stays checked from the case before. Its controls go off because the chroma
         // key is off, which shows that they depend on both boxes.
         F.edCameraCK->setChecked(false);
         F.edCameraCK->clicked();
       },
       {{F.edCameraBackground, false}, {F.cbCameraBack, false}, {F.edCameraBackBlurSize, false},
        {F.edCameraBackFile, false}, {F.btnPicker, false}, {F.edCameraCKColor, false}},
       {}},
      {"camera off disables the overlay",
       [](TKVideoRecorderSettings& F) {
         F.edCamera->setChecked(false);
         F.edCamera->clicked();
       },
       {{F.cbCameraName, false}, {F.cbCameraMask, false}, {F.edCameraOpacity, false}, {F.edCameraCK, false}}, {}},
      {"screen off disables its effects",
       [](TKVideoRecorderSettings& F) {
         F.edScreen->setChecked(false);
         F.edScreen->clicked();
       },
       {{F.edShowMouse, false}, {F.edScaleCursor, false}, {F.cbCEname, false}, {F.edLERadius, false}}, {}},
      {"a logo group follows its box",
       [](TKVideoRecorderSettings& F) {
         // The two groups are switched in opposite directions, so a group that followed the other
         // one's box would fail.
         F.Logo[1].Check->setChecked(true);
         F.Logo[1].Check->clicked();
         F.Logo[0].Check->setChecked(false);
         F.Logo[0].Check->clicked();
       },
       {{F.Logo[1].Scale, true}, {F.Logo[1].Open, true}, {F.Logo[0].Scale, false}, {F.Logo[0].File, false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Act(F);
    for (auto [w, on] : c.Enabled) EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
    // The form is not shown in this test, so isVisible would be false for all its children.
    // isHidden tells whether the widget itself was hidden, whatever the state of its window.
    for (auto [w, on] : c.Shown) EXPECT_EQ(!w->isHidden(), on) << w->objectName().toStdString();
  }
}

// Saves the form once per case and compares the whole record with a copy that holds just the
// expected changes. A control that writes to the wrong field fails, and so does a Save that
// touches a field the case did not name.
TEST_F(VideoRecorderSettingsTest, WizardSaveMapsEveryControl) {
  AddCamera();
  ExportFormatTable[efGIF].Valid = true;
  // Prepare edits the record before Load, Act moves the controls, CheckForm looks at the widgets
  // before Save, and Expect enters the expected changes in the copy. A null function skips its
  // step.
  struct Case {
    const char* Name;
    std::function<void(TKSettings&)> Prepare;
    std::function<void(TKVideoRecorderSettings&)> Act;
    std::function<void(TKSettings&)> Expect;
    std::function<void(TKVideoRecorderSettings&)> CheckForm = nullptr;
  };
  // Only a path: the file is not created in this test, and Save is expected to store the path all
  // the same.
  const QString logo = Home->File(QStringLiteral("logo.png"));
  const std::vector<Case> cases = {
      {"nothing touched", nullptr, nullptr, nullptr},
      {"zoom 2.0 shows 200, 250 stores 2.5", nullptr, [](TKVideoRecorderSettings& F) { F.edCEZoom->SetValue(250); },
       [](TKSettings& S) { S.CursorEffectZoom = 2.5f; }},
      {"a radius is rounded", nullptr, [](TKVideoRecorderSettings& F) { F.edCERadius->SetValue(44.6); },
       [](TKSettings& S) { S.CursorEffectRadius = 45; }},
      {"GIF with its rate, optimisation and colour", nullptr,
       [](TKVideoRecorderSettings& F) {
         // The list offers software H.264 and GIF here, so index 1 is GIF and is stored as its row
         // number, not as 1. The rate is stored by value too (index 5 gives 15), while the
         // optimisation is stored as the index itself.
         F.cbFormat->setCurrentIndex(1);
         F.cbFramerateGIF->setCurrentIndex(5);
         F.cbOptimizeGif->setCurrentIndex(3);
         F.edGifColor->SetColorValue(0x00FF00);
       },
       [](TKSettings& S) {
         S.VideoFormat = efGIF;
         S.GifFPS = 15;
         S.GifOptimize = 3;
         S.GifColor = 0x00FF00;
       }},
      {"rate, mode, quality, bit rate and background", nullptr,
       [](TKVideoRecorderSettings& F) {
         F.cbFrameRate->setCurrentIndex(9);
         F.cbFrameRateMode->setCurrentIndex(1);
         F.cbQuality->setCurrentIndex(5);
         F.cbAudioBitrate->setCurrentIndex(3);
         F.EdBackcolor->SetColorValue(0x123456);
       },
       [](TKSettings& S) {
         S.VideoFPS = 60;
         S.VideoFrameRateMode = int(TKVideoFrameRateMode::Constant);
         S.VideoQuality = 100;
         S.VideoAudioBitrate = 3;
         S.VideoBackColor = 0x123456;
       },
       [](TKVideoRecorderSettings& F) { EXPECT_EQ(F.cbFrameRateMode->toolTip(), "Constant Frame Rate"); }},
      {"stored values outside the lists", [](TKSettings& S) {
         S.VideoFPS = 7;
         S.VideoQuality = 55;
         S.GifFPS = 3;
         S.VideoFrameRateMode = 5;
         S.CameraOverlayScale = 40;  // the camera page is not saved, but shows the last item
       },
       nullptr,
       [](TKSettings& S) {
         // Load selects a fallback entry for a value its list lacks, and Save then writes that
         // entry: 7 frames becomes 30, quality 55 becomes 80, a GIF rate of 3 becomes 10 and mode
         // 5 becomes 0.
         S.VideoFPS = 30;
         S.VideoQuality = 80;
         S.GifFPS = 10;
         S.VideoFrameRateMode = 0;
       },
       [](TKVideoRecorderSettings& F) {
         EXPECT_EQ(F.cbFrameRateMode->toolTip(), "Variable Frame Rate");
         // The widget shows its last item for the stored 40, but the record keeps 40, because the
         // camera source is off in this case.
         EXPECT_EQ(F.cbCameraScale->currentIndex(), 9);
       }},
      {"no rate or quality selected", nullptr,
       [](TKVideoRecorderSettings& F) {
         F.cbFrameRate->setCurrentIndex(-1);
         F.cbQuality->setCurrentIndex(-1);
         F.cbFramerateGIF->setCurrentIndex(-1);
       },
       [](TKSettings& S) {
         // With nothing selected Save uses fallbacks of its own, which differ from those of Load:
         // 25 frames and quality 60 here, against 30 and 80 for an unknown stored value. Only the
         // GIF rate of 10 is the same in both.
         S.VideoFPS = 25;
         S.VideoQuality = 60;
         S.GifFPS = 10;
       }},
      {"screen effects", nullptr,
       [](TKVideoRecorderSettings& F) {
         F.edFullScreen->setChecked(true);
         F.edShowMouse->setChecked(false);
         F.edScaleCursor->SetValue(150);
         F.edCursorEffect->setChecked(true);
         F.cbCEname->setCurrentIndex(2);
         F.edCEColor->SetColorValue(0xABCDEF);
         F.edCEOpacity->SetValue(70);
         F.edLeftClick->setChecked(true);
         F.edLEcolor->SetColorValue(0x010203);
         F.edLERadius->SetValue(100);
         F.edRightClick->setChecked(true);
         F.edREColor->SetColorValue(0x040506);
         F.edRERadius->SetValue(150);
       },
       [](TKSettings& S) {
         S.FullScreen = true;
         S.CursorVisible = false;
         S.CursorScale = 150;
         S.CursorEffect = true;
         S.CursorEffectKind = 2;
         S.CursorEffectColor = 0xABCDEF;
         S.CursorEffectOpacity = 70;
         S.LeftClickEffect = true;
         S.LeftClickColor = 0x010203;
         S.LeftClickRadius = 100;
         S.RightClickEffect = true;
         S.RightClickColor = 0x040506;
         S.RightClickRadius = 150;
       }},
      {"screen off stores only the source", nullptr,
       [](TKVideoRecorderSettings& F) {
         // Full screen is ticked as well, to show that it is not stored: with the screen source
         // off, Save leaves the rest of that page's fields as they were.
         F.edScreen->setChecked(false);
         F.edFullScreen->setChecked(true);
       },
       [](TKSettings& S) { S.SourceScreen = false; }},
      {"camera overlay",
       [](TKSettings& S) {
         // the camera and format already stored, so that only the overlay changes
         S.SourceCamera = true;
         StoreFirstCameraFormat(S, QStringLiteral("Cam A"));
       },
       [](TKVideoRecorderSettings& F) {
         F.edCameraFile->setChecked(true);
         F.cbCameraScale->setCurrentIndex(2);
         F.cbCameraMask->setCurrentIndex(3);
         F.cbCameraPosition->setCurrentIndex(4);
         // The margins may be negative and as large as a screen. If the fields had a narrower
         // range, these values would be clipped and the comparison would fail.
         F.edCameraX->setValue(-3840);
         F.edCameraY->setValue(2160);
         F.edCameraBorderWidth->setValue(20);
         F.edCameraBorderColor->SetColorValue(0x0000FF);
         F.btnFlipH->setChecked(true);
         // The fraction is cut off here and 77 is stored, whereas the cursor radius above is
         // rounded, from 44.6 to 45.
         F.edCameraOpacity->SetValue(77.9);
         F.edCameraCK->setChecked(true);
         // Black has the value 0 and must be stored as a real colour, not taken for "no colour
         // chosen".
         F.edCameraCKColor->SetColorValue(0);
         F.edCameraCKTolerance->setValue(33);
         F.edCameraBackground->setChecked(true);
         // Longer than the record's text field: of the 300 characters Save is expected to keep the
         // first 255.
         F.edCameraBackFile->setText(QString(300, QLatin1Char('b')));
         F.cbCameraBack->setCurrentIndex(2);
         F.edCameraBackBlurSize->setValue(50);
       },
       [](TKSettings& S) {
         S.SaveCameraFile = true;
         S.CameraOverlayScale = 2;
         S.CameraOverlayMask = 3;
         S.CameraOverlayPosition = 4;
         S.CameraOverlayMarginX = -3840;
         S.CameraOverlayMarginY = 2160;
         S.CameraOverlayBorderWidth = 20;
         S.CameraOverlayBorderColor = 0x0000FF;
         S.CameraOverlayFlipH = true;
         S.CameraOverlayOpacity = 77;
         S.CameraOverlayChromaKey = true;
         S.CameraOverlayKeyColor = 0;
         S.CameraOverlayKeyTolerance = 33;
         S.CameraOverlayBackground = true;
         S.CameraOverlayBackgroundFile.Set(QString(255, QLatin1Char('b')));
         S.CameraOverlayBackgroundFit = 2;
         S.CameraOverlayBackgroundBlur = 50;
       }},
      {"logos: an unchecked group keeps its stored rest", nullptr,
       [logo](TKVideoRecorderSettings& F) {
         F.Logo[0].Check->setChecked(true);
         F.Logo[0].File->setText(logo);
         F.Logo[0].Position->setCurrentIndex(4);
         F.Logo[0].X->setValue(12);
         F.Logo[0].Y->setValue(-7);
         F.Logo[0].Opacity->setCurrentIndex(9);
         F.Logo[0].Scale->setCurrentIndex(14);
         // The margin of 99 is typed into a group that is switched off. Only ScreenshotLogo may
         // change, so the stored margin survives until the group is used again.
         F.Logo[1].Check->setChecked(false);
         F.Logo[1].X->setValue(99);
       },
       [logo](TKSettings& S) {
         S.VideoLogo = true;
         S.VideoLogoFile.Set(logo);
         S.VideoLogoPosition = 4;
         S.VideoLogoMarginX = 12;
         S.VideoLogoMarginY = -7;
         S.VideoLogoOpacity = 9;
         S.VideoLogoScale = 14;
         S.ScreenshotLogo = false;
       }},
      {"Do not show again", nullptr, [](TKVideoRecorderSettings& F) { F.cbDoNotShowConfigurator->setChecked(true); },
       [](TKSettings& S) { S.ShowVRConfigurator = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Save writes into this global record, so without a fresh one the edits of one case would show
    // up in the next.
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    GetImagesFolder(Settings);
    GetRecordingsFolder(Settings);
    // No devices are saved unless a case asks for them.
    Settings.SourceCamera = Settings.SourceMic = Settings.SourceSound = false;
    // Runs after the sources are switched off, so that a case can switch one on again, as the
    // camera overlay case does.
    if (c.Prepare) c.Prepare(Settings);
    Form->Load(true, QStringLiteral("Recording 1"));
    EXPECT_EQ(Form->edCEZoom->Value(), double(Settings.CursorEffectZoom) * 100);
    // Copied after Load and before Act, so the later comparison covers only what the controls and
    // Save changed.
    TKSettings expected = Settings;
    if (c.Act) c.Act(*Form);
    if (c.CheckForm) c.CheckForm(*Form);
    Form->btnSaveClick();
    EXPECT_EQ(Form->Tag, 1);
    // The folder goes first in the recordings list with a name; the screenshot group as the shared fields do.
    AddRecordingsFolder(expected, DefaultRecordingsFolder);
    AddImagesFolder(expected, DefaultImagesFolder);
    if (c.Expect) c.Expect(expected);
    EXPECT_TRUE(SameRecord(Settings, expected)) << "the record differs";
    // SameRecord tells only that the records differ; these two checks print the values when the
    // zoom or the file name is the cause.
    EXPECT_EQ(Settings.CursorEffectZoom, expected.CursorEffectZoom);
    EXPECT_EQ(Settings.CameraOverlayBackgroundFile.Get().size(), expected.CameraOverlayBackgroundFile.Get().size());
  }
}

// Each field gets a code of its own, from 0x70 for the first to 0x82 for the nineteenth, so two
// swapped hotkeys fail as surely as a lost one. The list of stored values must be built in the
// same order as the list of fields.
TEST_F(VideoRecorderSettingsTest, WizardSaveStoresAllNineteenHotkeys) {
  Form->Load(true, QString());
  std::vector<TKHotkey*> fields = {&Form->hkstart, &Form->hkpause, &Form->hkcamerashow, &Form->hkcamerafit,
                                   &Form->hkscreenshot, &Form->hkdraw};
  for (TKHotkey& h : Form->hkdt) fields.push_back(&h);
  for (TKHotkey* h : {&Form->hkdtundo, &Form->hkdtredo, &Form->hkdtclear}) fields.push_back(h);
  ASSERT_EQ(fields.size(), 19u);
  for (size_t i = 0; i < fields.size(); ++i) *fields[i] = TKHotkey{2, uint32_t(0x70 + i)};
  Form->btnSaveClick();
  const TKSettings& S = Settings;
  std::vector<TKHotkey> stored = {S.HotkeyStart, S.HotkeyPause, S.HotkeyCameraShow, S.HotkeyCameraFit,
                                  S.HotkeyScreenshot, S.HotkeyDrawing};
  stored.insert(stored.end(), std::begin(S.HotkeyDrawTool), std::end(S.HotkeyDrawTool));
  stored.insert(stored.end(), {S.HotkeyDrawUndo, S.HotkeyDrawRedo, S.HotkeyDrawClear});
  for (size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored[i], (TKHotkey{2, uint32_t(0x70 + i)}));
  }
}

TEST_F(VideoRecorderSettingsTest, WithoutACameraTheOverlayIsNotReloadedAndACheckedBoxSaves) {
  Settings.SourceCamera = true;
  Settings.CameraOverlayMask = 2;
  // Set before Load to a value other than the stored 2, so the check after Load shows whether the
  // overlay was reloaded. As it was not, Save later writes this 1 over the stored 2.
  Form->cbCameraMask->setCurrentIndex(1);
  Form->Load(true, QString());
  EXPECT_FALSE(Form->edCamera->isEnabled());
  EXPECT_TRUE(Form->edCamera->isChecked());
  EXPECT_EQ(Form->cbCameraName->placeholderText(), NoCameraText);
  EXPECT_EQ(Form->cbCameraMask->currentIndex(), 1);
  EXPECT_FALSE(Form->cbCameraMask->isEnabled());
  Form->btnSaveClick();
  EXPECT_TRUE(Settings.SourceCamera);
  EXPECT_EQ(Settings.CameraOverlayMask, 1);
}

// The typed names show which characters go: slash, backslash, colon, question mark, asterisk,
// quote, angle brackets and comma, along with the outer spaces. Thus "a/b:c?.mp4" becomes
// "abc.mp4", the bar in the second name stays, and ".." leaves nothing.
TEST_F(VideoRecorderSettingsTest, NamesBecomeBareFileNamesOnLeavingAndAtSave) {
  Form->Load(true, QString());
  struct Case {
    QString Typed, Left;
  } cases[] = {{"a/b:c?.mp4", "abc.mp4"}, {"  x*\"<>|,y \\ ", "x|y"}, {"Demo", "Demo"}, {"..", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    for (QLineEdit* field : {Form->edFilename, Form->edFilenameSS}) {
      field->setText(c.Typed);
      // Setting the text moves no focus, so the handler for leaving the field is called directly,
      // with the field it has to clean.
      Form->edFilenameExit(field);
      EXPECT_EQ(field->text(), c.Left);
    }
  }
  // A name set without leaving the field is cleaned by Save.
  Form->edFilename->setText(QStringLiteral("q:/r"));
  Form->btnSaveClick();
  EXPECT_EQ(Form->edFilename->text(), "qr");
}

TEST_F(VideoRecorderSettingsTest, AMissingOutputFolderKeepsTheDialogOpenWithItsEdits) {
  const QString gone = Home->File(QStringLiteral("gone/"));
  for (bool wizard : {true, false}) {
    SCOPED_TRACE(wizard ? "wizard" : "dialog");
    ScriptedBoxes().Clear();
    const TKSettings before = Settings;
    // Execute blocks until the form closes, so these steps are queued first and run inside it. The
    // refused Save must leave the form open with its edits; close then ends Execute, which returns
    // false.
    QTimer::singleShot(0, Form.get(), [&] {
      Form->edFolder->setText(gone);
      Form->edFilename->setText(QStringLiteral("Kept"));
      Form->cbQuality->setCurrentIndex(0);
      Form->btnSave->click();
      EXPECT_TRUE(Form->isVisible());
      EXPECT_EQ(Form->edFilename->text(), "Kept");
      EXPECT_EQ(Form->cbQuality->currentIndex(), 0);
      Form->close();
    });
    EXPECT_FALSE(Form->Execute(wizard, QString()));
    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_EQ(ScriptedBoxes().Shown[0].Text,
              QStringLiteral("The output folder doesn't exist.\r") + gone + QStringLiteral("\rPlease enter a valid location."));
    EXPECT_EQ(ScriptedBoxes().Shown[0].Icon, miError);
    EXPECT_TRUE(SameRecord(Settings, before));
  }
}

// The same kind of change to the mask is announced once in the dialog and not at all in the
// wizard. The mode given to Load makes the difference.
TEST_F(VideoRecorderSettingsTest, OverlayChangesReachThePreviewOnlyFromTheSession) {
  AddCamera();
  Settings.SourceCamera = true;
  QSignalSpy changed(Form.get(), &TKVideoRecorderSettings::CameraOverlayChanged);
  struct Case {
    const char* Name;
    bool Wizard;
    std::function<void(TKVideoRecorderSettings&)> Act;
    int Changes;
  } cases[] = {
      {"loading", false, nullptr, 0},
      {"mask in the dialog", false, [](TKVideoRecorderSettings& F) { F.cbCameraMask->setCurrentIndex(2); }, 1},
      {"opacity in the dialog", false, [](TKVideoRecorderSettings& F) { F.edCameraOpacity->OnChange(nullptr); }, 1},
      {"flip in the dialog", false, [](TKVideoRecorderSettings& F) { F.btnFlipV->toggle(); }, 1},
      {"mask in the wizard", true, [](TKVideoRecorderSettings& F) { F.cbCameraMask->setCurrentIndex(3); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Form->Load(c.Wizard, QString());
    changed.clear();
    if (c.Act) c.Act(*Form);
    EXPECT_EQ(changed.count(), c.Changes);
  }
}

TEST_F(VideoRecorderSettingsTest, ThePickerSetsTheKeyColourBlackIncludedAndCancelKeepsIt) {
  AddCamera();
  Settings.SourceCamera = true;
  Settings.CameraOverlayChromaKey = true;
  Settings.CameraOverlayKeyColor = 0x00FF00;
  TKColorPicker picker;
  // A global pointer to a local object, so it is cleared at the end of the test, before the picker
  // goes out of scope.
  KColorPicker = &picker;
  Form->Load(false, QString());
  // As large as the primary screen and black all over, so a click at any point of it picks the
  // colour 0.
  QImage black(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
  black.fill(Qt::black);
  struct Case {
    const char* Name;
    std::function<void()> Act;
    TColor Key;
  } cases[] = {
      {"Escape", [] { QTest::keyClick(KColorPicker, Qt::Key_Escape); }, 0x00FF00},
      {"a black pixel", [] { QTest::mouseClick(KColorPicker, Qt::LeftButton, {}, QPoint(3, 3)); }, 0},
  };
  // The order matters, as the form is loaded only once: Escape must find the stored green still in
  // place, and the black pixel then replaces it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Queued before the button is clicked, because the colour is checked as soon as click returns;
    // the picker must be answered while click is still running.
    QTimer::singleShot(0, &picker, [&] {
      picker.SetShot(black);
      c.Act();
    });
    Form->btnPicker->click();
    EXPECT_EQ(Form->edCameraCKColor->ColorValue(), c.Key);
    EXPECT_FALSE(Form->btnPicker->isChecked());
  }
  KColorPicker = nullptr;
}

TEST_F(VideoRecorderSettingsTest, AFileLabelOpensOnlyPicturesAndVideos) {
  const QString png = Home->File(QStringLiteral("logo.png"));
  QImage(4, 4, QImage::Format_RGB32).save(png);
  const QString script = Home->File(QStringLiteral("evil.png"));
  // A shell script under a picture's name. The empty list expected for it means that the content
  // decides whether a file is opened, not the extension.
  WriteBytes(script, "#!/bin/sh\nrm -rf ~\n");
  Form->Load(true, QString());
  struct Case {
    QString File;
    QStringList Opened;
  } cases[] = {{png, {png}}, {script, {}}, {Home->File(QStringLiteral("vanished.png")), {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    RecordingOpener().Files.clear();
    Form->Logo[0].File->setText(c.File);
    Form->FileLabelClick(Form->Logo[0].File, &TKVideoRecorderSettings::btnOpenLogoClick);
    EXPECT_EQ(RecordingOpener().Files, c.Opened);
  }
}

TEST_F(VideoRecorderSettingsTest, TheSessionOpensTheDialogWithThePanelsSourcesAndName) {
  TKRecorder panel;
  KRecorder = &panel;
  KVideoRecorderSettings = Form.get();
  Settings.SourceScreen = true;
  // The panel's button contradicts the record, where the screen source is on. The dialog has to
  // show the panel's state, while the quick setup further down shows the record's.
  panel.btnScreen->setChecked(false);
  panel.btnMic->setChecked(false);
  const TKSettings before = Settings;
  QTimer::singleShot(0, Form.get(), [&] {
    EXPECT_EQ(Form->windowTitle(), "Video Recorder Settings");
    EXPECT_FALSE(Form->edScreen->isChecked());
    EXPECT_FALSE(Form->edShowMouse->isEnabled());
    EXPECT_TRUE(Form->btnBack->isHidden());
    Form->edFilename->setText(QStringLiteral("Demo.mp4"));
    Form->btnSave->click();
  });
  EXPECT_TRUE(panel.ExecuteVideoRecorderSettings(false, QString()));
  EXPECT_EQ(panel.edFilename(), "Demo.mp4");
  // Saving the dialog hands the new name to the panel and leaves the stored record untouched,
  // unlike Save in the quick setup.
  EXPECT_TRUE(SameRecord(Settings, before));
  // The quick setup takes the proposal and its caption.
  QTimer::singleShot(0, Form.get(), [&] {
    EXPECT_EQ(Form->windowTitle(), "Video Recorder Quick Setup");
    EXPECT_EQ(Form->edFilename->text(), "Recording 2026");
    EXPECT_TRUE(Form->edScreen->isChecked());
    Form->close();
  });
  EXPECT_FALSE(panel.ExecuteVideoRecorderSettings(true, QStringLiteral("Recording 2026")));
  KVideoRecorderSettings = nullptr;
  KRecorder = nullptr;
}

TEST_F(VideoRecorderSettingsTest, SixPagesShownAt96And144Dpi) {
  AddCamera();
  Settings.SourceCamera = true;
  Settings.CameraOverlayChromaKey = true;
  Settings.VideoLogo = true;
  for (int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    SetScreenPPI(ppi);
    // The density must be set before this, as the new form's size is checked before Load: 700 by
    // 600 at 96 dpi and 1050 by 900 at 144. The new form is built before the assignment destroys
    // the old one.
    Form = std::make_unique<TKVideoRecorderSettings>();
    EXPECT_EQ(Form->size(), QSize(700 * ppi / 96, 600 * ppi / 96));
    Form->Load(true, QStringLiteral("Recording 1"));
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ASSERT_EQ(Form->TabButtons().size(), 6u);
    for (QToolButton* tab : Form->TabButtons()) {
      tab->click();
      // The tab's text and the density are both part of the name, so the second pass does not
      // overwrite the first one's pictures. The test checks that the pictures can be saved, not
      // how the pages look.
      const QString file = QDir(TestOutputFolder())
                               .filePath(QStringLiteral("VideoRecorderSettings_%1_%2.png").arg(tab->text()).arg(ppi));
      EXPECT_TRUE(Form->grab().save(file)) << file.toStdString();
    }
    Form->hide();
  }
  SetScreenPPI(0);
}
