#pragma once
// Stand-in for the per-user registry: keys and values with the same paths and names, kept in a
// typed settings file in the user's config folder. Every write reaches the file at once, through a
// temporary file and a rename, so a crash or a full disk leaves the previous contents whole.
// (QSettings is not used: it keeps a failed write pending in its shared cache, so readers in the
// process would see a value the file never got, and a later sync would write it after all.)

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QMap>
#include <QVariant>

enum TRegRootKey { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
enum TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

class TRegistry {
public:
  explicit TRegistry(TRegRootKey ARoot = HKEY_CURRENT_USER);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Key paths may use "\" or "/" and may start or end with a separator ("\Software\Orlendra\").
  bool OpenKey(const QString& AKey, bool ACanCreate);
  bool OpenKeyReadOnly(const QString& AKey);
  void CloseKey();
  bool KeyExists(const QString& AKey) const;
  QString CurrentPath() const { return FCurrentKey; }

  bool ValueExists(const QString& AName) const;
  TRegDataType GetDataType(const QString& AName) const;
  QStringList GetValueNames() const;

  bool ReadBinaryData(const QString& AName, QByteArray& AData) const;
  bool ReadString(const QString& AName, QString& AValue) const;
  bool ReadInteger(const QString& AName, int& AValue) const;
  bool WriteBinaryData(const QString& AName, const QByteArray& AData);
  bool WriteString(const QString& AName, const QString& AValue);
  bool WriteInteger(const QString& AName, int AValue);
  bool DeleteValue(const QString& AName);

  // Writes AData over the bytes from AOffset on of a stored binary value, quickly: the bytes go to
  // a small part file beside the store in one write, with no rewrite of the store and no flush to
  // the disk, and every reader sees them laid over the value until the store is next written whole
  // (which takes them in). A crash of the program leaves the part readable. Meant for small,
  // frequent changes such as a step marker; at most 4,096 bytes. False when the value is not
  // stored or too short, or the part cannot be written: the caller then writes the value whole.
  static bool WriteBinaryPart(TRegRootKey ARoot, const QString& AKey, const QString& AName, int AOffset,
                              const QByteArray& AData);

  // The file that holds a root key's tree.
  static QString StorageFile(TRegRootKey ARoot);

private:
  using TStore = QMap<QString, QVariant>;
  bool Write(const QString& AName, const QVariant* AValue);
  QString ValuePath(const QString& AName) const;
  QVariant Value(const QString& AName) const;
  static QString NormalizeKey(const QString& AKey);
  static bool KeyExistsIn(const TStore& AStore, const QString& AKey);

  TRegRootKey FRoot;
  QString FCurrentKey;  // normalized, empty when no key is open
  bool FOpen = false;
  bool FReadOnly = false;
};
