#pragma once
// The annotations drawn over the capture area: lines, arrows, rectangles, ellipses, pen and
// highlighter strokes, numbered discs, text and eraser areas. The drawer turns the capture window's
// mouse events into drawing objects, keeps a linear undo position over them and paints the visible
// ones (anti-aliased) onto a painter. Tool, colour and size come from the settings record at every
// press, so the palette never talks to the drawer. Main thread only.

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QString>
#include <Qt>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/UKTypes.h"

class QFont;
class QPainter;

// One annotation. Every object starts with two equal points, the press point; pen and
// highlighter strokes gain a point per move, the others move their second point.
struct TKDrawObject {
  TKDrawTool Tool = dtNone;
  std::vector<QPoint> Points;
  TColor Color = clNone;
  int Size = 0;    // pen width in pixels, or font size in points for numbering and text
  int Number = 1;  // the number a numbering disc shows
  QString Text;
};

class TKDrawer {
public:
  TKDrawer();
  virtual ~TKDrawer();
  TKDrawer(const TKDrawer&) = delete;
  TKDrawer& operator=(const TKDrawer&) = delete;

  void ClearObjects();
  // Starts an object; true when it did (left button only).
  bool MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
  // Extends the current object; true when something changed.
  bool MouseMove(Qt::KeyboardModifiers AShift, int X, int Y);
  // Ends the drag; whether one was in progress.
  bool MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
  // 1 undo, 2 redo, 3 clear; anything else does nothing.
  void DoSpecialOperation(uint8_t AOperation);
  // Typed text for the last object when that is a text object.
  void UpdateLastText(const QString& AText, int APosLeft, int APosTop, int APosRight, int APosBottom);
  // Paints the visible objects with the drawing origin at (AX, AY).
  void DrawTo(QPainter* ACanvas, int AX, int AY) const;
  // Makes ALayer (premultiplied ARGB) ABackground with the visible objects over it, as DrawTo
  // would paint them. Every object but the newest is kept as a picture between calls and copied,
  // so a move of a drag redraws only the object being drawn.
  void DrawLayer(QImage& ALayer, uint32_t ABackground) const;
  // The red frame on the outermost pixels of an (AWidth + 1) × (AHeight + 1) area.
  void DrawBorder(QPainter* ACanvas, int AWidth, int AHeight) const;
  // The white dashes and the eight handle squares of the frame.
  void DrawHandles(QPainter* ACanvas, int AWidth, int AHeight, int ACorner, int ABorder) const;
  int NrOfObjects() const { return int(FObjects.size()); }

  const std::vector<TKDrawObject>& Objects() const { return FObjects; }
  int UndoPosition() const { return m_Undo_Position; }
  bool Dragging() const { return m_drag; }

private:
  void DropRedoTail();
  int NextNumber() const;
  int LastVisible() const;
  // The object at AIndex changed or went: a kept picture that holds it is made anew.
  void Touched(int AIndex);
  // A painter on ALayer's pixels, begun once and kept while the layer keeps its memory: beginning
  // a painter allocates its state, and a rebuild at every mouse move must not allocate.
  QPainter& LivePainter(QImage& ALayer) const;

  std::vector<TKDrawObject> FObjects;
  bool m_drag = false;
  int m_Undo_Position = -1;
  // The objects before FBaseCount over FBaseBackground; FBaseCount -1 when there is no picture.
  mutable QImage FBase;
  mutable int FBaseCount = -1;
  mutable uint32_t FBaseBackground = 0;
  // The caller's layer as an image over its memory (not a copy), and the painter kept on it.
  mutable QImage FLiveTarget;
  mutable std::unique_ptr<QPainter> FLivePainter;
  mutable QPen FPen;
  mutable QBrush FBrush;
};

// The tool of the settings record; a stored value that names no tool counts as dtLine.
TKDrawTool CurrentDrawTool();
// The font of numbers and text: "Segoe UI" (or what stands for it) at APoints points.
QFont DrawTextFont(int APoints, bool ABold);
