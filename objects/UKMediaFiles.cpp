/*
 * Names, moves and identifies the media files that objects keep in a project's working folder. The
 * functions hold no state; what they need comes from the arguments and the disk. A failed copy or
 * move comes back as false and a missing file as a stamp with Size -1, so callers must test the
 * result before they rely on a name.
 */
#include "objects/UKMediaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "model/UKProject.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"

bool HasSuffix(const QString& AFileName, QLatin1String ASuffix) {
  return QFileInfo(AFileName).suffix().compare(ASuffix, Qt::CaseInsensitive) == 0;
}

bool IsPlainName(const QString& AName) {
  // Without a slash the joined path cannot leave the folder, and "." and ".." would name a folder
  // instead of a file.
  return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
         !AName.contains(QLatin1Char('/')) && !AName.contains(QChar(0));
}

bool CopyWhole(const QString& ASource, const QString& ATarget) {
  QFile in(ASource);
  if (!in.open(QIODevice::ReadOnly)) return false;
  TSafeFileWriter out;
  // Copied by the kernel, without passing through the program's memory.
  return out.Open(ATarget) && out.CopyFrom(in.handle(), 0, in.size()) && out.Commit();
}

bool MoveReplacing(const QString& ASource, const QString& ATarget) {
  // A move onto itself must stop here, or the removal below would delete the only copy.
  if (QFileInfo(ASource).absoluteFilePath() == QFileInfo(ATarget).absoluteFilePath()) return true;
  if (QFileInfo::exists(ATarget) && !QFile::remove(ATarget)) return false;
  return QFile::rename(ASource, ATarget);
}

QString MediaPrefix(const TKObject& AObject) {
  return QStringLiteral("m") + QString::number(AObject.ObjectId()) + QLatin1Char('_') +
         QString::number(GetTickCount32()) + QLatin1Char('_');
}

bool LiesInFolder(const QString& ASource, const QString& AFolder) {
  // QDir compares the folders, so a trailing separator does not matter and a file in a subfolder
  // does not count.
  return QDir(QFileInfo(ASource).absolutePath()) == QDir(AFolder);
}

bool SharedByAnotherObject(const TKObject& AObject, const QString& AName) {
  const TKProject* project = AObject.Project();
  if (!project || AName.isEmpty()) return false;
  for (const auto& other : project->Objects)
    if (other.get() != &AObject &&
        (other->MediaName() == AName || other->AudioName() == AName || other->CursorName() == AName))
      return true;
  return false;
}

TKFileStamp FileStampOf(const QString& APath) {
  TKFileStamp stamp;
  struct stat st {};
  if (APath.isEmpty() || ::stat(QFile::encodeName(APath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.Path = APath;
  stamp.Device = uint64_t(st.st_dev);
  stamp.Inode = uint64_t(st.st_ino);
  stamp.Size = int64_t(st.st_size);
  stamp.ChangedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

bool SameFile(const TKFileStamp& A, const TKFileStamp& B) {
  // The Size test keeps two stamps of missing files, which are equal in every field, from passing
  // as one file.
  return A.Size >= 0 && A.Path == B.Path && A.Device == B.Device && A.Inode == B.Inode && A.Size == B.Size &&
         A.ChangedNs == B.ChangedNs;
}
