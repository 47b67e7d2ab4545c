#pragma once
// Shared by the webcam preview tests: the program's drawing objects and effects, an asymmetric camera
// frame, and pixel reading.

#include <QImage>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"

namespace preview {

// The quadrants of the test frame, so that every flip shows.
constexpr QRgb kTL = 0xFFFF0000, kTR = 0xFF0000FF, kBL = 0xFFFFFF00, kBR = 0xFFFFFFFF;

inline bool GraphicsUp() {
  if (!GraphicsReady) InitializeGraphics();
  static QString code;
  static const bool effects = RegisterCustomEffects(code);
  return GraphicsReady && D2DContext && effects;
}

inline QImage Quadrants(int w, int h, QRgb ATL = kTL, QRgb ATR = kTR, QRgb ABL = kBL, QRgb ABR = kBR) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, y < h / 2 ? (x < w / 2 ? ATL : ATR) : (x < w / 2 ? ABL : ABR));
  return img;
}

inline QString SaveImage(const QTemporaryDir& ADir, const QString& AName, const QImage& AImage) {
  const QString path = ADir.filePath(AName);
  EXPECT_TRUE(AImage.save(path));
  return path;
}

// A pixel of a premultiplied picture as straight 0xAARRGGBB.
inline QRgb Straight(const QImage& AImage, int x, int y) {
  return qUnpremultiply(reinterpret_cast<const QRgb*>(AImage.constScanLine(y))[x]);
}

inline bool Near(QRgb a, QRgb b, int ATolerance = 3) {
  return std::abs(qRed(a) - qRed(b)) <= ATolerance && std::abs(qGreen(a) - qGreen(b)) <= ATolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= ATolerance && std::abs(qAlpha(a) - qAlpha(b)) <= ATolerance;
}

inline std::string Hex(QRgb c) { return QString::number(c, 16).rightJustified(8, QLatin1Char('0')).toStdString(); }

}  // namespace preview
