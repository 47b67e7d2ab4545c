/*
 * Starts and ends the shared state; StartTick is set after LoadSettings, so a loaded value cannot
 * replace it.
 */
#include "foundation/UKUtils.h"

#include "foundation/UKClipboard.h"
#include "platform/SystemInfo.h"

bool FirstInstance = true;

void InitializeUKUtils() {
  SetUpFolders();
  LoadSettings();
  Settings.StartTick = GetTickCount32();
  SetUpTempRootFolder();
}

void FinalizeUKUtils() {
  if (SettingsLoaded) SaveSettings();
  AppClipboard.Clear();
  UnlockAllTempFolders();
}
