// The main window's action table: which member runs each command, and the update rules that
// enable and check the commands, family by family (each family named after its update handler).
#include <QMenu>
#include <algorithm>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKClipboard.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "properties/UKPropPlacement.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKWidgets.h"

bool TEditor::RecorderWorking() const {
  // without a recorder panel there is no recorder session
  return RecorderPanel() && RecorderPanel()->Working();
}

void TEditor::BindActionHandlers() {
  auto bind = [this](const char* AName, void (TEditor::*AHandler)()) {
    ActionManager.SetExecute(QLatin1String(AName), [this, AHandler] { (this->*AHandler)(); });
  };
  // File, and the start page's item buttons
  BindFileHandlers();
  // Projects: one per tab slot
  for (int i = 1; i <= MaxProjects; ++i) {
    QAction* a =
        ActionManager.Find(i == 1 ? QStringLiteral("actClickProject") : QStringLiteral("actClickProject%1").arg(i));
    ActionManager.SetExecute(a->objectName(), [this, i] { actClickProjectExecute(i); });
  }
  // Edit
  bind("actUndo", &TEditor::actUndoExecute);
  bind("actRedo", &TEditor::actRedoExecute);
  bind("actCut", &TEditor::actCutExecute);
  bind("actCopy", &TEditor::actCopyExecute);
  bind("actPaste", &TEditor::actPasteExecute);
  bind("actDelete", &TEditor::actDeleteExecute);
  bind("actSelectAll", &TEditor::actSelectAllExecute);
  bind("actCopyProperties", &TEditor::actCopyPropertiesExecute);
  bind("actPasteProperties", &TEditor::actPastePropertiesExecute);
  bind("actPreferences", &TEditor::actPreferencesExecute);
  // Insert (Screen Recording and Voice-Over record: they come with the recording commands)
  bind("actAddImage", &TEditor::actAddImageExecute);
  bind("actAddVideo", &TEditor::actAddVideoExecute);
  bind("actAddAudio", &TEditor::actAddAudioExecute);
  bind("actAddShape", &TEditor::actAddShapeExecute);
  bind("actAddText", &TEditor::actAddTextExecute);
  bind("actAddSketch", &TEditor::actAddSketchExecute);
  bind("actaddKeystroke", &TEditor::actaddKeystrokeExecute);
  bind("actaddBlur", &TEditor::actaddBlurExecute);
  bind("actAddZoomArea", &TEditor::actAddZoomAreaExecute);
  bind("actaddTransition", &TEditor::actaddTransitionExecute);
  bind("actAddTTS", &TEditor::actAddTTSExecute);
  bind("actAddVideoAction", &TEditor::actAddVideoActionExecute);
  bind("actAddClosedCaption", &TEditor::actAddClosedCaptionExecute);
  // Import Captions, Export Captions
  BindCaptionHandlers();
  // Help
  bind("actOnlineHelp", &TEditor::actOnlineHelpExecute);
  bind("acthowto", &TEditor::acthowtoExecute);
  bind("actAbout", &TEditor::actAboutExecute);
  bind("actLiveChat", &TEditor::actLiveChatExecute);
  // Recording and export
  BindRecordExportHandlers();
  // Alignment, nudge and arrangement
  BindAlignHandlers();
  // The timeline editing, alignment, recording, export, playback, navigation and view commands
  // join with their handlers; their update rules below are in place already.
  BindEditingHandlers();
  BindNavigationHandlers();
}

void TEditor::SetActionUpdates() {
  auto set = [this](std::initializer_list<const char*> ANames, std::function<bool()> AEnabled,
                    std::function<bool()> AChecked = {}) {
    QStringList names;
    for (const char* n : ANames) names << QLatin1String(n);
    ActionManager.SetUpdate(names, std::move(AEnabled), std::move(AChecked));
  };
  // The gates the rules share.
  auto P = [this] { return ActiveProject != nullptr; };
  auto W = [this] { return !RecorderWorking(); };
  auto F = [this] { return FreeSlot() != 0; };
  auto Selected = [this]() -> TKObject* {
    if (!ActiveProject) return nullptr;
    TKObject* o = ActiveProject->SelectedObject;
    return o && o != ActiveProject ? o : nullptr;
  };
  auto S = [=] { return Selected() != nullptr; };
  auto M = [this] { return ActiveProject && ActiveProject->HasMultiSelect(); };
  auto R = [this] { return Timeline->SelectionStart >= 0 && Timeline->SelectionEnd >= 0; };
  auto placeable = [=] {
    TKObject* o = Selected();
    if (!o) return false;
    auto* placement = dynamic_cast<TKPropPlacement*>(o->GetProperty(ptPlacement, true));
    return placement && !placement->Locked();
  };
  auto kindIs = [=](std::initializer_list<TKObjectType> AKinds) {
    TKObject* o = Selected();
    return o && std::find(AKinds.begin(), AKinds.end(), o->ObjectType()) != AKinds.end();
  };
  auto arrange = [this](bool AUp) {
    int pos = 0, total = 0;
    ActiveProject->HelperArrange(pos, total);
    return AUp ? pos < total : pos > 1;
  };
  auto head = [this] { return Timeline->PlayHead; };

  // Services that a later part of the program brings: until they are installed the commands that
  // need them are disabled, so that nothing looks usable while it does nothing.
  auto Rec = [] { return RecorderSession() != nullptr; };
  auto Speech = [] { return SpokenTextDialog() != nullptr; };

  // actNewUpdate
  set({"actNewProject", "actOpenProject"}, [=] { return F() && W(); });
  set({"actNewSR"}, [=] { return F() && W() && Rec(); });
  set({"actNewVideo"}, Rec);
  set({"actOpenRecent"}, [=, this] { return F() && W() && !OpenRecentMenu->actions().isEmpty(); });
  // actSaveProjectUpdate
  set({"actSaveProject", "actSaveAs", "actClose", "actCloseAll"}, [=] { return P() && W(); });
  // actUndoUpdate, actRedoUpdate
  set({"actUndo"}, [=, this] { return P() && ActiveProject->History_CanUndo(); });
  set({"actRedo"}, [=, this] { return P() && ActiveProject->History_CanRedo(); });
  // actCopyUpdate
  set({"actCopy", "actCut", "actDelete"}, [=] { return P() && (S() || M()) && W(); });
  // actPasteUpdate
  set({"actPaste"}, [=] { return P() && !AppClipboard.Objects.isEmpty(); });
  // actSelectAllUpdate
  set({"actSelectAll"}, [=, this] { return P() && ActiveProject->HasObjectToSelectAll() && W(); });
  // actTimingUpdate
  set({"actTiming"}, [=] { return P() && S() && !M() && W(); });
  // actCopyPropertiesUpdate, actPastePropertiesUpdate
  set({"actCopyProperties"}, [=] { return P() && S(); });
  set({"actPasteProperties"}, [=] { return P() && S() && bool(AppClipboard.PropList); });
  // actMoveUpdate
  set({"actMove", "actMoveLeft", "actMoveRight", "actMoveUp", "actMoveDown"},
      [=] { return P() && (placeable() || M()) && W(); });
  // actAlignUpdate
  set({"actAlign", "actAlignLeft", "actAlignCenter", "actAlignRight", "actAlignTop", "actAlignMiddle",
       "actAlignBotttom"},
      [=] { return P() && (placeable() || M()); });
  set({"actAlignToSelection"}, [=] { return P() && !placeable() && M(); });
  // actArrangeUpdate
  set({"actBringToFront", "actBringForward"}, [=] { return P() && S() && arrange(true); });
  set({"actSendBackward", "actSendToBack"}, [=] { return P() && S() && arrange(false); });
  set({"actArrange"}, [=] { return P() && S() && (arrange(true) || arrange(false)); });
  // actAddAnimationUpdate, actDeleteAnimationUpdate
  set({"actAddAnimation"}, [=] { return S() && Selected()->CanAddTransformation(); });
  set({"actDeleteAnimation", "actSetAnimationEasing"}, [=] { return S() && Selected()->InAnimation(); });
  // actSeparateUpdate
  set({"actSeparate"},
      [=] { return kindIs({otVideo, otScreenRecorder}) && !Selected()->AudioName().isEmpty() && W(); });
  // ActSplitUpdate, actSplitAndFreezeUpdate, actSplitAllUpdate
  set({"ActSplit"}, [=] { return S() && Selected()->CanSplit() && W(); });
  set({"actSplitAndFreeze"}, [=] { return kindIs({otVideo, otScreenRecorder}) && Selected()->CanSplit() && W(); });
  set({"actSplitAll"}, [=, this] { return P() && ActiveProject->CanSplitAll(); });
  // actTrimUpdate and its items
  set({"actTrim"}, P);
  set({"actTrimFront"}, [=] { return S() && Selected()->CanTrimFront() && W(); });
  set({"actTrimEnd"}, [=] { return S() && Selected()->CanTrimEnd() && W(); });
  set({"actTrimFrontProject"}, [=, this] { return P() && ActiveProject->CanTrimFrontAll(); });
  set({"actTrimEndProject"}, [=, this] { return P() && ActiveProject->CanTrimEndAll(); });
  // actSelectionStartUpdate
  set({"actSelectionStart"}, [=, this] {
    const int h = head();
    // the playhead snaps to a frame and may stand just past the project's end
    return P() && h < ActiveProject->TimeEnd() && h != Timeline->SelectionStart && h != Timeline->SelectionEnd;
  });
  set({"actSelectionEnd"}, [=, this] {
    const int h = head();
    return P() && h != 0 && h != Timeline->SelectionStart && h != Timeline->SelectionEnd;
  });
  set({"actSelectionDeselect"}, [=] { return P() && R(); });
  // actDeleteSelectionUpdate: the project can be split at both ends of the range (a range of no
  // length holds nothing to delete)
  set({"actDeleteSelection", "actRippleDeleteSelection"}, [=, this] {
    if (!P() || !R() || Timeline->SelectionStart == Timeline->SelectionEnd) return false;
    TKProject* p = ActiveProject;
    p->SetTimePosition(Timeline->SelectionStart);
    bool can = p->CanSplitAll();
    if (can) {
      p->SetTimePosition(Timeline->SelectionEnd);
      can = p->CanSplitAll();
    }
    p->SetTimePosition(head());
    return can;
  });
  // actGoToFirstFrameUpdate
  set({"actGoToFirstFrame", "actGoToPreviousFrame"}, [=] { return P() && head() != 0; });
  set({"actGoToNextFrame", "actGoToLastFrame", "actPlay"},
      [=, this] { return P() && head() < ActiveProject->TimeEnd(); });
  // actPlaySelectionUpdate, actReplayUpdate
  set({"actPlaySelection"}, [=, this] { return P() && R() && !PlayerRunning(); });
  set({"actReplay"}, [=, this] { return P() && ActiveProject->StartPlay < ActiveProject->StopPlay && !PlayerRunning(); });
  // actMuteSoundUpdate
  set({"actMuteSound"}, P, [this] { return panelPlayer->btnMuteSound->isChecked(); });
  // the canvas zoom and the timeline zoom
  set({"actCanvasZoomIn"}, [=, this] { return P() && W() && panelPlayer->EdZoom->Value() < panelPlayer->EdZoom->MaxValue(); });
  set({"actCanvasZoomout"},
      [=, this] { return P() && W() && panelPlayer->EdZoom->Value() > panelPlayer->EdZoom->MinValue(); });
  set({"actCanvasZoom100"}, [=, this] { return P() && W() && panelPlayer->EdZoom->Value() != 100; });
  set({"actTimelineZoomIn"}, [=, this] {
    const TKTrackBar* bar = panelTimeline->edZoomTimeline;
    return P() && W() && bar->Value() < bar->maximum();
  });
  set({"actTimelineZoomOut"}, [=, this] {
    const TKTrackBar* bar = panelTimeline->edZoomTimeline;
    return P() && W() && bar->Value() > bar->minimum();
  });
  // actGroupedPropertiesUpdate, actFloatingInspectorUpdate
  set({"actGroupedProperties", "actFloatingInspector"}, P);
  // actExportUpdate
  set({"actExport", "actExportFrame"}, [=] { return P() && W(); });
  set({"actExportSelection"}, [=] { return P() && W() && R(); });
  // actAddShapeUpdate: the whole Insert category
  set({"actAddImage", "actAddVideo", "actAddAudio", "actAddShape", "actAddText", "actAddSketch", "actaddKeystroke",
       "actaddBlur", "actAddZoomArea", "actaddTransition", "actAddMicRecord", "actAddVideoAction",
       "actAddClosedCaption", "actImportCaptions", "actExportCaptions"},
      P);
  set({"actaddScreenRecording"}, [=] { return P() && Rec(); });
  set({"actAddTTS"}, [=] { return P() && Speech(); });
  // the maker's pages exist only where a site is set
  set({"actOnlineHelp", "acthowto"}, [this] { return FWebSite; });

  ActionManager.OnUpdated = [this] {
    // the easing menu shows the ease of the animation under the playhead
    if (ActionManager.Find(QStringLiteral("actSetAnimationEasing"))->isEnabled())
      SetCheckMenuItemAnimation(ActiveProject->SelectedObject->GetCurrentTransformationEase());
    // the timeline tools are the timeline's menu
    bool any = false;
    if (ActiveProject)
      for (const QAction* a : pmPlayHead->actions()) any = any || (!a->isSeparator() && a->isVisible() && a->isEnabled());
    panelPlayer->btnTimelineTools->setEnabled(any);
  };
}
