#pragma once
// Compares a drawing with a reference PNG beside the tests. ORL_UPDATE_GOLDEN=1 writes the
// references instead (then look at them before committing). A failing comparison leaves the
// actual picture and a difference picture in the test's output folder.

#include "tests/support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

inline QString GoldenPath(const QString& AName) {
  return TestSourceDir() + QStringLiteral("/golden/") + AName + QStringLiteral(".png");
}

// Passes when no channel of any pixel differs by more than AChannelTolerance, except for at most
// AOutlierShare of the pixels (antialiasing may differ a little between library versions).
inline ::testing::AssertionResult MatchesGolden(const QImage& AActual, const QString& AName,
                                                int AChannelTolerance = 6, double AOutlierShare = 0.002) {
  const QImage actual = AActual.convertToFormat(QImage::Format_ARGB32);
  if (qEnvironmentVariableIntValue("ORL_UPDATE_GOLDEN") == 1) {
    QDir().mkpath(TestSourceDir() + QStringLiteral("/golden"));
    actual.save(GoldenPath(AName));
    return ::testing::AssertionSuccess();
  }
  const QString out = TestOutputFolder();
  QImage ref(GoldenPath(AName));
  if (ref.isNull()) {
    actual.save(out + QLatin1Char('/') + AName + QStringLiteral("-actual.png"));
    return ::testing::AssertionFailure() << "no reference " << GoldenPath(AName).toStdString();
  }
  ref = ref.convertToFormat(QImage::Format_ARGB32);
  if (ref.size() != actual.size()) return ::testing::AssertionFailure() << "size differs from the reference";
  QImage diff(actual.size(), QImage::Format_ARGB32);
  int bad = 0, worst = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), r = ref.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(r)), std::abs(qGreen(a) - qGreen(r)),
                              std::abs(qBlue(a) - qBlue(r)), std::abs(qAlpha(a) - qAlpha(r))});
      worst = std::max(worst, d);
      if (d > AChannelTolerance) ++bad;
      diff.setPixel(x, y, d > AChannelTolerance ? qRgb(255, 0, 0) : qRgb(d * 20, d * 20, d * 20));
    }
  if (bad > AOutlierShare * actual.width() * actual.height()) {
    actual.save(out + QLatin1Char('/') + AName + QStringLiteral("-actual.png"));
    diff.save(out + QLatin1Char('/') + AName + QStringLiteral("-diff.png"));
    return ::testing::AssertionFailure() << AName.toStdString() << ": " << bad << " pixels differ (worst " << worst
                                         << "); see " << out.toStdString();
  }
  return ::testing::AssertionSuccess();
}
