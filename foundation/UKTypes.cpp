#include "foundation/UKTypes.h"

QByteArray Utf8Cut(const QString& AText, int AMaxBytes) {
  QByteArray bytes = AText.toUtf8();
  if (bytes.size() <= AMaxBytes) return bytes;
  int n = AMaxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (n > 0 && (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80) --n;
  bytes.truncate(n);
  return bytes;
}

QString TShortString::Get() const { return QString::fromUtf8(Data, Len); }

void TShortString::Set(const QString& AText) {
  const QByteArray bytes = Utf8Cut(AText, 255);
  Len = static_cast<uint8_t>(bytes.size());
  std::memcpy(Data, bytes.constData(), bytes.size());
}
