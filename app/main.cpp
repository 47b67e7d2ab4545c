// The program's entry: the application object, then the composed program's run.

#include <QApplication>

#include "app/UKProgram.h"
#include "platform/GuardedApplication.h"
#include "platform/SessionEnd.h"

int main(int argc, char* argv[]) {
  // First of all: from here on the end of the session is never lost and never ends the process
  // without its settings.
  InstallSessionEndHandler();
  TKGuardedApplication app(argc, argv);
  return RunProgram(QApplication::arguments().mid(1));
}
