/*
 * Records drawing with the mouse as a list of objects and paints that list on a canvas or into an
 * image. A press adds an object or reuses the last, moves reshape it, and undo and redo shift
 * m_Undo_Position, so undone objects stay in FObjects, hidden, until DropRedoTail cuts them off
 * before something new is added. DrawTo paints the visible objects and leaves erased areas out by
 * clipping, while DrawLayer keeps the older objects in FBase and paints just the newest on top. A
 * change to an object already in FBase must be reported through Touched, or the cached picture
 * goes stale.
 */
#include "recorder/UKDrawer.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/UKSettings.h"
#include "foundation/UKStyle.h"
#include "platform/d2d/D2DText.h"

namespace {

constexpr int kClearMark = -10000;

// Recognises the eraser object that operation 3 of DoSpecialOperation adds to clear the drawing;
// NextNumber stops its search there.
bool IsClearMarker(const TKDrawObject& AObject) {
  return AObject.Tool == dtErase && !AObject.Points.empty() && AObject.Points[0].x() == kClearMark;
}

// A mere click with a shape tool, an empty text box or a stray object of no tool is overwritten by
// the next object.
bool WorthKeeping(const TKDrawObject& AObject) {
  // MouseDown stores the pressed point twice, so the two points stay equal until the mouse has
  // moved.
  const bool spans = AObject.Points.size() >= 2 && AObject.Points[0] != AObject.Points[1];
  switch (AObject.Tool) {
    case dtLine:
    case dtArrow:
    case dtRectangle:
    case dtEllipse:
    case dtErase: return spans;
    case dtPen:
    case dtHighlighter:
    case dtNumbering: return true;
    case dtText: return spans && !AObject.Text.trimmed().isEmpty();
    default: return false;
  }
}

// The area an object spans, smaller corner to larger.
QRect AreaOf(const TKDrawObject& AObject) {
  // The size is the plain difference of the points, so the larger corner is left out: x from 10 to
  // 14 gives width 4, pixels 10 to 13. A purely horizontal or vertical drag gives an empty area.
  if (AObject.Points.size() < 2) return {};
  const QPoint a = AObject.Points[0], b = AObject.Points[1];
  return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

// A pen or brush that the painter holds is shared with it, and changing a shared one copies it:
// they are changed only where they differ, so redrawing one object again allocates nothing.
void SetPen(QPen& APen, const QColor& AColour, double AWidth, Qt::PenJoinStyle AJoin) {
  if (APen.color() != AColour) APen.setColor(AColour);
  if (APen.widthF() != AWidth) APen.setWidthF(AWidth);
  if (APen.joinStyle() != AJoin) APen.setJoinStyle(AJoin);
}

void SetBrush(QPainter& P, QBrush& ABrush, const QColor& AColour) {
  // A default QBrush has no fill style, and setting its colour alone would still paint nothing.
  if (ABrush.style() != Qt::SolidPattern) ABrush = QBrush(AColour);
  if (ABrush.color() != AColour) ABrush.setColor(AColour);
  P.setBrush(ABrush);
}

// Pixel centres lie half a pixel in from the corner of a pixel: the points name pixels.
QPointF Centre(const QPoint& APoint) { return QPointF(APoint) + QPointF(0.5, 0.5); }

// Everything but the eraser areas among AObjects[AFrom..ALast].
QRegion ClipOutside(const std::vector<TKDrawObject>& AObjects, int AFrom, int ALast) {
  // Starts from a region far larger than a drawing and cuts out each eraser area, so the result
  // can serve directly as a painter's clip.
  QRegion clip(-32768, -32768, 65535, 65535);
  for (int i = AFrom; i <= ALast; ++i)
    if (AObjects[size_t(i)].Tool == dtErase) {
      const QRect area = AreaOf(AObjects[size_t(i)]);
      if (!area.isEmpty()) clip -= area;
    }
  return clip;
}

void DrawStroke(QPainter& P, const TKDrawObject& O, const QPen& APen, QBrush& ABrush, const QColor& AClickColour) {
  // MouseMove appends to a stroke, so two equal points mean that the mouse was pressed and not
  // moved.
  if (O.Points.size() == 2 && O.Points[0] == O.Points[1]) {
    // a click: a disc as wide as the pen
    const double r = O.Size / 2.0;
    P.setPen(Qt::NoPen);
    SetBrush(P, ABrush, AClickColour);
    P.drawEllipse(Centre(O.Points[0]), r, r);
    return;
  }
  // kept between strokes (main thread only), so that a stroke redrawn at every move allocates nothing
  static QPolygonF line;
  line.clear();
  line.reserve(qsizetype(O.Points.size()));
  for (const QPoint& p : O.Points) line << Centre(p);
  P.setPen(APen);
  P.setBrush(Qt::NoBrush);
  P.drawPolyline(line);
}

void DrawArrow(QPainter& P, const TKDrawObject& O, const QPen& APen, QBrush& ABrush, const QColor& AColour) {
  const QPointF T = Centre(O.Points[0]), Pt = Centre(O.Points[1]);
  const double L = std::hypot(Pt.x() - T.x(), Pt.y() - T.y());
  // Both points are equal until the first move; the divisions by L below need a length above zero.
  if (L == 0) return;
  const double h = 4.0 * O.Size, w = 2.0 * O.Size;
  // B is the middle of the head's base, h back from the tip along the shaft. With size 5, from
  // (0,0) to (100,0), h is 20 and w is 10, so B is (80,0) and the head's corners W1 and W2 are
  // (80,10) and (80,-10).
  const QPointF B = (T * h + Pt * (L - h)) / L;
  P.setPen(APen);
  P.setBrush(Qt::NoBrush);
  // An arrow shorter than its head gets no shaft. The head keeps its full size, with its base
  // behind the starting point.
  if (L - h > 0) P.drawLine(T, B);
  const QPointF W1 = B + QPointF(T.y() - Pt.y(), Pt.x() - T.x()) * (w / L);
  const QPointF W2 = 2 * B - W1;
  P.drawLine(W1, Pt);
  P.drawLine(W2, Pt);
  P.drawLine(W2, W1);
  P.setPen(Qt::NoPen);
  SetBrush(P, ABrush, AColour);
  const QPointF head[3] = {W1, W2, Pt};
  P.drawPolygon(head, 3);
}


// One object that is not an eraser, as it shows where nothing clips it. APen and ABrush are kept
// by the caller across objects.
void DrawObject(QPainter& P, const TKDrawObject& O, QPen& pen, QBrush& brush) {
  // clNone becomes fully transparent; black merely stands in as a colour that can be converted.
  const QColor colour = TColorToQColor(O.Color == clNone ? clBlack : O.Color, O.Color == clNone ? 0 : 255);
  // a highlighter's strokes are translucent; its click disc keeps the full colour
  QColor penColour = colour;
  // clNone is left out because an alpha of 150 would turn the transparent colour into visible
  // black.
  if (O.Tool == dtHighlighter && O.Color != clNone) penColour.setAlpha(150);
  SetPen(pen, penColour, O.Size, O.Tool == dtArrow ? Qt::RoundJoin : Qt::MiterJoin);
  // Needs two points; both DrawTo and DrawLayer skip objects with fewer.
  const QPointF a = Centre(O.Points[0]), b = Centre(O.Points[1]);
  switch (O.Tool) {
    case dtLine:
      P.setPen(pen);
      P.drawLine(a, b);
      break;
    case dtArrow: DrawArrow(P, O, pen, brush, colour); break;
    case dtRectangle:
    case dtEllipse: {
      P.setPen(pen);
      P.setBrush(Qt::NoBrush);
      const QRectF box = QRectF(a, b).normalized();
      O.Tool == dtRectangle ? P.drawRect(box) : P.drawEllipse(box);
      break;
    }
    case dtPen:
    case dtHighlighter: DrawStroke(P, O, pen, brush, colour); break;
    case dtNumbering: {
      QColor disc = colour;
      if (O.Color != clNone) disc.setAlpha(125);
      const double s = O.Size;
      // The disc is centred on the second point, so it follows the mouse during a drag. Its
      // diameter is three times the size: 30 pixels for size 10.
      const QRectF square(b.x() - 1.5 * s, b.y() - 1.5 * s, 3 * s, 3 * s);
      P.setPen(Qt::NoPen);
      SetBrush(P, brush, disc);
      P.drawEllipse(square);
      P.setFont(DrawTextFont(O.Size, true));
      P.setPen(Qt::white);
      P.drawText(square, Qt::AlignCenter, QString::number(O.Number));
      break;
    }
    case dtText: {
      const QString text = O.Text.trimmed();
      if (text.isEmpty()) break;
      P.setFont(DrawTextFont(O.Size, false));
      P.setPen(colour);
      const QPoint p1 = O.Points[0], p2 = O.Points[1];
      P.drawText(QRect(p1.x(), p1.y(), p2.x() - p1.x(), p2.y() - p1.y()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 text);
      break;
    }
    default: break;
  }
}

QPen DrawPen() {
  QPen pen;
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

void SetDrawHints(QPainter& P) {
  P.setRenderHint(QPainter::Antialiasing, true);
  P.setRenderHint(QPainter::SmoothPixmapTransform, true);
  P.setRenderHint(QPainter::TextAntialiasing, true);
}

void DrawRubberBand(QPainter& P, const TKDrawObject& O) {
  static const QPen band(QColor(255, 0, 0, 150), 3);
  P.setPen(band);
  P.setBrush(Qt::NoBrush);
  // Grown by 2 so that the 3 pixel line stays outside the area: for an area starting at x 10, the
  // left line covers 7 to 10.
  P.drawRect(QRectF(AreaOf(O).adjusted(-2, -2, 2, 2)).translated(0.5, 0.5));
}

}  // namespace

// Font sizes are points at the program's 96 pixels per inch.
QFont DrawTextFont(int APoints, bool ABold) {
  QFont f(SubstituteFontFamily(QStringLiteral("Segoe UI")));
  // 12 points become 16 pixels. The lower limit of 1 is there because Qt rejects a pixel size of
  // zero or less.
  f.setPixelSize(std::max(1, int(std::lround(APoints * 96.0 / 72.0))));
  f.setBold(ABold);
  return f;
}

// The result indexes DrawColors and DrawSizes in MouseDown, so a stored value beyond dtErase falls
// back to dtLine.
TKDrawTool CurrentDrawTool() { return Settings.DrawTool > dtErase ? dtLine : Settings.DrawTool; }

TKDrawer::TKDrawer() : FPen(DrawPen()) {}

TKDrawer::~TKDrawer() {
  ClearObjects();
  // The painter must end while FLiveTarget, the image it paints on, still exists; members are
  // destroyed after this body.
  if (FLivePainter && FLivePainter->isActive()) FLivePainter->end();
}

void TKDrawer::ClearObjects() {
  Touched(0);
  FObjects.clear();
  m_Undo_Position = -1;
}

// The index of the newest object that shows, or -1 when nothing does; the limit holds even if the
// position lies past the list.
int TKDrawer::LastVisible() const { return std::min(m_Undo_Position, int(FObjects.size()) - 1); }

// FBaseCount is the number of leading objects painted into FBase. With 3, objects 0 to 2 are in
// it: a change to object 2 discards the base, a change to object 3 does not.
void TKDrawer::Touched(int AIndex) {
  if (AIndex < FBaseCount) FBaseCount = -1;
}

// Removes the undone objects: with five objects and position 2, objects 0 to 2 remain. A position
// outside the list empties it.
void TKDrawer::DropRedoTail() {
  const int n = int(FObjects.size());
  if (m_Undo_Position == n - 1) return;
  if (n == 0) {
    m_Undo_Position = -1;
  } else if (m_Undo_Position > n - 1 || m_Undo_Position < -1) {
    ClearObjects();
  } else {
    Touched(m_Undo_Position + 1);
    FObjects.resize(size_t(m_Undo_Position + 1));
  }
}

// Searches back from the newest visible object, so undone numbers are used again: after 1 and 2
// and one undo, the next is 2. Clearing the drawing restarts at 1.
int TKDrawer::NextNumber() const {
  if (FObjects.empty()) return 1;
  for (int i = LastVisible(); i >= 0; --i) {
    const TKDrawObject& o = FObjects[size_t(i)];
    if (o.Tool == dtNumbering) return o.Number + 1;
    if (IsClearMarker(o)) break;
  }
  return 1;
}

bool TKDrawer::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers, int X, int Y) {
  if (AButton != Qt::LeftButton) return false;
  m_drag = true;
  const TKDrawTool tool = CurrentDrawTool();
  const int number = tool == dtNumbering ? NextNumber() : 1;
  DropRedoTail();
  if (FObjects.empty() || WorthKeeping(FObjects.back())) FObjects.emplace_back();
  m_Undo_Position = int(FObjects.size()) - 1;
  // A reused object may already be in FBase. With three objects and two in the base, undoing one
  // and pressing again can overwrite object 1, which the cut in DropRedoTail did not report.
  Touched(m_Undo_Position);
  TKDrawObject& o = FObjects.back();
  o.Tool = tool;
  o.Color = Settings.DrawColors[tool];
  o.Size = Settings.DrawSizes[tool];
  o.Text.clear();
  o.Number = number;
  // Two points from the start let MouseMove replace Points[1] and the drawing code read both
  // without a drag.
  o.Points.assign(2, QPoint(X, Y));
  return true;
}

bool TKDrawer::MouseMove(Qt::KeyboardModifiers, int X, int Y) {
  if (!m_drag || FObjects.empty()) return false;
  Touched(int(FObjects.size()) - 1);
  TKDrawObject& o = FObjects.back();
  const TKDrawTool tool = CurrentDrawTool();
  // Strokes collect each position; the other tools keep their start and move the second point.
  if (tool == dtPen || tool == dtHighlighter)
    o.Points.emplace_back(X, Y);
  else
    o.Points[1] = QPoint(X, Y);
  return true;
}

bool TKDrawer::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  const bool was = m_drag;
  m_drag = false;
  return was;
}

void TKDrawer::DoSpecialOperation(uint8_t AOperation) {
  const int n = int(FObjects.size());
  switch (AOperation) {
    // Undo hides the newest visible object by stepping back, down to -1 where nothing shows; the
    // object stays available for redo.
    case 1:
      if (n == 0)
        m_Undo_Position = -1;
      else if (m_Undo_Position > n - 1)
        ClearObjects();
      else if (m_Undo_Position >= 0)
        --m_Undo_Position;
      break;
    case 2:
      if (n == 0) break;
      if (m_Undo_Position > n - 1)
        DropRedoTail();
      else if (m_Undo_Position + 1 != n && m_Undo_Position >= -1)
        ++m_Undo_Position;
      break;
    case 3: {
      // Clearing is itself an object, an eraser from -10000 to 10000 both ways, so one undo brings
      // the whole drawing back. Undone objects go first, as they can no longer be redone after it.
      DropRedoTail();
      TKDrawObject mark;
      mark.Tool = dtErase;
      mark.Color = clNone;
      mark.Size = 1;
      mark.Points = {QPoint(kClearMark, kClearMark), QPoint(-kClearMark, -kClearMark)};
      FObjects.push_back(std::move(mark));
      m_Undo_Position = int(FObjects.size()) - 1;
      break;
    }
    default: break;
  }
}

void TKDrawer::UpdateLastText(const QString& AText, int APosLeft, int APosTop, int APosRight, int APosBottom) {
  if (FObjects.empty() || FObjects.back().Tool != dtText) return;
  Touched(int(FObjects.size()) - 1);
  TKDrawObject& o = FObjects.back();
  o.Text = AText;
  o.Points = {QPoint(APosLeft, APosTop), QPoint(APosRight, APosBottom)};
}

void TKDrawer::DrawTo(QPainter* ACanvas, int AX, int AY) const {
  const int last = LastVisible();
  if (!ACanvas || last < 0) return;
  QPainter& P = *ACanvas;
  P.save();
  P.translate(AX, AY);
  SetDrawHints(P);
  // The canvas holds a picture that must show through erased areas, so these are never painted.
  // For an object, an eraser and another object, the first is drawn outside the eraser's area and
  // the second everywhere. The clip is set after translate, so it moves with AX and AY, and it
  // replaces the caller's until restore.
  P.setClipRegion(ClipOutside(FObjects, 0, last));

  QPen pen = DrawPen();
  QBrush brush;
  for (int i = 0; i <= last; ++i) {
    const TKDrawObject& O = FObjects[size_t(i)];
    if (O.Points.size() < 2) continue;
    if (O.Tool != dtErase) {
      DrawObject(P, O, pen, brush);
      continue;
    }
    // what follows shows over this area, except where a later eraser takes it
    P.setClipRegion(ClipOutside(FObjects, i + 1, last));
    if (m_drag && i == last) DrawRubberBand(P, O);
  }
  P.restore();
}

// Brings FBase up to date, copies it into the layer and draws the newest visible object there, so
// a drag repaints one object however long the list is. ABackground is a raw pixel value, and the
// eraser writes it as 32 bits, so the layer needs a 32-bit format.
void TKDrawer::DrawLayer(QImage& ALayer, uint32_t ABackground) const {
  const int last = LastVisible();
  // everything before the newest visible object is kept
  const int kept = std::max(0, last);
  // Also starts over when the base holds more than is now wanted, as after an undo, because a
  // painted object cannot be taken out again.
  if (FBase.size() != ALayer.size() || FBase.format() != ALayer.format() || FBaseBackground != ABackground ||
      FBaseCount < 0 || FBaseCount > kept) {
    if (FBase.size() != ALayer.size() || FBase.format() != ALayer.format()) FBase = QImage(ALayer.size(), ALayer.format());
    FBase.fill(ABackground);
    FBaseBackground = ABackground;
    FBaseCount = 0;
  }
  const auto draw = [&](QPainter& P, QImage& AImage, const TKDrawObject& O, bool ALive) {
    if (O.Points.size() < 2) return;
    if (O.Tool != dtErase) {
      DrawObject(P, O, FPen, FBrush);
      return;
    }
    // an eraser hides what was drawn before it: the background again
    const QRect area = AreaOf(O).intersected(AImage.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(AImage.scanLine(y));
      std::fill(row + area.left(), row + area.left() + area.width(), ABackground);
    }
    if (ALive && m_drag) DrawRubberBand(P, O);
  };
  if (FBaseCount < kept) {
    QPainter p(&FBase);
    SetDrawHints(p);
    // Adds just the missing objects: with 2 in the base and 5 kept, it paints 2, 3 and 4. Passing
    // false keeps the rubber band out of the base.
    for (int i = FBaseCount; i < kept; ++i) draw(p, FBase, FObjects[size_t(i)], false);
    FBaseCount = kept;
  }
  // Copying into the existing memory keeps its address, so LivePainter can go on with its open
  // painter. Otherwise the layer gets a deep copy, which leaves FBase unshared.
  if (ALayer.isDetached() && ALayer.size() == FBase.size() && ALayer.format() == FBase.format())
    std::memcpy(ALayer.bits(), FBase.constBits(), size_t(FBase.sizeInBytes()));
  else
    ALayer = FBase.copy();
  if (last < 0) return;
  draw(LivePainter(ALayer), ALayer, FObjects[size_t(last)], true);
}

// Keeps one painter open between redraws. FLiveTarget wraps the layer's pixels without owning
// them, so the painter is opened again when the address, size, row length or format changes.
QPainter& TKDrawer::LivePainter(QImage& ALayer) const {
  uchar* bits = ALayer.bits();
  if (!FLivePainter) FLivePainter = std::make_unique<QPainter>();
  if (!FLivePainter->isActive() || FLiveTarget.constBits() != bits || FLiveTarget.size() != ALayer.size() ||
      FLiveTarget.bytesPerLine() != ALayer.bytesPerLine() || FLiveTarget.format() != ALayer.format()) {
    // Must come before FLiveTarget is replaced, since an image may not go away while a painter is
    // active on it.
    if (FLivePainter->isActive()) FLivePainter->end();
    FLiveTarget = QImage(bits, ALayer.width(), ALayer.height(), ALayer.bytesPerLine(), ALayer.format());
    FLivePainter->begin(&FLiveTarget);
    SetDrawHints(*FLivePainter);
  }
  return *FLivePainter;
}

void TKDrawer::DrawBorder(QPainter* ACanvas, int AWidth, int AHeight) const {
  if (!ACanvas) return;
  QPainter& P = *ACanvas;
  P.save();
  P.setRenderHint(QPainter::Antialiasing, true);
  P.setPen(QPen(QColor(255, 0, 0), 1));
  const auto line = [&](int x1, int y1, int x2, int y2) {
    // The half pixel puts a line of width 1 exactly on one row or column, so antialiasing does not
    // blur it. The far lines lie on column AWidth and row AHeight.
    P.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
  };
  line(0, 0, AWidth, 0);
  line(0, 0, 0, AHeight);
  line(0, AHeight, AWidth, AHeight);
  line(AWidth, 0, AWidth, AHeight);
  P.restore();
}

void TKDrawer::DrawHandles(QPainter* ACanvas, int AWidth, int AHeight, int ACorner, int ABorder) const {
  // A corner size of zero would make the step of the loops below zero, and they would not end.
  if (!ACanvas || ACorner <= 0) return;
  QPainter& P = *ACanvas;
  P.save();
  P.setRenderHint(QPainter::Antialiasing, false);
  const int C = ACorner;
  // Dashes and gaps are both C long: for C = 8 they cover 8 to 15, 24 to 31 and so on, the last
  // one cut at the edge.
  for (int x = C; x < AWidth; x += 2 * C) {
    P.fillRect(QRect(x, 0, std::min(C, AWidth - x), 1), Qt::white);
    P.fillRect(QRect(x, AHeight - ABorder, std::min(C, AWidth - x), 1), Qt::white);
  }
  for (int y = C; y < AHeight; y += 2 * C) {
    P.fillRect(QRect(0, y, 1, std::min(C, AHeight - y)), Qt::white);
    P.fillRect(QRect(AWidth - 1, y, 1, std::min(C, AHeight - y)), Qt::white);
  }
  const QPoint corners[8] = {{0, 0},
                             {(AWidth - C) / 2, 0},
                             {AWidth - C, 0},
                             {AWidth - C, (AHeight - C) / 2},
                             {AWidth - C, AHeight - C},
                             {(AWidth - C) / 2, AHeight - C},
                             {0, AHeight - C},
                             {0, (AHeight - C) / 2}};
  P.setPen(QColor(255, 0, 0));
  for (const QPoint& c : corners) {
    P.fillRect(QRect(c, QSize(C, C)), Qt::white);
    // An outline of width 1 covers one pixel more than the size given, so C - 1 makes it fit the
    // white square of C pixels.
    P.drawRect(QRect(c, QSize(C - 1, C - 1)));
  }
  P.restore();
}
