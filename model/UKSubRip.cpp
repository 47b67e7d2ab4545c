#include "model/UKSubRip.h"

#include <QStringDecoder>
#include <limits>

#include "foundation/UKLimits.h"

namespace {

// Windows-1252 at 0x80 to 0x9F; the five unassigned bytes keep their C1 code points.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString FromWindows1252(const QByteArray& AData) {
  QString s(AData.size(), Qt::Uninitialized);
  QChar* d = s.data();
  for (const char c : AData) {
    const auto b = uint8_t(c);
    *d++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
  }
  return s;
}

QString Decode(QStringConverter::Encoding AEncoding, const QByteArray& AData, bool* AError = nullptr) {
  QStringDecoder decoder(AEncoding);
  QString s = decoder(AData);
  if (AError) *AError = decoder.hasError();
  return s;
}

// Digits only, at most AMaxDigits of them.
bool ReadDigits(QStringView AText, int AMaxDigits, int64_t& AValue) {
  if (AText.isEmpty() || AText.size() > AMaxDigits) return false;
  AValue = 0;
  for (const QChar c : AText) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    AValue = AValue * 10 + (c.unicode() - '0');
  }
  return true;
}

}  // namespace

QString DecodeSubRipText(const QByteArray& AData) {
  if (AData.startsWith("\xEF\xBB\xBF")) return Decode(QStringConverter::Utf8, AData.mid(3));
  if (AData.startsWith("\xFF\xFE")) return Decode(QStringConverter::Utf16LE, AData.mid(2));
  if (AData.startsWith("\xFE\xFF")) return Decode(QStringConverter::Utf16BE, AData.mid(2));
  bool invalid = false;
  QString text = Decode(QStringConverter::Utf8, AData, &invalid);
  return invalid ? FromWindows1252(AData) : text;
}

QStringList SplitSubRipLines(const QString& AText) {
  QStringList lines;
  const qsizetype n = AText.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = AText.at(i);
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines << AText.mid(start, i - start);
    if (c == QLatin1Char('\r') && i + 1 < n && AText.at(i + 1) == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < n) lines << AText.mid(start);
  return lines;
}

QString SubRipTime(int32_t AMs) {
  const int32_t ms = AMs < 0 ? 0 : AMs;
  return QStringLiteral("%1:%2:%3,%4")
      .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
      .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

bool ParseSubRipTime(const QString& AText, int32_t& AMs) {
  const QString text = AText.trimmed();
  const QStringList hms = text.split(QLatin1Char(':'));
  if (hms.size() != 3) return false;
  const qsizetype comma = hms[2].indexOf(QLatin1Char(','));
  if (comma < 0) return false;
  int64_t h = 0, m = 0, s = 0, ms = 0;
  if (!ReadDigits(hms[0], 2, h) || !ReadDigits(hms[1], 2, m) || !ReadDigits(QStringView(hms[2]).left(comma), 2, s) ||
      !ReadDigits(QStringView(hms[2]).mid(comma + 1), 3, ms))
    return false;
  if (m >= 60 || s >= 60) return false;
  const int64_t total = h * 3600000 + m * 60000 + s * 1000 + ms;
  if (total > std::numeric_limits<int32_t>::max()) return false;
  AMs = int32_t(total);
  return true;
}

namespace {

// The lines of a text one at a time, as views into it: a file of millions of lines is never held
// as a list. Lines end as SplitSubRipLines ends them.
class TLineReader {
public:
  explicit TLineReader(QStringView AText) : FText(AText) {}
  // The next line, and its 1-based number in Number(); false after the last.
  bool Next(QStringView& ALine) {
    if (FAt >= FText.size()) return false;
    qsizetype end = FAt;
    while (end < FText.size() && FText[end] != QLatin1Char('\r') && FText[end] != QLatin1Char('\n')) ++end;
    ALine = FText.sliced(FAt, end - FAt);
    if (end < FText.size() && FText[end] == QLatin1Char('\r') && end + 1 < FText.size() &&
        FText[end + 1] == QLatin1Char('\n'))
      ++end;
    FAt = end + 1;
    ++FNumber;
    return true;
  }
  int Number() const { return FNumber; }

private:
  QStringView FText;
  qsizetype FAt = 0;
  int FNumber = 0;
};

// AText without the blank lines at its end: up to the end of the last line that holds more than
// blanks.
QStringView WithoutTrailingBlankLines(QStringView AText) {
  qsizetype last = AText.size();
  while (last > 0 && AText[last - 1].isSpace()) --last;
  if (last == 0) return {};
  while (last < AText.size() && AText[last] != QLatin1Char('\r') && AText[last] != QLatin1Char('\n')) ++last;
  return AText.first(last);
}

}  // namespace

int ParseSubRip(const QByteArray& AData, TKCaptionRecords& ARecords, TSubRipLimit* ALimit) {
  ARecords.clear();
  if (ALimit) *ALimit = TSubRipLimit::None;
  const QString decoded = DecodeSubRipText(AData);
  QStringView text(decoded);
  // A second mark, or one that a decoder left, before the first number.
  if (text.startsWith(QChar(0xFEFF))) text = text.sliced(1);
  TLineReader lines(WithoutTrailingBlankLines(text));

  QStringView line;
  while (lines.Next(line)) {
    bool ok = false;
    const int number = line.trimmed().toInt(&ok, 10);
    if (!ok || qsizetype(number) != qsizetype(ARecords.size()) + 1) return lines.Number();
    if (ARecords.size() >= size_t(limits::kMaxCaptionBlocks)) {
      if (ALimit) *ALimit = TSubRipLimit::Blocks;
      return lines.Number();
    }
    // The file ends after a block's number: the block is cut off there.
    if (!lines.Next(line)) return lines.Number();

    const QString timing = line.trimmed().toString();
    const QString rest = timing.mid(12).trimmed();
    if (!rest.startsWith(QLatin1String("-->"))) return lines.Number();
    TKCaptionRecord record;
    if (!ParseSubRipTime(timing.left(12), record.TimeStart) ||
        !ParseSubRipTime(rest.mid(3).trimmed().left(12), record.TimeEnd) || record.TimeEnd < record.TimeStart)
      return lines.Number();

    // The text is counted as it is read: a caption past the longest text stops reading at the
    // line that takes it there.
    while (lines.Next(line)) {
      const QStringView trimmed = line.trimmed();
      if (trimmed.isEmpty()) break;
      const qsizetype separator = record.Caption.isEmpty() ? 0 : 2;
      if (record.Caption.size() + separator + trimmed.size() > limits::kMaxTextLength) {
        if (ALimit) *ALimit = TSubRipLimit::CaptionLength;
        return lines.Number();
      }
      if (separator) record.Caption += QStringLiteral("\r\n");
      record.Caption += trimmed;
    }
    ARecords.push_back(std::move(record));
  }
  return 0;
}

QByteArray WriteSubRip(const TKCaptionRecords& ARecords) {
  const QString crlf = QStringLiteral("\r\n");
  QString text;
  for (size_t k = 0; k < ARecords.size(); ++k) {
    const TKCaptionRecord& r = ARecords[k];
    text += QString::number(k + 1) + crlf;
    text += SubRipTime(r.TimeStart) + QStringLiteral(" --> ") + SubRipTime(r.TimeEnd) + crlf;
    for (const QString& line : SplitSubRipLines(r.Caption))
      if (!line.trimmed().isEmpty()) text += line + crlf;
    text += crlf;
  }
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
