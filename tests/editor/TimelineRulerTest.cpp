// The ruler's labels stay whole where the playhead's marker stands on them.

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
