/*
 * Arranges the strip that holds the window caption, the project tabs and the close button.
 * SetCaption stores the full text and calls Resize, which places the children from the right edge
 * leftwards and cuts the caption to the width that remains. Resize reads which children are shown,
 * so its layout fits only the visibility at the time it runs.
 */
#include "editor/UKCaptionBar.h"

#include "foundation/UKScreen.h"
#include "uikit/UKIcons.h"

TKCaptionTabs::TKCaptionTabs(QWidget* AParent) : QTabBar(AParent) {
  setExpanding(false);
  setElideMode(Qt::ElideMiddle);
  setUsesScrollButtons(true);
  setDrawBase(false);
  setDocumentMode(true);
}

QSize TKCaptionTabs::tabSizeHint(int AIndex) const {
  return QSize(ScalePPI(150), QTabBar::tabSizeHint(AIndex).height());
}

TKCaptionBar::TKCaptionBar(QWidget* AParent) : TKPanel(AParent) {
  setObjectName(QStringLiteral("scStyledForm"));
  FrameSides = fsBottom;
  FrameColor = clBtnShadow;
  FillColor = clBtnFace;
  lbCaption = new TKLabel(this);
  lbCaption->setObjectName(QStringLiteral("lbCaption"));
  lbCaption->AutoSize = false;
  lbCaption->setAlignment(Qt::AlignCenter);
  lbCaption->setTextFormat(Qt::PlainText);
  scStyledFormTabs = new TKCaptionTabs(this);
  scStyledFormTabs->setObjectName(QStringLiteral("scStyledFormTabs"));
  btnCloseProject = new TKGlyphButton(this);
  btnCloseProject->setObjectName(QStringLiteral("btnCloseProject"));
  btnCloseProject->SetGlyphIndex(giClose);
  btnCloseProject->setToolTip(QStringLiteral("Close Active Project"));
  btnCloseProject->setIconSize(QSize(ScalePPI(16), ScalePPI(16)));
  setFixedHeight(ScalePPI(30));
  // Comes last because it runs Resize, which uses all three children and the fixed height.
  SetCaption(QStringLiteral("Orlendra"));
}

void TKCaptionBar::SetCaption(const QString& ACaption) {
  FCaption = ACaption;
  lbCaption->setToolTip(ACaption);
  Resize();
}

void TKCaptionBar::SetCaptionCentred(bool ACentred) {
  lbCaption->setAlignment((ACentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

void TKCaptionBar::Resize() {
  const int h = height() - 1;
  const int b = std::min(h, ScalePPI(28));
  btnCloseProject->setGeometry(width() - b - ScalePPI(4), (h - b) / 2, b, b);
  // Asked relative to the bar, so the answer is right even before the window itself is shown.
  int right = btnCloseProject->isVisibleTo(this) ? btnCloseProject->x() - ScalePPI(6) : width() - ScalePPI(4);
  if (scStyledFormTabs->isVisibleTo(this)) {
    // the tabs at the right of the caption; the caption keeps a little room, the tabs scroll
    const int want = scStyledFormTabs->sizeHint().width();
    // At scale 1 and 800 pixels wide, with the button shown, right is 762: tabs wanting 300 start
    // at 462 and the caption gets 444. With right below 160 the tabs shrink to nothing.
    const int tabs = std::max(0, std::min(want, right - ScalePPI(160)));
    scStyledFormTabs->setGeometry(right - tabs, 0, tabs, h);
    right -= tabs + ScalePPI(8);
  }
  const int left = ScalePPI(10);
  lbCaption->setGeometry(left, 0, std::max(0, right - left), h);
  lbCaption->setText(lbCaption->fontMetrics().elidedText(FCaption, Qt::ElideRight, lbCaption->width()));
}
