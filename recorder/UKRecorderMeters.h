#pragma once
// The live levels of the microphone and the system sound: a thin bar in the content area of the
// Voice and Sound buttons (with the microphone's volume as a figure while it is low) and a narrow
// bar growing upward in the paint boxes of the recording page. The drawings are plain functions of
// the values, so that each rule can be checked on a picture.

#include <QFont>
#include <QRect>
#include <QWidget>
#include <functional>

class QPainter;

// The bar inside a source button: level 1..100 fills that share of ARect's width, 6 pixels high,
// 12 above its bottom edge; 0 draws nothing.
void DrawButtonLevel(QPainter& ACanvas, const QRect& ARect, int ALevel);
// The microphone's volume in percent, right-aligned in ARect from 15 pixels above its bottom edge;
// drawn only below 70.
void DrawButtonVolume(QPainter& ACanvas, const QRect& ARect, int AVolume, float ADpiX);
// The figure's font at ADpiX (desktop DPI / 96).
QFont MeterVolumeFont(float ADpiX);
// The bar of a paint box of ASize: the full width, rising from the bottom by level percent.
void DrawBoxLevel(QPainter& ACanvas, const QSize& ASize, int ALevel);

// The countdown's circle in a box of ASize: a faint ring, and over it the part that has run, AAngle
// degrees (0 … 360) clockwise from the top, in AColor.
void DrawCountdownCircle(QPainter& ACanvas, const QSize& ASize, int AAngle, const QColor& AColor);

// A paint box: a plain widget whose painting is its owner's.
class TKPaintBox : public QWidget {
public:
  explicit TKPaintBox(QWidget* AParent = nullptr) : QWidget(AParent) {}
  std::function<void(QPainter& ACanvas)> OnPaint;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
};
