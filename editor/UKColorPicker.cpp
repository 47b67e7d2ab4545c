/*
 * Picks a colour from a frozen picture of the primary screen. TakeShot grabs the screen and passes
 * it to SetShot, which resets Tag and fits the form; Pick then runs the modal loop, and a click or
 * Escape sets Tag and ends it. The grab has to come before the form shows, or the form would be in
 * its own picture.
 */
#include "editor/UKColorPicker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

TKColorPicker* KColorPicker = nullptr;

namespace {

constexpr int SwatchSize = 32;

}  // namespace

TKColorPicker::TKColorPicker(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KColorPicker"));
  setWindowTitle(QStringLiteral("ColorPicker"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  // The shot covers everything, so nothing beneath needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TKColorPicker::TakeShot() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    SetShot(QImage());
    return;
  }
  const QPixmap shot = screen->grabWindow(0);
  QImage image = shot.toImage();
  image.setDevicePixelRatio(shot.devicePixelRatio());
  SetShot(image);
}

void TKColorPicker::SetShot(const QImage& AShot) {
  Tag = -1;
  FBitmap = AShot.convertToFormat(QImage::Format_RGB32);
  QRect bounds(QPoint(0, 0), QSize(0, 0));
  if (QScreen* screen = QGuiApplication::primaryScreen()) bounds = screen->geometry();
  if (bounds.isEmpty()) bounds = QRect(QPoint(0, 0), FBitmap.deviceIndependentSize().toSize());
  setGeometry(bounds);
  // Follows setGeometry, since the mapping depends on the form's position; it lets the first paint
  // show a swatch before the mouse moves.
  FPointer = mapFromGlobal(QCursor::pos());
}

int TKColorPicker::Pick() {
  raise();
  exec();
  return Tag;
}

int TKColorPicker::ColorAt(QPoint APoint) const {
  const qreal ratio = FBitmap.devicePixelRatio();
  // Form points are logical and the shot is in device pixels: at ratio 1.5, (100, 40) reads pixel
  // (150, 60).
  const QPoint p(int(APoint.x() * ratio), int(APoint.y() * ratio));
  if (!FBitmap.valid(p)) return -1;
  const QRgb c = FBitmap.pixel(p);
  return int(uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16);
}

std::optional<QRect> TKColorPicker::SwatchRect(QSize ASize, QPoint APoint) {
  // The -48 is the 32 of the swatch plus the same gap of 16. In 1920 x 1080 with the pointer at
  // (1900, 500), below right would end past the edge, so the swatch starts at (1852, 516).
  static constexpr QPoint Offsets[] = {{16, 16}, {-48, 16}, {-48, -48}, {16, -48}};
  const QRect area(QPoint(0, 0), ASize);
  for (QPoint offset : Offsets) {
    const QRect r(APoint + offset, QSize(SwatchSize, SwatchSize));
    if (area.contains(r)) return r;
  }
  return std::nullopt;
}

QColor TKColorPicker::OutlineOver(QRgb APixel) {
  return (qRed(APixel) + qGreen(APixel) + qBlue(APixel)) / 3 > 125 ? QColor(Qt::black) : QColor(Qt::white);
}

void TKColorPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Qt clears nothing before an opaque paint event, so parts the shot leaves bare need this fill.
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(QPoint(0, 0), FBitmap);
  const int c = ColorAt(FPointer);
  if (c < 0) return;
  const std::optional<QRect> r = SwatchRect(size(), FPointer);
  if (!r) return;
  const int corner = ColorAt(r->topLeft());
  const QRgb under = corner < 0 ? qRgb(0, 0, 0) : qRgb(corner & 0xFF, (corner >> 8) & 0xFF, (corner >> 16) & 0xFF);
  painter.setPen(QPen(OutlineOver(under), 2));
  painter.setBrush(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  painter.drawRect(*r);
}

void TKColorPicker::mouseMoveEvent(QMouseEvent* AEvent) {
  FPointer = AEvent->position().toPoint();
  update();
}

void TKColorPicker::mousePressEvent(QMouseEvent* AEvent) {
  // The still copy is sampled, so a click on the swatch itself gives the colour beneath it.
  Tag = ColorAt(AEvent->position().toPoint());
  // Also closes when the click missed the shot; Tag is then -1, as after a cancel.
  accept();
}

void TKColorPicker::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Escape) {
    Tag = -1;
    reject();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}
