#pragma once
// Stand-in for the end of the user's session: SIGTERM and SIGHUP. The handler is installed first
// thing in main, so that no such signal is lost or ends the process without its settings; the
// start-up asks whether one came, and the event loop reads it once it runs.

#include <functional>

class QObject;

// Installs the handler for SIGTERM and SIGHUP. Signals that arrive while it is being installed
// are held back and delivered right after. False when the handler could not be installed.
bool InstallSessionEndHandler();

// A SIGTERM or SIGHUP has arrived since the handler was installed.
bool SessionEndRequested();

// Calls AOnEnd on the event loop of AParent's thread for every signal that arrives, including one
// that came before this call. Needs the handler to be installed.
void WatchSessionEnd(QObject* AParent, std::function<void()> AOnEnd);
