#pragma once
// The devices the program finds, for the device report: the cameras, the sound endpoints and the
// screens.

#include "editor/UKEditorServices.h"

class TKDeviceLists final : public IKDeviceLists {
public:
  QStringList DescribeWebCam() override;
  QStringList ListAudioDevices() override;
  QStringList ListScreens() override;
};

// The one the program installs.
TKDeviceLists& ProgramDeviceLists();
