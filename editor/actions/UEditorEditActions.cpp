// The Edit commands on whole objects and on the undo history: cut, copy and paste through the
// program's own clipboard, copy and paste of properties, delete, select all, undo and redo.
#include "editor/UEditor.h"
#include "editor/UKMessageBox.h"
#include "editor/UKPasteProperties.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "foundation/UKClipboard.h"
#include "model/UKObject.h"
#include "model/UKProject.h"

namespace {

// The one selected object of the active project; nil when none or several are selected.
TKObject* SelectedOne(const TKProject* AProject) {
  if (!AProject) return nullptr;
  TKObject* o = AProject->SelectedObject;
  return o && o != AProject ? o : nullptr;
}

bool ConfirmDelete(const QString& AText) {
  return KMessageBox && KMessageBox->Execute(AText, MB_YESNO, MB_ICONEXCLAMATION, cmDelete) == mrYes;
}

// Copy and Cut: the selection goes to the clipboard; a cut object stays until it is pasted.
void TakeSelection(TKProject* AProject, bool ACut) {
  TKObject* one = SelectedOne(AProject);
  if (!one && !AProject->HasMultiSelect()) return;
  AppClipboard.Objects.clear();
  AppClipboard.IsCut = ACut;
  AppClipboard.Project = AProject;
  if (one) {
    AppClipboard.Objects.append(one);
    AppClipboard.StartTime = one->TimeStart();
  } else {
    AProject->CopyMultiSelect();
  }
}

}  // namespace

void TEditor::actCutExecute() {
  if (RecorderWorking() || !ActiveProject) return;
  TakeSelection(ActiveProject, true);
}

void TEditor::actCopyExecute() {
  if (RecorderWorking() || !ActiveProject) return;
  TakeSelection(ActiveProject, false);
}

void TEditor::actPasteExecute() {
  if (RecorderWorking()) return;
  Stop();
  if (!ActiveProject || AppClipboard.Objects.isEmpty()) return;
  try {
    if (TKObject* pasted = ActiveProject->PasteObjectsFromClipboard()) SetSelectedObject(pasted, true);
  } catch (...) {
    // the project keeps what was pasted before
  }
  RepaintScene();
  RepaintTimeline();
}

void TEditor::actCopyPropertiesExecute() {
  if (TKObject* o = SelectedOne(ActiveProject)) o->CopyCurrentPropertiesToClipBoard();
}

void TEditor::actPastePropertiesExecute() {
  TKObject* o = SelectedOne(ActiveProject);
  if (!o || !AppClipboard.PropList || !KPasteProperties) return;
  // the kinds ticked last time are offered again
  static TKPropertiesChecked checked{};
  try {
    if (!KPasteProperties->Execute(o->ObjectType(), checked)) return;
    o->PastePropertiesFromClipboard(checked);
    // the same object at the same keyframe: the panel must refill all the same
    o->LastIndexShowProperties = -1;
    ShowSelectedProperties();
    RepaintTimeline();
    RepaintScene();
    ActiveProject->History_AddModify(o, undoPasteProperties, undoIncrement);
  } catch (...) {
    // the object keeps what was pasted before
  }
}

void TEditor::actDeleteExecute() {
  if (!ActiveProject || RecorderWorking()) return;
  TKProject* p = ActiveProject;
  if (TKObject* o = SelectedOne(p)) {
    if (!ConfirmDelete(QStringLiteral("Are you sure you want to Delete this object (%1)?").arg(o->ObjectName())))
      return;
    // the preview lets go of the object and its media before they are freed
    Stop();
    panelPlayer->ltime->setFocus();
    // the snapshot that lets Undo bring it back
    p->History_AddInsertDelete(o, undoDelete, undoIncrement);
    p->DeleteObject(o);
  } else if (p->HasMultiSelect()) {
    if (!ConfirmDelete(QStringLiteral("Are you sure you want to Delete the selected objects?"))) return;
    Stop();
    p->DeleteMultiSelect();
    ShowSelectedProperties();
  } else {
    return;
  }
  p->MouseOverObject = nullptr;
  RepaintScene();
  RepaintTimeline();
}

void TEditor::actSelectAllExecute() {
  if (!ActiveProject || RecorderWorking() || !ActiveProject->HasObjectToSelectAll()) return;
  Stop();
  ActiveProject->SelectAll();
  RepaintScene();
  ShowSelectedProperties();
  RepaintTimeline();
}

void TEditor::actUndoExecute() {
  if (!ActiveProject || RecorderWorking() || !ActiveProject->History_CanUndo()) return;
  Stop();
  ActiveProject->History_Undo();
  AfterHistoryStep();
}

void TEditor::actRedoExecute() {
  if (!ActiveProject || RecorderWorking() || !ActiveProject->History_CanRedo()) return;
  Stop();
  ActiveProject->History_Redo();
  AfterHistoryStep();
}

void TEditor::AfterHistoryStep() {
  TKProject* p = ActiveProject;
  p->MouseOverObject = nullptr;
  UpdateMAXTimelineHScrollbar();
  RepaintScene();
  RepaintTimeline();
  // the same object may stay selected: the panel is rebuilt all the same
  TKObject* o = p->SelectedObject;
  if (o && !p->IsLiveObject(o)) {
    SetSelectedObject(nullptr, true);
    o = p->SelectedObject;
  }
  // the handles go round the object as it came back
  Scene->SelectionTool->SetObject(o);
  if (o) {
    o->LastIndexShowProperties = -1;
    ShowSelectedProperties();
  }
}
