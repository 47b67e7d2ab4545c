#include "platform/d2d/D2DImaging.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <climits>
#include <vector>

#include "platform/SafeFile.h"
#include "platform/d2d/D2DGifPalette.h"
#include "platform/d2d/D2DHeif.h"

namespace {

bool Fits(qint64 AWidth, qint64 AHeight, const TD2DPictureLimits& ALimits) {
  return AWidth <= ALimits.MaxSide && AHeight <= ALimits.MaxSide && AWidth * AHeight <= ALimits.MaxPixels;
}

QString TooLarge(qint64 AWidth, qint64 AHeight, const TD2DPictureLimits& ALimits) {
  return QStringLiteral("The picture is %1 × %2 pixels; the largest that can be opened has %3 pixels on a side and "
                        "%4 million pixels in all")
      .arg(AWidth)
      .arg(AHeight)
      .arg(ALimits.MaxSide)
      .arg(double(ALimits.MaxPixels) / 1e6, 0, 'f', 1);
}

// One GIF89a frame of the picture (its colours without alpha), with a palette of its own colours
// (up to 256).
bool EncodeGif(const QImage& AImage, QByteArray& AData, QString* AError) {
  auto fail = [&](const QString& AText) {
    if (AError) *AError = QStringLiteral("GIF: ") + AText;
    AData.clear();
    return false;
  };
  if (AImage.width() > 65535 || AImage.height() > 65535) return fail(QStringLiteral("the picture is too large"));
  const QImage pixels = AImage.convertToFormat(QImage::Format_RGB32);
  const int w = pixels.width(), h = pixels.height();
  const auto stride = int(pixels.bytesPerLine());
  const std::vector<uint32_t> palette = BuildGifPalette(pixels.constBits(), stride, w, h, 256);
  if (palette.empty()) return fail(QStringLiteral("no palette"));
  std::vector<uint8_t> indices(size_t(w) * size_t(h));
  MapToGifPalette(pixels.constBits(), stride, w, h, palette, int(palette.size()), -1, 0, -1, indices.data());

  int size = 2;
  while (size < int(palette.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  if (!map) return fail(QStringLiteral("out of memory"));
  for (int i = 0; i < size; ++i) {
    const uint32_t c = size_t(i) < palette.size() ? palette[size_t(i)] : 0;
    map->Colors[i].Blue = GifByteType(c & 0xFF);
    map->Colors[i].Green = GifByteType((c >> 8) & 0xFF);
    map->Colors[i].Red = GifByteType((c >> 16) & 0xFF);
  }
  int error = 0;
  GifFileType* gif = EGifOpen(
      &AData,
      [](GifFileType* AGif, const GifByteType* ABytes, int ALength) {
        static_cast<QByteArray*>(AGif->UserData)->append(reinterpret_cast<const char*>(ABytes), ALength);
        return ALength;
      },
      &error);
  if (!gif) {
    GifFreeMapObject(map);
    return fail(QString::fromUtf8(GifErrorString(error)));
  }
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  // giflib masks each line in place, so it gets memory it may write.
  for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(w), w) != GIF_ERROR;
  if (!ok) error = gif->Error;
  GifFreeMapObject(map);
  int closeError = 0;
  if (EGifCloseFile(gif, &closeError) == GIF_ERROR && ok) {
    ok = false;
    error = closeError;
  }
  if (!ok) return fail(QString::fromUtf8(GifErrorString(error)));
  return true;
}

// The picture as the bytes of a file in AFormat.
bool Encode(const QImage& AImage, QByteArray& AData, const char* AFormat, int AQuality, QString* AError) {
  AData.clear();
  if (AImage.isNull()) {
    if (AError) *AError = QStringLiteral("The picture is empty");
    return false;
  }
  const QByteArray format = QByteArray(AFormat ? AFormat : "").toLower();
  if (format == "gif") return EncodeGif(AImage, AData, AError);
  if (format == "heif" || format == "heic") return EncodeHeif(AImage, AData, AQuality, AError);
  QBuffer buffer(&AData);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter w(&buffer, format);
  if (AQuality >= 0) w.setQuality(AQuality);
  if (w.write(AImage)) return true;
  if (AError) *AError = w.errorString();
  AData.clear();
  return false;
}

}  // namespace

QImage TD2DImagingFactory::Read(QImageReader& R, QString* AError) const {
  // The header's size where the format tells it; Qt's own limit on what it allocates stands behind
  // that for the others, set so that a picture within the limits always fits in it.
  const QSize declared = R.size();
  if (declared.isValid() && !Fits(declared.width(), declared.height(), FLimits)) {
    if (AError) *AError = TooLarge(declared.width(), declared.height(), FLimits);
    return {};
  }
  R.setAllocationLimit(int(std::min<qint64>((FLimits.MaxPixels * 4 + (1 << 20) - 1) >> 20, INT_MAX)));
  R.setAutoTransform(true);
  QImage img = R.read();
  if (img.isNull()) {
    if (AError) *AError = R.errorString();
    return {};
  }
  // Decoded in a format of fewer bytes a pixel, it must still fit once it has four.
  if (!Fits(img.width(), img.height(), FLimits)) {
    if (AError) *AError = TooLarge(img.width(), img.height(), FLimits);
    return {};
  }
  img.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (img.isNull() || img.format() != QImage::Format_ARGB32_Premultiplied) {
    if (AError) *AError = QStringLiteral("Not enough memory for the picture");
    return {};
  }
  return img;
}

QImage TD2DImagingFactory::LoadFrame(const QString& AFileName, QString* AError) const {
  // Qt has no HEIF reader: such files, whatever their name, go to libheif.
  QFile file(AFileName);
  if (file.open(QIODevice::ReadOnly) && IsHeifData(file.read(64))) {
    file.seek(0);
    return DecodeHeif(file.readAll(), FLimits.MaxSide, FLimits.MaxPixels, AError);
  }
  file.close();
  QImageReader r(AFileName);
  r.setDecideFormatFromContent(true);
  return Read(r, AError);
}

QImage TD2DImagingFactory::LoadFrame(const QByteArray& AData, QString* AError) const {
  if (IsHeifData(AData.left(64))) return DecodeHeif(AData, FLimits.MaxSide, FLimits.MaxPixels, AError);
  QBuffer b;
  b.setData(AData);
  b.open(QIODevice::ReadOnly);
  QImageReader r(&b);
  return Read(r, AError);
}

bool TD2DImagingFactory::Save(const QImage& AImage, const QString& AFileName, const char* AFormat, int AQuality,
                              QString* AError) const {
  QByteArray data;
  return Encode(AImage, data, AFormat, AQuality, AError) && WriteFileSafely(AFileName, data, AError);
}
