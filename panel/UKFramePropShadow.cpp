/*
 * Copies a shadow property into one colour swatch and four numeric edits and back. A change in a
 * control goes through panelShadowChange to WriteProperties; StoreWidgets does the copying into
 * the property and FillWidgets the reverse. StoreWidgets writes the five values together, so the
 * controls must have been filled from the same property before a write.
 */
#include "panel/UKFramePropShadow.h"

#include "editor/UEditor.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKColorSwatch.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropShadow.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKPaintButton.h"

TFramePropShadow::TFramePropShadow(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropShadow"));
  resize(Scaled(300), Scaled(160));
  panelShadow = MakeFramePanel(this, "panelShadow", "Drop Shadow", true, 25, 160);
  FContainer = MakeFrameContainer(panelShadow, Scaled(133));
  QWidget* c = FContainer;
  lbColor = MakeFrameLabel(c, "lbColor", "Color");
  lbColor->setGeometry(Scaled(30), Scaled(4), Scaled(60), Scaled(21));
  FSwatch = new TKColorSwatch(c, "btnColor", "edShadowColor");
  FSwatch->SetGeometry(QRect(Scaled(206), Scaled(4), Scaled(60), Scaled(21)));
  FSwatch->OnChange = [this](QObject*) { panelShadowChange(); };
  btnColor = FSwatch->Button();
  edShadowColor = FSwatch->ColorButton();
  edShadowColor->Gallery()->AutomaticColor = 0;
  edShadowColor->Gallery()->SetShowAutomatic(true);
  edShadowBlur =
      MakeFrameEdit(c, "edShadowBlur", "Blur Size", 0, 50, QStringLiteral("px"), 10, 2, {0, 10, 20, 30, 40, 50});
  edShadowOffset = MakeFrameEdit(c, "edShadowOffset", "Offset", 0, 300, QStringLiteral("px"), 10, 5,
                                 {0, 10, 30, 50, 100, 150, 200, 250, 300});
  edShadowAngle = MakeFrameEdit(c, "edShadowAngle", "Angle", -180, 180, QStringLiteral("\u00ba"), -135, 5,
                                {-180, -135, -90, -45, 0, 45, 90, 135, 180});
  edShadowOpacity =
      MakeFrameEdit(c, "edShadowOpacity", "Opacity", 0, 100, QStringLiteral("%"), 100, 5, {0, 25, 50, 75, 100});
  // Rows start at 28 and are 25 high, so before scaling they lie at 28, 53, 78 and 103 and end at
  // 128, inside the 133 of the container.
  int top = Scaled(28);
  for (TKGPEditEx* e : {edShadowBlur, edShadowOffset, edShadowAngle, edShadowOpacity}) {
    e->setGeometry(0, top, width(), Scaled(25));
    e->OnChange = [this](QObject*) { panelShadowChange(); };
    top += Scaled(25);
  }
  SetPanel(panelShadow, FContainer, Scaled(2));
}

void TFramePropShadow::Init() {
  panelShadow->SetExpanded(false);
  panelShadow->Resize();
  // Init may run without an editor; the swatch then gets a null dialog.
  FSwatch->Init(Editor ? Editor->AppColorDialog : nullptr);
}

// A null or differently typed FProperty gives null, on which FillWidgets and StoreWidgets do
// nothing.
TKPropShadow* TFramePropShadow::Shadow() const { return dynamic_cast<TKPropShadow*>(FProperty); }

void TFramePropShadow::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  // A null argument leaves the panel and the property shown before as they were.
  if (!AObject || !AProperty) return;
  // collapsed first, so the fill does not show in a panel about to close
  if (!AProperty->Expanded()) panelShadow->SetExpanded(false);
  TFrameProp::ShowProperties(AObject, AProperty);
}

void TFramePropShadow::FillWidgets() {
  const TKPropShadow* p = Shadow();
  if (!p) return;
  edShadowColor->SetColorValue(p->Color());
  edShadowBlur->SetValue(p->Blur());
  edShadowOffset->SetValue(p->Offset());
  edShadowAngle->SetValue(p->Angle());
  // The property keeps a fraction while the edit runs from 0 to 100, hence the conversion.
  edShadowOpacity->SetValue(ShownPercent(p->Opacity()));
}

void TFramePropShadow::StoreWidgets() {
  TKPropShadow* p = Shadow();
  if (!p) return;
  p->SetColor(edShadowColor->ColorValue());
  p->SetBlur(float(edShadowBlur->Value()));
  p->SetOffset(float(edShadowOffset->Value()));
  p->SetAngle(float(edShadowAngle->Value()));
  // Percent back to a fraction: 75 is stored as 0.75.
  p->SetOpacity(float(edShadowOpacity->Value() / 100));
}

void TFramePropShadow::RepaintOwnerDrawn() { btnColor->update(); }

void TFramePropShadow::panelShadowChange() { WriteProperties(); }
