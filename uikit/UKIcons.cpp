#include "uikit/UKIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>

namespace {

QPen GlyphPen(const QRectF& R, const QColor& C, qreal AWidth = 0.1) {
  QPen pen(C, std::max<qreal>(1.0, R.width() * AWidth));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// A point of the unit square mapped into R.
QPointF At(const QRectF& R, qreal X, qreal Y) { return {R.left() + X * R.width(), R.top() + Y * R.height()}; }

void PaintExpand(QPainter& P, const QRectF& R, const QColor& C) {
  P.setPen(GlyphPen(R, C, 0.09));
  P.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(At(R, 0.38, 0.25));
  path.lineTo(At(R, 0.63, 0.5));
  path.lineTo(At(R, 0.38, 0.75));
  P.drawPath(path);
}

void PaintReset(QPainter& P, const QRectF& R, const QColor& C) {
  P.setPen(GlyphPen(R, C, 0.11));
  P.setBrush(Qt::NoBrush);
  const QRectF ring = R.adjusted(R.width() * 0.18, R.height() * 0.18, -R.width() * 0.18, -R.height() * 0.18);
  P.drawArc(ring, 90 * 16, 270 * 16);
  // Arrow head at the open end of the ring (its top).
  QPainterPath head;
  const QPointF tip = At(R, 0.5, 0.18);
  head.moveTo(tip + QPointF(-R.width() * 0.2, -R.height() * 0.14));
  head.lineTo(tip);
  head.lineTo(tip + QPointF(-R.width() * 0.2, R.height() * 0.14));
  P.drawPath(head);
}

void PaintWarning(QPainter& P, const QRectF& R, const QColor&) {
  QPainterPath tri;
  tri.moveTo(At(R, 0.5, 0.06));
  tri.lineTo(At(R, 0.96, 0.9));
  tri.lineTo(At(R, 0.04, 0.9));
  tri.closeSubpath();
  P.setPen(QPen(QColor(0xF0, 0xB4, 0x29), std::max<qreal>(1.0, R.width() * 0.05), Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  P.setBrush(QColor(0xF0, 0xB4, 0x29));
  P.drawPath(tri);
  P.setPen(GlyphPen(R, QColor(0x1E, 0x2A, 0x3C), 0.09));
  P.drawLine(At(R, 0.5, 0.36), At(R, 0.5, 0.6));
  P.drawPoint(At(R, 0.5, 0.75));
}

void PaintQuestion(QPainter& P, const QRectF& R, const QColor&) {
  const QRectF disc = R.adjusted(R.width() * 0.04, R.height() * 0.04, -R.width() * 0.04, -R.height() * 0.04);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0x2F, 0x6F, 0xB5));
  P.drawEllipse(disc);
  P.setPen(GlyphPen(R, Qt::white, 0.09));
  P.setBrush(Qt::NoBrush);
  QPainterPath q;
  q.moveTo(At(R, 0.36, 0.36));
  q.cubicTo(At(R, 0.36, 0.2), At(R, 0.64, 0.2), At(R, 0.64, 0.36));
  q.cubicTo(At(R, 0.64, 0.48), At(R, 0.5, 0.48), At(R, 0.5, 0.6));
  P.drawPath(q);
  P.drawPoint(At(R, 0.5, 0.76));
}

void PaintBusy(QPainter& P, const QRectF& R, const QColor& C) {
  // Eight dots fading round a circle.
  P.setPen(Qt::NoPen);
  const qreal dot = R.width() * 0.14;
  for (int i = 0; i < 8; ++i) {
    const qreal a = i * M_PI / 4;
    QColor c = C;
    c.setAlphaF(0.25 + 0.75 * i / 7.0);
    P.setBrush(c);
    const QPointF centre = At(R, 0.5 + 0.36 * std::cos(a), 0.5 + 0.36 * std::sin(a));
    P.drawEllipse(centre, dot / 2, dot / 2);
  }
}

void PaintStepRunning(QPainter& P, const QRectF& R, const QColor& C) {
  P.setBrush(Qt::NoBrush);
  QColor faint = C;
  faint.setAlphaF(0.3);
  const QRectF ring = R.adjusted(R.width() * 0.12, R.height() * 0.12, -R.width() * 0.12, -R.height() * 0.12);
  P.setPen(GlyphPen(R, faint, 0.12));
  P.drawEllipse(ring);
  P.setPen(GlyphPen(R, C, 0.12));
  P.drawArc(ring, 90 * 16, -100 * 16);
}

void PaintStepDone(QPainter& P, const QRectF& R, const QColor&) {
  P.setPen(GlyphPen(R, QColor(0x4C, 0xC3, 0x6E), 0.13));
  P.setBrush(Qt::NoBrush);
  QPainterPath tick;
  tick.moveTo(At(R, 0.18, 0.52));
  tick.lineTo(At(R, 0.42, 0.75));
  tick.lineTo(At(R, 0.82, 0.28));
  P.drawPath(tick);
}

void PaintInformation(QPainter& P, const QRectF& R, const QColor&) {
  const QRectF disc = R.adjusted(R.width() * 0.04, R.height() * 0.04, -R.width() * 0.04, -R.height() * 0.04);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0x2F, 0x6F, 0xB5));
  P.drawEllipse(disc);
  P.setPen(GlyphPen(R, Qt::white, 0.1));
  P.drawPoint(At(R, 0.5, 0.28));
  P.drawLine(At(R, 0.5, 0.45), At(R, 0.5, 0.74));
}

std::map<int, TKGlyphPainter>& Glyphs() {
  static std::map<int, TKGlyphPainter> glyphs = {{giExpand, PaintExpand},     {giReset, PaintReset},
                                                 {giWarning, PaintWarning},   {giQuestion, PaintQuestion},
                                                 {giBusy, PaintBusy},         {giStepRunning, PaintStepRunning},
                                                 {giStepDone, PaintStepDone}, {giInformation, PaintInformation}};
  return glyphs;
}

class TKGlyphIconEngine final : public QIconEngine {
public:
  TKGlyphIconEngine(int AIndex, const QColor& AColor) : FIndex(AIndex), FColor(AColor) {}
  void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode, QIcon::State) override {
    QColor c = FColor;
    if (AMode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4);
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing);
    PaintGlyph(*APainter, FIndex, QRectF(ARect), c);
    APainter->restore();
  }
  QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override {
    return scaledPixmap(ASize, AMode, AState, 1.0);
  }
  // ASize is in device pixels; the picture is drawn for AScale device pixels per logical one.
  QPixmap scaledPixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState, qreal AScale) override {
    const qreal scale = AScale > 0 ? AScale : 1.0;
    QPixmap pm(ASize);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), (QSizeF(ASize) / scale).toSize()), AMode, AState);
    return pm;
  }
  QIconEngine* clone() const override { return new TKGlyphIconEngine(FIndex, FColor); }

private:
  int FIndex;
  QColor FColor;
};

}  // namespace

void RegisterGlyph(int AIndex, TKGlyphPainter APainter) { Glyphs()[AIndex] = std::move(APainter); }

bool HasGlyph(int AIndex) { return Glyphs().count(AIndex) != 0; }

void PaintGlyph(QPainter& APainter, int AIndex, const QRectF& ARect, const QColor& AColor) {
  const auto it = Glyphs().find(AIndex);
  if (it == Glyphs().end() || !it->second) return;
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  it->second(APainter, ARect, AColor);
  APainter.restore();
}

QIcon GlyphIcon(int AIndex, const QColor& AColor) { return QIcon(new TKGlyphIconEngine(AIndex, AColor)); }
