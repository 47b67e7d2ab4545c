// The Edit commands that place the selection on the canvas without dragging: align to the canvas
// or to the selection's bounds, nudge by one unit with Ctrl+arrow keys, and change the painting
// order.
#include <QAction>
#include <QTimer>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "foundation/UKSettings.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "uikit/UKWidgets.h"

namespace {

// The one selected object of the project; nil when none or several are selected.
TKObject* SelectedOne(const TKProject* AProject) {
  if (!AProject) return nullptr;
  TKObject* o = AProject->SelectedObject;
  return o && o != AProject ? o : nullptr;
}

void UpdatePlacementFrame() {
  if (IKPropertyPages* pages = PropertyPages()) pages->UpdatePlacementFrame();
}

}  // namespace

float TEditor::AlignTarget(int ACode, int AWidth, int AHeight) {
  // computed in double from the whole size: an odd side gives a half unit
  switch (ACode) {
    case 1:
      return float(-AWidth / 2.0);
    case 3:
      return float(AWidth / 2.0);
    case 4:
      return float(-AHeight / 2.0);
    case 6:
      return float(AHeight / 2.0);
    default:
      return 0;  // the centre lines
  }
}

void TEditor::AlignSelection(int ACode) {
  TKProject* p = ActiveProject;
  if (!p) return;
  TKObject* o = SelectedOne(p);
  if (!o) {
    // the project aligns its multi-selection and records the steps itself
    const QAction* toSelection = ActionManager.Find(QStringLiteral("actAlignToSelection"));
    p->AlignMultiSelect(uint8_t(ACode), toSelection && toSelection->isChecked());
    RepaintScene();
    return;
  }
  int32_t w = 0, h = 0;
  if (ACode == 1 || ACode == 3 || ACode == 4 || ACode == 6) p->GetProjectSize(w, h);
  o->Align(uint8_t(ACode), AlignTarget(ACode, w, h));
  UpdatePlacementFrame();
  // the selection tool takes the object anew, with handles at its new place
  SetSelectedObject(o, true);
  p->History_AddModify(o, undoPlacement, undoIncrement);
  RepaintScene();
}

void TEditor::actAlignLeftExecute() { AlignSelection(1); }
void TEditor::actAlignCenterExecute() { AlignSelection(2); }
void TEditor::actAlignRightExecute() { AlignSelection(3); }
void TEditor::actAlignTopExecute() { AlignSelection(4); }
void TEditor::actAlignMiddleExecute() { AlignSelection(5); }
void TEditor::actAlignBotttomExecute() { AlignSelection(6); }

void TEditor::actAlignToSelectionExecute() {
  // written for the next run's sake only: every run starts aligning to the canvas
  if (const QAction* a = ActionManager.Find(QStringLiteral("actAlignToSelection")))
    Settings.AlignToSelection = a->isChecked();
}

void TEditor::actMoveLeftExecute(QObject* Sender) {
  if (!ActiveProject || !Sender || RecorderWorking()) return;
  float dx = 0, dy = 0;
  switch (TagOf(Sender)) {
    case 0:
      dx = -1;
      break;
    case 1:
      dx = 1;
      break;
    case 2:
      dy = -1;
      break;
    case 3:
      dy = 1;
      break;
    default:
      return;
  }
  TKProject* p = ActiveProject;
  TKObject* o = SelectedOne(p);
  if (!o) {
    p->MoveMultiSelect(dx, dy);
    RepaintScene();
    return;
  }
  TimerMove->stop();
  o->Move(dx, dy);
  // the guides stay while the user keeps nudging; the timer takes them away after
  Scene->ClearHelperLines();
  p->ComputeSceneHelperLines();
  UpdatePlacementFrame();
  Scene->SelectionTool->UpdateHandles();
  p->History_AddModify(o, undoPlacement, undoIncrement);
  RepaintScene();
  TimerMove->start();
}

void TEditor::ArrangeSelection(int AKind) {
  if (!ActiveProject) return;
  ActiveProject->Arrange(AKind);
  RepaintScene();
}

void TEditor::actBringToFrontExecute() { ArrangeSelection(0); }
void TEditor::actBringForwardExecute() { ArrangeSelection(1); }
void TEditor::actSendBackwardExecute() { ArrangeSelection(2); }
void TEditor::actSendToBackExecute() { ArrangeSelection(3); }

void TEditor::BindAlignHandlers() {
  auto bind = [this](const char* AName, void (TEditor::*AHandler)()) {
    ActionManager.SetExecute(QLatin1String(AName), [this, AHandler] { (this->*AHandler)(); });
  };
  bind("actAlignLeft", &TEditor::actAlignLeftExecute);
  bind("actAlignCenter", &TEditor::actAlignCenterExecute);
  bind("actAlignRight", &TEditor::actAlignRightExecute);
  bind("actAlignTop", &TEditor::actAlignTopExecute);
  bind("actAlignMiddle", &TEditor::actAlignMiddleExecute);
  bind("actAlignBotttom", &TEditor::actAlignBotttomExecute);
  bind("actAlignToSelection", &TEditor::actAlignToSelectionExecute);
  // one handler for the four directions: it reads the action's tag
  for (const char* name : {"actMoveLeft", "actMoveRight", "actMoveUp", "actMoveDown"}) {
    QAction* a = ActionManager.Find(QLatin1String(name));
    ActionManager.SetExecute(QLatin1String(name), [this, a] { actMoveLeftExecute(a); });
  }
  bind("actBringToFront", &TEditor::actBringToFrontExecute);
  bind("actBringForward", &TEditor::actBringForwardExecute);
  bind("actSendBackward", &TEditor::actSendBackwardExecute);
  bind("actSendToBack", &TEditor::actSendToBackExecute);
}
