// Shared main of the test executables: a headless application with a private home, and scripted
// answers to every message box and opened page.

#include "TestSupport.h"


#include "platform/GuardedApplication.h"
#include "platform/HandOff.h"
#include <gmock/gmock.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No test may see the real home, even before its fixture runs.
  TTempHome home;
  int result = 0;
  {
    TKGuardedApplication app(argc, argv);
    SetMessageBoxes(&ScriptedBoxes());
    SetOpener(&RecordingOpener());
    ::testing::InitGoogleMock(&argc, argv);
    result = RUN_ALL_TESTS();
    SetMessageBoxes(nullptr);
    SetOpener(nullptr);
  }
  // As the program does: the application's end waited for the background jobs, whose static
  // objects go after this.
  TakePoolJobMarks();
  return result;
}
