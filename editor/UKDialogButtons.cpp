/*
 * Builds the bottom strip of a dialog and its two buttons at fixed positions worked out from the
 * size passed in, leaving the clicks for the caller to connect.
 */
#include "editor/UKDialogButtons.h"

#include <QPushButton>

#include "foundation/UKScreen.h"
#include "uikit/UKWidgets.h"

TKPanel* MakeButtonBand(QWidget* AForm, const QString& AName) {
  auto* band = new TKPanel(AForm);
  band->setObjectName(AName);
  band->FrameSides = TKPanel::fsTop;
  band->FrameColor = clBtnText;
  band->FrameColorAlpha = 40;
  band->FillColor = clWindow;
  return band;
}

TKDialogButtons MakeDialogButtons(QWidget* AForm, int AWidth, int AHeight, int ARightMargin, const QString& ACaption) {
  TKDialogButtons r{};
  r.Band = MakeButtonBand(AForm);
  const int bh = ScalePPI(45);
  r.Band->setGeometry(0, AHeight - bh, AWidth, bh);
  r.Default = new QPushButton(ACaption, r.Band);
  r.Default->setObjectName(QStringLiteral("btn") + QString(ACaption).remove(QLatin1Char(' ')));
  r.Default->setDefault(true);
  r.Cancel = new QPushButton(QStringLiteral("Cancel"), r.Band);
  r.Cancel->setObjectName(QStringLiteral("btnCancel"));
  // Otherwise Cancel would become the default button whenever it has the focus.
  r.Cancel->setAutoDefault(false);
  const int w = ScalePPI(80), h = ScalePPI(26), top = (bh - h) / 2;
  r.Cancel->setGeometry(AWidth - ARightMargin - w, top, w, h);
  // At scale 1, width 400 and margin 12 put Cancel at 308 and this button at 220.
  r.Default->setGeometry(r.Cancel->x() - ScalePPI(8) - w, top, w, h);
  return r;
}
