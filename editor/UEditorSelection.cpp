// Selection, hover, the easing menu and the captions of the active project.
#include <QMenu>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKMessageBox.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKTimeline.h"
#include "model/UKEditorHooks.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "model/UKProjectCaptions.h"
#include "uikit/UKEaseMenu.h"

// Keeps one selection and one hovered object for the active project and passes each change on to
// the scene, the timeline and the property pages. The hooks installed here let model code reach
// the same methods, so a selection made by the project and one made in the window take the same
// path. Menu actions then work on whatever that path left selected.
void TEditor::RepaintScene() { Scene->Repaint(); }

void TEditor::ShowSelectedProperties() {
  if (IKPropertyPages* pages = PropertyPages()) pages->ShowSelectedProperties();
}

// With nothing selected, SelectedObject is the project itself rather than null, while the
// selection tool gets null. A null AObject therefore means deselect.
void TEditor::SetSelectedObject(TKObject* AObject, bool AUnSelect) {
  if (!ActiveProject) {
    Scene->SelectionTool->SetObject(nullptr);
    return;
  }
  // An object the project no longer holds counts as a deselection, so a stale pointer is not
  // stored.
  if (AObject && !ActiveProject->IsLiveObject(AObject)) AObject = nullptr;
  Scene->SelectionTool->SetObject(AObject);
  TKObject* before = ActiveProject->SelectedObject;
  ActiveProject->SelectedObject = AObject ? AObject : ActiveProject;
  bool cleared = false;
  if (AUnSelect) cleared = ActiveProject->UnSelectAll();
  // Selecting the same object again repaints nothing unless UnSelectAll reports that it cleared
  // something.
  if (before != ActiveProject->SelectedObject || cleared) {
    RepaintScene();
    ShowSelectedProperties();
    // the bars show the selection too
    RepaintTimeline();
  }
  // Marked last, because UnSelectAll above may have taken the mark from this object as well.
  ActiveProject->SelectedObject->SetMultiSelect(true);
}

// The lambdas capture this window, so the hooks must not be called once it is destroyed.
void TEditor::InstallEditorHooks() {
  // Each acts only for the project the window shows; another project does the plain part itself.
  EditorHooks.SetSelectedObject = [this](TKProject* AProject, TKObject* AObject, bool AUnSelect) {
    if (!AProject || AProject != ActiveProject) return false;
    SetSelectedObject(AObject, AUnSelect);
    return true;
  };
  EditorHooks.SetPlayHead = [this](TKProject* AProject, int32_t ATime) {
    if (!AProject || AProject != ActiveProject) return false;
    SetPlayHead(ATime);
    return true;
  };
  EditorHooks.TimeEndChanged = [this](TKProject* AProject) {
    if (!AProject || AProject != ActiveProject) return;
    UpdateMAXTimelineHScrollbar();
    UpdateCaption();
    UpdateLabelTime();
  };
  // On false, AStart and AEnd are left as the caller set them.
  EditorHooks.TimelineSelection = [this](TKProject* AProject, int32_t& AStart, int32_t& AEnd) {
    if (!AProject || AProject != ActiveProject) return false;
    AStart = Timeline->SelectionStart;
    AEnd = Timeline->SelectionEnd;
    return true;
  };
  EditorHooks.AddSceneHelperLine = [this](float AX, float AY, float BX, float BY, float ASnapX, float ASnapY,
                                          bool ASelected) {
    Scene->AddNewHelperLine(AX, AY, BX, BY, ASnapX, ASnapY, ASelected);
  };
  EditorHooks.AddTimelineHelperLine = [this](int32_t ATime) { Timeline->AddNewHelperLine(ATime); };
  // The objects' own media dialog, and the panel's frames of a kind before its first object.
  EditorView.OpenPictureDialog = [this](const QString& AFilter) { return OpenMediaFile(AFilter); };
  EditorView.EnsurePropertyFrames = [](TKObjectType AObjectType) {
    if (IKPropertyPages* pages = PropertyPages()) pages->EnsurePropertyFrames(AObjectType);
  };
  // The projects' caption import and export.
  CaptionHooks.StopPlayback = [this] { Stop(); };
  CaptionHooks.Repaint = [this] {
    RepaintScene();
    RepaintTimeline();
  };
  CaptionHooks.ShowExportSummary = [this](const QString& AFileName) {
    IKExporter* exporter = Exporter();
    if (!exporter) return;
    ShowClientInActiveEffect();
    exporter->ShowSummary(AFileName, {});
    HideClientInActiveEffect();
  };
}

void TEditor::SetMouseOverObject(TKObject* AObject) {
  // Mouse moves within one object end here, without a repaint.
  if (!ActiveProject || ActiveProject->MouseOverObject == AObject) return;
  ActiveProject->MouseOverObject = AObject;
  RepaintScene();
  RepaintTimeline();
}

void TEditor::Linear1Click(QAction* Sender) {
  if (!ActiveProject || !Sender) return;
  TKObject* o = ActiveProject->SelectedObject;
  // The project standing in for an empty selection has no ease to set, nor does an object outside
  // an animation.
  if (!o || o == ActiveProject || !o->InAnimation()) return;
  const int tag = Sender->property("Tag").toInt();
  SetCheckMenuItemAnimation(tag);
  o->SetCurrentTransformationEase(tag);
  // Recorded after the new ease is in place.
  ActiveProject->History_AddModify(o, undoAnimationEase, undoIncrement);
}

void TEditor::SetCheckMenuItemAnimation(int Value) { CheckEaseMenu(pmEase, Value); }

void TEditor::DeleteCaptions() {
  if (!ActiveProject) return;
  // Playback stops before the question, so it stays stopped even when the answer is no.
  Stop();
  // Without a message box nobody can confirm, and nothing is deleted.
  if (!KMessageBox || KMessageBox->Execute(QStringLiteral("Are you sure you want to Delete all captions?"), MB_YESNO,
                                           MB_ICONEXCLAMATION, cmDelete) != mrYes)
    return;
  // Deselected while the caption still exists, so neither SelectedObject nor the selection tool is
  // left pointing at it; a selected object of another type stays selected.
  if (ActiveProject->SelectedObject && ActiveProject->SelectedObject->ObjectType() == otCaption)
    SetSelectedObject(nullptr, true);
  ActiveProject->DeleteCaptions();
  // no reference to a deleted caption may stay behind
  ActiveProject->MouseOverObject = nullptr;
  RepaintScene();
}
