#pragma once
// Whether a file is open in some process. Linux lets open files be deleted; the program keeps the
// Windows rule that a file in use is not deleted, so a running recorder or reader never loses it.

#include <QString>
#include <set>
#include <utility>

class TOpenFiles {
public:
  // Snapshot of the files that the processes visible to this user hold open.
  static TOpenFiles Snapshot();
  bool Contains(const QString& AFileName) const;
  // The same for a file known by its device and inode numbers.
  bool ContainsId(unsigned long long ADevice, unsigned long long AInode) const {
    return FIds.count({ADevice, AInode}) > 0;
  }

private:
  std::set<std::pair<unsigned long long, unsigned long long>> FIds;  // device, inode
};

bool IsFileOpenByAnyProcess(const QString& AFileName);
