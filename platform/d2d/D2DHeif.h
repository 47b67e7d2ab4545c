#pragma once
// HEIF pictures through libheif: one still image coded as HEVC, the file's primary item.

#include <QByteArray>
#include <QImage>
#include <QString>

// AImage as the bytes of a HEIF file; with AQuality 0 to 100 the encoder's lossy quality, else its
// default. Pixels that are not all opaque keep their alpha. False with an error text when the
// picture is empty or the encoder is missing or fails.
bool EncodeHeif(const QImage& AImage, QByteArray& AData, int AQuality = -1, QString* AError = nullptr);

// Tests: libheif behaves as if it had no HEVC encoder (as where it was built without one).
void SetHeifEncoderMissingForTests(bool AMissing);

// Whether the bytes (the first dozen of a file suffice) are those of a HEIF file.
bool IsHeifData(const QByteArray& AHead);
// The primary image of a HEIF file as premultiplied 32-bit pixels, turned and mirrored as the file
// says. A null image with an error text when it cannot be decoded or would be more than AMaxSide
// pixels on a side or have more than AMaxPixels pixels; the size is checked before any pixel is
// decoded.
QImage DecodeHeif(const QByteArray& AData, int AMaxSide, qint64 AMaxPixels, QString* AError = nullptr);
