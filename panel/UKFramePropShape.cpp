/*
 * Lets the user pick an outline and one parameter for it. The gallery selection serves both
 * directions: FillWidgets selects the entry by the stored name, StoreWidgets stores the name of
 * the selected entry, and both pass its row to ShowShape, which shows or hides the track bar and
 * the dial. Init has to fill the gallery before a property can be shown in it.
 */
#include "panel/UKFramePropShape.h"

#include <QMenu>
#include <QPainter>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "panel/UKFrameControls.h"
#include "panel/UKShapeGallery.h"
#include "properties/UKPropShape.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKGalleryMenu.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"

TFramePropShape::TFramePropShape(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropShape"));
  resize(Scaled(300), Scaled(60));
  panelShape = MakeFramePanel(this, "panelShape", "Shape", false, 25, 60);
  TKPanel* box = MakeFrameContainer(panelShape, Scaled(33));
  btnShape = MakeShapePicker(box, QRect(Scaled(90), Scaled(4), Scaled(53), Scaled(21)),
                             [this] { return Editor ? &Editor->ShapeIconImageList : nullptr; }, &FImageIndex, gmShape);
  connect(gmShape, &TKGalleryMenu::Change, this, [this] { gmShapeChange(); });
  roundness = MakeRoundnessTrack(box, pmadjust);
  // Track and dial start at the same x beside the button, so the dial is hidden until a shape
  // needs it.
  roundness->setGeometry(Scaled(148), Scaled(7), Scaled(118), Scaled(15));
  connect(roundness, &TKTrackBar::Change, this, [this] { roundnessChange(); });
  edAngle = MakeAngleDial(box, "edAngle", "pmAngle");
  edAngle->setGeometry(Scaled(148), Scaled(4), Scaled(60), Scaled(21));
  edAngle->OnChange = [this](QObject*) { gmShapeChange(); };
  edAngle->OnDblClick = [this](QObject*) { edAngleDblClick(); };
  edAngle->hide();
  SetPanel(panelShape, box, Scaled(2));
}

void TFramePropShape::Init(TKObjectType AObjectType) {
  panelShape->SetExpanded(false);
  panelShape->Resize();
  // gmShape is already connected, so Tag is raised to mark changes made by the filling as not the
  // user's.
  Tag = 1;
  if (Editor) gmShape->SetImages(Editor->ShapeIconLargeList);
  FillShapeGallery(gmShape, AObjectType);
  Tag = 0;
}

TKPropShape* TFramePropShape::Shape() const { return dynamic_cast<TKPropShape*>(FProperty); }

void TFramePropShape::ShowShape(TKShapeRow ARow) {
  if (ARow == srNone) return;
  const TKShapeInfo& shape = ShapeInfo(ARow);
  // The icon index is one less than the row: row 5 shows icon 4.
  FImageIndex = ARow - 1;
  btnShape->setToolTip(QString(shape.Name));
  btnShape->update();
  roundness->setVisible(shape.Adjustable != 0);
  roundness->setToolTip(QString(shape.Hint));
  edAngle->setVisible(ShapeUsesDial(shape));
}

void TFramePropShape::FillWidgets() {
  const TKPropShape* p = Shape();
  if (!p) return;
  gmShape->SetItemIndex(ShapeGalleryIndex(gmShape, p->ShapeName()));
  const TKShapeRow row = SelectedShapeRow(gmShape);
  ShowShape(row);
  roundness->SetValue(RoundnessTrackValue(p->Roundness()));
  // A roundness with no matching angle leaves the dial as it was.
  if (row != srNone && ShapeUsesDial(ShapeInfo(row)))
    if (const auto angle = DialAngleOfRoundness(p->Roundness())) edAngle->SetValue(*angle);
}

void TFramePropShape::StoreWidgets() {
  TKPropShape* p = Shape();
  if (!p) return;
  p->SetUseCheckBox(panelShape->UseCheckBox);
  const TKShapeRow row = SelectedShapeRow(gmShape);
  if (row != srNone) {
    const TKShapeInfo& shape = ShapeInfo(row);
    p->SetShapeName(QString(shape.Name));
    ShowShape(row);
    // Track value 35 is stored as 0.35. The dial writes the same field through its own conversion,
    // and a shape with neither control leaves the stored Roundness untouched.
    if (shape.Adjustable != 0)
      p->SetRoundness(float(roundness->Value()) / 100);
    else if (ShapeUsesDial(shape))
      p->SetRoundness(RoundnessOfDialAngle(edAngle->Value()));
  }
  // Comes last, so the handles are updated with the new shape already stored.
  if (Editor && Editor->Scene && Editor->Scene->SelectionTool) Editor->Scene->SelectionTool->UpdateHandles();
}

void TFramePropShape::edAngleDblClick() { edAngle->SetValue(0); }

void TFramePropShape::RepaintOwnerDrawn() { btnShape->update(); }
