// The timeline editing commands: split, split and freeze, split all, the trims of one object and of
// the project, separating a clip's sound, the timing dialog, the timeline range and its deletes,
// and adding and deleting keyframes. The cutting and its undo records are the project's.
#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKMessageBox.h"
#include "editor/UKTimeline.h"
#include "editor/UKTiming.h"
#include "model/UKObject.h"
#include "model/UKProject.h"

namespace {

// The one selected object of the active project; nil when none or several are selected.
TKObject* SelectedOne(const TKProject* AProject) {
  if (!AProject) return nullptr;
  TKObject* o = AProject->SelectedObject;
  return o && o != AProject ? o : nullptr;
}

bool Confirm(const QString& AText, TKConfirmationMessage AKind) {
  return KMessageBox && KMessageBox->Execute(AText, MB_YESNO, MB_ICONEXCLAMATION, AKind) == mrYes;
}

bool IsClip(const TKObject* AObject) {
  return AObject && (AObject->ObjectType() == otVideo || AObject->ObjectType() == otScreenRecorder);
}

}  // namespace

void TEditor::BindEditingHandlers() {
  auto bind = [this](const char* AName, void (TEditor::*AHandler)()) {
    ActionManager.SetExecute(QLatin1String(AName), [this, AHandler] { (this->*AHandler)(); });
  };
  bind("ActSplit", &TEditor::ActSplitExecute);
  bind("actSplitAndFreeze", &TEditor::actSplitAndFreezeExecute);
  bind("actSplitAll", &TEditor::actSplitAllExecute);
  bind("actTrimFront", &TEditor::actTrimFrontExecute);
  bind("actTrimEnd", &TEditor::actTrimEndExecute);
  bind("actTrimFrontProject", &TEditor::actTrimFrontProjectExecute);
  bind("actTrimEndProject", &TEditor::actTrimEndProjectExecute);
  bind("actSeparate", &TEditor::actSeparateExecute);
  bind("actTiming", &TEditor::actTimingExecute);
  bind("actSelectionStart", &TEditor::actSelectionStartExecute);
  bind("actSelectionEnd", &TEditor::actSelectionEndExecute);
  bind("actSelectionDeselect", &TEditor::actSelectionDeselectExecute);
  bind("actDeleteSelection", &TEditor::actDeleteSelectionExecute);
  bind("actRippleDeleteSelection", &TEditor::actRippleDeleteSelectionExecute);
  bind("actAddAnimation", &TEditor::actAddAnimationExecute);
  bind("actDeleteAnimation", &TEditor::actDeleteAnimationExecute);
}

void TEditor::RefreshAfterTimeEdit() {
  if (IKPropertyPages* pages = PropertyPages()) pages->UpdateNameFrame();
  RepaintScene();
  RepaintTimeline();
}

// ---- split ----

void TEditor::SplitSelected(bool AFreeze) {
  if (RecorderWorking()) return;
  Stop();
  TKProject* p = ActiveProject;
  TKObject* o = SelectedOne(p);
  if (!o || !o->CanSplit() || (AFreeze && !IsClip(o))) return;
  const QString text = AFreeze ? QStringLiteral("Are you sure you want to Split (& Freeze) this object (%1)?")
                               : QStringLiteral("Are you sure you want to Split this object (%1)?");
  if (!Confirm(text.arg(o->ObjectName()), cmSplit)) return;
  p->History_Increment();
  p->SplitObject(o, AFreeze);
  p->UpdateTimeEnd();
  RefreshAfterTimeEdit();
}

void TEditor::ActSplitExecute() { SplitSelected(false); }

void TEditor::actSplitAndFreezeExecute() { SplitSelected(true); }

void TEditor::actSplitAllExecute() {
  Stop();
  TKProject* p = ActiveProject;
  if (!p || !p->CanSplitAll()) return;
  if (!Confirm(QStringLiteral("Are you sure you want to Split multiple objects?"), cmSplit)) return;
  p->History_Increment();
  p->SplitAllObjects();
  p->UpdateTimeEnd();
  RefreshAfterTimeEdit();
}

// ---- trims ----

void TEditor::TrimSelected(bool AEnd) {
  if (RecorderWorking()) return;
  Stop();
  TKProject* p = ActiveProject;
  TKObject* o = SelectedOne(p);
  if (!o || !(AEnd ? o->CanTrimEnd() : o->CanTrimFront())) return;
  const QString text = AEnd ? QStringLiteral("Are you sure you want to Trim End this object (%1)?")
                            : QStringLiteral("Are you sure you want to Trim Front this object (%1)?");
  if (!Confirm(text.arg(o->ObjectName()), cmTrim)) return;
  // the project records the trim as a step of its own
  p->TrimObject(o, AEnd);
  RefreshAfterTimeEdit();
}

void TEditor::actTrimFrontExecute() { TrimSelected(false); }

void TEditor::actTrimEndExecute() { TrimSelected(true); }

void TEditor::TrimActiveProject(bool AEnd) {
  Stop();
  TKProject* p = ActiveProject;
  if (!p || !(AEnd ? p->CanTrimEndAll() : p->CanTrimFrontAll())) return;
  const QString text = AEnd ? QStringLiteral("Are you sure you want to Trim End the project?")
                            : QStringLiteral("Are you sure you want to Trim Front the project?");
  if (!Confirm(text, cmTrim)) return;
  p->History_Increment();
  p->TrimProject(AEnd);
  p->UpdateTimeEnd();
  // what stays of the project now starts at 0
  if (!AEnd) PlayerProcedure(0);
  RefreshAfterTimeEdit();
}

void TEditor::actTrimFrontProjectExecute() { TrimActiveProject(false); }

void TEditor::actTrimEndProjectExecute() { TrimActiveProject(true); }

// ---- separate, timing ----

void TEditor::actSeparateExecute() {
  TKProject* p = ActiveProject;
  TKObject* o = SelectedOne(p);
  if (!IsClip(o) || o->AudioName().isEmpty() || RecorderWorking()) return;
  // the preview reads the clip's sound, which moves into an object of its own
  Stop();
  p->SeparateAudioVideo();
  RepaintScene();
  RepaintTimeline();
}

void TEditor::actTimingExecute() {
  if (RecorderWorking()) return;
  Stop();
  TKProject* p = ActiveProject;
  TKObject* o = SelectedOne(p);
  if (!o || p->HasMultiSelect() || !KTiming) return;
  if (!KTiming->Execute(o)) return;
  // the dialog's times are whole milliseconds; the end goes onto the frame grid
  o->SetTimeStartField(KTiming->TimeStart());
  o->SetTimeEnd(KTiming->TimeEnd());
  // the history keeps the state after a change: recorded once the times are set
  p->History_AddModify(o, undohtObject, undoIncrement);
  PlayerProcedure(o->TimeStart());
  o->LastIndexShowProperties = -1;
  ShowSelectedProperties();
}

// ---- the timeline range ----

void TEditor::actSelectionStartExecute() {
  if (!ActiveProject) return;
  Timeline->SelectionStart = Timeline->PlayHead;
  if (Timeline->SelectionEnd == -1) Timeline->SelectionEnd = ActiveProject->TimeEnd();
  RepaintTimeline();
}

void TEditor::actSelectionEndExecute() {
  if (!ActiveProject) return;
  Timeline->SelectionEnd = Timeline->PlayHead;
  if (Timeline->SelectionStart == -1) Timeline->SelectionStart = 0;
  RepaintTimeline();
}

void TEditor::actSelectionDeselectExecute() {
  Timeline->ClearSelection();
  RepaintTimeline();
}

void TEditor::DeleteTimelineSelection(bool ARipple) {
  TKProject* p = ActiveProject;
  if (!p || RecorderWorking()) return;
  Stop();
  // the rule of the command: a range of some length that the project can be split at
  if (!ActionManager.Allowed(ActionManager.Find(QStringLiteral("actDeleteSelection")))) return;
  const QString text = ARipple ? QStringLiteral("Are you sure you want to Ripple Delete the Timeline Selection?")
                               : QStringLiteral("Are you sure you want to Delete the Timeline Selection?");
  if (!Confirm(text, cmDelete)) return;
  p->DeleteSelection(ARipple);
  // the ripple form puts the playhead at the range's start; without it the project's position
  // went there alone and comes back to the playhead
  if (!ARipple) SetPlayHead(Timeline->PlayHead);
  if (IKPropertyPages* pages = PropertyPages()) pages->UpdateNameFrame();
  Timeline->ClearSelection();
  RepaintScene();
  RepaintTimeline();
}

void TEditor::actDeleteSelectionExecute() { DeleteTimelineSelection(false); }

void TEditor::actRippleDeleteSelectionExecute() { DeleteTimelineSelection(true); }

// ---- keyframes ----

void TEditor::actAddAnimationExecute() {
  TKProject* p = ActiveProject;
  TKObject* o = SelectedOne(p);
  if (!o || !o->CanAddTransformation()) return;
  Stop();
  o->AddNewTransformation(Timeline->PlayHead - o->TimeStart());
  p->History_AddInsertDelete(o, undoAddAnimation, undoIncrement);
  // the scene, the panel and the timeline show the new keyframe
  SetPlayHead(Timeline->PlayHead);
}

void TEditor::actDeleteAnimationExecute() {
  TKProject* p = ActiveProject;
  TKObject* o = SelectedOne(p);
  if (!o || !o->InAnimation()) return;
  if (!Confirm(QStringLiteral("Are you sure you want to Delete the animation?"), cmDelete)) return;
  o->DeleteCurrentTransformation();
  RepaintScene();
  RepaintTimeline();
  if (IKPropertyPages* pages = PropertyPages()) pages->UpdateNameFrame();
  p->History_AddInsertDelete(o, undoDeleteAnimation, undoIncrement);
}
