/*
 * Finds open files by walking the descriptor folders under /proc and noting the device and inode
 * of each regular file. Matching by these numbers finds a file under any of its names.
 */
#include "platform/FileInUse.h"

#include <QFile>
#include <dirent.h>
#include <sys/stat.h>
#include <cstdlib>
#include <string>

TOpenFiles TOpenFiles::Snapshot() {
  TOpenFiles result;
  DIR* proc = opendir("/proc");
  if (!proc) return result;
  while (dirent* p = readdir(proc)) {
    // Only the folders named by a number belong to processes.
    if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
    const std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;  // another user's process, or gone
    while (dirent* f = readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      struct stat st {};
      // stat follows the descriptor's link to the open file itself.
      if (stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        result.FIds.emplace(st.st_dev, st.st_ino);
    }
    closedir(fds);
  }
  closedir(proc);
  return result;
}

bool TOpenFiles::Contains(const QString& AFileName) const {
  struct stat st {};
  if (stat(QFile::encodeName(AFileName).constData(), &st) != 0) return false;
  return FIds.count({st.st_dev, st.st_ino}) > 0;
}

bool IsFileOpenByAnyProcess(const QString& AFileName) {
  if (!QFile::exists(AFileName)) return false;
  // Each call walks /proc anew; to test many files, take one snapshot and ask it repeatedly.
  return TOpenFiles::Snapshot().Contains(AFileName);
}
