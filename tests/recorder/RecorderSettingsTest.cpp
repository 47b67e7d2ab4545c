// The screen recorder settings and the editors it shares with the video recorder settings: hot-key
// capture, the page navigation, the screenshot chooser answered by the test, and what a Save writes
// into the settings.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "RecorderSettingsFixture.h"
#include "editor/UKFileDialogs.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKTables.h"
#include "media/UMFApi.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecordWindow.h"
#include "uikit/UKLinkLabel.h"
#include "uikit/UKPageViewer.h"

// The reset comes first because it clears EncodersTested and would undo the two lines after it.
// With the flag set again, the form's Load takes the answer given here and does not wait for a
// real encoder test.
void SetHardwareH264ForTests(bool AValid) {
  ResetEncoderTestForTests();
  ExportFormatTable[efMP4H264Hardware].Valid = AValid;
  EncodersTested = true;
}

void LoadMediaForTests() { LoadMediaFoundation(); }

// The form goes first, while the settings and the temporary home it was loaded from still stand;
// the base class takes the home down last. The screen resolution and the default images folder are
// global, so a value left behind would reach the next test.
void RecorderSettingsTest::TearDown() {
  Form.reset();
  ResetEncoderTestForTests();
  SetScreenPPI(0);
  DefaultImagesFolder = FDefaultImages;
  TTempHomeTest::TearDown();
}

namespace {

// Virtual-key codes of the function keys run in sequence, so the other codes in the tables follow
// from this one: F9 is 0x74 + 4 = 0x78, F13 is 0x7C and F24 is 0x87.
constexpr uint32_t VK_F5 = 0x74;

// ---- hot keys -------------------------------------------------------------------------------------

TEST_F(RecorderSettingsTest, HotkeyEditsTakeAllowedKeysAndRefuseTheRest) {
  struct TCase {
    const char* Name;
    const char* Edit;
    int Key;
    Qt::KeyboardModifiers Mods;
    int Field;  // index into Hotkeys(); -1: nothing changes
    // The modifier bits come first, then the virtual key. The bits are 1 for Alt, 2 for Ctrl and 4
    // for Shift, so Ctrl+Shift is 2 + 4 = 6.
    TKHotkey Expected;
    // The edit's text after the key; nullptr means that the text from before must still be there.
    const char* Text;
  };
  // Fields 0 to 4 are the single keys and the ten drawing tools follow from 5, which puts undo at
  // 5 + 10 = 15 and redo at 16. The keypad flag decides some keys: a keypad 5 is stored as 96 + 5
  // = 101 and not as '5', and a plus is taken from the keypad (107) but refused from the main
  // keys.
  const TCase cases[] = {
      {"Ctrl+Shift+F5", "edRecStart", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, 0, {6, VK_F5},
       "Ctrl + Shift + F5"},
      {"Ctrl alone", "edRecStart", Qt::Key_Control, Qt::ControlModifier, -1, {}, nullptr},
      {"Shift alone", "edRecPause", Qt::Key_Shift, Qt::ShiftModifier, -1, {}, nullptr},
      {"Tab", "edRecStart", Qt::Key_Tab, Qt::NoModifier, -1, {}, nullptr},
      {"Escape", "edRecStart", Qt::Key_Escape, Qt::NoModifier, -1, {}, nullptr},
      {"Backspace", "edScreenshot", Qt::Key_Backspace, Qt::NoModifier, -1, {}, nullptr},
      {"Alt+1 on the rectangle", "edDT3", Qt::Key_1, Qt::AltModifier, 5 + 3, {1, '1'}, "Alt + 1"},
      {"no modifier", "edRecPause", Qt::Key_A, Qt::NoModifier, 1, {0, 'A'}, "A"},
      {"same keys as start/stop", "edScreenshot", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, 3,
       {6, VK_F5}, "Ctrl + Shift + F5"},
      {"F13", "edCameraShow", Qt::Key_F13, Qt::NoModifier, 2, {0, 0x7C}, "F13"},
      {"F24", "edDrawing", Qt::Key_F24, Qt::ControlModifier, 4, {2, 0x87}, "Ctrl + F24"},
      {"keypad 5", "edUndo", Qt::Key_5, Qt::KeypadModifier, 15, {0, 101}, "5"},
      {"keypad plus", "edRedo", Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, 16, {4, 107}, "Shift + ADD"},
      {"plain plus", "edClear", Qt::Key_Plus, Qt::NoModifier, -1, {}, nullptr},
      {"Page Down", "edDT9", Qt::Key_PageDown, Qt::NoModifier, 5 + 9, {0, 34}, "Page Down"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Loading again takes the keys back from the settings, which this test never saves to, so a
    // key set by one case is gone before the next.
    Form->Load(true);
    auto* edit = Form->findChild<TKHotkeyEdit*>(QString::fromLatin1(c.Edit));
    ASSERT_NE(edit, nullptr);
    const std::vector<TKHotkey> before = Hotkeys();
    const QString textBefore = edit->text();
    QTest::keyClick(edit, Qt::Key(c.Key), c.Mods);
    // The whole list is compared, not just the one field, so a key that lands in a second field or
    // in the wrong one fails as well.
    std::vector<TKHotkey> expected = before;
    if (c.Field >= 0) expected[size_t(c.Field)] = c.Expected;
    EXPECT_EQ(Hotkeys(), expected);
    EXPECT_EQ(edit->text(), c.Text ? QString::fromLatin1(c.Text) : textBefore);
  }
}

TEST_F(RecorderSettingsTest, HotkeyEditsReadTheKeySymbolOfTheXServer) {
  struct TCase {
    const char* Name;
    uint32_t KeySym;
    uint32_t KeyCode;
    Qt::KeyboardModifiers Mods;
    TKHotkey Expected;  // vk 0: refused
  };
  // With Shift held the X server reports the shifted symbol, so the digit has to come from the key
  // code: XK_exclam on code 10 is stored as '1' and XK_parenright on code 19 as '0'. A symbol with
  // neither a virtual key of its own nor a digit-row code, such as the comma on code 59, is
  // refused.
  const TCase cases[] = {
      {"Shift gives a capital", XK_A, 38, Qt::ShiftModifier, {4, 'A'}},
      {"Shift on the digit row", XK_exclam, 10, Qt::ShiftModifier | Qt::ControlModifier, {6, '1'}},
      {"Shift on the zero key", XK_parenright, 19, Qt::ShiftModifier, {4, '0'}},
      {"keypad add", XK_KP_Add, 86, Qt::KeypadModifier, {0, 107}},
      {"print", XK_Print, 107, Qt::NoModifier, {0, 44}},
      {"punctuation elsewhere", XK_comma, 59, Qt::NoModifier, {0, 0}},
      {"Return", XK_Return, 36, Qt::NoModifier, {0, 13}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Form->Load(true);
    // Emptied so that a refused key shows as vk 0; otherwise the start key from the settings would
    // still be there.
    Form->hkstart = {};
    // The Qt key is left at 0, so that only the native key code and key symbol can tell the editor
    // which key it was. QTest::keyClick does not let a test choose these, hence the event made by
    // hand.
    QKeyEvent press(QEvent::KeyPress, 0, c.Mods, c.KeyCode, c.KeySym, 0);
    QApplication::sendEvent(Form->edRecStart, &press);
    EXPECT_EQ(Form->hkstart.vk, c.Expected.vk);
    // A refused key has no meaningful modifiers, so only its zero key is checked.
    if (c.Expected.vk) {
      EXPECT_EQ(Form->hkstart.fsModifiers, c.Expected.fsModifiers);
    }
  }
  // The way back agrees with the table the keys are grabbed with.
  for (uint32_t vk = 1; vk < 256; ++vk)
    if (const uint32_t sym = VirtualKeyToKeySym(vk)) {
      // Going from virtual key to symbol and back must give the same code, or a captured key would
      // differ from the one that is grabbed later. Codes without a symbol are skipped, and the
      // loop starts at 1 because 0 stands for no key.
      EXPECT_EQ(KeySymToVirtualKey(sym), vk) << vk;
    }
}

TEST_F(RecorderSettingsTest, DrawingToolEditOutsideTheTableDoesNothing) {
  Form->Load(true);
  const std::vector<TKHotkey> before = Hotkeys();
  TKHotkeyEdit stray;
  // The handler is called directly with an editor that is not one of the form's own. With a Tag
  // that it maps to no tool, it must change neither a stored key nor the text of the sender.
  stray.Tag = 104;
  Form->edDT0KeyDown(&stray, 'K', MOD_CONTROL);
  EXPECT_EQ(Hotkeys(), before);
  EXPECT_TRUE(stray.text().isEmpty());
}

TEST_F(RecorderSettingsTest, DamagedHotkeysLoadWithoutText) {
  Settings.HotkeyStart = {0, 0xE8};
  // All modifier bits are set, so the three modifier names appear, while the key code has no name
  // and adds nothing after them. The start key above has an unnamed code and no modifiers, which
  // leaves its text empty.
  Settings.HotkeyPause = {0xFFFFFFFF, 0xFFFFFFFF};
  Settings.HotkeyDrawTool[2] = {0, 0};
  Form->Load(true);
  EXPECT_EQ(Form->edRecStart->text(), QString());
  EXPECT_EQ(Form->edRecPause->text(), QStringLiteral("Ctrl + Shift + Alt"));
  EXPECT_EQ(Form->edDT[2]->text(), QString());
  // Saved back as they came: the dialog repairs nothing it was not asked to.
  TKSettings saved = Settings;
  Form->SaveToSettings(saved);
  EXPECT_EQ(saved.HotkeyPause, Settings.HotkeyPause);
}

TEST_F(RecorderSettingsTest, OneWheelNotchScrollsTheToolPageEightPixels) {
  Form->Load(true);
  Form->show();
  Form->btnHotkeys->click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  TKPageViewerPage* page = Form->DrawerTools;
  // Two notches down need 16 pixels of room. With a shorter range the scroll bar would stop at its
  // end and the positions below would say nothing about the step.
  ASSERT_TRUE(WaitFor([&] { return page->verticalScrollBar()->maximum() > 16; }));
  // Qt counts 120 units of angle for one wheel notch, negative towards the user, which scrolls
  // down. The pixel delta stays empty, so the angle alone decides the step: 0 to 8, 8 to 16, then
  // back to 8.
  const auto notch = [&](int ADelta) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, page->viewport()->mapToGlobal(at), QPoint(), QPoint(0, ADelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page->viewport(), &wheel);
  };
  notch(-120);
  EXPECT_EQ(page->VertScrollPosition(), 8);
  notch(-120);
  EXPECT_EQ(page->VertScrollPosition(), 16);
  notch(120);
  EXPECT_EQ(page->VertScrollPosition(), 8);
  Form->hide();
}

// ---- page navigation ------------------------------------------------------------------------------

TEST_F(RecorderSettingsTest, BackAndNextFollowThePagesAndThePageStaysBetweenRuns) {
  Form->Load(true);
  // Puts the page and both buttons into one string, so that a failure shows them together; the
  // flags print as 0 or 1, as in "pageScreen back0 next1".
  const auto state = [&] {
    return QStringLiteral("%1 back%2 next%3")
        .arg(Form->pageOptions->currentWidget()->objectName())
        .arg(Form->btnBack->isEnabled())
        .arg(Form->btnNext->isEnabled());
  };
  EXPECT_EQ(state(), QStringLiteral("pageScreen back0 next1"));
  EXPECT_FALSE(Form->btnBack->isHidden());
  EXPECT_FALSE(Form->cbDoNotShowConfigurator->isHidden());
  // The handler is called directly because click() does nothing on a disabled button. This way the
  // handler itself has to stop at the first page, and likewise at the last page further down.
  Form->btnBackClick();
  EXPECT_EQ(state(), QStringLiteral("pageScreen back0 next1"));
  const char* const order[] = {"pageCamera", "pageAudio", "pageScreenshot", "pageHotkeys"};
  for (const char* page : order) {
    Form->btnNextClick();
    EXPECT_EQ(Form->pageOptions->currentWidget()->objectName(), QString::fromLatin1(page));
  }
  EXPECT_EQ(state(), QStringLiteral("pageHotkeys back1 next0"));
  EXPECT_TRUE(Form->btnHotkeys->isChecked());
  EXPECT_FALSE(Form->btnScreen->isChecked());
  Form->btnNextClick();
  EXPECT_EQ(state(), QStringLiteral("pageHotkeys back1 next0"));
  Form->btnBackClick();
  EXPECT_EQ(state(), QStringLiteral("pageScreenshot back1 next1"));
  // A tab jumps straight to its page, past the Back and Next order. It has to update both buttons
  // and release the tab that was checked before.
  Form->btnAudio->click();
  EXPECT_EQ(state(), QStringLiteral("pageAudio back1 next1"));
  EXPECT_FALSE(Form->btnScreenshot->isChecked());

  // Later runs open where the last one was left; the dialog has no wizard controls.
  Form->Load(false);
  EXPECT_EQ(state(), QStringLiteral("pageAudio back1 next1"));
  EXPECT_TRUE(Form->btnBack->isHidden());
  EXPECT_TRUE(Form->btnNext->isHidden());
  EXPECT_TRUE(Form->cbDoNotShowConfigurator->isHidden());
  EXPECT_TRUE(Form->pdivider->isHidden());
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Screen Recorder Settings"));
  // The same form is switched back to the wizard, so Load has to set the title each time and not
  // only for the first run.
  Form->Load(true);
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Screen Recorder Quick Setup"));
}

// ---- what Save writes -----------------------------------------------------------------------------

TEST_F(RecorderSettingsTest, LoadThenSaveMapsEveryControl) {
  // One round through the form: Prepare changes the settings before Load, Act works the controls,
  // and Expect makes the same change on a copy of the record that Save should make on the
  // settings. A null function skips its step, so a case without Expect says that Save changes
  // nothing beyond what Load settled.
  struct TCase {
    const char* Name;
    bool Hardware;
    std::function<void(TKSettings&)> Prepare;
    std::function<void(TKRecorderSettings&)> Act;
    // Writes into the expected record what the Save changes.
    std::function<void(TKSettings&)> Expect;
    std::function<void(TKRecorderSettings&)> CheckForm = nullptr;  // after Act
    bool Wizard = true;
    bool KeepsFolder = false;  // no usable name: the images folder is not touched
  };
  const QString shots = Home->File(QStringLiteral("Shots/"));
  QDir().mkpath(shots);
  // In the case of the 255 bytes, each é takes two bytes in UTF-8. 127 of them make 254 bytes and
  // one more would not fit, so 200 are cut to 127 whole characters and never to half of one.
  const std::vector<TCase> cases = {
      {"nothing touched", false, nullptr, nullptr, nullptr},
      {"a stored rate outside the list shows and stores 30", false, [](TKSettings& S) { S.CaptureFPS = 15; }, nullptr,
       [](TKSettings& S) { S.CaptureFPS = 30; },
       [](TKRecorderSettings& F) { EXPECT_EQ(F.cbCaptureRate->currentText(), QStringLiteral("30 fps ")); }},
      {"60 fps", false, [](TKSettings& S) { S.CaptureFPS = 60; }, nullptr, nullptr,
       [](TKRecorderSettings& F) { EXPECT_EQ(F.cbCaptureRate->currentIndex(), 9); }},
      {"a stored quality outside the list shows 80 %", false, [](TKSettings& S) { S.CaptureQuality = 55; }, nullptr,
       [](TKSettings& S) { S.CaptureQuality = 80; },
       [](TKRecorderSettings& F) { EXPECT_EQ(F.cbCaptureQuality->currentText(), QStringLiteral("80 %")); }},
      {"no rate or quality selected", false, [](TKSettings& S) { S.SourceCamera = true; },
       [](TKRecorderSettings& F) {
         // Index -1 leaves the boxes with no selection, and Save then has to fall back on values
         // of its own. For the quality that is 60, not the 80 that Load shows for a stored value
         // outside the list.
         F.cbCaptureRate->setCurrentIndex(-1);
         F.cbCaptureQuality->setCurrentIndex(-1);
         F.cbCameraQuality->setCurrentIndex(-1);
       },
       [](TKSettings& S) {
         S.CaptureFPS = 30;
         S.CaptureQuality = 60;
         S.CameraQuality = 60;
       }},
      {"a capture mode of 7 checks neither box and saves Video", false, [](TKSettings& S) { S.CaptureMode = 7; },
       nullptr, [](TKSettings& S) { S.CaptureMode = 1; },
       [](TKRecorderSettings& F) {
         // Load does not replace an unknown mode with a default in the boxes; both stay empty.
         // Save, finding Application unchecked, stores 1.
         EXPECT_FALSE(F.cbCMApplication->isChecked());
         EXPECT_FALSE(F.cbCMVideo->isChecked());
       }},
      {"Application mode leaves the hardware flag", true,
       [](TKSettings& S) {
         S.CaptureMode = 1;
         S.CaptureHardware = false;
       },
       [](TKRecorderSettings& F) {
         // The hardware box is checked while Video mode still enables it, then the mode changes.
         // Save must not store the box in Application mode, so CaptureHardware stays false
         // although the box was checked.
         F.cbCMVideoHA->setChecked(true);
         F.cbCMApplication->click();
       },
       [](TKSettings& S) { S.CaptureMode = 0; },
       [](TKRecorderSettings& F) {
         EXPECT_FALSE(F.cbCMVideo->isChecked());
         EXPECT_FALSE(F.cbCMVideoHA->isEnabled());
       }},
      {"Video mode with hardware H.264 stores both hardware boxes", true,
       [](TKSettings& S) {
         S.CaptureMode = 1;
         S.SourceCamera = true;
       },
       [](TKRecorderSettings& F) {
         EXPECT_TRUE(F.cbCMVideoHA->isEnabled());
         // The boxes are flipped rather than set to a fixed value, so the case makes a real change
         // whatever the defaults are. Expect flips the same two fields.
         F.cbCMVideoHA->setChecked(!F.cbCMVideoHA->isChecked());
         F.cbCameraHA->setChecked(!F.cbCameraHA->isChecked());
       },
       [](TKSettings& S) {
         S.CaptureHardware = !S.CaptureHardware;
         S.CameraHardware = !S.CameraHardware;
       }},
      {"without hardware H.264 both hardware boxes are off limits", false,
       [](TKSettings& S) {
         S.CaptureMode = 1;
         S.SourceCamera = true;
       },
       [](TKRecorderSettings& F) {
         EXPECT_FALSE(F.cbCMVideoHA->isEnabled());
         EXPECT_FALSE(F.cbCameraHA->isEnabled());
         // setChecked also works on a disabled box, so both boxes do change here. With no Expect,
         // the case requires that Save ignores them when there is no hardware encoder.
         F.cbCMVideoHA->setChecked(!F.cbCMVideoHA->isChecked());
         F.cbCameraHA->setChecked(!F.cbCameraHA->isChecked());
       },
       nullptr},
      {"an unchecked screen saves only the source", false, nullptr,
       [](TKRecorderSettings& F) {
         // Switching the screen off disables its options. The changes below still reach the
         // controls from code, and Save must drop them and store just SourceScreen as false.
         F.edScreen->click();
         EXPECT_FALSE(F.cbCaptureRate->isEnabled());
         F.edFullScreen->setChecked(!F.edFullScreen->isChecked());
         F.cbCMApplication->setChecked(!F.cbCMApplication->isChecked());
         F.cbCaptureRate->setCurrentIndex(0);
         F.cbCaptureQuality->setCurrentIndex(0);
       },
       [](TKSettings& S) { S.SourceScreen = false; }},
      {"an empty screenshot name keeps prefix and folder", false, nullptr,
       [shots](TKRecorderSettings& F) {
         // Blanks are trimmed away, which leaves no name. Prefix and folder are then both kept,
         // even though a new folder was entered, while the format and the three check boxes are
         // still stored.
         F.edFilenameSS->setText(QStringLiteral("   "));
         F.edFolderSS->setText(shots);
         F.cbFormatSS->setCurrentIndex(4);
         F.cbShowCursorSS->setChecked(!F.cbShowCursorSS->isChecked());
         F.cbCameraShotSS->setChecked(!F.cbCameraShotSS->isChecked());
         F.cbPlaySoundSS->setChecked(!F.cbPlaySoundSS->isChecked());
       },
       [](TKSettings& S) {
         S.ScreenshotFormat = 4;
         S.ScreenshotCursor = !S.ScreenshotCursor;
         S.ScreenshotCameraShot = !S.ScreenshotCameraShot;
         S.ScreenshotSound = !S.ScreenshotSound;
       },
       nullptr, true, true},
      {"a name that is only refused characters keeps prefix and folder", false, nullptr,
       [shots](TKRecorderSettings& F) {
         // Each character here is either refused or trimmed, so the name ends up as empty as in
         // the case before and the folder entered with it is dropped too.
         F.edFilenameSS->setText(QStringLiteral(" /:*? "));
         F.edFolderSS->setText(shots);
       },
       nullptr, nullptr, true, true},
      {"a stored format outside 0..5 shows the first", false, [](TKSettings& S) { S.ScreenshotFormat = 9; }, nullptr,
       [](TKSettings& S) { S.ScreenshotFormat = 0; }},
      {"a screenshot name is stored as a bare file-name part with its folder", false, nullptr,
       [shots](TKRecorderSettings& F) {
         // The outer blanks go, and so do the slash, the tab, the colon, the star, the question
         // mark, the angle brackets, the quotes and the comma. The dots, the inner blanks and the
         // bar stay, which gives "..Desk shotx |1".
         F.edFilenameSS->setText(QStringLiteral("  ../Desk\t: shot*?<\"x\">, |1 "));
         F.edFolderSS->setText(QStringLiteral("  ") + shots + QStringLiteral(" "));
       },
       [shots](TKSettings& S) {
         S.ScreenshotPrefix.Set(QStringLiteral("..Desk shotx |1"));
         AddImagesFolder(S, shots);
       }},
      {"texts are cut at 255 bytes", false, nullptr,
       [](TKRecorderSettings& F) { F.edFilenameSS->setText(QString(200, QChar(0x00E9))); },
       [](TKSettings& S) { S.ScreenshotPrefix.Set(QString(127, QChar(0x00E9))); }},
      {"do not show again, in the wizard", false, nullptr,
       [](TKRecorderSettings& F) { F.cbDoNotShowConfigurator->setChecked(true); },
       [](TKSettings& S) { S.ShowSRConfigurator = false; }},
      {"the dialog's Save leaves the settings alone", false, nullptr,
       [](TKRecorderSettings& F) {
         // These edits would change the record in the wizard. In the plain dialog Save leaves the
         // settings as they are and announces no folder, but it still sets Tag to 1.
         F.cbDoNotShowConfigurator->setChecked(true);
         F.edScreen->click();
         F.edFilenameSS->setText(QStringLiteral("Other"));
         QTest::keyClick(F.edRecStart, Qt::Key_F9);
       },
       nullptr, nullptr, false},
      {"hot keys, and never the camera-fit key", false,
       [](TKSettings& S) { S.HotkeyCameraFit = {MOD_CONTROL, 'F'}; },
       [](TKRecorderSettings& F) {
         QTest::keyClick(F.edRecStart, Qt::Key_F9, Qt::AltModifier);
         QTest::keyClick(F.edClear, Qt::Key_Delete, Qt::ControlModifier);
         QTest::keyClick(F.edDT[0], Qt::Key_0, Qt::ShiftModifier);
       },
       [](TKSettings& S) {
         // 0x78 is F9 and 46 is Delete. The camera-fit key set in Prepare has no part in Expect,
         // so it must come through the Save unchanged.
         S.HotkeyStart = {MOD_ALT, 0x78};
         S.HotkeyDrawClear = {MOD_CONTROL, 46};
         S.HotkeyDrawTool[0] = {MOD_SHIFT, '0'};
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // SameRecord compares the records byte by byte, so each case starts from a cleared record with
    // the defaults and not from what the last Save left.
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    // The images folder the form shows is already first in the list, so saving it again moves nothing.
    AddImagesFolder(Settings, GetImagesFolder(Settings));
    // Set before the form is made and loaded, because Load decides from it whether the hardware
    // boxes are enabled.
    SetHardwareH264(c.Hardware);
    if (c.Prepare) c.Prepare(Settings);
    // A new form for each case, so that neither the controls nor the Tag of 1 from the last Save
    // can carry over and let a check pass.
    Form = std::make_unique<TKRecorderSettings>();
    QStringList added;
    QObject::connect(Form.get(), &TKRecorderFieldsDialog::ImagesFolderAdded,
                     [&](const QString& AFolder) { added << AFolder; });
    Form->Load(c.Wizard);
    // What Load itself settles (the default images folder) is part of the record before.
    TKSettings expected = Settings;
    if (c.Act) c.Act(*Form);
    if (c.CheckForm) c.CheckForm(*Form);
    if (c.Expect) c.Expect(expected);
    // Save is called without a modal run; Tag is then the sign that the form was left through
    // Save.
    Form->btnSaveClick();
    EXPECT_EQ(Form->Tag, 1);
    if (!SameRecord(Settings, expected)) {
      // The byte comparison cannot tell which field differs. The lines below print the likeliest
      // ones and may all agree when the difference lies elsewhere.
      ADD_FAILURE() << "the record differs";
      EXPECT_EQ(Settings.ScreenshotPrefix.Get(), expected.ScreenshotPrefix.Get());
      EXPECT_EQ(Settings.ImagesFolders[1].Get(), expected.ImagesFolders[1].Get());
      EXPECT_EQ(Settings.CaptureFPS, expected.CaptureFPS);
      EXPECT_EQ(Settings.CaptureMode, expected.CaptureMode);
    }
    // The editor hears of the folder exactly when a wizard's Save stored a name.
    EXPECT_EQ(added.size(), c.Wizard && !c.KeepsFolder ? 1 : 0);
  }
}

TEST_F(RecorderSettingsTest, ExecuteIsTrueOnlyThroughSave) {
  for (bool wizard : {true, false}) {
    SCOPED_TRACE(wizard ? "wizard" : "dialog");
    const TKSettings before = Settings;
    // The timer is set before Execute blocks and fires inside its modal loop; this is how the test
    // acts on a form that is waiting for the user.
    QTimer::singleShot(0, Form.get(), [&] { Form->close(); });
    EXPECT_FALSE(Form->Execute(wizard));
    EXPECT_TRUE(SameRecord(Settings, before));
    // The same form runs a second time after being closed, so the earlier refusal must not stick
    // to the result.
    QTimer::singleShot(0, Form.get(), [&] { Form->btnSave->click(); });
    EXPECT_TRUE(Form->Execute(wizard));
    EXPECT_TRUE(Form->btnBack->isHidden()) << "the wizard's controls are hidden again";
  }
}

TEST_F(RecorderSettingsTest, FirstRunWaitsForTheEncoderTestWhileEventsRun) {
  // Takes back the answer that SetUp gave, so that Load has to run the real encoder test and wait
  // for it.
  ResetEncoderTestForTests();
  // Video mode, because Application mode disables the hardware box whatever the test finds, and
  // the last check would then say nothing about the result.
  Settings.CaptureMode = 1;
  bool ranWhileWaiting = false;
  // Posted before the test starts, so it runs before the test's results can arrive.
  QTimer::singleShot(0, Form.get(), [&] { ranWhileWaiting = !EncodersTested; });
  Form->Load(true);
  EXPECT_TRUE(ranWhileWaiting);
  EXPECT_TRUE(EncodersTested);
  // Whether hardware H.264 works depends on the machine, so the box is compared with the table and
  // not with a fixed answer.
  EXPECT_EQ(Form->cbCMVideoHA->isEnabled(), ExportFormatTable[efMP4H264Hardware].Valid);
}

TEST_F(RecorderSettingsTest, TheSessionOpensTheDialogWithThePanelsSources) {
  TKRecorder panel;
  KRecorder = &panel;
  KRecorderSettings = Form.get();
  // Settings and panel disagree on both sources, so what the form shows tells which of the two it
  // was filled from.
  Settings.SourceScreen = true;
  Settings.SourceSound = false;
  panel.btnScreen->setChecked(false);
  panel.btnSound->setChecked(true);
  const TKSettings before = Settings;
  QTimer::singleShot(0, Form.get(), [&] {
    EXPECT_FALSE(Form->edScreen->isChecked());
    EXPECT_TRUE(Form->edSound->isChecked());
    // The panel's unchecked screen must also disable the screen options, just as a click in the
    // form does.
    EXPECT_FALSE(Form->cbCaptureRate->isEnabled());
    Form->btnSave->click();
  });
  EXPECT_TRUE(panel.ExecuteRecorderSettings(false));
  // The panel's sources were only shown: Save in the plain dialog must not carry them into the
  // settings.
  EXPECT_TRUE(SameRecord(Settings, before));
  // The quick setup takes them from the settings.
  Form->Load(true);
  EXPECT_TRUE(Form->edScreen->isChecked());
  EXPECT_FALSE(Form->edSound->isChecked());
  // The globals point at the local panel and at the fixture's form, so they are cleared before
  // either is destroyed.
  KRecorderSettings = nullptr;
  KRecorder = nullptr;
}

// ---- screenshot chooser ---------------------------------------------------------------------------

class TAnsweringSaveDialog final : public IKFileDialogs {
public:
  QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  // Stands in for the user: it notes what it was asked and returns Answer at once. An empty Answer
  // counts as a cancelled dialog.
  QString GetSaveFileName(QWidget*, const QString& AProposed, const QString& AFilter,
                          const QString& ASuffix) override {
    Proposed = AProposed;
    Filter = AFilter;
    Suffix = ASuffix;
    // One bit for each visible window: 1 for the record window, 2 for the effect window, 4 for the
    // settings form. 0 means that the three were hidden, 5 would mean that only the effect window
    // was, and -1 that the dialog was never asked. A test must set recordWindow and recordEffect
    // first, while KRecorderSettings may be null.
    ShownWhileAsked = (recordWindow->isVisible() ? 1 : 0) + (recordEffect->isVisible() ? 2 : 0) +
                      (KRecorderSettings && KRecorderSettings->isVisible() ? 4 : 0);
    ++Calls;
    return Answer;
  }
  QString GetExistingDirectory(QWidget*, const QString&) override { return {}; }
  QString Answer, Proposed, Filter, Suffix;
  int ShownWhileAsked = -1;
  int Calls = 0;
};

TEST_F(RecorderSettingsTest, ScreenshotChooserTakesFolderAndNameWithTheWindowsHidden) {
  TrecordWindow window;
  TrecordEffect effect;
  recordWindow = &window;
  recordEffect = &effect;
  KRecorderSettings = Form.get();
  TAnsweringSaveDialog dialogs;
  SetFileDialogs(&dialogs);
  const QString shots = Home->File(QStringLiteral("Shots/"));
  QDir().mkpath(shots);

  Form->Load(true);
  // Entry 1 is PNG, which is what the filter below has to offer.
  Form->cbFormatSS->setCurrentIndex(1);
  Form->edFilenameSS->setText(QStringLiteral("Snap"));
  window.show();
  effect.show();
  Form->show();
  dialogs.Answer = shots + QStringLiteral("Desk.png");
  Form->btnFolderSSClick();
  EXPECT_EQ(dialogs.ShownWhileAsked, 0);
  // The proposal joins the current images folder and the typed name without an extension; the
  // suffix is empty as well.
  EXPECT_EQ(dialogs.Proposed, JoinPath(GetImagesFolder(Settings), QStringLiteral("Snap")));
  EXPECT_EQ(dialogs.Filter, FileDialogFilter(QStringLiteral("Portable Network Graphics (*.png)|*.png")));
  EXPECT_TRUE(dialogs.Suffix.isEmpty());
  // The answer is split in two: the folder keeps its closing slash, and "Desk.png" loses its
  // extension and becomes the name "Desk".
  EXPECT_EQ(Form->edFolderSS->text(), shots);
  EXPECT_EQ(Form->edFolderSS->toolTip(), shots);
  EXPECT_EQ(Form->edFilenameSS->text(), QStringLiteral("Desk"));
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(effect.isVisible());
  EXPECT_TRUE(Form->isVisible());

  // Hidden windows stay hidden; a cancelled dialog changes nothing.
  effect.hide();
  dialogs.Answer.clear();
  Form->btnFolderSSClick();
  EXPECT_EQ(dialogs.ShownWhileAsked, 0);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(effect.isVisible());
  EXPECT_EQ(Form->edFolderSS->text(), shots);
  EXPECT_EQ(Form->edFilenameSS->text(), QStringLiteral("Desk"));

  // The label opens its folder.
  Form->edFolderSSClick();
  EXPECT_EQ(RecordingOpener().Folders, QStringList{shots});

  Form->hide();
  // The dialogs and both windows are locals of this test, so the global pointers to them are
  // cleared before they go out of scope.
  SetFileDialogs(nullptr);
  KRecorderSettings = nullptr;
  recordWindow = nullptr;
  recordEffect = nullptr;
}

TEST_F(RecorderSettingsTest, ChooserInsideTheModalRunKeepsItRunning) {
  TrecordWindow window;
  TrecordEffect effect;
  recordWindow = &window;
  recordEffect = &effect;
  TAnsweringSaveDialog dialogs;
  SetFileDialogs(&dialogs);
  dialogs.Answer = Home->File(QStringLiteral("Pics/Board.jpg"));
  QDir().mkpath(Home->File(QStringLiteral("Pics")));
  // The chooser hides the form while it asks, and that must not count as closing it. Execute
  // returns true only if the modal run goes on until the click on Save.
  QTimer::singleShot(0, Form.get(), [&] {
    Form->btnFolderSSClick();
    // Still the modal run: Save ends it with the chosen name.
    Form->btnSave->click();
  });
  EXPECT_TRUE(Form->Execute(true));
  EXPECT_EQ(dialogs.Calls, 1);
  // "Pics/Board.jpg" ends up as the prefix "Board" and the folder "Pics/", which is now the one
  // that GetImagesFolder returns.
  EXPECT_EQ(Settings.ScreenshotPrefix.Get(), QStringLiteral("Board"));
  EXPECT_EQ(GetImagesFolder(Settings), Home->File(QStringLiteral("Pics/")));
  SetFileDialogs(nullptr);
  recordWindow = nullptr;
  recordEffect = nullptr;
}

// ---- looks ----------------------------------------------------------------------------------------

TEST_F(RecorderSettingsTest, PagesAt96And144Dpi) {
  for (int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    // The resolution is set before the form is made, because the size is checked right after
    // construction, before Load.
    SetScreenPPI(ppi);
    Form = std::make_unique<TKRecorderSettings>();
    // Multiplying before dividing keeps the integer arithmetic exact: at 144 dpi 620 * 144 / 96 is
    // 930 and 520 * 144 / 96 is 780, while 144 / 96 alone would round down to 1.
    EXPECT_EQ(Form->size(), QSize(620 * ppi / 96, 520 * ppi / 96));
    Form->Load(true);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    for (QToolButton* tab : Form->TabButtons()) {
      // Each tab brings up its page for one picture, named after the tab's text and the resolution
      // so that the two rounds do not overwrite each other. The test only checks that the picture
      // could be saved; the looks are left to whoever opens it.
      tab->click();
      const QString file = QDir(TestOutputFolder())
                               .filePath(QStringLiteral("RecorderSettings_%1_%2.png").arg(tab->text()).arg(ppi));
      EXPECT_TRUE(Form->grab().save(file)) << file.toStdString();
    }
    Form->hide();
  }
}

}  // namespace
