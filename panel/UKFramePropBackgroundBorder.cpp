/*
 * Edits the stroke around an object. The brush editor, the two lists and the four edits share one
 * handler, which runs the base writer and so stores every field at once. The panel has a separate
 * handler, so that expanding it costs no undo step. Init must run before use to hand the brush
 * editor the application's colour dialog.
 */
#include "panel/UKFramePropBackgroundBorder.h"

#include <QComboBox>
#include <algorithm>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "foundation/UKMath.h"
#include "model/UKProject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropBackgroundBorder.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"

TFramePropBackgroundBorder::TFramePropBackgroundBorder(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropBackgroundBorder"));
  resize(Scaled(300), Scaled(185));
  panelBackgroundBorder = MakeFramePanel(this, "panelBackgroundBorder", "Border", true, 25, 185);
  // 158 leaves the container at 185 − 2 − 158 − 1 = 24 when expanded, just under the header.
  FContainer = MakeFrameContainer(panelBackgroundBorder, Scaled(158));
  QWidget* c = FContainer;
  lbcolor = MakeFrameLabel(c, "lbcolor", "Fill");
  lbcolor->setGeometry(Scaled(30), Scaled(4), Scaled(60), Scaled(21));
  Brush = new TKBrushEditor(c);
  Brush->move(Scaled(90), Scaled(4));
  Brush->OnChange = [this](QObject*) { edBackgroundOpacityChange(); };
  lbdash = MakeFrameLabel(c, "lbdash", "Style");
  lbdash->setGeometry(Scaled(30), Scaled(30), Scaled(60), Scaled(21));
  cbdash = MakeFrameCombo(c, "cbdash", {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"});
  cbdash->setGeometry(Scaled(90), Scaled(30), Scaled(111), Scaled(21));
  cbcap = MakeFrameCombo(c, "cbcap", {"Flat", "Square", "Round", "Triangle"});
  cbcap->setGeometry(Scaled(206), Scaled(30), Scaled(60), Scaled(21));
  // Connected after the items are added, so filling the lists raises no call. Later index changes
  // made by FillWidgets do arrive here, and CanWrite drops them because Tag is 1.
  for (QComboBox* b : {cbdash, cbcap})
    connect(b, &QComboBox::currentIndexChanged, this, [this] { edBackgroundOpacityChange(); });
  edBackgroundBorderThickness = MakeFrameEdit(c, "edBackgroundBorderThickness", "Thickness", 0, 20,
                                              QStringLiteral("px"), 1, 1, {1, 5, 10, 15, 20});
  edInflate = MakeFrameEdit(c, "edInflate", "Offset", -50, 50, QStringLiteral("px"), 0, 1,
                            {-50, -40, -30, -20, -10, -5, 0, 5, 10, 20, 30, 40, 50});
  edBlur = MakeFrameEdit(c, "edBlur", "Blur Size", 0, 20, QStringLiteral("px"), 0, 1, {0, 2, 4, 6, 10, 20});
  edBackgroundOpacity =
      MakeFrameEdit(c, "edBackgroundOpacity", "Opacity", 0, 100, QStringLiteral("%"), 100, 5, {0, 25, 50, 75, 100});
  // Four rows of 25 from 56 end at 156, inside the container's 158.
  int top = Scaled(56);
  for (TKGPEditEx* e : {edBackgroundBorderThickness, edInflate, edBlur, edBackgroundOpacity}) {
    e->setGeometry(0, top, width(), Scaled(25));
    e->OnChange = [this](QObject*) { edBackgroundOpacityChange(); };
    top += Scaled(25);
  }
  SetPanel(panelBackgroundBorder, FContainer, Scaled(2));
  // Must follow SetPanel, which installs the base writer as the panel's handler; this replaces it.
  panelBackgroundBorder->OnChange = [this](QObject*) { panelBackgroundBorderChange(); };
}

void TFramePropBackgroundBorder::Init() {
  // No property is set until the first ShowProperties, so a change event raised here writes
  // nothing.
  panelBackgroundBorder->SetExpanded(false);
  panelBackgroundBorder->Resize();
  Brush->Init(Editor ? Editor->AppColorDialog : nullptr);
}

TKPropBackgroundBorder* TFramePropBackgroundBorder::Border() const {
  return dynamic_cast<TKPropBackgroundBorder*>(FProperty);
}

void TFramePropBackgroundBorder::FillWidgets() {
  const TKPropBackgroundBorder* p = Border();
  // Null also when the property is of another type; the widgets then keep what they showed.
  if (!p) return;
  Brush->ShowStyle(*p);
  edBackgroundOpacity->SetValue(ShownPercent(p->Opacity()));
  edBackgroundBorderThickness->SetValue(p->Thickness());
  // a stored style the lists do not hold selects nothing
  cbdash->setCurrentIndex(p->DashStyle() >= 0 && p->DashStyle() < cbdash->count() ? p->DashStyle() : -1);
  // With four cap styles, 0 to 3 are selected and a stored 4 gives −1.
  cbcap->setCurrentIndex(p->CapStyle() >= 0 && p->CapStyle() < cbcap->count() ? p->CapStyle() : -1);
  edInflate->SetValue(p->Inflate());
  edBlur->SetValue(p->Blur());
  Brush->ShowStops(*p);
}

// Writes every field whichever widget changed, so each one stored here must also be set in
// FillWidgets, or the value of the object shown before would be written into this one.
void TFramePropBackgroundBorder::StoreWidgets() {
  TKPropBackgroundBorder* p = Border();
  if (!p) return;
  Brush->ApplyStyle(*p);
  // 75 in the edit is stored as 0.75.
  p->SetOpacity(float(edBackgroundOpacity->Value() / 100));
  // nothing selected leaves the stored style as it was
  if (cbdash->currentIndex() >= 0) p->SetDashStyle(cbdash->currentIndex());
  if (cbcap->currentIndex() >= 0) p->SetCapStyle(cbcap->currentIndex());
  p->SetInflate(float(edInflate->Value()));
  p->SetBlur(float(edBlur->Value()));
  Brush->ApplyStops(*p);
  p->SetThickness(float(edBackgroundBorderThickness->Value()));
  Brush->SetThumbColors();
  Brush->Refresh();
}

void TFramePropBackgroundBorder::edBackgroundOpacityChange() { WriteProperties(); }

void TFramePropBackgroundBorder::panelBackgroundBorderChange() {
  if (!CanWrite()) return;
  // Stored before the comparison below, so the expanded state is kept even when the check box did
  // not change.
  FProperty->SetExpanded(panelBackgroundBorder->Expanded());
  // An unchanged check box means the panel was only expanded or collapsed: no repaint and no undo
  // step.
  if (FProperty->GetChecked() == panelBackgroundBorder->Checked()) return;
  FObject->Changed();
  FProperty->SetChecked(panelBackgroundBorder->Checked());
  Editor->Scene->Repaint();
  Editor->ActiveProject->History_AddModify(FObject, UndoType(), undoIncrement);
}
