#pragma once
// Opening a web page, a folder or a file in the user's programs goes through one interface, which
// tests replace to see what would have been opened.

#include <QString>
#include <functional>

class IOpener {
public:
  virtual ~IOpener() = default;
  virtual bool OpenURL(const QString& AURL) = 0;
  virtual bool OpenFolder(const QString& AFolder) = 0;
  // Opens a file with the program the desktop associates with it. AFailed runs later, on this
  // thread, when the desktop reports that no program took the file; false when nothing could be
  // asked at all (AFailed does not run then).
  virtual bool OpenFile(const QString& AFileName, std::function<void()> AFailed = {}) = 0;
  // Shows a file selected in the user's file manager, or at least its folder.
  virtual bool ShowFile(const QString& AFileName) = 0;
};

IOpener& Opener();
void SetOpener(IOpener* AOpener);  // nullptr restores the default
