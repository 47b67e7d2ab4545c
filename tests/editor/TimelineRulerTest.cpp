// The ruler's labels: whole where the playhead's marker stands on them, and at every zoom.

#include "TimelineFixture.h"

using TTimelineRulerTest = TTimelineTest;

TEST_F(TTimelineRulerTest, ThePlayheadsMarkerHidesNoLabel) {
  // A new project: the playhead rests at 0 on the label "0s". The label's first glyph lies under
  // the marker; white text shows there over the marker's blue.
  for (const int at : {0, 1000}) {
    SCOPED_TRACE(at);
    editor->SetPlayHead(at);
    const QImage img = Layout();
    const int x0 = int(tl->TimeToX(at)) + 1, labelH = 10;
    int light = 0;
    for (int y = 0; y < labelH; ++y)
      for (int x = x0; x < x0 + tl->PlayheadWidth / 2; ++x) {
        const QRgb c = img.pixel(x, y);
        light += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
      }
    EXPECT_GT(light, 0);
  }
  Shot("timeline-ruler");
}

// At every zoom of the track bar, the outermost included, and scrolled to any frame of a one-hour
// project, the ruler labels its ticks, and no two labels run into each other.
TEST_F(TTimelineRulerTest, EveryZoomLabelsTheRulerWithoutOverlap) {
  Bar(0, 3600000);
  editor->SetPlayHead(0);
  const int labelH = 10, widest = 48;
  for (const int zoom : {0, 1, 2, 4, 10}) {
    for (const int start : {0, 1234567, 3599000}) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", view from " << start << " ms");
      editor->panelTimeline->edZoomTimeline->SetValue(zoom);
      ASSERT_EQ(tl->PixelPF, zoom);
      tl->StartTime = start;
      const QImage img = Layout();
      // the labels' white glyphs, as runs of columns; a label's glyphs lie closer than 6 px
      std::vector<std::pair<int, int>> runs;
      for (int x = tl->LeftSpace; x < img.width(); ++x) {
        bool lit = false;
        for (int y = 0; y < labelH && !lit; ++y) {
          const QRgb c = img.pixel(x, y);
          lit = qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
        }
        if (!lit) continue;
        if (!runs.empty() && x - runs.back().second < 6)
          runs.back().second = x;
        else
          runs.emplace_back(x, x);
      }
      EXPECT_GE(runs.size(), 2u);
      // the longest label ("60m59s") is about 42 px wide: a wider run is two labels run together
      for (const auto& [left, right] : runs) EXPECT_LE(right - left, widest) << "the label at x " << left;
    }
  }
  editor->panelTimeline->edZoomTimeline->SetValue(0);
  tl->StartTime = 1234567;
  Layout();
  Shot("timeline-ruler-outermost");
}
