/*
 * Answers disk space questions through one replaceable source, which is the real file systems
 * until SetDiskSpace installs another. NotEnoughSpaceText asks the same source, so a replacement
 * shapes its text too.
 */
#include "platform/DiskSpace.h"

#include <QStorageInfo>

namespace {
class TSystemDiskSpace final : public IDiskSpace {
public:
  TVolumeSpace VolumeOf(const QString& AFolder) const override {
    const QStorageInfo info(AFolder);
    TVolumeSpace v;
    // The defaults stay: not valid, and -1 bytes available.
    if (!info.isValid()) return v;
    v.Valid = true;
    v.Device = info.device();
    v.RootPath = info.rootPath();
    v.BytesAvailable = info.bytesAvailable();
    return v;
  }
};
const TSystemDiskSpace SystemDiskSpace;
const IDiskSpace* ActiveDiskSpace = &SystemDiskSpace;
}  // namespace

const IDiskSpace& DiskSpace() { return *ActiveDiskSpace; }
// Only the pointer is kept, so a replacement must live until another call removes it.
void SetDiskSpace(const IDiskSpace* ADiskSpace) { ActiveDiskSpace = ADiskSpace ? ADiskSpace : &SystemDiskSpace; }

QString NotEnoughSpaceText(const QString& AFolder, int64_t ANeeded) {
  const TVolumeSpace v = DiskSpace().VolumeOf(AFolder);
  return QStringLiteral("There is not enough space available on the disk %1.").arg(v.Valid ? v.RootPath : AFolder) +
         QLatin1Char('\r') + QStringLiteral("Please free up %1 KB of disk space.").arg(ANeeded / 1024) +
         QLatin1Char('\r');
}
