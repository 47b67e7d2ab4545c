// The Playback and View commands and the player bar's buttons: play and stop, play the timeline
// range, replay, mute, the frame steps and jumps, canvas and timeline zoom, and the grouped layout
// of the property pages. Playback itself and the zoom controls are the main window's.
#include <QApplication>
#include <QGuiApplication>
#include <algorithm>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKMath.h"
#include "foundation/UKSettings.h"
#include "media/UTimelinePlayer.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

namespace {

TKObject* SelectedOne(const TKProject* AProject) {
  if (!AProject) return nullptr;
  TKObject* o = AProject->SelectedObject;
  return o && o != AProject ? o : nullptr;
}

bool ShiftHeld(Qt::KeyboardModifiers AShift) { return AShift.testFlag(Qt::ShiftModifier); }

// Space must not also press the button that has the focus.
void TakeFocusOffButton(QWidget* ATimeLabel) {
  QWidget* focused = QApplication::focusWidget();
  if (focused && QLatin1String(focused->metaObject()->className()).contains(QLatin1String("Button")))
    ATimeLabel->setFocus();
}

}  // namespace

void TEditor::BindNavigationHandlers() {
  auto bind = [this](const char* AName, void (TEditor::*AHandler)()) {
    ActionManager.SetExecute(QLatin1String(AName), [this, AHandler] { (this->*AHandler)(); });
  };
  // these read the keys held when the command runs (Shift+click on the player's buttons)
  auto bindShift = [this](const char* AName, void (TEditor::*AHandler)(Qt::KeyboardModifiers)) {
    ActionManager.SetExecute(QLatin1String(AName),
                             [this, AHandler] { (this->*AHandler)(QGuiApplication::keyboardModifiers()); });
  };
  bindShift("actPlay", &TEditor::actPlayExecute);
  bind("actPlaySelection", &TEditor::actPlaySelectionExecute);
  bind("actReplay", &TEditor::actReplayExecute);
  bind("actMuteSound", &TEditor::actMuteSoundExecute);
  bindShift("actGoToFirstFrame", &TEditor::actGoToFirstFrameExecute);
  bindShift("actGoToPreviousFrame", &TEditor::actGoToPreviousFrameExecute);
  bindShift("actGoToNextFrame", &TEditor::actGoToNextFrameExecute);
  bindShift("actGoToLastFrame", &TEditor::actGoToLastFrameExecute);
  bind("actCanvasZoomIn", &TEditor::actCanvasZoomInExecute);
  bind("actCanvasZoomout", &TEditor::actCanvasZoomoutExecute);
  bind("actCanvasZoom100", &TEditor::actCanvasZoom100Execute);
  bind("actTimelineZoomIn", &TEditor::actTimelineZoomInExecute);
  bind("actTimelineZoomOut", &TEditor::actTimelineZoomOutExecute);
  bind("actGroupedProperties", &TEditor::actGroupedPropertiesExecute);
  bind("actFloatingInspector", &TEditor::actFloatingInspectorExecute);
}

// ---- play ----

void TEditor::actPlayExecute(Qt::KeyboardModifiers AShift) {
  TKProject* p = ActiveProject;
  if (!p || Timeline->PlayHead >= p->TimeEnd() || RecorderWorking()) return;
  if (ShiftHeld(AShift) && Timeline->SelectionStart >= 0 && Timeline->SelectionEnd > 0) {
    actPlaySelectionExecute();
    return;
  }
  TakeFocusOffButton(panelPlayer->ltime);
  if (panelPlayer->btnPlay->GlyphIndex() == giPlay)
    Play();
  else
    Stop();
}

void TEditor::ShowPlayingButton() {
  TKGlyphButton* play = panelPlayer->btnPlay;
  if (!play->property("PlayHint").isValid()) play->setProperty("PlayHint", play->toolTip());
  play->SetGlyphIndex(giStop);
  play->setToolTip(QString());
}

void TEditor::actPlaySelectionExecute() {
  TKProject* p = ActiveProject;
  if (!p || !Player || Timeline->SelectionStart < 0 || Timeline->SelectionEnd < 0 || PlayerRunning() ||
      RecorderWorking())
    return;
  const int a = std::min(Timeline->SelectionStart, Timeline->SelectionEnd);
  const int b = std::max(Timeline->SelectionStart, Timeline->SelectionEnd);
  // the microphone must not pick the project's own sound up
  if (!SoundMuted() && !VoiceOverRecording()) p->PrepareAudioToPlay(a);
  ShowPlayingButton();
  p->StartPlay = a;
  p->StopPlay = b;
  TakeFocusOffButton(panelPlayer->ltime);
  Player->Play(a, b, Timeline->PlayHead, false, Timeline->FramePS);
  RepaintTimeline();
}

void TEditor::actReplayExecute() {
  TKProject* p = ActiveProject;
  if (!p || !Player || p->StartPlay >= p->StopPlay || PlayerRunning() || RecorderWorking()) return;
  if (!SoundMuted() && !VoiceOverRecording()) p->PrepareAudioToPlay(p->StartPlay);
  ShowPlayingButton();
  Player->Play(p->StartPlay, p->StopPlay, Timeline->PlayHead, false, Timeline->FramePS);
  RepaintTimeline();
}

void TEditor::actMuteSoundExecute() {
  if (!ActiveProject) return;
  // The command's check follows the mute button and has just turned over; so has the button when
  // its own click runs the command, and then the two agree already.
  const bool muted = ActionManager.Find(QStringLiteral("actMuteSound"))->isChecked();
  TKGlyphButton* mute = panelPlayer->btnMuteSound;
  if (mute->isChecked() != muted) mute->setChecked(muted);
  btnMuteSoundClick();
}

// ---- frame steps and jumps ----

void TEditor::actGoToFirstFrameExecute(Qt::KeyboardModifiers AShift) {
  Stop();
  if (RecorderWorking() || !ActiveProject) return;
  if (!ShiftHeld(AShift)) {
    PlayerProcedure(0);
  } else if (TKObject* o = SelectedOne(ActiveProject)) {
    PlayerProcedure(o->TimeStart());
  }
}

void TEditor::actGoToLastFrameExecute(Qt::KeyboardModifiers AShift) {
  Stop();
  if (RecorderWorking() || !ActiveProject) return;
  if (!ShiftHeld(AShift)) {
    PlayerProcedure(ActiveProject->TimeEnd());
  } else if (TKObject* o = SelectedOne(ActiveProject)) {
    PlayerProcedure(o->TimeEnd());
  }
}

void TEditor::actGoToNextFrameExecute(Qt::KeyboardModifiers AShift) {
  Stop();
  TKProject* p = ActiveProject;
  if (!p) return;
  if (ShiftHeld(AShift)) {
    if (TKObject* o = p->GetNextObject()) {
      const int start = o->TimeStart();
      // the selection goes and the view comes back as the project keeps it
      SetActiveProject(p);
      PlayerProcedure(start);
    }
  } else if (Timeline->PlayHead < p->TimeEnd()) {
    const int F = Timeline->FramePS > 0 ? Timeline->FramePS : 30;
    PlayerProcedure(Timeline->PlayHead + 1000 / F);
  }
}

void TEditor::actGoToPreviousFrameExecute(Qt::KeyboardModifiers AShift) {
  Stop();
  TKProject* p = ActiveProject;
  if (!p) return;
  if (ShiftHeld(AShift)) {
    if (TKObject* o = p->GetPreviousObject()) {
      const int start = o->TimeStart();
      SetActiveProject(p);
      PlayerProcedure(start);
    }
  } else if (Timeline->PlayHead > 0) {
    const int F = Timeline->FramePS > 0 ? Timeline->FramePS : 30;
    PlayerProcedure(Timeline->PlayHead - 1000 / F);
  }
}

// ---- zoom ----

void TEditor::SetCanvasZoomAsUser(int AValue) {
  // marked as the user's, so that the zoom edit hands it on; the edit keeps it within its bounds
  TKSpinEdit* edit = panelPlayer->EdZoom->KEdit();
  edit->Modified = true;
  edit->setValue(AValue);
  edit->Modified = false;
}

void TEditor::actCanvasZoomInExecute() {
  if (!ActiveProject || RecorderWorking()) return;
  SetCanvasZoomAsUser(int(Trunc(panelPlayer->EdZoom->Value() / 10)) * 10 + 10);
}

void TEditor::actCanvasZoomoutExecute() {
  if (!ActiveProject || RecorderWorking()) return;
  SetCanvasZoomAsUser(int(Trunc(panelPlayer->EdZoom->Value() / 10)) * 10 - 10);
}

void TEditor::actCanvasZoom100Execute() {
  if (!ActiveProject || RecorderWorking()) return;
  SetCanvasZoomAsUser(100);
}

void TEditor::actTimelineZoomInExecute() {
  if (!ActiveProject || RecorderWorking()) return;
  TKTrackBar* bar = panelTimeline->edZoomTimeline;
  bar->SetValue(bar->Value() + 1);
}

void TEditor::actTimelineZoomOutExecute() {
  if (!ActiveProject || RecorderWorking()) return;
  TKTrackBar* bar = panelTimeline->edZoomTimeline;
  bar->SetValue(bar->Value() - 1);
}

// ---- the property pages ----

void TEditor::actGroupedPropertiesExecute() {
  TKProject* p = ActiveProject;
  if (!p) return;
  Settings.PropertiesLayout = Settings.PropertiesLayout == 0 ? 1 : 0;
  const int layout = Settings.PropertiesLayout;
  ActionManager.Find(QStringLiteral("actGroupedProperties"))->setChecked(layout == 1);
  if (IKPropertyPages* pages = PropertyPages()) pages->LayoutPropertyFrames(layout, otBase);
  if (TKObject* o = p->SelectedObject) {
    o->LastIndexShowProperties = -1;
    ShowSelectedProperties();
  }
}

void TEditor::actFloatingInspectorExecute() {
  // the inspector stays docked; the item keeps the state read at start
  ActionManager.Find(QStringLiteral("actFloatingInspector"))->setChecked(Settings.FloatingInspector);
}
