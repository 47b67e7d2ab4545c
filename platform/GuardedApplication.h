#pragma once
// The program's application object: no exception a handler lets out crosses Qt's event loop. Each
// one is handed to the installed handler (the main window reports it) and the event counts as
// not handled.

#include <QApplication>
#include <functional>

class TKGuardedApplication : public QApplication {
public:
  TKGuardedApplication(int& AArgc, char** AArgv);
  bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

// Where the exceptions go, with their message; without a handler they are logged.
void SetApplicationExceptionHandler(std::function<void(const QString& AMessage)> AHandler);
