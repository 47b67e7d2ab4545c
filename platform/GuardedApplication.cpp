#include "platform/GuardedApplication.h"

#include <QDebug>
#include <exception>

namespace {

std::function<void(const QString&)>& Handler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

void Report(const QString& AMessage) {
  // a handler that throws in turn must not take the loop down either
  try {
    if (Handler()) {
      // a copy: the handler may replace itself
      const std::function<void(const QString&)> handler = Handler();
      handler(AMessage);
      return;
    }
  } catch (...) {
  }
  qCritical().noquote() << "Unhandled exception:" << AMessage;
}

}  // namespace

TKGuardedApplication::TKGuardedApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {}

bool TKGuardedApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (const std::exception& e) {
    Report(QString::fromUtf8(e.what()));
  } catch (...) {
    Report(QStringLiteral("Unknown exception"));
  }
  return false;
}

void SetApplicationExceptionHandler(std::function<void(const QString& AMessage)> AHandler) {
  Handler() = std::move(AHandler);
}
