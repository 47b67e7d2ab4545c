#pragma once
// Opening a web page or a folder in the user's programs goes through one interface, which tests
// replace to see what would have been opened.

#include <QString>

class IOpener {
public:
  virtual ~IOpener() = default;
  virtual bool OpenURL(const QString& AURL) = 0;
  virtual bool OpenFolder(const QString& AFolder) = 0;
};

IOpener& Opener();
void SetOpener(IOpener* AOpener);  // nullptr restores the default
