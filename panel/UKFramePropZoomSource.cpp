/*
 * Builds the edits for a zoom source and carries their values to and from the property.
 * FillWidgets turns the stored fractions into percentages and StoreWidgets divides by 100 on the
 * way back, so 200 in the zoom edit is kept as 2.0. A change in one of the edits calls
 * panelZoomSourceChange, which writes the properties. UpdateProperties takes a shorter path and
 * sets the two centre edits alone.
 */
#include "panel/UKFramePropZoomSource.h"

#include "foundation/UKMath.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropZoomSource.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

TFramePropZoomSource::TFramePropZoomSource(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropZoomSource"));
  resize(Scaled(300), Scaled(135));
  // whether the panel has a check box is the property's to say
  panelZoomSource = MakeFramePanel(this, "panelZoomSource", "Source", false, 25, 135);
  TKPanel* box = MakeFrameContainer(panelZoomSource, Scaled(108));
  edZoom =
      MakeFrameEdit(box, "edZoom", "Zoom", 100, 500, QStringLiteral("%"), 200, 5, {100, 125, 150, 200, 300, 400, 500});
  const std::vector<int> centres = {-100, -50, -30, -20, -10, 0, 10, 20, 30, 50, 100};
  edZoomCenterX = MakeFrameEdit(box, "edZoomCenterX", "Center X", -100, 100, QStringLiteral("%"), 0, 10, centres);
  edZoomCenterY = MakeFrameEdit(box, "edZoomCenterY", "Center Y", -100, 100, QStringLiteral("%"), 0, 10, centres);
  edRotation = MakeFrameEdit(box, "edRotation", "Rotation", -180, 180, QStringLiteral("\u00ba"), 0, 5,
                             {-180, -135, -90, -45, 0, 45, 90, 135, 180});
  StackFrameEdits(Scaled(4), width(), {edZoom, edZoomCenterX, edZoomCenterY, edRotation},
                  [this] { panelZoomSourceChange(); });
  SetPanel(panelZoomSource, box, Scaled(2));
}

void TFramePropZoomSource::Init() {
  panelZoomSource->SetExpanded(false);
  panelZoomSource->Resize();
}

// Null when no property is set or when it is of another class, so the callers test the result
// before they touch a value.
TKPropZoomSource* TFramePropZoomSource::ZoomSource() const { return dynamic_cast<TKPropZoomSource*>(FProperty); }

void TFramePropZoomSource::FillWidgets() {
  const TKPropZoomSource* p = ZoomSource();
  if (!p) return;
  edZoom->SetValue(ShownPercent(p->Zoom()));
  edZoomCenterX->SetValue(ShownPercent(p->CenterX()));
  edZoomCenterY->SetValue(ShownPercent(p->CenterY()));
  // Rotation is kept in degrees, so unlike the other three it is not scaled, only rounded to whole
  // degrees for display.
  edRotation->SetValue(double(Round(p->Rotation())));
}

void TFramePropZoomSource::StoreWidgets() {
  TKPropZoomSource* p = ZoomSource();
  if (!p) return;
  p->SetUseCheckBox(panelZoomSource->UseCheckBox);
  p->SetZoom(float(edZoom->Value() / 100));
  p->SetCenterX(float(edZoomCenterX->Value() / 100));
  p->SetCenterY(float(edZoomCenterY->Value() / 100));
  p->SetRotation(float(edRotation->Value()));
}

void TFramePropZoomSource::UpdateProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  FObject = AObject;
  // The property has to be in FProperty before ZoomSource is called, because that reads the field
  // and not the argument.
  FProperty = AProperty;
  const TKPropZoomSource* p = ZoomSource();
  if (!p) return;
  Tag = 1;
  // the drag already moved the source: the edits follow at once, without a glide
  edZoomCenterX->Animate = false;
  edZoomCenterY->Animate = false;
  edZoomCenterX->SetValue(ShownPercent(p->CenterX()));
  edZoomCenterY->SetValue(ShownPercent(p->CenterY()));
  edZoomCenterX->Animate = true;
  edZoomCenterY->Animate = true;
  Tag = 0;
}
