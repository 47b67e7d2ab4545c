#pragma once
// The image-file layer that the drawing layer decodes and encodes pictures through.

#include <QImage>
#include <QString>
#include <memory>

class TD2DImagingFactory;
using IWICImagingFactory = std::shared_ptr<TD2DImagingFactory>;

class TD2DImagingFactory {
public:
  static IWICImagingFactory Create() { return std::make_shared<TD2DImagingFactory>(); }
  // The first frame of an image file as premultiplied 32-bit pixels; a null image and an error
  // text when the file is missing, not an image, or larger than the decoder accepts.
  QImage LoadFrame(const QString& AFileName, QString* AError = nullptr) const;
  QImage LoadFrame(const QByteArray& AData, QString* AError = nullptr) const;
  // Writes an image in the format of AFormat: "bmp", "png", "jpg", "tiff" through Qt's writers,
  // "gif" as one frame with a palette of up to 256 colours, "heif" as one HEVC picture. The
  // file is written whole through a temporary file and a rename, so a failure leaves no partial
  // file and an existing one as it was. False with an error text on failure.
  bool Save(const QImage& AImage, const QString& AFileName, const char* AFormat, int AQuality = -1,
            QString* AError = nullptr) const;
};
