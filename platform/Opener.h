#pragma once
// Opening a web page, a folder or a file in the user's programs goes through one interface, which
// tests replace to see what would have been opened.

#include <QString>

class IOpener {
public:
  virtual ~IOpener() = default;
  virtual bool OpenURL(const QString& AURL) = 0;
  virtual bool OpenFolder(const QString& AFolder) = 0;
  // Opens a file with the program the desktop associates with it.
  virtual bool OpenFile(const QString& AFileName) = 0;
  // Shows a file selected in the user's file manager, or at least its folder.
  virtual bool ShowFile(const QString& AFileName) = 0;
};

IOpener& Opener();
void SetOpener(IOpener* AOpener);  // nullptr restores the default
