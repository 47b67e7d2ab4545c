/*
 * Carries a property between the model and a frame's widgets. ShowProperties remembers the object
 * and property and fills the widgets with Tag at 1; a later change by the user reaches
 * WriteProperties, which checks CanWrite, stores, repaints and records undo. Derived frames supply
 * the fill and store steps and choose what is repainted. SetPanel ties the frame's height to its
 * group panel.
 */
#include "panel/UKFrameProp.h"

#include <QEvent>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "editor/UKTimeline.h"
#include "foundation/UKScreen.h"
#include "model/UKProject.h"
#include "uikit/KGPPanelEx.h"

TFrameProp::TFrameProp(QWidget* AParent) : QWidget(AParent) {}

void TFrameProp::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  FProperty = AProperty;
  FObject = AObject;
  // Must come before the panel and widgets are touched: their change events would otherwise write
  // half-filled values back.
  Tag = 1;
  if (FPanel) {
    FPanel->UseCheckBox = AProperty->UseCheckBox();
    FPanel->SetChecked(AProperty->GetChecked());
    if (KeepsExpanded()) FPanel->SetExpanded(AProperty->Expanded());
  }
  FillWidgets();
  Tag = 0;
  RepaintOwnerDrawn();
}

void TFrameProp::UpdateProperties(TKObject*, TKPropBase*) {}

void TFrameProp::UpdateEnabled(bool) {}

void TFrameProp::ForwardKey(int, Qt::KeyboardModifiers) {}

// Calls into FObject, so CanWrite asks IsLiveObject first. FProperty is only compared by address
// here, never followed, since its keyframe may be gone.
bool TFrameProp::PropertyAlive() const {
  if (!FObject || !FProperty) return false;
  if (FProperty == FObject->TrIn() || FProperty == FObject->TrOut() || FProperty == FObject->AudioV()) return true;
  for (const TKTransformation& t : FObject->Transformations())
    if (t.Properties && t.Properties->GetProperty(FPropertyType) == FProperty) return true;
  return false;
}

bool TFrameProp::CanWrite() const {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FProperty || !FObject) return false;
  // The frame keeps the last object it showed; one deleted or replaced since is not written to.
  return Editor->ActiveProject->IsLiveObject(FObject) && PropertyAlive();
}

void TFrameProp::WriteProperties() {
  if (!CanWrite()) return;
  if (FPanel) {
    FProperty->SetChecked(FPanel->Checked());
    if (KeepsExpanded()) FProperty->SetExpanded(FPanel->Expanded());
  }
  StoreWidgets();
  FObject->Changed();
  if (RepaintsScene()) Editor->Scene->Repaint();
  if (RepaintsTimeline()) Editor->Timeline->update();
  if (UndoType() != undoInit) Editor->ActiveProject->History_AddModify(FObject, UndoType(), undoIncrement);
}

void TFrameProp::SetPanel(TKGPPanelEx* APanel, TKPanel* AContainer, int AContainerBottomMargin) {
  FPanel = APanel;
  container = AContainer;
  FContainerBottomMargin = AContainerBottomMargin;
  if (!FPanel) return;
  FPanel->move(0, 0);
  if (container) container->move(0, container->y());
  FPanel->OnChange = [this](QObject*) { WriteProperties(); };
  FPanel->installEventFilter(this);
  // the container slides under the header while the panel is collapsed
  FPanel->KHeader()->raise();
  // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
  PanelResize();
}

void TFrameProp::PanelResize() {
  if (!FPanel) return;
  if (FPanel->width() != width()) FPanel->resize(width(), FPanel->height());
  if (container) {
    container->resize(FPanel->width(), container->height());
    // Keeps the container's bottom edge fixed to the panel's. With a bottom margin of 2 and a
    // container 83 high, a panel 110 high puts it at 24, and one collapsed to 25 puts it at −61,
    // behind the header.
    container->move(0, FPanel->height() - FContainerBottomMargin - container->height() - 1);
  }
  if (height() != FPanel->height()) setFixedHeight(FPanel->height());
}

bool TFrameProp::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == FPanel && AEvent->type() == QEvent::Resize) PanelResize();
  // The event is only observed, so the panel still handles its own resize.
  return QWidget::eventFilter(AWatched, AEvent);
}

void TFrameProp::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  // the panel is as wide as the frame
  if (FPanel && FPanel->width() != width()) FPanel->resize(width(), FPanel->height());
}

int TFrameProp::Scaled(int AValue) const { return ScalePPI(AValue); }
