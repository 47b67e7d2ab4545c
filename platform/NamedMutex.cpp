#include "platform/NamedMutex.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

TNamedMutex::TNamedMutex(const QString& AName) : FFileName(Folder() + QLatin1Char('/') + AName) {}

TNamedMutex::~TNamedMutex() { Release(); }

QString TNamedMutex::Folder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
}

bool TNamedMutex::Create() {
  Release();
  QDir().mkpath(Folder());
  FLock = std::make_unique<QLockFile>(FFileName);
  // Only a dead owner makes the lock stale; a live instance keeps it however long it runs.
  FLock->setStaleLockTime(0);
  if (FLock->tryLock(0)) return true;
  FLock.reset();
  return false;
}

bool TNamedMutex::Held() const { return FLock && FLock->isLocked(); }

void TNamedMutex::Release() {
  if (FLock) FLock->unlock();
  FLock.reset();
}
