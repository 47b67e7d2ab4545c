#pragma once
// The files of media objects in a project's working folder: plain names only, whole copies and
// moves within the folder, and the names imported and adopted files get.

#include <QLatin1String>
#include <QString>
#include <cstdint>

class TKObject;

// Whether the file name ends in ".ASuffix", in any case.
bool HasSuffix(const QString& AFileName, QLatin1String ASuffix);
// A media name is joined to the working folder only as a plain name of a file in it.
bool IsPlainName(const QString& AName);
// Copies ASource over ATarget; an existing target is replaced only by a whole copy.
bool CopyWhole(const QString& ASource, const QString& ATarget);
// Moves ASource to ATarget (same file system), replacing an existing target.
bool MoveReplacing(const QString& ASource, const QString& ATarget);
// "m" + the object's id + "_" + the tick count in ms + "_": the start of its media names.
QString MediaPrefix(const TKObject& AObject);
// Whether ASource lies in the folder AFolder (with its trailing separator) itself.
bool LiesInFolder(const QString& ASource, const QString& AFolder);
// Whether an object of the project other than AObject names AName as a media, cursor or sound file.
bool SharedByAnotherObject(const TKObject& AObject, const QString& AName);

// What tells a file from another one put under the same name, or from itself once rewritten: its
// path, device, inode, size and change time; Size is -1 for a missing file.
struct TKFileStamp {
  QString Path;
  uint64_t Device = 0, Inode = 0;
  int64_t Size = -1, ChangedNs = 0;
};
TKFileStamp FileStampOf(const QString& APath);
// Both stamps are of one existing file, unchanged between them.
bool SameFile(const TKFileStamp& A, const TKFileStamp& B);
