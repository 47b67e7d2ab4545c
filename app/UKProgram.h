#pragma once
// The running program in one place: every service, hook and dialog that the layers above the
// foundation reach through their interfaces, the forms the start makes, the main window shown and
// the message loop. The program's entry runs it; the tests of the whole program run the same.

#include <QStringList>

struct TKStartUpHooks;

// Installs every service and returns the start-up hooks that make and wire the program's forms,
// show the main window and run the message loop. AArgs: the command-line arguments without the
// program's name.
TKStartUpHooks ComposeProgram(const QStringList& AArgs);
// Frees the forms of the run, newest first, and takes the services out again.
void ReleaseProgram();

// The whole run after the application object exists: composition, start, message loop, release
// and the settings written. Returns the process's exit code.
int RunProgram(const QStringList& AArgs);
