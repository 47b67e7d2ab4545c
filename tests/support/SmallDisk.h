#pragma once
// A small disk for tests of full-disk behaviour: a tmpfs of a given size mounted on a folder. As
// root the test mounts it directly; an ordinary user's test program runs in a user and mount
// namespace of its own (EnterMountNamespace, the shared main), where the kernel lets it mount a
// tmpfs. A test asserts Mounted() before it relies on the disk.

#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

class TSmallDisk {
public:
  TSmallDisk(const QString& AFolder, int AKiB) : FFolder(AFolder) {
    QDir().mkpath(AFolder);
    const QByteArray options = "size=" + QByteArray::number(AKiB) + "k,mode=0700";
    FMounted = ::mount("tmpfs", QFile::encodeName(AFolder).constData(), "tmpfs", 0, options.constData()) == 0;
  }
  ~TSmallDisk() {
    if (FMounted) ::umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;
  bool Mounted() const { return FMounted; }

  // What a test says when the disk could not be mounted.
  static constexpr const char* kWhyNot =
      "a small tmpfs could not be mounted: the tests run as root or in a user namespace of their own, which this "
      "kernel must allow (sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone)";

private:
  QString FFolder;
  bool FMounted = false;
};
