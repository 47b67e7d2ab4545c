#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <mutex>

#include "platform/CappedRead.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFile.h"

namespace {

// A key exists while this marker value is stored under it, even when it holds no value.
const QString KeyMarker = QStringLiteral(".key");

std::mutex StoreMutex;  // one read-modify-write at a time within the process

QString PartFile(const QString& AStoreFile) { return AStoreFile + QStringLiteral(".part"); }

// The store file's bytes, at most MaxRegistryStoreBytes of them: a larger file, and anything that is
// not a regular file (a link to /dev/zero never ends), is damaged.
TCappedRead ReadStoreBytes(const QString& AFile, QByteArray& ABytes) {
  return ReadCappedFile(AFile, MaxRegistryStoreBytes, ABytes);
}

// The part file as it stands; empty when there is none. A part caught in the middle of its write
// fails its checksum: it is read again a few times before it is taken as damaged.
QByteArray ReadPartBytes(const QString& AStoreFile, TRegistryPart* APart) {
  QByteArray bytes;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TCappedRead read = ReadCappedFile(PartFile(AStoreFile), MaxRegistryPartBytes, bytes);
    if (read == TCappedRead::Missing) return {};
    TRegistryPart part;
    if (bytes.isEmpty() || DecodeRegistryPart(bytes, part)) {
      if (APart) *APart = part;
      return bytes;
    }
  }
  return bytes;
}

// The store with a quick part laid over it. A damaged store reads as empty (AOk false): like a
// missing key, callers fall back to their defaults. APartBytes receives the part file as read.
TRegistryStore LoadStore(const QString& AFile, bool* AOk = nullptr, QByteArray* APartBytes = nullptr) {
  TRegistryStore store;
  if (AOk) *AOk = true;
  QByteArray bytes;
  const TCappedRead read = ReadStoreBytes(AFile, bytes);
  if (read == TCappedRead::Missing) return store;
  if (read != TCappedRead::Read || !ParseRegistryStore(bytes, store)) {
    if (AOk) *AOk = false;
    return {};
  }
  TRegistryPart part;
  const QByteArray partBytes = ReadPartBytes(AFile, &part);
  if (APartBytes) *APartBytes = partBytes;
  if (!part.ValuePath.isEmpty()) ApplyRegistryPart(store, part);
  return store;
}

// Loads for a change; a damaged file is kept aside before it is replaced, so nothing is lost.
TRegistryStore LoadStoreForWrite(const QString& AFile, QByteArray& APartBytes) {
  bool ok = true;
  TRegistryStore map = LoadStore(AFile, &ok, &APartBytes);
  if (!ok) {
    const QString aside = AFile + QStringLiteral(".damaged");
    QFile::remove(aside);
    // A copy of a device or a pipe would never end: such a file (or the link to it) is moved.
    struct stat st {};
    if (::stat(QFile::encodeName(AFile).constData(), &st) == 0 && S_ISREG(st.st_mode))
      QFile::copy(AFile, aside);
    else
      QFile::rename(AFile, aside);
  }
  return map;
}

// A part that a whole write of the store has taken in is emptied, unless a newer one was written
// meanwhile.
void ClearPartIf(const QString& AStoreFile, const QByteArray& APartBytes) {
  if (APartBytes.isEmpty()) return;
  const int fd = ::open(QFile::encodeName(PartFile(AStoreFile)).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);
  QByteArray now(MaxRegistryPartBytes, Qt::Uninitialized);
  const ssize_t n = ::pread(fd, now.data(), size_t(now.size()), 0);
  if (n >= 0 && now.left(n) == APartBytes) {
    [[maybe_unused]] const int r = ::ftruncate(fd, 0);
  }
  ::close(fd);  // also gives up the lock
}

bool SaveStore(const QString& AFile, const TRegistryStore& AMap, const QByteArray& AFoldedPart) {
  if (!WriteFileSafely(AFile, SerializeRegistryStore(AMap))) return false;
  ClearPartIf(AFile, AFoldedPart);
  return true;
}

// Serialises writers of other processes (a second instance, the recorder) on the same file.
class TStoreLock {
public:
  explicit TStoreLock(const QString& AFile) : FLock(AFile + QStringLiteral(".lock")) {
    FLock.setStaleLockTime(0);
    FLocked = FLock.tryLock(3000);
  }
  bool Locked() const { return FLocked; }

private:
  std::lock_guard<std::mutex> FGuard{StoreMutex};
  QLockFile FLock;
  bool FLocked = false;
};

// What the last look at a store found: the file's identity and the size of one binary value. A
// quick part is written without reading the store again while the file is the same.
struct TCheckedValue {
  QString File;
  QString ValuePath;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = -1;
  int64_t ModifiedNs = 0;
  qsizetype ValueSize = -1;
};
std::mutex CheckedMutex;
TCheckedValue Checked;

}  // namespace

TRegistry::TRegistry(TRegRootKey ARoot) : FRoot(ARoot) {}

TRegistry::~TRegistry() { CloseKey(); }

QString TRegistry::StorageFile(TRegRootKey ARoot) {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base + QStringLiteral("/Orlendra/") +
         (ARoot == HKEY_CURRENT_USER ? QStringLiteral("registry.conf")
                                     : QStringLiteral("registry-machine.conf"));
}

QString TRegistry::NormalizeKey(const QString& AKey) {
  QString k = AKey;
  k.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return k.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

bool TRegistry::KeyExistsIn(const TStore& AStore, const QString& AKey) {
  if (AKey.isEmpty()) return true;
  const QString prefix = AKey + QLatin1Char('/');
  auto it = AStore.lowerBound(prefix);
  return it != AStore.cend() && it.key().startsWith(prefix);
}

bool TRegistry::KeyExists(const QString& AKey) const {
  return KeyExistsIn(LoadStore(StorageFile(FRoot)), NormalizeKey(AKey));
}

bool TRegistry::OpenKey(const QString& AKey, bool ACanCreate) {
  CloseKey();
  const QString k = NormalizeKey(AKey);
  if (FRoot != HKEY_CURRENT_USER) return OpenKeyReadOnly(AKey);
  if (!KeyExists(k)) {
    if (!ACanCreate) return false;
    const QString file = StorageFile(FRoot);
    QDir().mkpath(QFileInfo(file).absolutePath());
    TStoreLock lock(file);
    if (!lock.Locked()) return false;
    QByteArray part;
    TStore store = LoadStoreForWrite(file, part);
    store.insert(k + QLatin1Char('/') + KeyMarker, QString());
    if (!SaveStore(file, store, part)) return false;
  }
  FCurrentKey = k;
  FOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& AKey) {
  CloseKey();
  const QString k = NormalizeKey(AKey);
  if (!KeyExists(k)) return false;
  FCurrentKey = k;
  FOpen = true;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FReadOnly = false;
  FCurrentKey.clear();
}

QString TRegistry::ValuePath(const QString& AName) const {
  return FCurrentKey.isEmpty() ? AName : FCurrentKey + QLatin1Char('/') + AName;
}

QVariant TRegistry::Value(const QString& AName) const {
  if (!FOpen || AName == KeyMarker || AName.contains(QLatin1Char('/'))) return {};
  return LoadStore(StorageFile(FRoot)).value(ValuePath(AName));
}

bool TRegistry::ValueExists(const QString& AName) const { return Value(AName).isValid(); }

TRegDataType TRegistry::GetDataType(const QString& AName) const {
  switch (Value(AName).typeId()) {
    case QMetaType::QByteArray: return rdBinary;
    case QMetaType::Int: return rdInteger;
    case QMetaType::QString: return rdString;
    default: return rdUnknown;
  }
}

QStringList TRegistry::GetValueNames() const {
  if (!FOpen) return {};
  const TStore store = LoadStore(StorageFile(FRoot));
  const QString prefix = FCurrentKey.isEmpty() ? QString() : FCurrentKey + QLatin1Char('/');
  QStringList names;
  for (auto it = store.lowerBound(prefix); it != store.cend() && it.key().startsWith(prefix); ++it) {
    const QString rest = it.key().mid(prefix.size());
    if (!rest.contains(QLatin1Char('/')) && rest != KeyMarker) names << rest;
  }
  return names;
}

bool TRegistry::ReadBinaryData(const QString& AName, QByteArray& AData) const {
  const QVariant v = Value(AName);
  if (v.typeId() != QMetaType::QByteArray) return false;
  AData = v.toByteArray();
  return true;
}

bool TRegistry::ReadString(const QString& AName, QString& AValue) const {
  const QVariant v = Value(AName);
  if (v.typeId() != QMetaType::QString) return false;
  AValue = v.toString();
  return true;
}

bool TRegistry::ReadInteger(const QString& AName, int& AValue) const {
  const QVariant v = Value(AName);
  if (v.typeId() != QMetaType::Int) return false;
  AValue = v.toInt();
  return true;
}

bool TRegistry::Write(const QString& AName, const QVariant* AValue) {
  if (!FOpen || FReadOnly || AName.isEmpty() || AName == KeyMarker || AName.contains(QLatin1Char('/')))
    return false;
  const QString file = StorageFile(FRoot);
  TStoreLock lock(file);
  if (!lock.Locked()) return false;
  QByteArray part;
  TStore store = LoadStoreForWrite(file, part);
  if (AValue)
    store.insert(ValuePath(AName), *AValue);
  else if (store.remove(ValuePath(AName)) == 0)
    return false;
  return SaveStore(file, store, part);
}

bool TRegistry::WriteBinaryData(const QString& AName, const QByteArray& AData) {
  const QVariant v(AData);
  return Write(AName, &v);
}

bool TRegistry::WriteString(const QString& AName, const QString& AValue) {
  const QVariant v(AValue);
  return Write(AName, &v);
}

bool TRegistry::WriteInteger(const QString& AName, int AValue) {
  const QVariant v(AValue);
  return Write(AName, &v);
}

bool TRegistry::DeleteValue(const QString& AName) { return Write(AName, nullptr); }

bool TRegistry::WriteBinaryPart(TRegRootKey ARoot, const QString& AKey, const QString& AName, int AOffset,
                                const QByteArray& AData) {
  if (ARoot != HKEY_CURRENT_USER || AOffset < 0 || AData.size() > MaxRegistryPartData || AName.isEmpty() ||
      AName == KeyMarker || AName.contains(QLatin1Char('/')))
    return false;
  const QString file = StorageFile(ARoot);
  const QByteArray fileName = QFile::encodeName(file);
  const QString key = NormalizeKey(AKey);
  const QString valuePath = key.isEmpty() ? AName : key + QLatin1Char('/') + AName;

  struct stat st {};
  if (::stat(fileName.constData(), &st) != 0) return false;
  const int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> guard(CheckedMutex);
    const bool same = Checked.File == file && Checked.ValuePath == valuePath && Checked.Device == st.st_dev &&
                      Checked.Inode == st.st_ino && Checked.Size == st.st_size && Checked.ModifiedNs == modified;
    if (!same) {
      // The store changed since it was last looked at: find the value once more.
      TStore store;
      QByteArray bytes;
      if (ReadStoreBytes(file, bytes) != TCappedRead::Read || !ParseRegistryStore(bytes, store)) return false;
      const QVariant value = store.value(valuePath);
      Checked = {file,
                 valuePath,
                 st.st_dev,
                 st.st_ino,
                 st.st_size,
                 modified,
                 value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : -1};
    }
    if (Checked.ValueSize < 0 || qsizetype(AOffset) > Checked.ValueSize ||
        Checked.ValueSize - qsizetype(AOffset) < AData.size())
      return false;
  }

  const QByteArray bytes = EncodeRegistryPart({valuePath, quint32(AOffset), AData});
  const int fd =
      ::open(QFile::encodeName(PartFile(file)).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::flock(fd, LOCK_EX);
  const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == ssize_t(bytes.size());
  ::close(fd);
  return ok;
}
