/*
 * Edits the zoom and the left and top shift as percentages, with the three edits stacked in one
 * collapsible panel. A change in one of them leads to StoreWidgets, which writes all three;
 * FillWidgets does the reverse when a property is shown.
 */
#include "panel/UKFramePropZoomAndPan.h"

#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropZoomAndPan.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

TFramePropZoomAndPan::TFramePropZoomAndPan(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropZoomAndPan"));
  resize(Scaled(300), Scaled(110));
  panelZoomAndPan = MakeFramePanel(this, "panelZoomAndPan", "Zoom && Pan", true, 25, 110);
  TKPanel* box = MakeFrameContainer(panelZoomAndPan, Scaled(83));
  edZoom = MakeFrameEdit(box, "edZoom", "Zoom", 50, 500, QStringLiteral("%"), 100, 5,
                         {50, 60, 70, 80, 90, 100, 125, 150, 200, 300, 400, 500});
  // The two shifts share one list of preset values, centred on 0.
  const std::vector<int> shifts = {-100, -75, -50, -25, 0, 25, 50, 75, 100};
  edZoomLeft = MakeFrameEdit(box, "edZoomLeft", "Left", -100, 100, QStringLiteral("%"), 0, 5, shifts);
  edZoomTop = MakeFrameEdit(box, "edZoomTop", "Top", -100, 100, QStringLiteral("%"), 0, 5, shifts);
  StackFrameEdits(Scaled(4), width(), {edZoom, edZoomLeft, edZoomTop}, [this] { panelZoomAndPanChange(); });
  SetPanel(panelZoomAndPan, box, Scaled(2));
}

void TFramePropZoomAndPan::Init() {
  // The frame starts collapsed, and Resize follows so that the panel takes the matching height.
  panelZoomAndPan->SetExpanded(false);
  panelZoomAndPan->Resize();
}

TKPropZoomAndPan* TFramePropZoomAndPan::ZoomAndPan() const { return dynamic_cast<TKPropZoomAndPan*>(FProperty); }

void TFramePropZoomAndPan::FillWidgets() {
  const TKPropZoomAndPan* p = ZoomAndPan();
  if (!p) return;
  edZoom->SetValue(ShownPercent(p->Zoom()));
  edZoomLeft->SetValue(ShownPercent(p->ZoomLeft()));
  edZoomTop->SetValue(ShownPercent(p->ZoomTop()));
}

void TFramePropZoomAndPan::StoreWidgets() {
  TKPropZoomAndPan* p = ZoomAndPan();
  if (!p) return;
  // The edits hold percent and the property fractions: a zoom of 125 is stored as 1.25, a left
  // shift of -50 as -0.5.
  p->SetZoom(float(edZoom->Value() / 100));
  p->SetZoomLeft(float(edZoomLeft->Value() / 100));
  p->SetZoomTop(float(edZoomTop->Value() / 100));
}
