/*
 * Puts a palette menu behind a button that shows a colour. A click copies the button's state into
 * the gallery and pops it up. A cell, Automatic or an accepted dialog ends in Choose, which emits
 * ChooseColor; the button takes that over in GalleryChoose and emits ChangeColor. The custom entry
 * goes through ChooseCustom instead and sets a flag rather than a colour. The cells and GridColors
 * share one order, which SetSelectedColor relies on to mark the right cell.
 */
#include "uikit/UKColorButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QWidgetAction>

#include "foundation/UKScreen.h"

namespace {

// TColor holds red in the low byte: 0x0000C0FF is red 255, green 192, blue 0. The top byte is
// ignored.
QColor Rgb(TColor AValue) { return QColor(int(AValue & 0xFF), int((AValue >> 8) & 0xFF), int((AValue >> 16) & 0xFF)); }

// The inverse of Rgb; alpha is dropped and the top byte comes out as 0.
TColor ToTColor(const QColor& AColor) {
  return TColor(AColor.red()) | (TColor(AColor.green()) << 8) | (TColor(AColor.blue()) << 16);
}

QIcon SwatchIcon(TColor AValue, int ASize) {
  QPixmap pixmap(ASize, ASize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(128, 128, 128));
  p.setBrush(Rgb(AValue));
  // The one pixel pen also draws along the right and bottom edges, so for a size of 18 a rectangle
  // of 17 fills the pixmap.
  p.drawRect(0, 0, ASize - 1, ASize - 1);
  return QIcon(pixmap);
}

// The text of a grid cell's hint: "#RRGGBB".
QString HexName(TColor AValue) { return Rgb(AValue).name(QColor::HexRgb).toUpper(); }

}  // namespace

const QVector<TColor>& TKColorGallery::GridColors() {
  // A row of plain colours, then under each three lighter and two darker ones; under white and
  // black, greys. Every colour shows once, so one cell at most is marked.
  static const QVector<TColor> colors = [] {
    const QColor hues[Columns] = {QColor(255, 255, 255), QColor(0, 0, 0),     QColor(192, 0, 0),  QColor(255, 0, 0),
                                  QColor(255, 192, 0),   QColor(255, 255, 0), QColor(146, 208, 80), QColor(0, 176, 80),
                                  QColor(0, 112, 192),   QColor(112, 48, 160)};
    auto mix = [](const QColor& A, const QColor& B, double T) {
      // Adding 0.5 before the cut to int rounds to the nearest, as no channel is negative: 192
      // moved 0.8 of the way to 255 is 242.4 and gives 242.
      return QColor(int(A.red() + (B.red() - A.red()) * T + 0.5), int(A.green() + (B.green() - A.green()) * T + 0.5),
                    int(A.blue() + (B.blue() - A.blue()) * T + 0.5));
    };
    const QColor white(255, 255, 255), black(0, 0, 0);
    const double whiteDarker[] = {0.05, 0.15, 0.25, 0.35, 0.45};
    const double blackLighter[] = {0.5, 0.35, 0.25, 0.15, 0.05};
    // toward white for the first three rows, toward black for the last two
    const double toward[] = {0.8, 0.6, 0.4, 0.25, 0.5};
    QVector<TColor> out;
    for (const QColor& h : hues) out << ToTColor(h);
    for (int row = 0; row < 5; ++row) {
      // Each pass adds one row in column order. The white column runs from 242 down to 140 and the
      // black one from 128 down to 13, so their greys do not overlap.
      out << ToTColor(mix(white, black, whiteDarker[row]));
      out << ToTColor(mix(black, white, blackLighter[row]));
      for (int c = 2; c < Columns; ++c) out << ToTColor(mix(hues[c], row < 3 ? white : black, toward[row]));
    }
    return out;
  }();
  return colors;
}

TKColorGallery::TKColorGallery(QWidget* AParent) : QMenu(AParent) {
  setObjectName(QStringLiteral("ColorGallery"));
  const int cell = ScalePPI(18);
  FCustom = addAction(QString());
  FCustom->setObjectName(QStringLiteral("actCustom"));
  FCustom->setCheckable(true);
  FCustom->setVisible(false);
  connect(FCustom, &QAction::triggered, this, [this] {
    hide();
    // Triggering a checkable action toggles it, so picking the entry while it is marked would
    // clear the mark; it is set again here.
    SetCustomSelected(true);
    Q_EMIT ChooseCustom();
  });
  FAutomatic = addAction(SwatchIcon(AutomaticColor, cell), QStringLiteral("Automatic"));
  FAutomatic->setObjectName(QStringLiteral("actAutomatic"));
  FAutomatic->setVisible(false);
  connect(FAutomatic, &QAction::triggered, this, [this] { Choose(AutomaticColor); });

  auto* grid = new QWidget(this);
  grid->setObjectName(QStringLiteral("ColorGrid"));
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(ScalePPI(6), ScalePPI(4), ScalePPI(6), ScalePPI(4));
  layout->setSpacing(ScalePPI(2));
  const QVector<TColor>& colors = GridColors();
  for (int i = 0; i < colors.size(); ++i) {
    auto* b = new QToolButton(grid);
    b->setObjectName(QStringLiteral("cell%1").arg(i));
    b->setAutoRaise(true);
    b->setCheckable(true);
    b->setIcon(SwatchIcon(colors[i], cell));
    b->setIconSize(QSize(cell, cell));
    b->setToolTip(HexName(colors[i]));
    b->setFocusPolicy(Qt::StrongFocus);
    const TColor c = colors[i];
    connect(b, &QToolButton::clicked, this, [this, c] { Choose(c); });
    // The index runs along the rows: with ten columns, cell 23 goes to row 2, column 3, counted
    // from 0.
    layout->addWidget(b, i / Columns, i % Columns);
    FCells << b;
  }
  FGrid = new QWidgetAction(this);
  // The action takes ownership of the grid. Clicks on its buttons do not close the menu, which is
  // why Choose hides it.
  FGrid->setDefaultWidget(grid);
  addAction(FGrid);
  addSeparator();
  FMoreColors = addAction(QStringLiteral("More colors..."));
  FMoreColors->setObjectName(QStringLiteral("actMoreColors"));
  FMoreColors->setVisible(false);
  connect(FMoreColors, &QAction::triggered, this, [this] {
    hide();
    // The dialog opens on the selected colour; cancelling keeps that colour and emits nothing.
    TColor c = FSelected;
    if (RunColorDialog(c)) Choose(c);
  });
}

void TKColorGallery::SetShowAutomatic(bool AValue) {
  FShowAutomatic = AValue;
  FAutomatic->setIcon(SwatchIcon(AutomaticColor, ScalePPI(18)));
  FAutomatic->setVisible(AValue);
}

void TKColorGallery::SetCustomEntry(const QString& ACaption) {
  // the caption may carry "&&" for an ampersand, as menu items do
  FCustom->setText(ACaption);
  FCustom->setVisible(!ACaption.isEmpty());
}

void TKColorGallery::SetCustomSelected(bool AValue) { FCustom->setChecked(AValue); }

// Ownership of the dialog is not taken here; null hides the menu entry.
void TKColorGallery::SetColorDialog(QColorDialog* ADialog) {
  FColorDialog = ADialog;
  FMoreColors->setVisible(ADialog != nullptr);
}

QColorDialog* TKColorGallery::ColorDialog() const { return FColorDialog.data(); }

void TKColorGallery::SetSelectedColor(TColor AColor) {
  FSelected = AColor;
  const QVector<TColor>& colors = GridColors();
  // Compared without the top byte, so 0xFF0000C0 marks the cell of 0x0000C0. A colour outside the
  // grid leaves no cell marked. This also corrects the toggle that a click gives a checkable cell.
  for (int i = 0; i < FCells.size(); ++i) FCells[i]->setChecked(colors[i] == (AColor & 0xFFFFFF));
}

// AColor changes only when the dialog is accepted, and then comes back with a top byte of 0.
bool TKColorGallery::RunColorDialog(TColor& AColor) {
  if (!FColorDialog) return false;
  FColorDialog->setCurrentColor(Rgb(AColor));
  if (FColorDialog->exec() != QDialog::Accepted) return false;
  AColor = ToTColor(FColorDialog->selectedColor());
  return true;
}

void TKColorGallery::Choose(TColor AColor) {
  hide();
  SetSelectedColor(AColor);
  Q_EMIT ChooseColor(AColor);
}

TKColorButton::TKColorButton(QWidget* AParent) : QToolButton(AParent), FGallery(new TKColorGallery(this)) {
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QToolButton::clicked, this, [this] { TrackGalleryMenu(); });
  connect(FGallery, &TKColorGallery::ChooseColor, this, [this](TColor AColor) { GalleryChoose(AColor); });
  connect(FGallery, &TKColorGallery::ChooseCustom, this, [this] {
    // FColorValue keeps its colour here; only the flag changes before ChangeColor goes out.
    SetCustomSelected(true);
    Q_EMIT ChangeColor();
  });
}

void TKColorButton::SetColorValue(TColor AValue) {
  FColorValue = AValue;
  FGallery->SetSelectedColor(AValue);
  update();
}

void TKColorButton::SetCustomSelected(bool AValue) {
  FCustomSelected = AValue;
  FGallery->SetCustomSelected(AValue);
  update();
}

void TKColorButton::TrackGalleryMenu() {
  // Both are passed on again before each popup, so the marks and the dialog's starting colour
  // match the button.
  FGallery->SetSelectedColor(FColorValue);
  FGallery->SetCustomSelected(FCustomSelected);
  FGallery->popup(mapToGlobal(QPoint(0, height())));
}

QColor TKColorButton::SwatchColor(TColor AValue) { return Rgb(AValue); }

// Emits ChangeColor even when the same colour is picked again. With 0x02000000 held, a pick of
// 0x0000C0FF gives 0x0200C0FF.
void TKColorButton::GalleryChoose(TColor AColor) {
  // The bits above the colour stay as they were: a value may carry more than its colour there.
  FColorValue = (FColorValue & 0xFF000000u) | (AColor & 0xFFFFFFu);
  FCustomSelected = false;
  FGallery->SetCustomSelected(false);
  update();
  Q_EMIT ChangeColor();
}

void TKColorButton::paintEvent(QPaintEvent*) {
  QStylePainter sp(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Text and icon are emptied so that the style draws only the button itself, without content of
  // its own.
  option.text.clear();
  option.icon = QIcon();
  sp.drawComplexControl(QStyle::CC_ToolButton, option);
  // The face less one pixel right and below, opaque, or faint while the button is disabled.
  const QRect face = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this)
                         .adjusted(ScalePPI(4), ScalePPI(4), -ScalePPI(4), -ScalePPI(4));
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor c = Rgb(FColorValue);
  c.setAlpha(isEnabled() ? 255 : 0x40);
  p.fillRect(QRectF(face.left(), face.top(), face.width() - 1, face.height() - 1), c);
}

// AOwner deletes the dialog as its Qt parent; with a null owner the caller has to. Closing it only
// hides it, so RunColorDialog can run the same dialog again.
QColorDialog* NewAppColorDialog(QWidget* AOwner) {
  auto* dialog = new QColorDialog(AOwner);
  dialog->setObjectName(QStringLiteral("AppColorDialog"));
  dialog->setWindowTitle(QStringLiteral("Color"));
  // One look on every desktop, and a dialog tests can drive.
  dialog->setOption(QColorDialog::DontUseNativeDialog);
  return dialog;
}
