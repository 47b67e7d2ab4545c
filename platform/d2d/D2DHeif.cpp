/*
 * Converts between QImage and HEIF bytes by way of libheif, and recognises such bytes from their
 * first few. Encoding copies the pixels into a libheif image, has the HEVC encoder add it to a
 * context and then writes that context into a byte array. Decoding goes the other way, checking
 * the size before and after the pixels are decoded. Library objects are held by owning pointers,
 * so an early return on failure releases them. The calls share one flag, which lets tests pretend
 * that the encoder is absent.
 */
#include "platform/d2d/D2DHeif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Atomic, so a test may set it while another thread is encoding.
std::atomic<bool> GEncoderMissing{false};

// This deleter and the three after it let unique_ptr call the matching libheif release function.
struct TContextFree {
  void operator()(heif_context* AContext) const { heif_context_free(AContext); }
};
struct TEncoderFree {
  void operator()(heif_encoder* AEncoder) const { heif_encoder_release(AEncoder); }
};
struct TImageFree {
  void operator()(heif_image* AImage) const { heif_image_release(AImage); }
};
struct THandleFree {
  void operator()(heif_image_handle* AHandle) const { heif_image_handle_release(AHandle); }
};

// True means failure, so callers can return straight from the test. AText may be null; otherwise
// it receives the step and the library's message, as in "HEIF quality: ...".
bool Failed(const heif_error& AError, const char* AStep, QString* AText) {
  if (AError.code == heif_error_Ok) return false;
  if (AText)
    *AText = QStringLiteral("HEIF %1: %2")
                 .arg(QLatin1String(AStep), QString::fromUtf8(AError.message ? AError.message : ""));
  return true;
}

// libheif hands over the file's bytes here; AUserData is the byte array that EncodeHeif passes to
// heif_context_write.
heif_error AppendTo(heif_context*, const void* AData, size_t ASize, void* AUserData) {
  static_cast<QByteArray*>(AUserData)->append(static_cast<const char*>(AData), qsizetype(ASize));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// Looks at the pixels and not just the format: a picture with an alpha channel whose values are
// all 255 counts as opaque, while a single 254 does not. The conversion gives every format the
// layout that qAlpha reads.
bool AllOpaque(const QImage& AImage) {
  if (!AImage.hasAlphaChannel()) return true;
  const QImage argb = AImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) != 255) return false;
  }
  return true;
}

}  // namespace

void SetHeifEncoderMissingForTests(bool AMissing) { GEncoderMissing = AMissing; }

bool EncodeHeif(const QImage& AImage, QByteArray& AData, int AQuality, QString* AError) {
  // Cleared first and again when writing fails, so each failure leaves AData empty.
  AData.clear();
  if (AImage.isNull()) {
    if (AError) *AError = QStringLiteral("HEIF: the picture is empty");
    return false;
  }
  const bool alpha = !AllOpaque(AImage);
  // An opaque picture is encoded without alpha. Both formats have the byte order of the
  // interleaved libheif layout chosen for the image below.
  const QImage source = AImage.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int w = source.width(), h = source.height();
  const int bytesPerPixel = alpha ? 4 : 3;

  // Declared before the encoder, image and handle, so it is destroyed after them.
  std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
  if (!context) {
    if (AError) *AError = QStringLiteral("HEIF: out of memory");
    return false;
  }
  heif_encoder* rawEncoder = nullptr;
  // The test flag comes first, so when it is set libheif is not asked and rawEncoder stays null.
  if (GEncoderMissing.load() ||
      heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok ||
      !rawEncoder) {
    if (AError) *AError = QStringLiteral("HEIF pictures cannot be written: the HEIF library (libheif) of this system has "
                                         "no HEVC encoder. Choose another image format.");
    return false;
  }
  std::unique_ptr<heif_encoder, TEncoderFree> encoder(rawEncoder);
  // A negative quality leaves the encoder's default; values above 100 are capped.
  if (AQuality >= 0 &&
      Failed(heif_encoder_set_lossy_quality(encoder.get(), std::min(AQuality, 100)), "quality", AError))
    return false;

  heif_image* rawImage = nullptr;
  if (Failed(heif_image_create(w, h, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage),
             "image", AError))
    return false;
  std::unique_ptr<heif_image, TImageFree> image(rawImage);
  if (Failed(heif_image_add_plane(image.get(), heif_channel_interleaved, w, h, 8), "plane", AError)) return false;
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  // Each row copy below writes w * bytesPerPixel bytes, so a shorter stride would make rows
  // overlap.
  if (!plane || stride < w * bytesPerPixel) {
    if (AError) *AError = QStringLiteral("HEIF: no image plane");
    return false;
  }
  // Copied row by row because the two sides may pad differently: a QImage row of 5 RGB pixels
  // holds 15 bytes but takes 16.
  for (int y = 0; y < h; ++y)
    std::memcpy(plane + ptrdiff_t(y) * stride, source.constScanLine(y), size_t(w) * size_t(bytesPerPixel));

  heif_image_handle* rawHandle = nullptr;
  // Encoding puts the result into the context, which is what heif_context_write turns into a file.
  // It must therefore come before the writing.
  if (Failed(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle), "encoding",
             AError))
    return false;
  std::unique_ptr<heif_image_handle, THandleFree> handle(rawHandle);

  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = &AppendTo;
  if (Failed(heif_context_write(context.get(), &writer, &AData), "writing", AError)) {
    // The callback may have appended part of the file before the failure.
    AData.clear();
    return false;
  }
  return true;
}

bool IsHeifData(const QByteArray& AHead) {
  if (AHead.size() < 12) return false;
  const heif_filetype_result r =
      heif_check_filetype(reinterpret_cast<const uint8_t*>(AHead.constData()), int(std::min<qsizetype>(AHead.size(), 64)));
  // A HEIF file that this libheif cannot decode counts too, so LoadFrame sends it to DecodeHeif,
  // not to Qt's reader.
  return r == heif_filetype_yes_supported || r == heif_filetype_yes_unsupported;
}

QImage DecodeHeif(const QByteArray& AData, int AMaxSide, qint64 AMaxPixels, QString* AError) {
  auto fail = [&](const QString& AText) {
    if (AError) *AError = QStringLiteral("HEIF: ") + AText;
    return QImage();
  };
  std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
  if (!context) return fail(QStringLiteral("out of memory"));
  // The bytes stay alive for the whole decoding, so libheif may read them in place.
  if (Failed(heif_context_read_from_memory_without_copy(context.get(), AData.constData(), size_t(AData.size()), nullptr),
             "reading", AError))
    return {};
  heif_image_handle* rawHandle = nullptr;
  if (Failed(heif_context_get_primary_image_handle(context.get(), &rawHandle), "primary image", AError)) return {};
  std::unique_ptr<heif_image_handle, THandleFree> handle(rawHandle);
  // Held in 64 bits so that the product below cannot overflow: 50000 × 50000 is 2.5 billion, more
  // than an int holds.
  const qint64 w = heif_image_handle_get_width(handle.get()), h = heif_image_handle_get_height(handle.get());
  if (w < 1 || h < 1) return fail(QStringLiteral("the picture is empty"));
  if (w > AMaxSide || h > AMaxSide || w * h > AMaxPixels)
    return fail(QStringLiteral("the picture is too large (%1 × %2 pixels)").arg(w).arg(h));

  heif_image* rawImage = nullptr;
  if (Failed(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr),
             "decoding", AError))
    return {};
  std::unique_ptr<heif_image, TImageFree> image(rawImage);
  // The decoded image is measured and checked against the limits again, since the output and the
  // copy follow its size and not the one the handle declared.
  const int pw = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int ph = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!plane || pw < 1 || ph < 1 || pw > AMaxSide || ph > AMaxSide || qint64(pw) * ph > AMaxPixels || stride < pw * 4)
    return fail(QStringLiteral("no image plane"));
  // Read while the handle still exists. It decides whether the last conversion multiplies the
  // colours by alpha or takes them as already multiplied.
  const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
  QImage out(pw, ph, premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
  if (out.isNull()) return fail(QStringLiteral("out of memory"));
  for (int y = 0; y < ph; ++y) std::memcpy(out.scanLine(y), plane + ptrdiff_t(y) * stride, size_t(pw) * 4);
  // Two copies of the picture at most: the decoder's goes before the last conversion.
  image.reset();
  handle.reset();
  context.reset();
  out.convertTo(QImage::Format_ARGB32_Premultiplied);
  // The format is tested as well as null, so a picture that is returned always has the promised
  // format.
  if (out.isNull() || out.format() != QImage::Format_ARGB32_Premultiplied) return fail(QStringLiteral("out of memory"));
  return out;
}
