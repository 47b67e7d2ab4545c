#include "platform/Registry.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <mutex>

namespace {

// A key exists while this marker value is stored under it, even when it holds no value.
const QString KeyMarker = QStringLiteral(".key");
const QByteArray FileMagic = "ORLREG1\n";

std::mutex StoreMutex;  // one read-modify-write at a time within the process

// A damaged file reads as empty (AOk false): like a missing key, callers fall back to their defaults.
QMap<QString, QVariant> LoadStore(const QString& AFile, bool* AOk = nullptr) {
  QMap<QString, QVariant> map;
  if (AOk) *AOk = true;
  QFile f(AFile);
  if (!f.open(QIODevice::ReadOnly)) return map;
  const QByteArray all = f.readAll();
  if (AOk) *AOk = false;
  if (!all.startsWith(FileMagic)) return map;
  const QList<QByteArray> lines = all.mid(FileMagic.size()).split('\n');
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() != 3) return {};
    const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[0]));
    const QByteArray payload = QByteArray::fromBase64(parts[2]);
    if (parts[1] == "bin")
      map.insert(key, payload);
    else if (parts[1] == "str")
      map.insert(key, QString::fromUtf8(payload));
    else if (parts[1] == "int")
      map.insert(key, payload.toInt());
    else
      return {};
  }
  if (AOk) *AOk = true;
  return map;
}

// Loads for a change; a damaged file is kept aside before it is replaced, so nothing is lost.
QMap<QString, QVariant> LoadStoreForWrite(const QString& AFile) {
  bool ok = true;
  QMap<QString, QVariant> map = LoadStore(AFile, &ok);
  if (!ok) {
    QFile::remove(AFile + QStringLiteral(".damaged"));
    QFile::copy(AFile, AFile + QStringLiteral(".damaged"));
  }
  return map;
}

bool SaveStore(const QString& AFile, const QMap<QString, QVariant>& AMap) {
  QByteArray out = FileMagic;
  for (auto it = AMap.cbegin(); it != AMap.cend(); ++it) {
    const QVariant& v = it.value();
    QByteArray type;
    QByteArray payload;
    switch (v.typeId()) {
      case QMetaType::QByteArray: type = "bin"; payload = v.toByteArray(); break;
      case QMetaType::Int: type = "int"; payload = QByteArray::number(v.toInt()); break;
      default: type = "str"; payload = v.toString().toUtf8(); break;
    }
    out += it.key().toUtf8().toPercentEncoding("/._-") + '\t' + type + '\t' + payload.toBase64() + '\n';
  }
  return WriteFileSafely(AFile, out);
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
    TStore store = LoadStoreForWrite(file);
    store.insert(k + QLatin1Char('/') + KeyMarker, QString());
    if (!SaveStore(file, store)) return false;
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
  TStore store = LoadStoreForWrite(file);
  if (AValue)
    store.insert(ValuePath(AName), *AValue);
  else if (store.remove(ValuePath(AName)) == 0)
    return false;
  return SaveStore(file, store);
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
