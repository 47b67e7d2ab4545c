// Feeds SVG documents to the drawing layer: parsed, the root's size and view box read, and drawn
// into a small picture.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/d2d/D2DSvg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static int argc = 1;
  static char name[] = "fuzz_svg";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);  // QtSvg lays out text with the application's fonts
  const QByteArray data(reinterpret_cast<const char*>(AData), qsizetype(ASize));
  const ID2D1SvgDocument document = TD2DSvgDocument::Create(data, {64, 64});
  if (!document) return 0;
  float w = 0, h = 0;
  document->GetRootLength(QStringLiteral("width"), w);
  document->GetRootLength(QStringLiteral("height"), h);
  D2D1_SVG_VIEWBOX box;
  document->GetRootViewBox(box);
  if (w > 0 && h > 0 && w < 4096 && h < 4096) document->SetViewportSize({w, h});
  QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
  picture.fill(0);
  QPainter painter(&picture);
  painter.scale(64 / std::max(document->GetViewportSize().width, 1.f),
                64 / std::max(document->GetViewportSize().height, 1.f));
  document->Draw(painter);
  return 0;
}
