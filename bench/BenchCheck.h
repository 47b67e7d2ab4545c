#pragma once
// What a benchmark checks before it prints a ratio: that our side and the peer made the same
// picture. A mismatch is told loudly on the error output, both pictures are kept for a person to
// look at, and the benchmark then ends with a failure instead of a figure.

#include <QDir>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

// Which pixels a comparison looks at; all of them when empty.
using TPixelsCompared = std::function<bool(int AX, int AY)>;

// PSNR in dB of the colour channels of two pictures of one size, each taken as it shows over
// black; -1 when the sizes differ or no pixel is compared, 99 when they are equal.
inline double PicturePsnr(const QImage& A, const QImage& B, const TPixelsCompared& AWhere = {}) {
  if (A.size() != B.size() || A.isNull()) return -1;
  const QImage a = A.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = B.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  double n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (AWhere && !AWhere(x, y)) continue;
      n += 1;
      const double dr = qRed(pa[x]) - qRed(pb[x]), dg = qGreen(pa[x]) - qGreen(pb[x]), db = qBlue(pa[x]) - qBlue(pb[x]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  if (n == 0) return -1;
  const double mse = sum / (3.0 * n);
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// Keeps both pictures of a failed check in the temporary folder for a person to look at; returns
// the folder.
inline QString KeepPictures(const char* AWhat, const QImage& AOurs, const QImage& APeer) {
  QString name = QString::fromUtf8(AWhat);
  for (QChar& c : name)
    if (!c.isLetterOrNumber()) c = QLatin1Char('-');
  const QString keep = QDir::tempPath() + QStringLiteral("/orlendra-bench-check");
  QDir().mkpath(keep);
  AOurs.save(keep + QLatin1Char('/') + name + QStringLiteral("-ours.png"));
  APeer.save(keep + QLatin1Char('/') + name + QStringLiteral("-peer.png"));
  return keep;
}

// Prints the check of AWhat; on a mismatch (below AMinDb) says so on the error output, keeps both
// pictures in the temporary folder and returns false.
inline bool SamePicture(const char* AWhat, const QImage& AOurs, const QImage& APeer, double AMinDb,
                        const TPixelsCompared& AWhere = {}) {
  const double psnr = PicturePsnr(AOurs, APeer, AWhere);
  if (psnr < 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "CHECK FAILED: %s: the pictures differ in size (%dx%d, %dx%d) or are empty; no ratio is given\n", AWhat,
                 AOurs.width(), AOurs.height(), APeer.width(), APeer.height());
    return false;
  }
  std::printf("check: %s, ours against the peer %.1f dB PSNR (at least %.0f needed)\n", AWhat, psnr, AMinDb);
  if (psnr >= AMinDb) return true;
  const QString keep = KeepPictures(AWhat, AOurs, APeer);
  std::fflush(stdout);
  std::fprintf(stderr, "CHECK FAILED: %s: the two pictures differ (%.1f dB); no ratio is given. Pictures in %s\n", AWhat,
               psnr, qPrintable(keep));
  return false;
}
