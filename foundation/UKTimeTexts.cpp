/*
 * Splits frame counts and milliseconds into time units for display, and moves times onto the
 * 30-per-second grid. The texts come from repeated Div and Mod, with TwoDigits padding the parts
 * of the clock-like ones. The functions share no state, so they can be called in any order.
 */
#include "foundation/UKTimeTexts.h"

#include <QDateTime>

#include "foundation/UKMath.h"

namespace {

// At least two digits, the sign in front ("-04").
QString TwoDigits(int64_t AValue) {
  const QString digits = QString::number(AValue < 0 ? -AValue : AValue).rightJustified(2, QLatin1Char('0'));
  return AValue < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

QString FormatDurationShort(int AValue, int ARate) {
  if (ARate <= 0) return {};
  const int n = Div(AValue, ARate);
  const int m = Div(n, 60);
  const int s = Mod(n, 60);
  if (m <= 0) return QString::number(s) + QLatin1Char('s');
  QString text = QString::number(m) + QLatin1Char('m');
  if (s > 0) text += QString::number(s) + QLatin1Char('s');
  return text;
}

QString FormatTimeFrames(int AMs) {
  int64_t sec = Div(AMs, 1000);
  int64_t f = Round(Mod(AMs, 1000) * 30 / 1000.0);
  // Rounding can fill up the second: 59990 ms leaves 990, which gives 29.7 and so frame 30; the
  // carry makes it "01:00.00" instead of "00:59.30".
  if (f == 30) {
    ++sec;
    f = 0;
  }
  int64_t min = Div(sec, int64_t(60));
  sec = Mod(sec, int64_t(60));
  const int64_t h = Div(min, int64_t(60));
  min = Mod(min, int64_t(60));
  QString text = TwoDigits(min) + QLatin1Char(':') + TwoDigits(sec) + QLatin1Char('.') + TwoDigits(f);
  if (h > 0) text = QString::number(h) + QLatin1Char(':') + text;
  return text;
}

QString FormatTimeHMS(int AMs) {
  int sec = Div(AMs, 1000);
  const int h = Div(sec, 3600);
  sec = Mod(sec, 3600);
  const int min = Div(sec, 60);
  sec = Mod(sec, 60);
  return TwoDigits(h) + QLatin1Char(':') + TwoDigits(min) + QLatin1Char(':') + TwoDigits(sec);
}

int SnapToFrame(int AMs) {
  // 1040 ms becomes 30 + 1 frames and comes back as 1033. The count is 64-bit because frames *
  // 1000 outgrows 32 bits after about 20 hours.
  const int64_t frames = int64_t(Div(AMs, 1000)) * 30 + Round(Mod(AMs, 1000) / (1000.0 / 30));
  return int(Round(frames * 1000 / 30.0));
}

QString RecordingStamp(const QDateTime& ATime) {
  return ATime.toString(QStringLiteral("yy-MM-dd hh-mm-ss-")) + QString::number(ATime.time().msec());
}
