// The playhead and the timeline's view values of the main window: the playhead snapped to the
// timeline's frames, the time label, and the timeline's scroll range, scroll position and zoom.
#include <QScrollBar>
#include <algorithm>
#include <cstdint>

#include "editor/UEditor.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKMath.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKProject.h"

void TEditor::RepaintTimeline() { Timeline->update(); }

void TEditor::Stop() {}

void TEditor::SetPlayHead(int ATime) {
  if (!ActiveProject) return;
  const int F = Timeline->FramePS > 0 ? Timeline->FramePS : 30;
  const int64_t frames = Round((ATime % 1000) / (1000.0 / F)) + int64_t(F) * (ATime / 1000);
  const int t = int(std::clamp<int64_t>(Round(double(frames) * (1000.0 / F)), INT32_MIN, INT32_MAX));
  ActiveProject->SetTimePosition(t);
  ActiveProject->InterfaceOptions.Timeline_PlayHead = t;
  RepaintScene();
  Timeline->PlayHead = t;
  ShowSelectedProperties();
  RepaintTimeline();
  UpdateLabelTime();
}

int TEditor::GetPlayHead() const { return Timeline->PlayHead; }

void TEditor::UpdateLabelTime() {
  const int end = ActiveProject ? ActiveProject->TimeEnd() : 0;
  const int head = ActiveProject ? Timeline->PlayHead : 0;
  panelPlayer->ltime->SetCaption(FormatTimeFrames(head) + QStringLiteral(" / ") + FormatTimeFrames(end));
  panelPlayer->panelPlayerResize();
}

void TEditor::UpdateMAXTimelineHScrollbar() {
  if (!ActiveProject) return;
  const int64_t frames = Round((double(ActiveProject->TimeEnd()) + 10000) * Timeline->FramePS / 1000);
  panelTimeline->sbhtimeline->setMaximum(int(std::clamp<int64_t>(frames, 0, INT32_MAX)));
}

void TEditor::sbhtimelineScroll() {
  QScrollBar* bar = panelTimeline->sbhtimeline;
  if (TagOf(bar) > 0) return;
  Timeline->StartTime = int(Round(double(bar->value()) * 1000 / Timeline->FramePS));
  RepaintTimeline();
}

void TEditor::edZoomTimelineChange() {
  const int v = panelTimeline->edZoomTimeline->Value();
  Timeline->PixelPF = std::max(0, v);
  Timeline->PixelPS = v <= 0 ? 1 : v * Timeline->FramePS;
  RepaintTimeline();
}
