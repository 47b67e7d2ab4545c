/*
 * Edits a blur property through a size edit and a border check box that sit on one collapsible
 * panel. Both controls report to panelBlurChange, which calls WriteProperties. FillWidgets copies
 * the property into the controls and StoreWidgets copies them back; both find the property through
 * Blur(), so with a null property or one of another type they change nothing.
 */
#include "panel/UKFramePropBlur.h"

#include "foundation/UKMath.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropBlur.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

TFramePropBlur::TFramePropBlur(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropBlur"));
  resize(Scaled(300), Scaled(75));
  panelBlur = MakeFramePanel(this, "panelBlur", "Blur", true, 25, 75);
  // the widgets sit on the panel itself, under its header
  edBlur = MakeFrameEdit(panelBlur, "edBlur", "Size", 0, 30, QStringLiteral("px"), 10, 2, {0, 10, 20, 30});
  StackFrameEdits(Scaled(25), width(), {edBlur}, [this] { panelBlurChange(); });
  edBlurBorder = new TKCheckBox(panelBlur);
  edBlurBorder->setObjectName(QStringLiteral("edBlurBorder"));
  edBlurBorder->setText(QStringLiteral("Border"));
  edBlurBorder->setCheckable(true);
  edBlurBorder->setGeometry(Scaled(90), Scaled(52), Scaled(120), Scaled(19));
  connect(edBlurBorder, &TKCheckBox::Click, this, [this] { panelBlurChange(); });
  SetPanel(panelBlur, nullptr);
}

void TFramePropBlur::Init() {
  // The panel opens exactly when its check box is on, so the checked state must be settled before
  // this runs.
  panelBlur->SetExpanded(panelBlur->Checked());
  panelBlur->Resize();
}

TKPropBlur* TFramePropBlur::Blur() const { return dynamic_cast<TKPropBlur*>(FProperty); }

void TFramePropBlur::FillWidgets() {
  const TKPropBlur* p = Blur();
  if (!p) return;
  // The edit shows whole pixels, so a stored 12.4 appears as 12, and StoreWidgets takes its size
  // from the edit.
  edBlur->SetValue(double(Round(p->Size())));
  edBlurBorder->setChecked(p->Border());
}

void TFramePropBlur::StoreWidgets() {
  TKPropBlur* p = Blur();
  if (!p) return;
  p->SetUseCheckBox(panelBlur->UseCheckBox);
  p->SetSize(float(edBlur->Value()));
  p->SetBorder(edBlurBorder->isChecked());
}
