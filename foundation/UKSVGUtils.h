#pragma once
// SVG pictures for image objects: the image kind loads an ".svg" file, reads its size and draws it
// into its bitmap with a transform that scales the document to the object's size.

#include <QString>

#include "platform/d2d/D2DSvg.h"

class QIODevice;

// Whether SVG pictures are offered and drawn; they are always (as SVG Tiny 1.2).
bool IsSvgSupported();

class TD2DSVG {
public:
  // The document's size in pixels; 0 until a document with a size is loaded.
  float GetWidth() const { return fWidth; }
  float GetHeight() const { return fHeight; }

  // Reads the file and loads it; false with an error text when the file cannot be read, is no SVG
  // document, or is larger than the largest drawing (limits::kMaxSvgFileBytes unread, or
  // limits::kMaxSvgElements elements before the renderer builds any).
  bool LoadFromFile(const QString& AFileName, QString* AError = nullptr);
  // The size comes from the root's "width" and "height", a missing one from its "viewBox"; a
  // document that gives neither keeps the sizes this object had (0 for a new one). A document
  // that cannot be parsed leaves no document and the sizes as they were.
  bool LoadFromStream(QIODevice& AStream, QString* AError = nullptr);
  // Draws the document on D2DContext's current target with its current transform; nothing when
  // either size is not above 0.
  void Draw();

private:
  float fWidth = 0;
  float fHeight = 0;
  ID2D1SvgDocument fSvgDoc;
};
