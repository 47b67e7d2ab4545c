/*
 * Keeps a painted button and a hidden colour button in step. The colour lives only in the hidden
 * button, so painting and Color() both read it from there. A click on the painted button opens the
 * hidden one's gallery, and its ChangeColor signal repaints the swatch before OnChange runs.
 */
#include "panel/UKColorSwatch.h"

#include <QPainter>

#include "uikit/UKColorButton.h"
#include "uikit/UKPaintButton.h"

TKColorSwatch::TKColorSwatch(QWidget* AParent, const char* AButtonName, const char* AColorName)
    : QObject(AParent), FButton(new TKPaintButton(AParent)), FColor(new TKColorButton(AParent)) {
  FButton->setObjectName(QLatin1String(AButtonName));
  FColor->setObjectName(QLatin1String(AColorName));
  FColor->hide();
  FButton->OnPaintContent = [this](QPainter* ACanvas, const QRect& ARect, TKPaintButtonState) {
    PaintSwatch(*ACanvas, ARect, FColor->ColorValue());
  };
  connect(FButton, &QToolButton::clicked, this, [this] { FColor->TrackGalleryMenu(); });
  connect(FColor, &TKColorButton::ChangeColor, this, [this] {
    FButton->update();
    // The frame may leave OnChange unset, so it is tested before the call.
    if (OnChange) OnChange(this);
  });
}

void TKColorSwatch::Init(QColorDialog* AColorDialog) {
  FColor->SetColorDialog(AColorDialog);
  FColor->setGeometry(FButton->geometry());
}

void TKColorSwatch::SetGeometry(const QRect& ARect) {
  FButton->setGeometry(ARect);
  FColor->setGeometry(ARect);
}

TColor TKColorSwatch::Color() const { return FColor->ColorValue(); }

void TKColorSwatch::SetColor(TColor AValue) {
  FColor->SetColorValue(AValue);
  // FButton draws a value held by FColor, so it must be told to repaint.
  FButton->update();
}

void TKColorSwatch::Repaint() { FButton->update(); }

void TKColorSwatch::PaintSwatch(QPainter& APainter, const QRect& ARect, TColor AColor) {
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  // A 20 by 20 rectangle at (0, 0) is filled from 0 to 19 on both axes.
  APainter.fillRect(QRectF(ARect.left(), ARect.top(), ARect.width() - 1, ARect.height() - 1),
                    TKColorButton::SwatchColor(AColor));
  APainter.restore();
}
