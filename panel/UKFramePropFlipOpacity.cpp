/*
 * Builds the frame for a picture's flip, scale and opacity, and paints the glyphs of its two flip
 * buttons. Clicks and edits go through panelFlipOpacityChange to WriteProperties. FillWidgets
 * loads the widgets from the property and StoreWidgets writes all four values back, whichever one
 * changed; both do nothing when FProperty is null or of another type.
 */
#include "panel/UKFramePropFlipOpacity.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "foundation/UKScreen.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropFlipOpacity.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

// The glyph is a square of side s, centred in ARect. With s = 13 and x = 0, h is 6.5: the left
// triangle ends at 5.5 and the right one starts at 7.5, a gap of 2 pixels around the centre line.
// The gap is not scaled, so it stays 2 pixels at larger sizes.
void PaintFlipGlyph(QPainter& APainter, bool AVertical, const QRect& ARect, TKPaintButtonState AState) {
  const int s = ScalePPI(13);
  // A rectangle smaller than the glyph would give a negative offset; max keeps the glyph at the
  // left and top edges, so it overflows only to the right and downwards.
  const double x = ARect.left() + std::max(0.0, (ARect.width() - s) / 2.0);
  const double y = ARect.top() + std::max(0.0, (ARect.height() - s) / 2.0);
  const double h = s / 2.0;
  const QColor solid(255, 255, 255, AState == pbsNormal ? 200 : 255), faint(255, 255, 255, 100);
  QPolygonF bright, dim;
  // The solid triangle is the lower one here and the left one in the other case.
  if (AVertical) {
    dim << QPointF(x, y + h - 1) << QPointF(x + s, y + h - 1) << QPointF(x + s, y);
    bright << QPointF(x, y + h + 1) << QPointF(x + s, y + h + 1) << QPointF(x + s, y + s);
  } else {
    bright << QPointF(x, y + s) << QPointF(x + h - 1, y) << QPointF(x + h - 1, y + s);
    dim << QPointF(x + h + 1, y) << QPointF(x + h + 1, y + s) << QPointF(x + s, y + s);
  }
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(solid);
  APainter.drawPolygon(bright);
  APainter.setBrush(faint);
  APainter.drawPolygon(dim);
  APainter.restore();
}

namespace {

}  // namespace

TKPaintButton* MakeFlipButton(QWidget* AParent, const char* AName, const char* AHint, bool AVertical) {
  auto* b = new TKPaintButton(AParent);
  b->setObjectName(QLatin1String(AName));
  b->setToolTip(QLatin1String(AHint));
  b->setCheckable(true);
  // AVertical is captured by value because the button calls this after MakeFlipButton has
  // returned.
  b->OnPaintContent = [AVertical](QPainter* ACanvas, const QRect& ARect, TKPaintButtonState AState) {
    PaintFlipGlyph(*ACanvas, AVertical, ARect, AState);
  };
  return b;
}

TFramePropFlipOpacity::TFramePropFlipOpacity(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropFlipOpacity"));
  resize(Scaled(300), Scaled(85));
  panelFlipOpacity = MakeFramePanel(this, "panelFlipOpacity", "Media", false, 25, 85);
  TKPanel* box = MakeFrameContainer(panelFlipOpacity, Scaled(58));
  lbFlip = MakeFrameLabel(box, "lbFlip", "Flip");
  lbFlip->setGeometry(Scaled(30), Scaled(4), Scaled(60), Scaled(21));
  btnFlipH = MakeFlipButton(box, "btnFlipH", "Flip Horizontally", false);
  btnFlipH->setGeometry(Scaled(90), Scaled(4), Scaled(27), Scaled(21));
  btnFlipV = MakeFlipButton(box, "btnFlipV", "Flip Vertically", true);
  btnFlipV->setGeometry(Scaled(119), Scaled(4), Scaled(27), Scaled(21));
  // A call of setChecked does not emit clicked, so FillWidgets triggers no write through these
  // buttons. Qt toggles a checkable button before it emits clicked, so StoreWidgets already reads
  // the new state.
  for (TKPaintButton* b : {btnFlipH, btnFlipV})
    connect(b, &QToolButton::clicked, this, [this] { panelFlipOpacityChange(); });
  edScale = new TKCheckBox(box);
  edScale->setObjectName(QStringLiteral("edScale"));
  edScale->setText(QStringLiteral("Scale"));
  edScale->setGeometry(Scaled(170), Scaled(5), Scaled(96), Scaled(19));
  connect(edScale, &TKCheckBox::Click, this, [this] { panelFlipOpacityChange(); });
  edOpacity = MakeFrameEdit(box, "edOpacity", "Opacity", 0, 100, QStringLiteral("%"), 100, 5, {0, 25, 50, 75, 100});
  StackFrameEdits(Scaled(29), width(), {edOpacity}, [this] { panelFlipOpacityChange(); });
  SetPanel(panelFlipOpacity, box, Scaled(2));
}

void TFramePropFlipOpacity::Init() {
  panelFlipOpacity->SetExpanded(false);
  panelFlipOpacity->Resize();
}

TKPropFlipOpacity* TFramePropFlipOpacity::FlipOpacity() const { return dynamic_cast<TKPropFlipOpacity*>(FProperty); }

void TFramePropFlipOpacity::FillWidgets() {
  const TKPropFlipOpacity* p = FlipOpacity();
  if (!p) return;
  btnFlipH->setChecked(p->FlipH());
  btnFlipV->setChecked(p->FlipV());
  edScale->setChecked(p->Scale());
  edOpacity->SetValue(ShownPercent(p->Opacity()));
}

void TFramePropFlipOpacity::StoreWidgets() {
  TKPropFlipOpacity* p = FlipOpacity();
  if (!p) return;
  p->SetFlipH(btnFlipH->isChecked());
  p->SetFlipV(btnFlipV->isChecked());
  // 75 in the field is stored as 0.75.
  p->SetOpacity(float(edOpacity->Value() / 100));
  p->SetScale(edScale->isChecked());
}

void TFramePropFlipOpacity::RepaintOwnerDrawn() {
  btnFlipH->update();
  btnFlipV->update();
}
