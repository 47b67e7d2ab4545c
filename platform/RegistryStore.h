#pragma once
// The bytes of the settings store behind TRegistry: the store file itself and the small part file
// beside it that carries a quick change of one binary value (see TRegistry::WriteBinaryPart).
// Both are read from files that a user or another program can change: every length, offset and
// value is checked before it is used, and anything that is not what the writer makes is refused.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// Value paths ("Software/Orlendra/Data") and their values: QByteArray, QString or int.
using TRegistryStore = QMap<QString, QVariant>;

// A store file larger than this is not one the program wrote.
constexpr qsizetype MaxRegistryStoreBytes = 16 * 1024 * 1024;

// False for anything that is not a well-formed store ("ORLREG1", then one line per value of the
// percent-encoded path, the type "bin", "str" or "int" and the base64 payload); AStore is then empty.
bool ParseRegistryStore(const QByteArray& ABytes, TRegistryStore& AStore);
QByteArray SerializeRegistryStore(const TRegistryStore& AStore);

// Bytes AData laid over a binary value from AOffset on.
struct TRegistryPart {
  QString ValuePath;
  quint32 Offset = 0;
  QByteArray Data;
};

constexpr qsizetype MaxRegistryPartPath = 1024;
constexpr qsizetype MaxRegistryPartData = 4096;
// The largest encoded part; a reader never needs more.
constexpr qsizetype MaxRegistryPartBytes = 8 + 4 + MaxRegistryPartPath + 4 + 4 + MaxRegistryPartData + 8;

QByteArray EncodeRegistryPart(const TRegistryPart& APart);
// False for a part that is cut, damaged (its checksum does not match) or out of bounds. Bytes after
// the part are ignored.
bool DecodeRegistryPart(const QByteArray& ABytes, TRegistryPart& APart);
// Lays the part over its value when the store holds that binary value and it is long enough.
bool ApplyRegistryPart(TRegistryStore& AStore, const TRegistryPart& APart);
