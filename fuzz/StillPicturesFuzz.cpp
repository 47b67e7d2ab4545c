// Still pictures through the image reader, as an image object opens its file: the first frame of
// whatever format the bytes hold (the plug-ins of the toolkit, and HEIF through libheif), converted
// to premultiplied pixels.
//
// Input: a whole picture file.
#include <QImage>

#include "fuzz/FuzzSupport.h"
#include "platform/d2d/D2DImaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  fuzz::Application();
  static const IWICImagingFactory factory = TD2DImagingFactory::Create();
  const QString path = fuzz::ScratchFile(QStringLiteral("in.png"), fuzz::Bytes(AData, ASize));
  QString error;
  const QImage picture = factory->LoadFrame(path, &error);
  if (picture.isNull()) return 0;
  fuzz::Check(picture.format() == QImage::Format_ARGB32_Premultiplied);
  return 0;
}
