/*
 * Edits the look of a progress bar: its shape, fill, thickness and opacity. The shape gallery, the
 * brush editor and both number edits report to one handler, and StoreWidgets then copies all of
 * them to the property together. FillWidgets goes the other way, and ShowShape keeps the picker
 * button in step with the gallery in both directions. Init has to fill the gallery before a shape
 * can be looked up in it.
 */
#include "panel/UKFramePropProgressBar.h"

#include <QPainter>

#include "editor/UEditor.h"
#include "foundation/UKMath.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "panel/UKShapeGallery.h"
#include "properties/UKPropProgressBar.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKGalleryMenu.h"
#include "uikit/UKPaintButton.h"

TFramePropProgressBar::TFramePropProgressBar(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropProgressBar"));
  resize(Scaled(300), Scaled(135));
  panelProgressBar = MakeFramePanel(this, "panelProgressBar", "Progress Bar", true, 25, 135);
  TKPanel* box = MakeFrameContainer(panelProgressBar, Scaled(108));
  lbType = MakeFrameLabel(box, "lbType", "Type");
  lbType->setGeometry(Scaled(30), Scaled(4), Scaled(60), Scaled(21));
  // The image list is fetched through a function, so a missing editor gives null at that moment
  // instead of a fixed pointer. FImageIndex is passed by address, so ShowShape changes the picture
  // by assigning it.
  btnShape = MakeShapePicker(box, QRect(Scaled(206), Scaled(4), Scaled(59), Scaled(21)),
                             [this] { return Editor ? &Editor->ShapeSketchImageList : nullptr; }, &FImageIndex, gmShape);
  connect(gmShape, &TKGalleryMenu::Change, this, [this] { edOpacityChange(); });
  lbcolor = MakeFrameLabel(box, "lbcolor", "Fill");
  lbcolor->setGeometry(Scaled(30), Scaled(29), Scaled(60), Scaled(21));
  Brush = new TKBrushEditor(box);
  Brush->move(Scaled(90), Scaled(29));
  Brush->OnChange = [this](QObject*) { edOpacityChange(); };
  edBackgroundBorderThickness = MakeFrameEdit(box, "edBackgroundBorderThickness", "Thickness", 0, 20,
                                              QStringLiteral("px"), 1, 1, {1, 5, 10, 15, 20});
  edOpacity = MakeFrameEdit(box, "edOpacity", "Opacity", 0, 100, QStringLiteral("%"), 100, 5, {0, 25, 50, 75, 100});
  StackFrameEdits(Scaled(54), width(), {edBackgroundBorderThickness, edOpacity}, [this] { edOpacityChange(); });
  SetPanel(panelProgressBar, box, Scaled(2));
  panelProgressBar->OnChange = [this](QObject*) { panelProgressBarChange(); };
}

void TFramePropProgressBar::Init(TKObjectType AObjectType) {
  panelProgressBar->UseCheckBox = true;
  panelProgressBar->SetChecked(false);
  panelProgressBar->SetExpanded(false);
  panelProgressBar->Resize();
  // Tag is raised while the gallery is filled, so that this does not count as the user's choice of
  // a shape.
  Tag = 1;
  if (Editor) gmShape->SetImages(Editor->ShapeSketchLargeList);
  FillShapeGallery(gmShape, AObjectType);
  Tag = 0;
  Brush->Init(Editor ? Editor->AppColorDialog : nullptr);
}

TKPropProgressBar* TFramePropProgressBar::Bar() const { return dynamic_cast<TKPropProgressBar*>(FProperty); }

void TFramePropProgressBar::ShowShape(TKShapeRow ARow) {
  if (ARow == srNone) return;
  // Rows count from 1 and images from 0, so row 3 shows image 2. With no row selected, the method
  // has already returned and the previous picture stays.
  FImageIndex = ARow - 1;
  btnShape->setToolTip(QString(ShapeInfo(ARow).Name));
  btnShape->update();
}

void TFramePropProgressBar::FillWidgets() {
  const TKPropProgressBar* p = Bar();
  if (!p) return;
  Brush->ShowStyle(*p);
  edBackgroundBorderThickness->SetValue(double(Round(p->Thickness())));
  edOpacity->SetValue(ShownPercent(p->Opacity()));
  Brush->ShowStops(*p);
  // The gallery selection has to be set first, because the next line reads the row back from it.
  gmShape->SetItemIndex(ShapeGalleryIndex(gmShape, p->ShapeName()));
  ShowShape(SelectedShapeRow(gmShape));
}

void TFramePropProgressBar::StoreWidgets() {
  TKPropProgressBar* p = Bar();
  if (!p) return;
  p->SetUseCheckBox(panelProgressBar->UseCheckBox);
  Brush->ApplyStyle(*p);
  Brush->ApplyStops(*p);
  p->SetThickness(float(edBackgroundBorderThickness->Value()));
  // The edit holds a percentage and the property a fraction: 75 is stored as 0.75.
  p->SetOpacity(float(edOpacity->Value() / 100));
  Brush->SetThumbColors();
  Brush->Refresh();
  const TKShapeRow row = SelectedShapeRow(gmShape);
  // Without a selected shape the property keeps the name it has.
  if (row != srNone) {
    p->SetShapeName(QString(ShapeInfo(row).Name));
    ShowShape(row);
  }
}

void TFramePropProgressBar::RepaintOwnerDrawn() {
  btnShape->update();
  Brush->Refresh();
}
