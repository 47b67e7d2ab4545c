// Feeds the settings store reader: the store file and the quick part beside it.
//
// Input: byte 0 selects the mode. Bit 0 clear: the rest is a store file, parsed; a store that
// parses must come out of writing and parsing again unchanged. Bit 0 set: bytes 1..2 give the
// length of a part, which follows, and the rest is the store; a part that decodes must encode to a
// part that decodes the same, and laying it over the store changes no value's size. Bits 1 and 2
// both set: the same bytes are also put in place as the files of the real store, read through
// TRegistry and written once, in a private configuration folder (slower: files are flushed).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/Registry.h"
#include "platform/RegistryStore.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) __builtin_trap();
}

// A private configuration folder, in memory where the system offers it: every write of the store
// is flushed, and flushes to a disk would make this path run a few times a second.
QString ConfigFolderTemplate() {
  const QFileInfo shm(QStringLiteral("/dev/shm"));
  const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
  return base + QStringLiteral("/orl-registry-fuzz-XXXXXX");
}

void ThroughTheRegistry(const QByteArray& AStore, const QByteArray& APart) {
  static QTemporaryDir config(ConfigFolderTemplate());
  static bool ready = false;
  if (!ready) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ready = true;
  }
  const QString file = TRegistry::StorageFile(HKEY_CURRENT_USER);
  QDir().mkpath(QFileInfo(file).path());
  const std::pair<QString, QByteArray> files[] = {{file, AStore}, {file + QStringLiteral(".part"), APart}};
  for (const auto& [name, bytes] : files) {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(bytes);
  }
  TRegistry r;
  if (r.OpenKeyReadOnly(QStringLiteral("Software\\Orlendra"))) {
    for (const QString& name : r.GetValueNames()) {
      QByteArray data;
      QString text;
      int n = 0;
      r.ReadBinaryData(name, data);
      r.ReadString(name, text);
      r.ReadInteger(name, n);
      r.GetDataType(name);
    }
  }
  TRegistry w;
  Check(w.OpenKey(QStringLiteral("Software\\Orlendra"), true));
  Check(w.WriteString(QStringLiteral("Fuzz"), QStringLiteral("value")));
  QString back;
  Check(w.ReadString(QStringLiteral("Fuzz"), back) && back == QLatin1String("value"));
  TRegistry::WriteBinaryPart(HKEY_CURRENT_USER, QStringLiteral("Software\\Orlendra"), QStringLiteral("Data"), 3,
                             APart.left(8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(AData) + 1, qsizetype(ASize - 1));
  QByteArray storeBytes = rest, partBytes;
  if (AData[0] & 1) {
    if (rest.size() < 2) return 0;
    const int length = (uint8_t(rest[0]) | (uint8_t(rest[1]) << 8)) % (rest.size() - 1);
    partBytes = rest.mid(2, length);
    storeBytes = rest.mid(2 + length);
  }

  TRegistryStore store;
  if (ParseRegistryStore(storeBytes, store)) {
    const QByteArray written = SerializeRegistryStore(store);
    TRegistryStore again;
    Check(ParseRegistryStore(written, again) && again == store);
    Check(SerializeRegistryStore(again) == written);
  } else {
    Check(store.isEmpty());
  }

  TRegistryPart part;
  if (DecodeRegistryPart(partBytes, part)) {
    Check(part.Data.size() <= MaxRegistryPartData);
    TRegistryPart again;
    Check(DecodeRegistryPart(EncodeRegistryPart(part), again) && again.ValuePath == part.ValuePath &&
          again.Offset == part.Offset && again.Data == part.Data);
    TRegistryStore laid = store;
    if (ApplyRegistryPart(laid, part)) {
      Check(laid.size() == store.size());
      Check(laid.value(part.ValuePath).toByteArray().size() == store.value(part.ValuePath).toByteArray().size());
    } else {
      Check(laid == store);
    }
  }

  if ((AData[0] & 6) == 6) ThroughTheRegistry(storeBytes, partBytes);
  return 0;
}
