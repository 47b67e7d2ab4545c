// Canvas zoom, timeline zoom and scrolling of the main window: the zoom that fits a project, the
// scene panel's size, the zoom edit, the timeline's zoom bars and scroll bars, the mouse wheel over
// the scene and the timeline, and the end of the helper lines after a keyboard move.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "editor/UEditor.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "model/UKProject.h"
#include "uikit/KGPEditEx.h"

namespace {

// The system's scroll-bar thickness (both directions).
int ScrollBarSize(const QWidget* AWidget) { return AWidget->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// Hands each wheel notch over AWatched to AWheel (down = towards the user) and takes the event.
class TKWheelFilter final : public QObject {
public:
  TKWheelFilter(QObject* AParent, std::function<void(bool, Qt::KeyboardModifiers)> AWheel)
      : QObject(AParent), FWheel(std::move(AWheel)) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() != QEvent::Wheel) return QObject::eventFilter(AWatched, AEvent);
    auto* e = static_cast<QWheelEvent*>(AEvent);
    const int dy = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (dy != 0) FWheel(dy < 0, e->modifiers());
    e->accept();
    return true;
  }

private:
  std::function<void(bool, Qt::KeyboardModifiers)> FWheel;
};

// Moves a scroll bar by ADelta (its scroll handler follows).
void Nudge(QScrollBar* ABar, int ADelta) { ABar->setValue(ABar->value() + ADelta); }

}  // namespace

void TEditor::CreateZoom() {
  connect(panelTimeline->sbhtimeline, &QScrollBar::valueChanged, this, [this] { sbhtimelineScroll(); });
  connect(panelTimeline->sbVtimeline, &QScrollBar::valueChanged, this, [this] { sbVtimelineScroll(); });
  connect(panelTimeline->edZoomTimeline, &TKTrackBar::Change, this, [this] { edZoomTimelineChange(); });
  connect(panelTimeline->edZoomTrack, &TKTrackBar::Change, this, [this] { edZoomTrackChange(); });
  panelPlayer->EdZoom->OnChange = [this](QObject*) { EdZoomChange(); };
  Scene->installEventFilter(new TKWheelFilter(Scene, [this](bool D, Qt::KeyboardModifiers M) { SceneMouseWheel(D, M); }));
  Timeline->installEventFilter(
      new TKWheelFilter(Timeline, [this](bool D, Qt::KeyboardModifiers M) { TimelineMouseWheel(D, M); }));
  connect(TimerMove, &QTimer::timeout, this, qOverload<>(&TEditor::TimerMoveTimer));
}

float TEditor::ComputeDesignScale(int AProjWidth, int AProjHeight) const {
  if (AProjWidth <= 0 || AProjHeight <= 0) return 1;
  const int sb = ScrollBarSize(sbScene);
  const int aw = sbScene->width() - sb - 4, ah = sbScene->height() - sb - 4;
  if (aw <= 0 || ah <= 0) return 1;
  const double fx = AProjWidth > aw ? double(aw) / AProjWidth : 1;
  const double fy = AProjHeight > ah ? double(ah) / AProjHeight : 1;
  double r = std::min(fx, fy);
  if (r > 0.01 && r < 1) r = double(Trunc(r * 10)) / 10;
  // A project that needs less than a tenth is shown at the smallest zoom the edit offers, not
  // at full size.
  return float(std::max(r, 0.1));
}

void TEditor::SetPSceneSize() {
  if (!ActiveProject) return;
  int32_t w = 0, h = 0;
  ActiveProject->GetProjectSize(w, h);
  float& scale = ActiveProject->InterfaceOptions.DesignScale;
  // NaN fails both comparisons and is repaired too
  if (!(scale >= 0.1f && scale <= 2)) scale = 1;
  int sw = int(std::clamp<int64_t>(Round(double(w) * scale) + 4, INT32_MIN, INT32_MAX));
  int sh = int(std::clamp<int64_t>(Round(double(h) * scale) + 4, INT32_MIN, INT32_MAX));
  const int W = sbScene->width(), H = sbScene->height(), sb = ScrollBarSize(sbScene);
  const bool fitsW = sw <= W - sb, fitsH = sh <= H - sb;
  // only the direction that does not fit scrolls
  if (fitsW) sw = W;
  if (fitsH) sh = H;
  if (sw > 10000 || sw <= 0) sw = 100;
  if (sh > 10000 || sh <= 0) sh = 100;
  pScene->resize(sw, sh);
}

void TEditor::EdZoomChange() {
  if (!ActiveProject) return;
  // The zoom is kept in the file as a view setting, like the timeline's zoom and playhead: it goes
  // along when the project is saved but is no edit of the project, so it does not mark it modified.
  ActiveProject->InterfaceOptions.DesignScale = float(panelPlayer->EdZoom->Value() / 100);
  SetPSceneSize();
  RepaintScene();
}

void TEditor::edZoomTimelineChange() {
  const int v = panelTimeline->edZoomTimeline->Value();
  Timeline->PixelPF = std::max(0, v);
  Timeline->PixelPS = v <= 0 ? 1 : v * Timeline->FramePS;
  RepaintTimeline();
}

void TEditor::edZoomTrackChange() {
  Timeline->TrackHeight = std::max(1, MulDiv(panelTimeline->edZoomTrack->Value(), ScreenPPI(), 96));
  panelTimeline->panelTimelineResize();
  QScrollBar* bar = panelTimeline->sbVtimeline;
  const int tracks = (Timeline->NrTracks + 1) * (Timeline->TrackHeight + Timeline->TrackSpace) + Timeline->TopSpace;
  bar->setMaximum(std::max(bar->pageStep(), tracks - panelTimeline->height()));
  if (bar->value() > bar->maximum()) bar->setValue(bar->maximum());
  RepaintTimeline();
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

void TEditor::sbVtimelineScroll() {
  QScrollBar* bar = panelTimeline->sbVtimeline;
  if (TagOf(bar) > 0) return;
  Timeline->StartY = float(bar->value());
  RepaintTimeline();
}

void TEditor::SceneMouseWheel(bool ADown, Qt::KeyboardModifiers AShift) {
  if (!ActiveProject) return;
  const int step = ADown ? 8 : -8;
  if (AShift.testFlag(Qt::ShiftModifier)) {
    Nudge(sbScene->horizontalScrollBar(), step);
  } else if (AShift.testFlag(Qt::ControlModifier)) {
    Nudge(sbScene->verticalScrollBar(), step);
  } else {
    // as if typed: the edit clamps the value to its range and reports the change
    TKGPEditEx* zoom = panelPlayer->EdZoom;
    const int v = int(Trunc(zoom->Value() / 10)) * 10 + (ADown ? -10 : 10);
    zoom->KEdit()->setValue(v);
    zoom->KEdit()->Modified = true;
    zoom->EditKeyDown(Qt::Key_Return);
  }
}

void TEditor::TimelineMouseWheel(bool ADown, Qt::KeyboardModifiers AShift) {
  if (!ActiveProject) return;
  const bool shift = AShift.testFlag(Qt::ShiftModifier), ctrl = AShift.testFlag(Qt::ControlModifier);
  const int step = ADown ? 8 : -8;
  if (shift && ctrl) {
    QScrollBar* bar = panelTimeline->sbhtimeline;
    if (TagOf(bar) > 0) return;
    Nudge(bar, step);
    Timeline->StartTime = int(Round(double(bar->value()) * 1000 / Timeline->FramePS));
  } else if (shift) {
    TKTrackBar* zoom = panelTimeline->edZoomTimeline;
    zoom->SetValue(zoom->Value() + (ADown ? -1 : 1));
  } else if (ctrl) {
    TKTrackBar* zoom = panelTimeline->edZoomTrack;
    zoom->SetValue(zoom->Value() + (ADown ? -1 : 1));
  } else {
    QScrollBar* bar = panelTimeline->sbVtimeline;
    Nudge(bar, step);
    Timeline->StartY = float(bar->value());
  }
  RepaintTimeline();
}

void TEditor::TimerMoveTimer() { TimerMoveTimer(QApplication::queryKeyboardModifiers()); }

void TEditor::TimerMoveTimer(Qt::KeyboardModifiers AKeys) {
  // the keyboard move is still under way
  if (AKeys.testFlag(Qt::ControlModifier)) return;
  TimerMove->stop();
  if (!ActiveProject) return;
  Scene->ClearHelperLines();
  RepaintScene();
}
