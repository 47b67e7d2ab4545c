#pragma once
// The image-file layer that the drawing layer decodes and encodes pictures through.

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class QImageReader;
class TD2DImagingFactory;
using IWICImagingFactory = std::shared_ptr<TD2DImagingFactory>;

// The largest picture the imaging layer decodes: a side, and the whole area in pixels (4 bytes
// each once decoded). The program sets them; the layer holds to them.
struct TD2DPictureLimits {
  int MaxSide;
  int64_t MaxPixels;
};

class TD2DImagingFactory {
public:
  explicit TD2DImagingFactory(const TD2DPictureLimits& ALimits) : FLimits(ALimits) {}
  static IWICImagingFactory Create(const TD2DPictureLimits& ALimits) {
    return std::make_shared<TD2DImagingFactory>(ALimits);
  }
  const TD2DPictureLimits& Limits() const { return FLimits; }
  // The first frame of an image file as premultiplied 32-bit pixels; a null image and an error
  // text when the file is missing or not an image, or when the picture is larger than the limits:
  // that is found from its header, before any pixel is decoded, wherever the format tells.
  QImage LoadFrame(const QString& AFileName, QString* AError = nullptr) const;
  QImage LoadFrame(const QByteArray& AData, QString* AError = nullptr) const;
  // Writes an image in the format of AFormat: "bmp", "png", "jpg", "tiff" through Qt's writers,
  // "gif" as one frame with a palette of up to 256 colours, "heif" as one HEVC picture. The
  // file is written whole through a temporary file and a rename, so a failure leaves no partial
  // file and an existing one as it was. False with an error text on failure.
  bool Save(const QImage& AImage, const QString& AFileName, const char* AFormat, int AQuality = -1,
            QString* AError = nullptr) const;
  // The bytes of the file that Save writes.
  bool Encode(const QImage& AImage, QByteArray& AData, const char* AFormat, int AQuality = -1,
              QString* AError = nullptr) const;

private:
  QImage Read(QImageReader& AReader, QString* AError) const;
  TD2DPictureLimits FLimits;
};
