#pragma once
// A small disk for tests of full-disk behaviour: a tmpfs of a given size mounted on a folder. The
// tests run as root (scripts/setup); a test asserts Mounted() before it relies on the disk.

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

private:
  QString FFolder;
  bool FMounted = false;
};
