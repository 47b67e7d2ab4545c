#pragma once
// A screen recorder settings form on a fresh settings record, with no camera unless a test adds one
// and the encoder test of the start ended with the answer the test gives.

#include <cstring>
#include <memory>
#include <vector>

#include "../recording/FakeVideoDevice.h"
#include "TestSupport.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "recorder/UKRecorderSettings.h"

// The encoder test's table is set through these, so that the form's tests need not see its names
// (the camera layer names the video subtypes alike).
void SetHardwareH264ForTests(bool AValid);
// The media libraries started, as the program's start does (the device lists need them).
void LoadMediaForTests();

class RecorderSettingsTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    FDefaultImages = DefaultImagesFolder;
    DefaultImagesFolder = Home->File(QStringLiteral("Images/"));
    // Showing the images folder puts the default into the list; done once here, so that a record
    // read before a run compares with the one after.
    GetImagesFolder(Settings);
    SetHardwareH264(false);
    Form = std::make_unique<TKRecorderSettings>();
  }
  void TearDown() override;
  static void SetHardwareH264(bool AValid) { SetHardwareH264ForTests(AValid); }
  std::vector<TKHotkey> Hotkeys() const {
    std::vector<TKHotkey> h = {Form->hkstart, Form->hkpause, Form->hkcamerashow, Form->hkscreenshot, Form->hkdraw};
    h.insert(h.end(), std::begin(Form->hkdt), std::end(Form->hkdt));
    h.insert(h.end(), {Form->hkdtundo, Form->hkdtredo, Form->hkdtclear});
    return h;
  }
  TFakeVideoDeviceIo Io;  // no camera unless a test adds one
  TVideoDeviceIoOverride Override{&Io};
  std::unique_ptr<TKRecorderSettings> Form;
  QString FDefaultImages;
};

inline bool SameRecord(const TKSettings& A, const TKSettings& B) {
  return std::memcmp(&A, &B, sizeof(TKSettings)) == 0;
}
