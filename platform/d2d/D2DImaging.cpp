#include "platform/d2d/D2DImaging.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

QImage ReadFirst(QImageReader& R, QString* AError) {
  // Pictures beyond 256 MB of pixels are refused rather than allocated.
  R.setAllocationLimit(256);
  R.setAutoTransform(true);
  QImage img = R.read();
  if (img.isNull()) {
    if (AError) *AError = R.errorString();
    return {};
  }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage TD2DImagingFactory::LoadFrame(const QString& AFileName, QString* AError) const {
  QImageReader r(AFileName);
  r.setDecideFormatFromContent(true);
  return ReadFirst(r, AError);
}

QImage TD2DImagingFactory::LoadFrame(const QByteArray& AData, QString* AError) const {
  QBuffer b;
  b.setData(AData);
  b.open(QIODevice::ReadOnly);
  QImageReader r(&b);
  return ReadFirst(r, AError);
}

bool TD2DImagingFactory::Save(const QImage& AImage, const QString& AFileName, const char* AFormat, int AQuality,
                              QString* AError) const {
  QImageWriter w(AFileName, AFormat);
  if (AQuality >= 0) w.setQuality(AQuality);
  if (w.write(AImage)) return true;
  if (AError) *AError = w.errorString();
  return false;
}
