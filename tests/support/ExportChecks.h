#pragma once
// What the roads check on an exported file: its streams and durations as ffprobe reads them, and a
// frame of it against a picture of the canvas.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "tests/platform/media/MediaFixtures.h"

namespace exportcheck {

inline QString Run(const QString& AProgram, const QStringList& AArgs) {
  QProcess p;
  p.start(AProgram, AArgs);
  if (!p.waitForFinished(300000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString Probe(const QString& AFile, const QString& AEntries) {
  return Run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                         AEntries, QStringLiteral("-of"), QStringLiteral("csv=p=0"), AFile});
}

// The kinds of the streams of a media file, one per line.
inline QString StreamKinds(const QString& AFile) { return Probe(AFile, QStringLiteral("stream=codec_type")); }

// The container's duration in ms; -1 when it has none.
inline int DurationMs(const QString& AFile) {
  bool ok = false;
  const double s = Probe(AFile, QStringLiteral("format=duration")).toDouble(&ok);
  return ok ? int(std::lround(s * 1000)) : -1;
}

// The frame of an exported file shown at AMs.
inline QImage FrameAt(const QString& AFile, int AMs, const QString& APng) {
  if (!fixtures::RunFfmpeg({QStringLiteral("-ss"), QString::number(AMs / 1000.0, 'f', 3), QStringLiteral("-i"), AFile,
                            QStringLiteral("-frames:v"), QStringLiteral("1"), APng}))
    return {};
  return QImage(APng).convertToFormat(QImage::Format_RGB32);
}

// The largest mean difference of one channel over the tiles of an 8 × 8 grid: a block of the
// video showing another frame stands out in its tile however small it is on the whole picture.
inline double WorstTileDifference(const QImage& A, const QImage& B) {
  if (A.size() != B.size() || A.isNull()) return 255;
  double worst = 0;
  for (int ty = 0; ty < 8; ++ty)
    for (int tx = 0; tx < 8; ++tx) {
      const int x0 = A.width() * tx / 8, x1 = A.width() * (tx + 1) / 8;
      const int y0 = A.height() * ty / 8, y1 = A.height() * (ty + 1) / 8;
      double sum = 0;
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
          sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
          n += 3;
        }
      if (n) worst = std::max(worst, sum / n);
    }
  return worst;
}

}  // namespace exportcheck
