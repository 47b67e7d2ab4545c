#pragma once
// What a save needs to know of the file system a folder lies on: which one it is, a name the user
// recognises, and the bytes available to the user there. One interface, which tests replace to
// show a small or full disk.

#include <QByteArray>
#include <QString>
#include <cstdint>

struct TVolumeSpace {
  bool Valid = false;
  QByteArray Device;            // the same for two folders on one file system
  QString RootPath;             // where it is mounted
  int64_t BytesAvailable = -1;  // -1 when it cannot be told
};

class IDiskSpace {
public:
  virtual ~IDiskSpace() = default;
  virtual TVolumeSpace VolumeOf(const QString& AFolder) const = 0;
};

const IDiskSpace& DiskSpace();
void SetDiskSpace(const IDiskSpace* ADiskSpace);  // nullptr restores the file systems as they are

// What the user is told when a folder's disk lacks room: the disk (its mount point, or AFolder when
// it cannot be told) and ANeeded bytes to free, in whole KB. Ends with a line break.
QString NotEnoughSpaceText(const QString& AFolder, int64_t ANeeded);
