#pragma once
// The timeline area under the player bar: the timeline control's host with the two scroll bars,
// the timeline zoom (pixels per frame) at its bottom-left corner and the track height bar above it.

#include "uikit/UKWidgets.h"

class QScrollBar;
class TKTimeline;
class TKTrackBar;

class TKTimelineArea : public TKPanel {
  Q_OBJECT
public:
  explicit TKTimelineArea(QWidget* AParent = nullptr);

  QWidget* pTimeline;
  TKTimeline* Timeline;
  QScrollBar* sbhtimeline;  // in frames
  QScrollBar* sbVtimeline;  // in pixels
  TKTrackBar* edZoomTimeline;
  TKTrackBar* edZoomTrack;

  void panelTimelineResize();
  void Resize() override { panelTimelineResize(); }
};
