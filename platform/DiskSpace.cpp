#include "platform/DiskSpace.h"

#include <QStorageInfo>

namespace {
class TSystemDiskSpace final : public IDiskSpace {
public:
  TVolumeSpace VolumeOf(const QString& AFolder) const override {
    const QStorageInfo info(AFolder);
    TVolumeSpace v;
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
void SetDiskSpace(const IDiskSpace* ADiskSpace) { ActiveDiskSpace = ADiskSpace ? ADiskSpace : &SystemDiskSpace; }
