#pragma once
// The eyedropper: a frameless form over the primary screen that shows a still copy of it, a swatch of
// the pixel under the pointer, and returns the colour the user clicks. Callers run TakeShot, show the
// form modally and read Tag: a colour as 0x00BBGGRR, or -1 when the user cancelled (so 0 is black,
// which may be picked like any other colour).

#include <QDialog>
#include <QImage>
#include <optional>

#include "foundation/UKTypes.h"

class TKColorPicker : public QDialog {
  Q_OBJECT
public:
  explicit TKColorPicker(QWidget* AParent = nullptr);

  int Tag = -1;

  // Copies the primary screen (only that one: other monitors are not covered) and covers it.
  void TakeShot();
  // Covers the primary screen with the given picture as the shot (a grab goes the same way).
  void SetShot(const QImage& AShot);
  // Shows the form modally until the first click or Escape; the result is in Tag.
  int Pick();

  // The colour of the shot at a point of the form, as 0x00BBGGRR; -1 outside the shot.
  int ColorAt(QPoint APoint) const;
  // Where the 32 x 32 swatch goes for the pointer at APoint in an area of ASize: below right, below
  // left, above left, above right, the first that lies wholly inside; none when none fits.
  static std::optional<QRect> SwatchRect(QSize ASize, QPoint APoint);
  // The swatch's outline over a pixel: black on a bright one (mean of the components above 125).
  static QColor OutlineOver(QRgb APixel);

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  QImage FBitmap;  // the shot, in device pixels
  QPoint FPointer;
};

// Created once at start, kept for the whole run.
extern TKColorPicker* KColorPicker;
