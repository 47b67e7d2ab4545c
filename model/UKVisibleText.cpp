/*
 * Cuts a text to the paragraphs that can show; a line height of 0, LineHeightOf's answer on
 * failure, becomes INT_MAX lines and so keeps the whole text.
 */
#include "model/UKVisibleText.h"

#include <climits>
#include <cmath>

namespace {

bool EndsParagraph(QChar AChar) { return AChar == QLatin1Char('\n') || AChar == QChar(0x2029); }

}  // namespace

int LinesThatCanShow(float AHeight, float ALineHeight) {
  if (!std::isfinite(AHeight) || !std::isfinite(ALineHeight) || ALineHeight <= 0) return INT_MAX;
  const double lines = std::ceil(double(std::max(AHeight, 0.f)) / double(ALineHeight)) + 2;
  // Compared as a double first, since casting a value beyond int's range is undefined; height 100
  // with lines of 30 gives 4 + 2 = 6.
  return lines >= double(INT_MAX) ? INT_MAX : int(lines);
}

QString VisibleParagraphs(const QString& AText, int AParagraphs, bool AFromEnd) {
  if (AParagraphs < 1) AParagraphs = 1;
  const qsizetype n = AText.size();
  int ends = 0;
  if (!AFromEnd) {
    for (qsizetype i = 0; i < n; ++i)
      if (EndsParagraph(AText[i]) && ++ends == AParagraphs) return AText.left(i);
  } else {
    // A closing LF counts: the last one paragraph of "a\nb\n" is the empty text after it.
    for (qsizetype i = n; i-- > 0;)
      if (EndsParagraph(AText[i]) && ++ends == AParagraphs) return AText.mid(i + 1);
  }
  return AText;
}

float LineHeightOf(const IDWriteTextFormat& AFormat) {
  if (!AFormat) return 0;
  TDWriteTextLayout line(QStringLiteral("X"), AFormat, 0, 0);
  DWRITE_TEXT_METRICS metrics;
  return line.GetMetrics(&metrics) == S_OK && metrics.lineCount == 1 ? metrics.height : 0;
}
