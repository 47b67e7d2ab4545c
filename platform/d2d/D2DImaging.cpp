#include "platform/d2d/D2DImaging.h"

#include <gif_lib.h>
// libjpeg needs FILE declared before it
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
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

// ---- JPEG through libjpeg-turbo, reading 32-bit pixels as they are stored ----

// The compressed bytes grow in a buffer of malloc's own, so that a fatal error of the library, which
// leaves by a long jump, can free it.
struct TJpegOut {
  jpeg_destination_mgr Base;
  unsigned char* Data;
  size_t Size;
};

struct TJpegError {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JpegStart(j_compress_ptr AInfo) {
  auto* out = reinterpret_cast<TJpegOut*>(AInfo->dest);
  out->Base.next_output_byte = out->Data;
  out->Base.free_in_buffer = out->Size;
}

boolean JpegGrow(j_compress_ptr AInfo) {
  auto* out = reinterpret_cast<TJpegOut*>(AInfo->dest);
  // the library calls this only with the buffer full
  const size_t used = out->Size;
  auto* grown = static_cast<unsigned char*>(std::realloc(out->Data, used * 2));
  if (!grown) ERREXIT1(AInfo, JERR_OUT_OF_MEMORY, 0);
  out->Data = grown;
  out->Size = used * 2;
  out->Base.next_output_byte = grown + used;
  out->Base.free_in_buffer = used;
  return TRUE;
}

void JpegEnd(j_compress_ptr) {}

[[noreturn]] void JpegFail(j_common_ptr AInfo) {
  auto* error = reinterpret_cast<TJpegError*>(AInfo->err);
  (*AInfo->err->format_message)(AInfo, error->Message);
  std::longjmp(error->Jump, 1);
}

void JpegQuiet(j_common_ptr) {}

// Only plain data lives in this frame across the long jump. On success AOut->Data holds
// AOut->Size - free_in_buffer bytes; the caller frees it in every case.
bool CompressJpeg(const uchar* APixels, int AWidth, int AHeight, qsizetype AStride, int AQuality, const int ADpi[2],
                  TJpegOut* AOut, size_t* ALength, char* AMessage) {
  jpeg_compress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Base);
  error.Base.error_exit = JpegFail;
  error.Base.output_message = JpegQuiet;
  error.Message[0] = 0;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::memcpy(AMessage, error.Message, JMSG_LENGTH_MAX);
    return false;
  }
  jpeg_create_compress(&info);
  AOut->Base.init_destination = JpegStart;
  AOut->Base.empty_output_buffer = JpegGrow;
  AOut->Base.term_destination = JpegEnd;
  info.dest = &AOut->Base;
  info.image_width = JDIMENSION(AWidth);
  info.image_height = JDIMENSION(AHeight);
  // blue, green, red and a byte left out: QImage's 32-bit pixels in memory on a little-endian machine
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, AQuality, TRUE);
  // the picture's resolution in pixels per inch, as Qt's writer marks it
  info.density_unit = 1;
  info.X_density = UINT16(ADpi[0]);
  info.Y_density = UINT16(ADpi[1]);
  jpeg_start_compress(&info, TRUE);
  JSAMPROW rows[16];
  while (info.next_scanline < info.image_height) {
    const JDIMENSION first = info.next_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(16, info.image_height - first);
    for (JDIMENSION i = 0; i < count; ++i)
      rows[i] = const_cast<JSAMPROW>(APixels + qsizetype(first + i) * AStride);
    jpeg_write_scanlines(&info, rows, count);
  }
  jpeg_finish_compress(&info);
  *ALength = AOut->Size - AOut->Base.free_in_buffer;
  jpeg_destroy_compress(&info);
  return true;
}

// Reads a colour JPEG of AData straight into opaque 32-bit pixels, as they are painted: Qt's
// reader decodes 24-bit rows and widens each with a loop of its own. The library's settings are
// those Qt's reader uses at its default quality, so the pixels are the same. A null picture when
// the file is not a plain colour JPEG within the limits (the caller then reads it with Qt), or
// when it is damaged (AMessage then says why). Only plain data lives in this frame across the
// long jump.
bool DecompressJpeg(const QByteArray& AData, int64_t AMaxSide, int64_t AMaxPixels, QImage& AImage, char* AMessage) {
  jpeg_decompress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Base);
  error.Base.error_exit = JpegFail;
  error.Base.output_message = JpegQuiet;
  error.Message[0] = 0;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    AImage = QImage();
    std::memcpy(AMessage, error.Message, JMSG_LENGTH_MAX);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(AData.constData()), static_cast<unsigned long>(AData.size()));
  jpeg_read_header(&info, TRUE);
  const int64_t w = info.image_width, h = info.image_height;
  if (info.num_components != 3 || (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) ||
      w < 1 || h < 1 || w > AMaxSide || h > AMaxSide || w * h > AMaxPixels) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  info.out_color_space = JCS_EXT_BGRA;  // the alpha byte is set opaque
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = TRUE;
  jpeg_start_decompress(&info);
  AImage = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  if (AImage.isNull()) ERREXIT1(&info, JERR_OUT_OF_MEMORY, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = AImage.scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  // the resolution, as Qt's reader takes it
  if (info.density_unit == 1) {
    AImage.setDotsPerMeterX(int(100. * info.X_density / 2.54));
    AImage.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
  } else if (info.density_unit == 2) {
    AImage.setDotsPerMeterX(int(100. * info.X_density));
    AImage.setDotsPerMeterY(int(100. * info.Y_density));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Qt's writer converts every row to 24-bit pixels and back through its own loop; the library
// reads the 32-bit rows as they are, with its vector code. The fourth byte is left out, as Qt's
// writer leaves it; other formats go to Qt's writer.
bool EncodeJpeg(const QImage& AImage, int AQuality, QByteArray& AData, QString* AError) {
  const int quality = AQuality < 0 ? 75 : std::min(AQuality, 100);
  const int w = AImage.width(), h = AImage.height();
  if (w > JPEG_MAX_DIMENSION || h > JPEG_MAX_DIMENSION) {
    if (AError) *AError = QStringLiteral("JPEG: the picture is too large");
    return false;
  }
  TJpegOut out{};
  // about the size of a picture of this kind at middle quality; the buffer grows when needed
  out.Size = std::max<size_t>(size_t(w) * size_t(h) / 2, 65536);
  out.Data = static_cast<unsigned char*>(std::malloc(out.Size));
  if (!out.Data) {
    if (AError) *AError = QStringLiteral("JPEG: out of memory");
    return false;
  }
  size_t length = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const auto dpi = [](int ADotsPerMeter) { return std::clamp(int(std::lround(ADotsPerMeter * 0.0254)), 1, 65535); };
  const int density[2] = {dpi(AImage.dotsPerMeterX()), dpi(AImage.dotsPerMeterY())};
  const bool ok =
      CompressJpeg(AImage.constBits(), w, h, AImage.bytesPerLine(), quality, density, &out, &length, message);
  if (ok) AData = QByteArray(reinterpret_cast<const char*>(out.Data), qsizetype(length));
  std::free(out.Data);
  if (!ok && AError) *AError = QStringLiteral("JPEG: ") + QString::fromLocal8Bit(message);
  return ok;
}

// The picture as the bytes of a file in AFormat.
bool EncodeImage(const QImage& AImage, QByteArray& AData, const char* AFormat, int AQuality, QString* AError) {
  AData.clear();
  if (AImage.isNull()) {
    if (AError) *AError = QStringLiteral("The picture is empty");
    return false;
  }
  const QByteArray format = QByteArray(AFormat ? AFormat : "").toLower();
  if (format == "gif") return EncodeGif(AImage, AData, AError);
  if (format == "heif" || format == "heic") return EncodeHeif(AImage, AData, AQuality, AError);
  if ((format == "jpg" || format == "jpeg") &&
      (AImage.format() == QImage::Format_RGB32 || AImage.format() == QImage::Format_ARGB32 ||
       AImage.format() == QImage::Format_ARGB32_Premultiplied))
    return EncodeJpeg(AImage, AQuality, AData, AError);
  QBuffer buffer(&AData);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter w(&buffer, format);
  if (AQuality >= 0) w.setQuality(AQuality);
  if (w.write(AImage)) return true;
  if (AError) *AError = w.errorString();
  AData.clear();
  return false;
}

// Qt's TGA reader reads every pixel its header declares a byte at a time and does not stop at the
// end of the file: a header of a few bytes declaring 6000 × 6000 pixels keeps it busy for minutes.
// The least a TGA of that many pixels can take (an RLE packet holds at most 128 pixels) is checked
// against the file's real size first.
bool TgaShorterThanDeclared(QImageReader& R) {
  if (R.format() != "tga" || !R.device() || R.device()->isSequential()) return false;
  // the reader may have left the device past the header
  QIODevice* device = R.device();
  const qint64 at = device->pos();
  if (!device->seek(0)) return false;
  const QByteArray head = device->read(18);
  device->seek(at);
  if (head.size() < 18) return false;
  const auto byte = [&](int AAt) { return qint64(static_cast<unsigned char>(head[AAt])); };
  const qint64 width = byte(12) | byte(13) << 8, height = byte(14) | byte(15) << 8;
  const qint64 bytesPerPixel = std::max<qint64>((byte(16) + 7) / 8, 1);
  const qint64 pixels = width * height;
  const bool rle = byte(2) >= 9;
  const qint64 least = 18 + (rle ? (pixels + 127) / 128 * (1 + bytesPerPixel) : pixels * bytesPerPixel);
  return device->size() < least;
}

// A 1-bit picture through its two colours, premultiplied once: Qt converts one of 8192 × 8192
// pixel by pixel through its generic path, in seconds. The same pixels as Qt's conversion.
QImage ExpandTwoColours(const QImage& AImage) {
  QImage out(AImage.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  const QRgb colours[2] = {qPremultiply(AImage.color(0)), qPremultiply(AImage.color(1))};
  const bool lsb = AImage.format() == QImage::Format_MonoLSB;
  const int w = AImage.width();
  // the eight pixels of every byte value, once
  QRgb eights[256][8];
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i) eights[b][i] = colours[lsb ? (b >> i) & 1 : (b >> (7 - i)) & 1];
  for (int y = 0; y < AImage.height(); ++y) {
    const uchar* in = AImage.constScanLine(y);
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    int x = 0;
    for (; x + 8 <= w; x += 8) std::memcpy(row + x, eights[in[x >> 3]], sizeof eights[0]);
    for (int i = 0; x < w; ++x, ++i) row[x] = eights[in[x >> 3]][i];
  }
  out.setDotsPerMeterX(AImage.dotsPerMeterX());
  out.setDotsPerMeterY(AImage.dotsPerMeterY());
  return out;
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
  if (TgaShorterThanDeclared(R)) {
    if (AError) *AError = QStringLiteral("The file is shorter than the picture its header declares");
    return {};
  }
  R.setAllocationLimit(int(std::min<qint64>((FLimits.MaxPixels * 4 + (1 << 20) - 1) >> 20, INT_MAX)));
  R.setAutoTransform(true);
  // A colour JPEG that needs no turning is read into its painted pixels at once. The file's bytes
  // are read whole only when they are no more than its pixels could take.
  QIODevice* device = R.device();
  const qint64 at = device ? device->pos() : 0;
  if (R.format() == "jpeg" && R.transformation() == QImageIOHandler::TransformationNone && device &&
      !device->isSequential() && device->size() <= FLimits.MaxPixels * 4 && device->seek(0)) {
    const QByteArray data = device->readAll();
    QImage img;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecompressJpeg(data, FLimits.MaxSide, FLimits.MaxPixels, img, message)) {
      if (AError) *AError = QStringLiteral("JPEG: ") + QString::fromLocal8Bit(message);
      return {};
    }
    if (!img.isNull()) return img;
    // where Qt's reader left it
    device->seek(at);
  }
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
  if ((img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB) && img.colorCount() >= 2) {
    img = ExpandTwoColours(img);
  } else if (img.format() == QImage::Format_RGB32) {
    // 0xffRRGGBB already is an opaque premultiplied pixel
    img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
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

bool TD2DImagingFactory::Encode(const QImage& AImage, QByteArray& AData, const char* AFormat, int AQuality,
                                QString* AError) const {
  return EncodeImage(AImage, AData, AFormat, AQuality, AError);
}
