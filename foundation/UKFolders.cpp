/*
 * Resolves the folders the program works in, manages its numbered temporary project folders and
 * keeps the recent-item lists in the settings. SetUpFolders fills the fixed paths and has to run
 * before CopySamples and the folder getters, which read them; SetUpTempRootFolder chooses the root
 * that holds the working folders. NewTempProjectFolder makes and locks a folder there,
 * FindLeftoverTempProject and RemoveEmptyTempFolders pass over locked ones, and
 * DeleteUnlockedFiles releases the lock before it empties the folder. These refuse to work under a
 * root that fails the ownership and rights check.
 */
#include "foundation/UKFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/UKSettings.h"
#include "platform/FileInUse.h"
#include "platform/HandOff.h"

QString AppFolder;
QString DepotFolder;
QString EffectsFolder;
QString CursorFolder;
QString TemplatesFolder;
QString SamplesFolder;
QString DocumentsFolder;
QString DefaultProjectsFolder;
QString DefaultVideosFolder;
QString DefaultRecordingsFolder;
QString DefaultImagesFolder;
QString TempRootFolder;
int NextTempFolderNumber = 1;

extern bool FirstInstance;

QString IncludeTrailingPathDelimiter(const QString& APath) {
  return APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
}

// Stops at one character, so "/" stays the root instead of becoming an empty path.
QString ExcludeTrailingPathDelimiter(const QString& APath) {
  QString p = APath;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

// Puts exactly one slash at the joint: "/a//" and "/b/" give "/a/b/". A slash at the end of AName
// survives, which is how SetUpFolders gets folder paths that end in one. With an empty AFolder the
// result is relative.
QString JoinPath(const QString& AFolder, const QString& AName) {
  qsizetype from = 0;
  while (from < AName.size() && AName[from] == QLatin1Char('/')) ++from;
  const QString name = AName.mid(from);
  if (AFolder.isEmpty()) return name;
  return IncludeTrailingPathDelimiter(ExcludeTrailingPathDelimiter(AFolder)) + name;
}

// Also returns true for a folder that already exists, whatever its owner and rights, so callers
// that need a private one must check that themselves. The second existence test covers a folder
// made by another process in the meantime.
bool CreatePrivateFolder(const QString& APath) {
  QDir dir(APath);
  if (dir.exists()) return true;
  // One level only, as the folders are made one by one.
  if (!QDir().mkdir(APath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return QDir(APath).exists();
  return true;
}

// An unknown id or a location Qt cannot name gives an empty string, which the caller has to
// handle; SetUpFolders falls back to the home folder.
QString GetSpecialFolder(int ACSIDL) {
  QStandardPaths::StandardLocation loc;
  switch (ACSIDL) {
    case CSIDL_DESKTOP: loc = QStandardPaths::DesktopLocation; break;
    case CSIDL_PERSONAL: loc = QStandardPaths::DocumentsLocation; break;
    case CSIDL_MYMUSIC: loc = QStandardPaths::MusicLocation; break;
    case CSIDL_MYVIDEO: loc = QStandardPaths::MoviesLocation; break;
    case CSIDL_MYPICTURES: loc = QStandardPaths::PicturesLocation; break;
    case CSIDL_APPDATA: loc = QStandardPaths::GenericConfigLocation; break;
    case CSIDL_LOCAL_APPDATA: loc = QStandardPaths::GenericDataLocation; break;
    default: return {};
  }
  const QString path = QStandardPaths::writableLocation(loc);
  return path.isEmpty() ? QString() : IncludeTrailingPathDelimiter(path);
}

QString GetTempFolder() {
  QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) cache = JoinPath(QDir::homePath(), QStringLiteral(".cache"));
  // The cache folder may not exist yet, and CreatePrivateFolder makes one level only.
  QDir().mkpath(cache);
  const QString folder = JoinPath(cache, QStringLiteral("Orlendra"));
  CreatePrivateFolder(folder);
  return IncludeTrailingPathDelimiter(folder);
}

void SetUpFolders() {
  AppFolder = IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath());
  DepotFolder = JoinPath(AppFolder, QStringLiteral("Depot/"));
  EffectsFolder = JoinPath(DepotFolder, QStringLiteral("Effects/"));
  CursorFolder = JoinPath(DepotFolder, QStringLiteral("Cursor/"));
  TemplatesFolder = JoinPath(DepotFolder, QStringLiteral("Templates/"));
  SamplesFolder = JoinPath(DepotFolder, QStringLiteral("Samples/"));

  QString documents = GetSpecialFolder(CSIDL_PERSONAL);
  if (documents.isEmpty()) documents = IncludeTrailingPathDelimiter(QDir::homePath());
  // The documents folder itself may be missing on a fresh account.
  QDir().mkpath(documents);
  // Unlike the four folders below it, this path has no slash at its end.
  DocumentsFolder = JoinPath(documents, QStringLiteral("Orlendra"));
  QDir().mkdir(DocumentsFolder);
  DefaultProjectsFolder = JoinPath(DocumentsFolder, QStringLiteral("Projects/"));
  DefaultVideosFolder = JoinPath(DocumentsFolder, QStringLiteral("Videos/"));
  DefaultRecordingsFolder = JoinPath(DocumentsFolder, QStringLiteral("Recordings/"));
  DefaultImagesFolder = JoinPath(DocumentsFolder, QStringLiteral("Images/"));
  for (const QString& f : {DefaultProjectsFolder, DefaultVideosFolder, DefaultRecordingsFolder, DefaultImagesFolder})
    QDir().mkdir(f);
}

namespace {
// The slash at the end has to go: with it, lstat and O_NOFOLLOW would follow a symbolic link to
// its target instead of seeing the link.
QByteArray NativePath(const QString& AFolder) { return QFile::encodeName(ExcludeTrailingPathDelimiter(AFolder)); }

// The mask 07777 includes the setuid, setgid and sticky bits, so a folder with mode 02700 does not
// count as private.
bool IsPrivateFolder(const struct stat& AStat) {
  return S_ISDIR(AStat.st_mode) && AStat.st_uid == ::geteuid() && (AStat.st_mode & 07777) == 0700;
}

// Creates a working-folder root, or takes an existing one when it is a real folder (not a link) of
// this user; its rights are set to the owner's alone.
bool MakePrivateRoot(const QString& AFolder) {
  if (!CreatePrivateFolder(AFolder)) return false;
  // Check and change go through one descriptor, so they concern the same folder even if the path
  // is renamed meanwhile. O_NOFOLLOW makes the open fail when the path is a link.
  const int fd = ::open(NativePath(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  // Looks the folder up by its path once more, as later code reaches it that way.
  return ok && IsTempRootFolderSafe(AFolder);
}
}  // namespace

bool IsTempRootFolderSafe(const QString& AFolder) {
  struct stat st {};
  return !AFolder.isEmpty() && ::lstat(NativePath(AFolder).constData(), &st) == 0 && IsPrivateFolder(st);
}

// Accepts only an existing real folder directly under TempRootFolder with a name of 1 to 9 digits.
// With the root /t/ORQTemp/, the path /t/ORQTemp/12 passes, while /t/ORQTemp/12/3 and
// /t/ORQTemp/a1 do not. cleanPath resolves ".." first, so such a path is judged by where it leads.
bool IsWorkingFolder(const QString& AFolder) {
  if (TempRootFolder.isEmpty() || AFolder.isEmpty()) return false;
  const QString folder = QDir::cleanPath(AFolder);
  const int slash = int(folder.lastIndexOf(QLatin1Char('/')));
  if (slash < 0 || folder.left(slash) != QDir::cleanPath(TempRootFolder)) return false;
  const QString name = folder.mid(slash + 1);
  if (name.isEmpty() || name.size() > 9) return false;
  for (const QChar c : name)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  struct stat st {};
  return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tries the folder from the settings, then the cache folder, then a new uniquely named one. If all
// three fail, TempRootFolder stays empty and NewTempProjectFolder returns an empty path.
void SetUpTempRootFolder() {
  const QString stored = Settings.TempStorageFolder.Get();
  TempRootFolder.clear();
  if (!stored.trimmed().isEmpty()) {
    const QString first = IncludeTrailingPathDelimiter(QDir::cleanPath(JoinPath(stored, QStringLiteral("ORQTemp"))));
    // An existing root can belong to this user and still not be writable, for instance on a file
    // system mounted read-only.
    if (MakePrivateRoot(first) && QFileInfo(first).isWritable()) TempRootFolder = first;
  }
  if (TempRootFolder.isEmpty()) {
    const QString second = JoinPath(GetTempFolder(), QStringLiteral("ORQTemp/"));
    if (MakePrivateRoot(second)) TempRootFolder = second;
  }
  if (TempRootFolder.isEmpty()) {
    // Both places are taken by something that is not safely this user's: a fresh root of this run.
    QByteArray pattern = QFile::encodeName(JoinPath(GetTempFolder(), QStringLiteral("ORQTemp-XXXXXX")));
    // mkdtemp creates the folder with mode 0700, as IsPrivateFolder demands, and writes the chosen
    // name over the X's in pattern, which is why pattern is decoded afterwards.
    if (::mkdtemp(pattern.data())) TempRootFolder = IncludeTrailingPathDelimiter(QFile::decodeName(pattern));
  }
}

namespace {
// The locks this process holds, keyed by lock file path. Erasing an entry destroys its QLockFile,
// and that releases the lock.
std::map<QString, std::unique_ptr<QLockFile>> TempFolderLocks;

// The lock lies beside the folder, not in it: /t/ORQTemp/3 is guarded by /t/ORQTemp/3.lock. The
// folder can thus be emptied and removed while its lock file exists, and ListSubfolders does not
// report the file.
QString TempFolderLockName(const QString& AFolder) {
  return ExcludeTrailingPathDelimiter(QDir::cleanPath(AFolder)) + QStringLiteral(".lock");
}
}  // namespace

bool LockTempFolder(const QString& AFolder) {
  const QString name = TempFolderLockName(AFolder);
  // A second QLockFile on the same name would fail even in this process. Calls are not counted, so
  // one UnlockTempFolder ends the lock however often it was taken.
  if (TempFolderLocks.count(name)) return true;
  auto lock = std::make_unique<QLockFile>(name);
  lock->setStaleLockTime(0);  // only a dead owner frees it
  if (!lock->tryLock(0)) return false;
  TempFolderLocks.emplace(name, std::move(lock));
  return true;
}

void UnlockTempFolder(const QString& AFolder) { TempFolderLocks.erase(TempFolderLockName(AFolder)); }

void UnlockAllTempFolders() { TempFolderLocks.clear(); }

bool IsTempFolderInUse(const QString& AFolder) {
  const QString name = TempFolderLockName(AFolder);
  // Own locks are looked up first; for the others the lock is taken for a moment and given back. A
  // lock file that cannot be created also counts as in use, so in doubt the folder is left alone.
  if (TempFolderLocks.count(name)) return true;
  QLockFile probe(name);
  probe.setStaleLockTime(0);
  if (!probe.tryLock(0)) return true;
  probe.unlock();
  return false;
}

QStringList ListSubfolders(const QString& AFolder) {
  // Hidden folders are listed too, so a folder holding only those is not mistaken for one without
  // sub-folders. The order below is that of text, not of numbers: "10" comes before "2".
  QStringList names = QDir(AFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  return names;
}

QString NewTempProjectFolder() {
  if (TempRootFolder.isEmpty()) return {};
  // The root may have been deleted since start-up; it is made again and then checked, since an
  // existing folder is accepted as it is.
  CreatePrivateFolder(TempRootFolder);
  if (!IsTempRootFolderSafe(TempRootFolder)) return {};
  const QStringList names = ListSubfolders(TempRootFolder);
  // Starts from the last number used plus one, so a number is not reused in this run even after
  // its folder is gone. If the next number is 3 and folders 3 and 4 exist, the new one is 5 and
  // the next search starts at 6.
  int n = NextTempFolderNumber;
  while (names.contains(QString::number(n), Qt::CaseInsensitive)) ++n;
  const QString folder = IncludeTrailingPathDelimiter(JoinPath(TempRootFolder, QString::number(n)));
  CreatePrivateFolder(folder);
  LockTempFolder(folder);
  NextTempFolderNumber = n + 1;
  return folder;
}

QString FindLeftoverTempProject() {
  if (!FirstInstance || !IsTempRootFolderSafe(TempRootFolder)) return {};
  // "recording.txt": the list a direct recording keeps in a working folder of its own while it runs.
  static const char* const files[] = {"project.xml", "screen.mp4", "screen.qvf", "screen.qcf",
                                      "camera.mp4",  "mic.m4a",    "sound.m4a",  "recording.txt"};
  for (const QString& name : ListSubfolders(TempRootFolder)) {
    const QString folder = IncludeTrailingPathDelimiter(JoinPath(TempRootFolder, name));
    // A locked folder belongs to a project that is still open. Of the others, the first in list
    // order that holds one of the files is returned.
    if (!IsWorkingFolder(folder) || IsTempFolderInUse(folder)) continue;
    for (const char* f : files)
      if (QFileInfo::exists(JoinPath(folder, QLatin1String(f)))) return folder;
  }
  return {};
}

void RemoveEmptyTempFolders() {
  if (!FirstInstance || !IsTempRootFolderSafe(TempRootFolder)) return;
  for (const QString& name : ListSubfolders(TempRootFolder)) {
    const QString folder = JoinPath(TempRootFolder, name);
    if (!IsWorkingFolder(folder) || !ListSubfolders(IncludeTrailingPathDelimiter(folder)).isEmpty() ||
        IsTempFolderInUse(folder))
      continue;
    // rmdir refuses a folder that still holds files, so only empty ones go, and the lock file is
    // removed only after its folder.
    if (QDir().rmdir(folder)) QFile::remove(TempFolderLockName(folder));
  }
}

namespace {
// Deletes what ADir (an open folder) holds, entry by entry relative to it, so no link is ever
// followed: a link is removed as a link, and a folder is entered only when it is one. Files that a
// process holds open stay. True when none of them lay directly in ADir.
bool DeleteUnlockedEntries(int ADir, const TOpenFiles& AOpen) {
  // closedir closes the descriptor that fdopendir was given, while ADir is still needed for the
  // calls below and belongs to the caller.
  const int listFd = ::dup(ADir);
  if (listFd < 0) return false;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return false;
  }
  // The names are collected first, so that nothing is deleted from a directory while it is being
  // read.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(dir);

  // Tells only about files directly in this folder. A sub-folder that kept something does not
  // clear it; the caller's attempt to remove this folder then simply fails, as it is not empty.
  bool unlocked = true;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(ADir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Opening can fail if the entry was replaced after fstatat, for example by a link; it is
      // then skipped.
      const int sub = ::openat(ADir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      const bool empty = DeleteUnlockedEntries(sub, AOpen);
      ::close(sub);
      // Fails, as it should, when the sub-folder kept files.
      if (empty) ::unlinkat(ADir, name.c_str(), AT_REMOVEDIR);
    } else if (S_ISREG(st.st_mode) && AOpen.ContainsId(st.st_dev, st.st_ino)) {
      // Files are matched by device and inode, so one opened under another hard-linked name is
      // kept as well.
      unlocked = false;
    } else {
      ::unlinkat(ADir, name.c_str(), 0);
    }
  }
  return unlocked;
}
}  // namespace

void DeleteUnlockedFiles(const QString& AFolder) {
  // A working folder of ours that is being deleted is no longer in use.
  UnlockTempFolder(AFolder);
  // Only the program's own working folders, under a root that is safely this user's.
  if (!IsTempRootFolderSafe(TempRootFolder) || !IsWorkingFolder(AFolder)) return;
  // From here on everything is addressed relative to the open root, so a change of the path cannot
  // redirect the deletion.
  const int root = ::open(NativePath(TempRootFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0) return;
  struct stat st {};
  // cleanPath drops the slash at the end; without that, fileName() would return an empty name.
  const QByteArray name = QFile::encodeName(QFileInfo(QDir::cleanPath(AFolder)).fileName());
  if (::fstat(root, &st) == 0 && IsPrivateFolder(st)) {
    const int folder = ::openat(root, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
      // The set of open files is taken once and passed down, so the whole tree is judged by the
      // same state.
      const bool unlocked = DeleteUnlockedEntries(folder, TOpenFiles::Snapshot());
      ::close(folder);
      if (unlocked) ::unlinkat(root, name.constData(), AT_REMOVEDIR);
    }
  }
  ::close(root);
}

bool IsFileLocked(const QString& AFileName) { return IsFileOpenByAnyProcess(AFileName); }

// Three sub-folders give "_F3"; none, or a missing root, gives an empty string.
QString CountTempFolders() {
  if (!QDir(TempRootFolder).exists()) return {};
  const int n = ListSubfolders(TempRootFolder).size();
  return n > 0 ? QStringLiteral("_F") + QString::number(n) : QString();
}

// A missing file gives 0, the same as an empty one.
int64_t GetFileSize64(const QString& AFileName) {
  const QFileInfo info(AFileName);
  return info.exists() ? info.size() : 0;
}

// Keeps ASCII letters, digits and dots only: "My clip (2).mp4" becomes "Myclip2.mp4". Text without
// any of these gives an empty string.
QString CleanFileName(const QString& AText) {
  QString out;
  out.reserve(AText.size());
  for (QChar c : AText) {
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '.') out += c;
  }
  return out;
}

// Makes a name that cannot lead into another folder: "a/b" becomes "a-b", and control characters
// are dropped. "." and ".." give an empty string, so callers must be ready for one.
QString BareFileName(const QString& AName) {
  QString name;
  name.reserve(AName.size());
  for (QChar c : AName) {
    const char16_t u = c.unicode();
    if (u == '/' || u == '\\')
      name += QLatin1Char('-');
    else if (u >= 0x20 && u != 0x7F && c.category() != QChar::Other_Control)
      name += c;
  }
  if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return name;
}

void CopySamples() {
  if (!Settings.CopySamplesPending) return;
  // Cleared before the copying starts, so the samples are offered once, even if a copy fails. A
  // sample the user deletes later does not come back.
  Settings.CopySamplesPending = false;
  const QString from = SamplesFolder;
  const QString to = DefaultProjectsFolder;
  // Both paths are captured by value because the lambda can run on a pool thread after this
  // function has returned.
  StartOnPool(*QThreadPool::globalInstance(), [from, to] {
    for (const char* name : {"Sample - Interactivity.orq", "Sample - Contact.orq"}) {
      const QString src = JoinPath(from, QLatin1String(name));
      const QString dst = JoinPath(to, QLatin1String(name));
      if (QFileInfo::exists(src) && !QFileInfo::exists(dst)) QFile::copy(src, dst);
    }
  });
}

namespace {
// Puts AText first in slots 1 to 10; slot 0 is not touched. An entry equal but for case is
// removed, otherwise the last one is dropped, so the list stays at ten: adding "b" to A, B, C
// gives b, A, C with the new spelling.
void AddToList(TShortString (&AList)[11], const QString& AText) {
  if (AText.trimmed().isEmpty()) return;
  QStringList list;
  for (int i = 1; i <= 10; ++i) list << AList[i].Get();
  int k = -1;
  for (int i = 0; i < list.size(); ++i)
    if (QString::compare(list[i], AText, Qt::CaseInsensitive) == 0) {
      k = i;
      break;
    }
  if (k >= 0)
    list.removeAt(k);
  else
    list.removeLast();
  list.prepend(AText);
  for (int i = 1; i <= 10; ++i) AList[i].Set(list[i - 1]);
}

// Entries whose folder is missing are skipped but stay in the list, as a drive may come back. When
// none exists, ADefault is created and also written to the front of the list, so this getter can
// change the settings.
QString FirstExistingFolder(TShortString (&AList)[11], const QString& ADefault) {
  for (int i = 1; i <= 10; ++i) {
    const QString f = AList[i].Get();
    if (!f.isEmpty() && QFileInfo(f).isDir()) return f;
  }
  QDir().mkpath(ADefault);
  AddToList(AList, ADefault);
  return ADefault;
}
}  // namespace

void AddRecentProject(TKSettings& ASettings, const QString& AFileName) { AddToList(ASettings.RecentProjects, AFileName); }
void AddVideosFolder(TKSettings& ASettings, const QString& AFolder) { AddToList(ASettings.VideosFolders, AFolder); }
void AddImagesFolder(TKSettings& ASettings, const QString& AFolder) { AddToList(ASettings.ImagesFolders, AFolder); }
void AddRecordingsFolder(TKSettings& ASettings, const QString& AFolder) {
  AddToList(ASettings.RecordingsFolders, AFolder);
}

void RemoveRecentProject(TKSettings& ASettings, const QString& AFileName) {
  if (AFileName.trimmed().isEmpty()) return;
  QStringList list;
  for (int i = 1; i <= 10; ++i) {
    list << ASettings.RecentProjects[i].Get();
    ASettings.RecentProjects[i].Clear();
  }
  for (int i = 0; i < list.size(); ++i)
    if (QString::compare(list[i], AFileName, Qt::CaseInsensitive) == 0) {
      list.removeAt(i);
      break;
    }
  // After a removal nine entries are left for slots 1 to 9; slot 10 stays empty because the loop
  // above cleared them all.
  for (int i = 0; i < list.size(); ++i) ASettings.RecentProjects[i + 1].Set(list[i]);
}

QString GetVideosFolder(TKSettings& ASettings) {
  return FirstExistingFolder(ASettings.VideosFolders, DefaultVideosFolder);
}
QString GetImagesFolder(TKSettings& ASettings) {
  return FirstExistingFolder(ASettings.ImagesFolders, DefaultImagesFolder);
}
QString GetRecordingsFolder(TKSettings& ASettings) {
  return FirstExistingFolder(ASettings.RecordingsFolders, DefaultRecordingsFolder);
}

// Changes no settings, unlike the getters above. mkpath also succeeds for an existing folder, so
// the first default that exists or can be made is returned, and the home folder is the last
// resort.
QString GetProjectsFolder(const TKSettings& ASettings) {
  const QString last = ASettings.ProjectsFolder.Get();
  if (!last.trimmed().isEmpty() && QFileInfo(last).isDir()) return last;
  for (const QString& f : {DefaultProjectsFolder, DocumentsFolder})
    if (!f.isEmpty() && QDir().mkpath(f)) return f;
  return QDir::homePath();
}

// A known rectangle trades places with the first one instead of moving the rest down: using C in
// A, B, C gives C, B, A.
void PushRecentRect(TKSettings& ASettings, const TRect& ARect) {
  TRect* slots = ASettings.RecentCaptureRects;
  for (int i = 0; i <= 9; ++i) {
    if (slots[i] == ARect) {
      if (i > 0) std::swap(slots[0], slots[i]);
      return;
    }
  }
  // Runs from the end so that each slot is copied before it is overwritten; the oldest, in slot 9,
  // is lost.
  for (int i = 9; i >= 1; --i) slots[i] = slots[i - 1];
  slots[0] = ARect;
}
