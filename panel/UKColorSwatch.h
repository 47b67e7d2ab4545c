#pragma once
// A colour edited through a pair of controls: a visible button that shows the colour as a swatch,
// and a hidden colour button whose drop-down gallery the visible one opens, placed directly under
// it so the gallery drops down below the swatch. "More colors..." opens the main window's one
// colour dialog, so every frame shares its custom colours. The user's choice repaints the swatch
// and runs the carrying frame's change handler.

#include <QObject>

#include "foundation/UKTypes.h"
#include "uikit/UKWidgets.h"

class QColorDialog;
class QPainter;
class TKColorButton;
class TKPaintButton;

class TKColorSwatch : public QObject {
  Q_OBJECT
public:
  // Makes both buttons on AParent: the visible one named AButtonName, the hidden one AColorName.
  TKColorSwatch(QWidget* AParent, const char* AButtonName, const char* AColorName);

  TKPaintButton* Button() const { return FButton; }
  TKColorButton* ColorButton() const { return FColor; }

  // The frame's Init: the hidden button moves under the visible one and takes the shared dialog.
  void Init(QColorDialog* AColorDialog);
  // The swatch where its frame puts it; the hidden button follows.
  void SetGeometry(const QRect& ARect);

  TColor Color() const;
  // By code: repaints the swatch, no change handler.
  void SetColor(TColor AValue);
  void Repaint();

  // The carrying frame's change handler.
  TNotifyEvent OnChange;

  // The swatch's face: the rectangle (left, top, width − 1, height − 1) of ARect filled with the
  // colour, opaque, anti-aliased.
  static void PaintSwatch(QPainter& APainter, const QRect& ARect, TColor AColor);

private:
  TKPaintButton* FButton;
  TKColorButton* FColor;
};
