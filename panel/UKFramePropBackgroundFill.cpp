/*
 * Edits the brush and opacity of an object's background. Changes of either go through one handler
 * to the base writer, which calls StoreWidgets, repaints the scene and records the step. The
 * panel's own handler deals with the check box and the expanded state apart from that. Init passes
 * the application's colour dialog to the brush editor.
 */
#include "panel/UKFramePropBackgroundFill.h"

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "model/UKProject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropBackgroundFill.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKPaintButton.h"

TFramePropBackgroundFill::TFramePropBackgroundFill(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropBackgroundFill"));
  // Sets the width that the panel, the container and the opacity row copy below.
  resize(Scaled(300), Scaled(85));
  panelBackgroundFill = MakeFramePanel(this, "panelBackgroundFill", "Background", true, 25, 85);
  // The container sits at 85 − 2 − 58 − 1 = 24 when expanded and at 25 − 2 − 58 − 1 = −36 when
  // collapsed.
  FContainer = MakeFrameContainer(panelBackgroundFill, Scaled(58));
  lbcolor = MakeFrameLabel(FContainer, "lbcolor", "Fill");
  lbcolor->setGeometry(Scaled(30), Scaled(4), Scaled(60), Scaled(21));
  Brush = new TKBrushEditor(FContainer);
  Brush->move(Scaled(90), Scaled(4));
  Brush->btnType->setText(QStringLiteral("SC"));
  Brush->panelColor->setToolTip(QStringLiteral("Color"));
  Brush->OnChange = [this](QObject*) { edBackgroundOpacityChange(); };
  edBackgroundOpacity = MakeFrameEdit(FContainer, "edBackgroundOpacity", "Opacity", 0, 100, QStringLiteral("%"), 100, 5,
                                      {0, 25, 50, 75, 100});
  edBackgroundOpacity->setGeometry(0, Scaled(30), width(), Scaled(25));
  edBackgroundOpacity->OnChange = [this](QObject*) { edBackgroundOpacityChange(); };
  SetPanel(panelBackgroundFill, FContainer, Scaled(2));
  // Set after SetPanel so that it replaces the handler installed there; in the other order every
  // expand would run the full writer.
  panelBackgroundFill->OnChange = [this](QObject*) { panelBackgroundFillChange(); };
}

void TFramePropBackgroundFill::Init() {
  panelBackgroundFill->SetExpanded(false);
  panelBackgroundFill->Resize();
  // Without an editor the brush editor is initialised with no dialog.
  Brush->Init(Editor ? Editor->AppColorDialog : nullptr);
}

TKPropBackgroundFill* TFramePropBackgroundFill::Fill() const { return dynamic_cast<TKPropBackgroundFill*>(FProperty); }

void TFramePropBackgroundFill::FillWidgets() {
  const TKPropBackgroundFill* p = Fill();
  if (!p) return;
  Brush->ShowStyle(*p);
  // The property keeps a fraction and the edit a percentage, so 0.5 is shown as 50 and
  // StoreWidgets divides by 100 again.
  edBackgroundOpacity->SetValue(ShownPercent(p->Opacity()));
  Brush->ShowStops(*p);
}

void TFramePropBackgroundFill::StoreWidgets() {
  TKPropBackgroundFill* p = Fill();
  if (!p) return;
  Brush->ApplyStyle(*p);
  p->SetOpacity(float(edBackgroundOpacity->Value() / 100));
  Brush->ApplyStops(*p);
  Brush->SetThumbColors();
  Brush->Refresh();
}

void TFramePropBackgroundFill::edBackgroundOpacityChange() { WriteProperties(); }

void TFramePropBackgroundFill::panelBackgroundFillChange() {
  // Also stops the calls raised while ShowProperties sets the check box and the expanded state.
  if (!CanWrite()) return;
  FProperty->SetExpanded(panelBackgroundFill->Expanded());
  // Past this point the fill was really switched on or off, which changes the picture and earns an
  // undo step.
  if (FProperty->GetChecked() == panelBackgroundFill->Checked()) return;
  FObject->Changed();
  FProperty->SetChecked(panelBackgroundFill->Checked());
  Editor->Scene->Repaint();
  Editor->ActiveProject->History_AddModify(FObject, UndoType(), undoIncrement);
}
