// The program's entry: the application object, then the composed program's run.

#include <QApplication>

#include "app/UKProgram.h"
#include "platform/FreeMemory.h"
#include "platform/GuardedApplication.h"
#include "platform/HandOff.h"
#include "platform/SessionEnd.h"

int main(int argc, char* argv[]) {
  ShareWorkerHeaps();
  // First of all: from here on the end of the session is never lost and never ends the process
  // without its settings.
  InstallSessionEndHandler();
  int code = 0;
  {
    TKGuardedApplication app(argc, argv);
    code = RunProgram(QApplication::arguments().mid(1));
  }
  // The application's end waited for the background jobs; what they did is seen before the static
  // objects they used go.
  TakePoolJobMarks();
  return code;
}
