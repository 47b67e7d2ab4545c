// The playhead and preview playback of the main window: the playhead snapped to the timeline's
// frames, the time label, playing the project on the preview clock with its sound, the frame-rate
// menu and the mute button, and the timeline control's callbacks.
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKMath.h"
#include "foundation/UKSettings.h"
#include "foundation/UKServer.h"
#include "foundation/UKTimeTexts.h"
#include "media/UTimelinePlayer.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "uikit/UKIcons.h"

namespace {

// Runs AClick when the watched widget is clicked with the left button.
class TKClickFilter final : public QObject {
public:
  TKClickFilter(QObject* AParent, std::function<void()> AClick) : QObject(AParent), FClick(std::move(AClick)) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton && FClick)
      FClick();
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  std::function<void()> FClick;
};

}  // namespace

void TEditor::RepaintTimeline() { Timeline->update(); }

void TEditor::CreatePlayback() {
  Player = std::make_unique<TTimelinePlayer>([this](int V) { PlayerProcedure(V); }, [this](int V) { PlayerEndPlay(V); });
  TimerEndPlay->setSingleShot(false);
  connect(TimerEndPlay, &QTimer::timeout, this, &TEditor::TimerEndPlayTimer);

  pmPlay = new QMenu(this);
  pmPlay->setObjectName(QStringLiteral("pmPlay"));
  auto* rates = new QActionGroup(pmPlay);
  rates->setExclusive(true);
  for (int rate : {30, 25, 20, 10, 5, 1}) {
    QAction* item = pmPlay->addAction(QStringLiteral("%1 fps").arg(rate));
    item->setCheckable(true);
    item->setProperty("Tag", rate);
    item->setChecked(rate == 30);
    rates->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { pmPlayClick(item); });
  }
  TKGlyphButton* play = panelPlayer->btnPlay;
  play->setMenu(pmPlay);
  play->setPopupMode(QToolButton::MenuButtonPopup);
  // The frame-rate arrow in a strip of its own beside the glyph, in the button's look (the
  // style's own strip is an opaque box over the glyph).
  play->setStyleSheet(QStringLiteral(
      "QToolButton#btnPlay { padding-right: 12px; }"
      "QToolButton#btnPlay::menu-button { border: none; background: transparent; width: 12px; }"
      "QToolButton#btnPlay::menu-button:hover { background-color: #2E405A; border-radius: 3px; }"));
  connect(panelPlayer->btnMuteSound, &QToolButton::toggled, this, [this] { btnMuteSoundClick(); });
  panelPlayer->ltime->installEventFilter(new TKClickFilter(panelPlayer->ltime, [this] { ltimeClick(); }));

  Timeline->VisibleArea = panelTimeline;
  Timeline->OnSetPlayHead = [this](int T) { SetPlayHead(T); };
  Timeline->OnSelectObject = [this](TKObject* O, bool U) { SetSelectedObject(O, U); };
  Timeline->OnMouseOverObject = [this](TKObject* O) { SetMouseOverObject(O); };
  Timeline->OnStop = [this] { Stop(); };
  Timeline->OnPlayerRunning = [this] { return PlayerRunning(); };
  Timeline->OnUpdateMAXTimelineHScrollbar = [this] { UpdateMAXTimelineHScrollbar(); };
  Timeline->OnUpdateLabelTime = [this] { UpdateLabelTime(); };
  Timeline->OnUpdateNameFrame = [] {
    if (IKPropertyPages* pages = PropertyPages()) pages->UpdateNameFrame();
  };
  // the bars and outlines of the objects read the timeline's view and the player's state
  if (Editor == this) {
    EditorView.Timeline = Timeline->View();
    EditorView.PlayerRunning = [this] { return PlayerRunning(); };
    EditorView.RepaintTimeline = [this] { RepaintTimeline(); };
  }
}

bool TEditor::PlayerRunning() const { return Player && Player->Running(); }

bool TEditor::SoundMuted() const { return panelPlayer->btnMuteSound->isChecked(); }

void TEditor::SetPlayHead(int ATime) {
  if (!ActiveProject) return;
  const int F = Timeline->FramePS > 0 ? Timeline->FramePS : 30;
  const int64_t frames = Round((ATime % 1000) / (1000.0 / F)) + int64_t(F) * (ATime / 1000);
  const int t = int(std::clamp<int64_t>(Round(double(frames) * (1000.0 / F)), INT32_MIN, INT32_MAX));
  ActiveProject->SetTimePosition(t);
  ActiveProject->InterfaceOptions.Timeline_PlayHead = t;
  RepaintScene();
  Timeline->PlayHead = t;
  const bool running = PlayerRunning();
  if (!running) ShowSelectedProperties();
  RepaintTimeline();
  if (running && !SoundMuted() && !VoiceOverRecording()) ActiveProject->PlayAudio();
  UpdateLabelTime();
}

int TEditor::GetPlayHead() const { return Timeline->PlayHead; }

void TEditor::UpdateLabelTime() {
  const int end = ActiveProject ? ActiveProject->TimeEnd() : 0;
  const int head = ActiveProject ? Timeline->PlayHead : 0;
  panelPlayer->ltime->SetCaption(FormatTimeFrames(head) + QStringLiteral(" / ") + FormatTimeFrames(end));
  panelPlayer->panelPlayerResize();
}

void TEditor::Play() {
  if (!ActiveProject || !Player || PlayerRunning()) return;
  const int head = Timeline->PlayHead;
  // the microphone must not pick the project's own sound up
  if (!SoundMuted() && !VoiceOverRecording()) ActiveProject->PrepareAudioToPlay(head);
  ActiveProject->StartPlay = head;
  ActiveProject->StopPlay = ActiveProject->TimeEnd();
  TKGlyphButton* play = panelPlayer->btnPlay;
  if (!play->property("PlayHint").isValid()) play->setProperty("PlayHint", play->toolTip());
  panelPlayer->SetPlayGlyph(giStop, play->GlyphColor, 255);
  play->setToolTip(QString());
  int rate = 30;
  for (QAction* item : pmPlay->actions())
    if (item->isChecked()) {
      const int tag = item->property("Tag").toInt();
      if (tag >= 1 && tag <= 30) rate = tag;
    }
  Player->Play(head, ActiveProject->TimeEnd(), head, false, rate);
  RepaintTimeline();
}

void TEditor::PlayerProcedure(int Value) {
  const int before = Timeline->StartTime;
  SetPlayHead(Value);
  Timeline->SetPlayHeadVisible();
  if (Timeline->StartTime == before) return;
  QScrollBar* bar = panelTimeline->sbhtimeline;
  SetTag(bar, 1);
  bar->setValue(int(Round(double(Timeline->StartTime) * Timeline->FramePS / 1000)));
  SetTag(bar, 0);
}

void TEditor::PlayerEndPlay(int Value) {
  SetPlayHead(Value);
  // the clock cannot be stopped from its own callback
  TimerEndPlay->start();
}

void TEditor::TimerEndPlayTimer() {
  TimerEndPlay->stop();
  Stop();
}

void TEditor::Stop() {
  // an end that is still pending must not stop a later playback
  TimerEndPlay->stop();
  if (!PlayerRunning()) return;
  SaveLastStep(Settings, nullptr, QStringLiteral("Editor_Stop"));
  TKGlyphButton* play = panelPlayer->btnPlay;
  panelPlayer->SetPlayGlyph(giPlay, play->GlyphColor, 50);
  play->setToolTip(play->property("PlayHint").toString());
  Player->Stop();
  if (ActiveProject) {
    ActiveProject->StopAudio();
    ActiveProject->StopPlay = Timeline->PlayHead;
    StopMic();
  }
  // The panel stood still while the clock ran: it shows the keyframe under the playhead again,
  // so that an edit goes where the scene shows it.
  ShowSelectedProperties();
  RepaintScene();
  RepaintTimeline();
  SaveLastStep(Settings, nullptr, QStringLiteral("Editor_StopEnd"));
}

void TEditor::ltimeClick() {
  const int before = Timeline->StartTime;
  Timeline->SetPlayHeadVisible();
  if (Timeline->StartTime != before) {
    QScrollBar* bar = panelTimeline->sbhtimeline;
    SetTag(bar, 1);
    bar->setValue(int(Round(double(Timeline->StartTime) * Timeline->FramePS / 1000)));
    SetTag(bar, 0);
  }
  RepaintTimeline();
}

void TEditor::pmPlayClick(QAction* Sender) {
  Stop();
  if (!Sender) return;
  for (QAction* item : pmPlay->actions()) item->setChecked(item == Sender);
}

void TEditor::btnMuteSoundClick() {
  TKGlyphButton* mute = panelPlayer->btnMuteSound;
  mute->SetGlyphIndex(mute->isChecked() ? giMuted : giSound);
}
