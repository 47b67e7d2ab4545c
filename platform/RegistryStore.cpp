/*
 * Converts the registry map to and from a line-based text form, and packs a small change to one
 * binary value into a checksummed part. A reader parses the store, decodes the part and applies it
 * to the parsed map. Parsing and decoding hand over a result only when the whole input passes, so
 * a damaged file never yields half its contents.
 */
#include "platform/RegistryStore.h"

#include <QtEndian>

namespace {

const QByteArray StoreMagic = "ORLREG1\n";
constexpr char PartMagic[8] = {'O', 'R', 'L', 'P', 'A', 'R', 'T', '1'};

// FNV-1a, 64 bits. The cast to uint8_t matters: a negative char would sign-extend and alter the
// upper bits too.
uint64_t Fnv1a(const char* AData, qsizetype ASize) {
  uint64_t h = 14695981039346656037ull;
  for (qsizetype i = 0; i < ASize; ++i) {
    h ^= uint8_t(AData[i]);
    h *= 1099511628211ull;
  }
  return h;
}

void PutU32(QByteArray& AOut, quint32 AValue) {
  char b[4];
  qToLittleEndian<quint32>(AValue, b);
  AOut.append(b, 4);
}

// Reads a 32-bit number at AAt and moves past it; false when the bytes end first.
bool TakeU32(const QByteArray& ABytes, qsizetype& AAt, quint32& AValue) {
  // On failure neither the position nor the value changes.
  if (ABytes.size() - AAt < 4) return false;
  AValue = qFromLittleEndian<quint32>(ABytes.constData() + AAt);
  AAt += 4;
  return true;
}

}  // namespace

bool ParseRegistryStore(const QByteArray& ABytes, TRegistryStore& AStore) {
  AStore.clear();
  if (ABytes.size() > MaxRegistryStoreBytes || !ABytes.startsWith(StoreMagic)) return false;
  TRegistryStore store;
  qsizetype at = StoreMagic.size();
  while (at < ABytes.size()) {
    qsizetype end = ABytes.indexOf('\n', at);
    // The last line may lack its line feed; at then passes the end and the loop stops.
    if (end < 0) end = ABytes.size();
    const QByteArray line = ABytes.mid(at, end - at);
    at = end + 1;
    if (line.isEmpty()) continue;
    const QList<QByteArray> parts = line.split('\t');
    // Splitting on tabs works because keys are percent-encoded and Base64 contains no tab.
    if (parts.size() != 3) return false;
    auto decoded = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    const QByteArray& payload = *decoded;
    const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[0]));
    if (parts[1] == "bin") {
      // If a key occurs twice, the later line wins.
      store.insert(key, payload);
    } else if (parts[1] == "str") {
      store.insert(key, QString::fromUtf8(payload));
    } else if (parts[1] == "int") {
      bool ok = false;
      const int value = payload.toInt(&ok);
      if (!ok) return false;
      store.insert(key, value);
    } else {
      return false;
    }
  }
  AStore = std::move(store);
  return true;
}

QByteArray SerializeRegistryStore(const TRegistryStore& AStore) {
  QByteArray out = StoreMagic;
  for (auto it = AStore.cbegin(); it != AStore.cend(); ++it) {
    const QVariant& v = it.value();
    QByteArray type;
    QByteArray payload;
    switch (v.typeId()) {
      case QMetaType::QByteArray:
        type = "bin";
        payload = v.toByteArray();
        break;
      case QMetaType::Int:
        type = "int";
        payload = QByteArray::number(v.toInt());
        break;
      default:
        type = "str";
        payload = v.toString().toUtf8();
        break;
    }
    // An integer 5 under "A B/n" becomes A%20B/n, int and NQ==, separated by tabs.
    out += it.key().toUtf8().toPercentEncoding("/._-") + '\t' + type + '\t' + payload.toBase64() + '\n';
  }
  return out;
}

// Magic, path length and path, offset, data length and data, then the checksum of all before it.
QByteArray EncodeRegistryPart(const TRegistryPart& APart) {
  const QByteArray path = APart.ValuePath.toUtf8();
  QByteArray out;
  // With a 10-byte path and 4 data bytes this is 8 + 4 + 10 + 8 + 4 + 8 = 42.
  out.reserve(8 + 4 + path.size() + 8 + APart.Data.size() + 8);
  out.append(PartMagic, 8);
  PutU32(out, quint32(path.size()));
  out += path;
  PutU32(out, APart.Offset);
  PutU32(out, quint32(APart.Data.size()));
  out += APart.Data;
  char sum[8];
  qToLittleEndian<quint64>(Fnv1a(out.constData(), out.size()), sum);
  out.append(sum, 8);
  return out;
}

// Bytes after the checksum are ignored: WriteBinaryPart does not truncate, so a shorter part can
// leave the tail of a longer one behind it.
bool DecodeRegistryPart(const QByteArray& ABytes, TRegistryPart& APart) {
  if (ABytes.size() < 8 || !std::equal(PartMagic, PartMagic + 8, ABytes.constData())) return false;
  qsizetype at = 8;
  quint32 pathSize = 0, offset = 0, dataSize = 0;
  if (!TakeU32(ABytes, at, pathSize) || pathSize == 0 || pathSize > MaxRegistryPartPath ||
      ABytes.size() - at < qsizetype(pathSize))
    return false;
  const QByteArray path = ABytes.mid(at, pathSize);
  at += pathSize;
  // The extra 8 reserves room for the checksum, which is read below without another bounds check.
  if (!TakeU32(ABytes, at, offset) || offset > quint32(MaxRegistryStoreBytes) || !TakeU32(ABytes, at, dataSize) ||
      dataSize > MaxRegistryPartData || ABytes.size() - at < qsizetype(dataSize) + 8)
    return false;
  const QByteArray data = ABytes.mid(at, dataSize);
  at += dataSize;
  if (qFromLittleEndian<quint64>(ABytes.constData() + at) != Fnv1a(ABytes.constData(), at)) return false;
  APart.ValuePath = QString::fromUtf8(path);
  APart.Offset = offset;
  APart.Data = data;
  return true;
}

bool ApplyRegistryPart(TRegistryStore& AStore, const TRegistryPart& APart) {
  auto it = AStore.find(APart.ValuePath);
  if (it == AStore.end() || it->typeId() != QMetaType::QByteArray) return false;
  QByteArray value = it->toByteArray();
  // The offset is checked first, then the room left: in a 10-byte value, offset 6 takes 4 bytes
  // but not 5.
  if (qsizetype(APart.Offset) > value.size() || value.size() - qsizetype(APart.Offset) < APart.Data.size())
    return false;
  // Replaces as many bytes as it inserts, so the value keeps its length.
  value.replace(qsizetype(APart.Offset), APart.Data.size(), APart.Data);
  *it = value;
  return true;
}
