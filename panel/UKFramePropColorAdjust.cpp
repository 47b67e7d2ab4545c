/*
 * Shows brightness, contrast and saturation as percentages and stores them as fractions. The three
 * edits report to panelColorAdjustmentChange, which calls WriteProperties. FillWidgets converts
 * with ShownPercent and StoreWidgets divides by 100, and each handles all three values in one
 * call, whichever edit was changed.
 */
#include "panel/UKFramePropColorAdjust.h"

#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropColorAdjust.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

TFramePropColorAdjust::TFramePropColorAdjust(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropColorAdjust"));
  resize(Scaled(300), Scaled(110));
  panelColorAdjustment = MakeFramePanel(this, "panelColorAdjustment", "Color Adjustment", true, 25, 110);
  TKPanel* box = MakeFrameContainer(panelColorAdjustment, Scaled(83));
  // The limits here and below are percentages, not stored values: contrast from -25 to 200 is
  // stored as -0.25 to 2, and saturation as 0 to 1.
  edBrightness = MakeFrameEdit(box, "edBrightness", "Brightness", -100, 100, QStringLiteral("%"), 0, 5,
                               {-100, -75, -50, -25, 0, 25, 50, 75, 100});
  edContrast = MakeFrameEdit(box, "edContrast", "Contrast", -25, 200, QStringLiteral("%"), 0, 5,
                             {-25, 0, 25, 50, 75, 100, 150, 200});
  edSaturation =
      MakeFrameEdit(box, "edSaturation", "Saturation", 0, 100, QStringLiteral("%"), 100, 5, {0, 25, 50, 75, 100});
  StackFrameEdits(Scaled(4), width(), {edBrightness, edContrast, edSaturation},
                  [this] { panelColorAdjustmentChange(); });
  SetPanel(panelColorAdjustment, box, Scaled(2));
}

void TFramePropColorAdjust::Init() {
  // The panel starts closed whatever the property holds, and FillWidgets does not touch the
  // expanded state.
  panelColorAdjustment->SetExpanded(false);
  panelColorAdjustment->Resize();
}

TKPropColorAdjust* TFramePropColorAdjust::ColorAdjust() const { return dynamic_cast<TKPropColorAdjust*>(FProperty); }

void TFramePropColorAdjust::FillWidgets() {
  const TKPropColorAdjust* p = ColorAdjust();
  if (!p) return;
  edBrightness->SetValue(ShownPercent(p->Brightness()));
  edContrast->SetValue(ShownPercent(p->Contrast()));
  edSaturation->SetValue(ShownPercent(p->Saturation()));
}

void TFramePropColorAdjust::StoreWidgets() {
  TKPropColorAdjust* p = ColorAdjust();
  if (!p) return;
  // The inverse of what FillWidgets shows: 35 in the edit is stored as 0.35 and -100 as -1. A new
  // percentage field needs the conversion in both methods.
  p->SetBrightness(float(edBrightness->Value() / 100));
  p->SetContrast(float(edContrast->Value() / 100));
  p->SetSaturation(float(edSaturation->Value() / 100));
}
