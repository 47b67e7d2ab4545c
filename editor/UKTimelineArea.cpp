/*
 * Builds the timeline panel and lays its parts out by hand. The constructor creates the host, the
 * control and the four bars with their starting ranges, then runs the layout once; Resize runs it
 * again later. No bar is connected to the control here, so moving one has no effect until other
 * code listens to it.
 */
#include "editor/UKTimelineArea.h"

#include <QScrollBar>

#include "editor/UKTimeline.h"
#include "foundation/UKScreen.h"

TKTimelineArea::TKTimelineArea(QWidget* AParent) : TKPanel(AParent) {
  setObjectName(QStringLiteral("panelTimeline"));
  FrameSides = 0;
  FillColor = clBtnFace;
  resize(600, 220);
  pTimeline = new QWidget(this);
  pTimeline->setObjectName(QStringLiteral("pTimeline"));
  Timeline = new TKTimeline(pTimeline);
  sbhtimeline = new QScrollBar(Qt::Horizontal, this);
  sbhtimeline->setObjectName(QStringLiteral("sbhtimeline"));
  sbhtimeline->setRange(0, 100000);
  sbhtimeline->setPageStep(30);
  sbVtimeline = new QScrollBar(Qt::Vertical, this);
  sbVtimeline->setObjectName(QStringLiteral("sbVtimeline"));
  sbVtimeline->setRange(0, 160);
  sbVtimeline->setPageStep(30);
  edZoomTimeline = new TKTrackBar(this, Qt::Horizontal);
  edZoomTimeline->setObjectName(QStringLiteral("edZoomTimeline"));
  // Position 4 equals the control's starting PixelPF, so bar and control agree before the first
  // move; position 0 is the coarse mode.
  edZoomTimeline->setRange(0, 10);
  edZoomTimeline->SetValue(4);
  edZoomTimeline->setToolTip(QStringLiteral("Timeline Zoom"));
  edZoomTimeline->resize(ScalePPI(120), ScalePPI(18));
  edZoomTrack = new TKTrackBar(this, Qt::Vertical);
  edZoomTrack->setObjectName(QStringLiteral("edZoomTrack"));
  edZoomTrack->setRange(20, 50);
  edZoomTrack->SetValue(28);
  edZoomTrack->setToolTip(QStringLiteral("Track Height"));
  edZoomTrack->resize(ScalePPI(18), ScalePPI(80));
  panelTimelineResize();
}

void TKTimelineArea::panelTimelineResize() {
  if (!Timeline) return;
  const int w = width(), h = height();
  // The taller of the two bottom bars sets the height of the strip they share.
  const int vw = sbVtimeline->sizeHint().width(),
            hh = std::max(sbhtimeline->sizeHint().height(), edZoomTimeline->height());
  // the control is as tall as all its tracks; it scrolls them itself
  pTimeline->setGeometry(0, 0, std::max(0, w - vw),
                         (Timeline->TrackHeight + Timeline->TrackSpace) * Timeline->NrTracks + Timeline->TopSpace);
  // With the control's defaults at 96 DPI the host is (28 + 2) * 20 + 30 = 630 pixels high,
  // whatever the panel's height.
  Timeline->setGeometry(pTimeline->rect());
  edZoomTimeline->setGeometry(0, h - hh, edZoomTimeline->width(), hh);
  sbhtimeline->setGeometry(edZoomTimeline->width(), h - hh, std::max(0, w - vw - edZoomTimeline->width()), hh);
  // Reads the y just given to the zoom bar, as the next line reads the scroll bar's; placed
  // earlier, both would follow the previous layout.
  edZoomTrack->move(0, edZoomTimeline->y() - edZoomTrack->height());
  sbVtimeline->setGeometry(w - vw, 0, vw, std::max(0, sbhtimeline->y()));
  // the bars lie over the control's host
  for (QWidget* bar : {static_cast<QWidget*>(edZoomTimeline), static_cast<QWidget*>(edZoomTrack),
                       static_cast<QWidget*>(sbhtimeline), static_cast<QWidget*>(sbVtimeline)})
    bar->raise();
}
