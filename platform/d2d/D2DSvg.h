#pragma once
// SVG documents of the drawing layer, drawn with QtSvg, which renders the static features of
// SVG Tiny 1.2. A document draws only what it holds: references to other files (pictures, other
// documents) are dropped when it is parsed.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <climits>
#include <memory>

#include "platform/d2d/D2DTypes.h"

class QPainter;
class QSvgRenderer;

struct D2D1_SVG_VIEWBOX {
  float x = 0, y = 0, width = 0, height = 0;
};

class TD2DSvgDocument {
public:
  ~TD2DSvgDocument();
  TD2DSvgDocument(const TD2DSvgDocument&) = delete;
  TD2DSvgDocument& operator=(const TD2DSvgDocument&) = delete;

  // Parses AData with a viewport of AViewportSize; nullptr with an error text when it is not
  // well-formed XML with an "svg" root, holds more than AMaxElements elements (counted before the
  // renderer builds anything), or QtSvg cannot read it. How many bytes are read is the caller's to
  // bound.
  static std::shared_ptr<TD2DSvgDocument> Create(const QByteArray& AData, D2D1_SIZE_F AViewportSize,
                                                 QString* AError = nullptr, int AMaxElements = INT_MAX);

  // A length attribute of the root ("width", "height") in pixels, units as SVG defines them (96
  // per inch; em and ex of the initial 16-pixel font). False when it is absent, no length, or a
  // percentage, which only a containing viewport could resolve.
  bool GetRootLength(const QString& AName, float& AValue) const;
  // The root's "viewBox"; false when it is absent or malformed (a negative width or height).
  bool GetRootViewBox(D2D1_SVG_VIEWBOX& ABox) const;

  D2D1_SIZE_F GetViewportSize() const { return FViewport; }
  void SetViewportSize(D2D1_SIZE_F ASize) { FViewport = ASize; }

  // Draws the document into its viewport at the origin of the painter's current transform,
  // clipped to the viewport; the view box is fitted by the root's "preserveAspectRatio".
  void Draw(QPainter& APainter) const;

private:
  TD2DSvgDocument() = default;

  std::unique_ptr<QSvgRenderer> FRenderer;
  QHash<QString, QString> FRootAttributes;
  D2D1_SIZE_F FViewport;
};
using ID2D1SvgDocument = std::shared_ptr<TD2DSvgDocument>;
