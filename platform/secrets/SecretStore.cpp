/*
 * Stores values by group and name, in the Secret Service or in one text file. OpenSecretStore
 * chooses the backend: the service when it answers and has a default collection, otherwise the
 * file. Each backend turns the pair into its own lookup key, an attribute table for the service
 * and a percent-encoded line key for the file. A file write reads every line, changes or adds one
 * and renames a new file over the old, so reads and writes of the file hold one shared mutex.
 */
#include "platform/secrets/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libsecret/secret.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <mutex>

#include "platform/CappedRead.h"

namespace {

// ---- the Secret Service ----

const SecretSchema& Schema() {
  // The attribute names must match the keys TAttributes inserts. The entry with a null name ends
  // the list, and SECRET_SCHEMA_NONE makes searches match the schema's name as well.
  static const SecretSchema schema = {
      "org.orlendra.Credential",
      SECRET_SCHEMA_NONE,
      {{"group", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return schema;
}

// The table holds bare pointers into Group and Name, so both must stay unchanged while it is in
// use. Callers keep the struct as a local across the synchronous libsecret call.
struct TAttributes {
  TAttributes(const QString& AGroup, const QString& AName) : Group(AGroup.toUtf8()), Name(AName.toUtf8()) {
    // Made without destroy functions: releasing the table frees neither the literal keys nor the
    // byte arrays' data.
    Table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(Table, const_cast<char*>("group"), Group.data());
    g_hash_table_insert(Table, const_cast<char*>("name"), Name.data());
  }
  ~TAttributes() { g_hash_table_unref(Table); }
  QByteArray Group;
  QByteArray Name;
  GHashTable* Table;
};

// Takes over the caller's reference to the service and drops it in the destructor.
class TServiceStore final : public TSecretStore {
public:
  explicit TServiceStore(SecretService* AService) : FService(AService) {}
  ~TServiceStore() override { g_object_unref(FService); }

  bool Read(const QString& AGroup, const QString& AName, QByteArray& AValue) override {
    // Cleared first, so a false return leaves no earlier value behind.
    AValue.clear();
    const TAttributes attributes(AGroup, AName);
    GError* error = nullptr;
    // Without SECRET_SEARCH_UNLOCK: a locked item stays locked and gives no secret, no prompt.
    GList* items = secret_service_search_sync(FService, &Schema(), attributes.Table,
                                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              nullptr, &error);
    if (error) {
      g_error_free(error);
      return false;
    }
    bool found = false;
    // The search returns all matches; the first unlocked one with a secret wins. With a locked
    // item followed by an unlocked one, the second is read.
    for (GList* i = items; i && !found; i = i->next) {
      auto* item = static_cast<SecretItem*>(i->data);
      if (secret_item_get_locked(item)) continue;
      if (SecretValue* value = secret_item_get_secret(item)) {
        gsize size = 0;
        const gchar* data = secret_value_get(value, &size);
        // Copied, because the bytes belong to value, which is released next.
        AValue = QByteArray(data, qsizetype(size));
        secret_value_unref(value);
        found = true;
      }
    }
    g_list_free_full(items, g_object_unref);
    return found;
  }

  bool Write(const QString& AGroup, const QString& AName, const QByteArray& AValue) override {
    // Storing into a locked keyring would ask the user to unlock it: counted as not stored.
    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(FService, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    // Also resets error to null, which GLib requires before it is passed to the store call below.
    if (error) g_clear_error(&error);
    if (!collection) return false;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked) return false;

    const TAttributes attributes(AGroup, AName);
    SecretValue* value = secret_value_new(AValue.constData(), AValue.size(), "text/plain");
    const QByteArray label = QStringLiteral("Orlendra %1 %2").arg(AGroup, AName).toUtf8();
    // An item in the collection with the same attributes is updated, so a repeated write adds no
    // second one.
    const gboolean stored = secret_service_store_sync(FService, &Schema(), attributes.Table, SECRET_COLLECTION_DEFAULT,
                                                      label.constData(), value, nullptr, &error);
    secret_value_unref(value);
    if (error) g_error_free(error);
    return stored;
  }

private:
  SecretService* FService;
};

// ---- the owner-only file ----

// One process-wide lock: a write reads the whole file, changes one line and replaces the file.
std::mutex FileMutex;
constexpr qint64 MaxSecretFileBytes = 1 << 20;

using TLines = QList<std::pair<QByteArray, QByteArray>>;  // "group name" key, value

// Encoding escapes spaces inside the parts, so the one plain space is a clear separator: "a b"
// with "c" gives "a%20b c", while "a" with "b c" gives "a b%20c".
QByteArray LineKey(const QString& AGroup, const QString& AName) {
  return QUrl::toPercentEncoding(AGroup) + ' ' + QUrl::toPercentEncoding(AName);
}

TLines ReadLines(const QString& AFileName) {
  TLines lines;
  // Never through a link, and never more than the cap, whatever the file claims as its size.
  QByteArray text;
  if (ReadCappedFile(AFileName, MaxSecretFileBytes, text, {.FollowLinks = false}) != TCappedRead::Read) return lines;
  for (const QByteArray& line : text.split('\n')) {
    // An empty value still gives three parts, the last one empty. The empty piece after the final
    // newline gives one part and is skipped.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3) continue;
    lines.append({parts[0] + ' ' + parts[1], QByteArray::fromPercentEncoding(parts[2])});
  }
  return lines;
}

// Writes a ".new" file beside the target and renames it over the target, so a failure before the
// rename leaves the old file as it was. The temporary name is fixed, so callers must hold
// FileMutex.
bool WriteLines(const QString& AFileName, const TLines& ALines) {
  const QString folder = QFileInfo(AFileName).absolutePath();
  if (!QDir().mkpath(folder)) return false;
  QByteArray text;
  for (const auto& [key, value] : ALines) text += key + ' ' + value.toPercentEncoding() + '\n';
  const QByteArray temporary = QFile::encodeName(AFileName + QStringLiteral(".new"));
  ::unlink(temporary.constData());
  // Created owner-only: the values never sit in a file others can read, not even for a moment.
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The umask can take bits away from the mode given to open; this sets exactly 0600.
  bool ok = ::fchmod(fd, 0600) == 0;
  // write may take only part: of 100 bytes it may accept 60, and the next round offers the other
  // 40. An interrupted call is repeated; any other error ends the loop.
  for (qsizetype at = 0; ok && at < text.size();) {
    const ssize_t n = ::write(fd, text.constData() + at, size_t(text.size() - at));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    at += ok ? n : 0;
  }
  // Flushed before the rename, so that the final name does not come to stand for data not yet on
  // disk.
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that it runs even after an earlier failure.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.constData(), QFile::encodeName(AFileName).constData()) == 0;
  if (!ok) ::unlink(temporary.constData());
  return ok;
}

// Keeps no copy in memory: each call reads the file again under FileMutex, so several stores on
// one file in this process see each other's writes.
class TFileStore final : public TSecretStore {
public:
  explicit TFileStore(QString AFileName) : FFileName(std::move(AFileName)) {}

  bool Read(const QString& AGroup, const QString& AName, QByteArray& AValue) override {
    std::lock_guard lock(FileMutex);
    AValue.clear();
    const QByteArray key = LineKey(AGroup, AName);
    for (const auto& [k, v] : ReadLines(FFileName))
      if (k == key) {
        AValue = v;
        return true;
      }
    return false;
  }

  bool Write(const QString& AGroup, const QString& AName, const QByteArray& AValue) override {
    std::lock_guard lock(FileMutex);
    TLines lines = ReadLines(FFileName);
    const QByteArray key = LineKey(AGroup, AName);
    bool replaced = false;
    // No early exit: every line with this key gets the new value, so duplicates cannot disagree.
    for (auto& [k, v] : lines)
      if (k == key) {
        v = AValue;
        replaced = true;
      }
    if (!replaced) lines.append({key, AValue});
    return WriteLines(FFileName, lines);
  }

private:
  QString FFileName;
};

}  // namespace

std::unique_ptr<TSecretStore> OpenSecretService() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_clear_error(&error);
  if (!service) return nullptr;
  // A service without a default keyring would ask the user to make one on the first write.
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  if (error) g_clear_error(&error);
  if (!collection) {
    g_object_unref(service);
    return nullptr;
  }
  // Needed only to prove that a default collection exists; the service reference passes to the
  // store.
  g_object_unref(collection);
  return std::make_unique<TServiceStore>(service);
}

std::unique_ptr<TSecretStore> OpenSecretFile(const QString& AFileName) { return std::make_unique<TFileStore>(AFileName); }

QString SecretFileName() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Orlendra/secrets");
}

// The two are not merged: while the service is chosen, values in the file are not looked up.
std::unique_ptr<TSecretStore> OpenSecretStore() {
  if (std::unique_ptr<TSecretStore> service = OpenSecretService()) return service;
  return OpenSecretFile(SecretFileName());
}
