#pragma once
// The colour button of the kit: a swatch that shows its colour and drops down a colour gallery
// below itself. The gallery offers an optional "Automatic" entry, a grid of colours and "More
// colors...", which opens a colour dialog that the program shares between all its colour buttons
// (so the custom colours the user made there stay in one place).

#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVector>

#include "foundation/UKTypes.h"

class QColorDialog;
class QWidgetAction;

// The drop-down of a colour button. Choosing an entry closes it and fires ChooseColor.
class TKColorGallery : public QMenu {
  Q_OBJECT
public:
  explicit TKColorGallery(QWidget* AParent = nullptr);

  // The colours of the grid, row by row, Columns in a row.
  static const QVector<TColor>& GridColors();
  static constexpr int Columns = 10;

  bool ShowAutomatic() const { return FShowAutomatic; }
  void SetShowAutomatic(bool AValue);
  TColor AutomaticColor = 0;
  // The colour dialog behind "More colors..."; without one the entry is not offered.
  void SetColorDialog(QColorDialog* ADialog);
  QColorDialog* ColorDialog() const;
  // Marks the grid cell of that colour (none when the grid does not hold it).
  void SetSelectedColor(TColor AColor);
  // A first entry without a swatch that stands for no colour of the button's own ("Use Text
  // Color"); an empty caption removes it. Choosing it fires ChooseCustom.
  void SetCustomEntry(const QString& ACaption);
  bool HasCustomEntry() const { return FCustom->isVisible(); }
  // Marks the custom entry as the chosen one.
  void SetCustomSelected(bool AValue);

  QAction* AutomaticAction() const { return FAutomatic; }
  QAction* CustomAction() const { return FCustom; }
  QAction* MoreColorsAction() const { return FMoreColors; }
  // The grid cell of entry AIndex of GridColors.
  QToolButton* Cell(int AIndex) const { return FCells.value(AIndex); }

  // "More colors...": the shared dialog opens on AColor; true with the user's colour in AColor.
  bool RunColorDialog(TColor& AColor);

Q_SIGNALS:
  void ChooseColor(TColor AColor);
  void ChooseCustom();

private:
  void Choose(TColor AColor);

  bool FShowAutomatic = false;
  QPointer<QColorDialog> FColorDialog;
  QAction* FAutomatic = nullptr;
  QAction* FCustom = nullptr;
  QWidgetAction* FGrid = nullptr;
  QAction* FMoreColors = nullptr;
  QVector<QToolButton*> FCells;
  TColor FSelected = 0;
};

// A button face filled with its colour. Only the low three bytes of ColorValue are painted (as
// 0x00BBGGRR), so a value that carries other bits in its top byte is kept as it is and painted
// by its red, green and blue.
class TKColorButton : public QToolButton {
  Q_OBJECT
public:
  explicit TKColorButton(QWidget* AParent = nullptr);

  int Tag = 0;
  TColor ColorValue() const { return FColorValue; }
  // Set by code: repaints, does not fire ChangeColor.
  void SetColorValue(TColor AValue);
  TKColorGallery* Gallery() const { return FGallery; }
  void SetColorDialog(QColorDialog* ADialog) { FGallery->SetColorDialog(ADialog); }
  // Drops the gallery down below the button.
  void TrackGalleryMenu();
  // With a custom entry in the gallery: whether it is the chosen one. Choosing it keeps the
  // colour; choosing a colour clears the mark.
  bool CustomSelected() const { return FCustomSelected; }
  // Set by code: does not fire ChangeColor.
  void SetCustomSelected(bool AValue);
  // The colour as it is painted, fully opaque.
  static QColor SwatchColor(TColor AValue);

Q_SIGNALS:
  // The user chose a colour in the gallery or the colour dialog.
  void ChangeColor();

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  void GalleryChoose(TColor AColor);

  TColor FColorValue = 0;
  bool FCustomSelected = false;
  TKColorGallery* FGallery;
};

// The program's one colour dialog behind every "More colors..." entry.
QColorDialog* NewAppColorDialog(QWidget* AOwner);
