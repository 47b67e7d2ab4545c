/*
 * Paints the level bars, the volume figure and the countdown ring, and connects them to the
 * recorder's buttons and paint boxes. The free functions draw purely from their arguments, while
 * the TKRecorder methods check that the source's button is on and pass in the current levels. A
 * TKPaintBox hands its paint event to whatever handler was set on it.
 */
#include "recorder/UKRecorderMeters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "foundation/UKMath.h"
#include "platform/d2d/D2DText.h"
#include "recorder/UKRecorder.h"

namespace {

const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

// Round(AExtent × ALevel / 100), the product in integers, never below 0.
int Share(int AExtent, int ALevel) { return int(std::max<int64_t>(0, Round(double(int64_t(AExtent) * ALevel) / 100.0))); }

}  // namespace

void DrawButtonLevel(QPainter& ACanvas, const QRect& ARect, int ALevel) {
  if (ALevel <= 0) return;
  // A level of 25 on a width of 200 fills 50 pixels.
  const int width = Share(ARect.width(), ALevel);
  if (width <= 0) return;
  const int bottom = ARect.y() + ARect.height();
  // The gradient spans the whole rectangle, not the bar, so a colour keeps its place and the bar
  // turns redder only as it grows.
  QLinearGradient gradient(ARect.topLeft(), QPointF(ARect.x() + ARect.width(), bottom));
  gradient.setColorAt(0, kGreen);
  gradient.setColorAt(1, kRed);
  ACanvas.save();
  ACanvas.setRenderHint(QPainter::Antialiasing, true);
  ACanvas.fillRect(QRect(ARect.x(), bottom - 12, width, 6), gradient);
  ACanvas.restore();
}

QFont MeterVolumeFont(float ADpiX) {
  QFont font(SubstituteFontFamily(QStringLiteral("Segoe UI")));
  // Pixel sizes must be above 0, hence the lower limit; at 1.25 the size is 12.
  font.setPixelSize(std::max(1, int(Trunc(10.0 * double(ADpiX)))));
  return font;
}

void DrawButtonVolume(QPainter& ACanvas, const QRect& ARect, int AVolume, float ADpiX) {
  if (AVolume >= 70) return;
  ACanvas.save();
  ACanvas.setRenderHint(QPainter::TextAntialiasing, true);
  ACanvas.setFont(MeterVolumeFont(ADpiX));
  ACanvas.setPen(Qt::white);
  // Only the top of this rectangle matters, since the text is aligned to it; the height may run
  // past ARect.
  const QRect layout(ARect.x(), ARect.y() + ARect.height() - 15, ARect.width(), ARect.height());
  ACanvas.drawText(layout, Qt::AlignRight | Qt::AlignTop, QString::number(AVolume));
  ACanvas.restore();
}

void DrawBoxLevel(QPainter& ACanvas, const QSize& ASize, int ALevel) {
  if (ALevel == 0) return;
  // Share never goes below 0, so a negative level ends at the next check.
  const int height = Share(ASize.height(), ALevel);
  if (height <= 0) return;
  QLinearGradient gradient(QPointF(0, ASize.height()), QPointF(ASize.width(), 0));
  gradient.setColorAt(0, kGreen);
  gradient.setColorAt(1, kRed);
  ACanvas.fillRect(QRect(0, ASize.height() - height, ASize.width(), height), gradient);
}

void DrawCountdownCircle(QPainter& ACanvas, const QSize& ASize, int AAngle, const QColor& AColor) {
  const qreal side = std::min(ASize.width(), ASize.height());
  if (side <= 0) return;
  // A fourteenth of the side, at least 2: a side of 140 gives a pen of 10.
  const qreal pen = std::max<qreal>(2.0, side / 14.0);
  // A stroke is centred on its path, so the ring is inset by half the pen to stay within the box.
  const QRectF ring((ASize.width() - side) / 2 + pen / 2, (ASize.height() - side) / 2 + pen / 2, side - pen, side - pen);
  ACanvas.save();
  ACanvas.setRenderHint(QPainter::Antialiasing, true);
  QColor faint = AColor;
  faint.setAlpha(60);
  ACanvas.setPen(QPen(faint, pen, Qt::SolidLine, Qt::FlatCap));
  ACanvas.drawEllipse(ring);
  const int angle = std::clamp(AAngle, 0, 360);
  if (angle > 0) {
    // The start is the top, and the negative span runs clockwise: an angle of 90 ends at three
    // o'clock.
    ACanvas.setPen(QPen(AColor, pen, Qt::SolidLine, Qt::FlatCap));
    // Qt counts sixteenths of a degree, counter-clockwise from three o'clock
    ACanvas.drawArc(ring, 90 * 16, -angle * 16);
  }
  ACanvas.restore();
}

void TKPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  // The painter lives only for this call, so a handler must not keep it.
  QPainter canvas(this);
  OnPaint(canvas);
}

// ---- the panel's four meters ----

void TKRecorder::DrawMeterMic(QPainter& ACanvas, const QRect& ARect) {
  if (!btnMic->isChecked()) return;
  DrawButtonLevel(ACanvas, ARect, FAudioMicLevel);
  // Drawn at level 0 too, so a low volume shows even in silence.
  DrawButtonVolume(ACanvas, ARect, FAudioMicVolume, dpiX);
}

void TKRecorder::DrawMeterSound(QPainter& ACanvas, const QRect& ARect) {
  if (!btnSound->isChecked() || FAudioSCLevel == 0) return;
  DrawButtonLevel(ACanvas, ARect, FAudioSCLevel);
}

void TKRecorder::pbmicPaint(QPainter& ACanvas) {
  if (btnMic->isChecked()) DrawBoxLevel(ACanvas, pbmic->size(), FAudioMicLevel);
}

void TKRecorder::pbsoundPaint(QPainter& ACanvas) {
  if (btnSound->isChecked()) DrawBoxLevel(ACanvas, pbsound->size(), FAudioSCLevel);
}
