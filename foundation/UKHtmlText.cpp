/*
 * Turns text into a script literal for a generated page and decides which URLs that page may link
 * to; the two public functions are independent and keep no state.
 */
#include "foundation/UKHtmlText.h"

namespace {

void AppendUnicodeEscape(QString& AOut, char16_t AUnit) {
  static const char digits[] = "0123456789abcdef";
  AOut += QLatin1String("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) AOut += QLatin1Char(digits[(AUnit >> shift) & 0xF]);
}

}  // namespace

QString JsonScriptString(const QString& AText) {
  QString out;
  out.reserve(AText.size() + 2);
  out += QLatin1Char('"');
  for (const QChar c : AText) {
    const char16_t u = c.unicode();
    switch (u) {
      case u'"':
        out += QLatin1String("\\\"");
        break;
      case u'\\':
        out += QLatin1String("\\\\");
        break;
      case u'\n':
        out += QLatin1String("\\n");
        break;
      case u'\r':
        out += QLatin1String("\\r");
        break;
      case u'\t':
        out += QLatin1String("\\t");
        break;
      case u'\b':
        out += QLatin1String("\\b");
        break;
      case u'\f':
        out += QLatin1String("\\f");
        break;
      case u'<':
      case u'>':
      case u'&':
        AppendUnicodeEscape(out, u);
        break;
      default:
        // Surrogate halves go one by one, which JSON and scripts join again.
        if (u < 0x20 || u >= 0x7F)
          AppendUnicodeEscape(out, u);
        else
          out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

bool IsPageURL(const QString& AURL) {
  const QString url = AURL.trimmed();
  const qsizetype colon = url.indexOf(QLatin1Char(':'));
  // No colon, or one at the very start, means there is no scheme, so empty text and relative links
  // such as "page.html" are refused.
  if (colon <= 0) return false;
  const QStringView scheme = QStringView(url).left(colon);
  for (const char* allowed : {"http", "https", "mailto"})
    if (scheme.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0) return true;
  return false;
}
