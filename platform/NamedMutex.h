#pragma once
// Stand-in for a named mutex that marks a running instance: a lock file of the same name in the
// user's runtime folder. A lock left by a process that no longer runs is taken over.

#include <QString>
#include <memory>

class QLockFile;

class TNamedMutex {
public:
  explicit TNamedMutex(const QString& AName);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  // Creates and takes the mutex. False when it already existed, held by a live process
  // (this one included); the mutex is then not held.
  bool Create();
  bool Held() const;
  void Release();
  QString FileName() const { return FFileName; }

  static QString Folder();

private:
  QString FFileName;
  std::unique_ptr<QLockFile> FLock;
};
