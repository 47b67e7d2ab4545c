#pragma once
// A test with a private home and the foundation's globals as at process start.

#include "TestSupport.h"
#include "foundation/UKUtils.h"

class TFoundationTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SettingsLoaded = false;
    FirstInstance = true;
    NextTempFolderNumber = 1;
    SetUpFolders();
  }
  void TearDown() override {
    UnlockAllTempFolders();
    TTempHomeTest::TearDown();
  }
};
