// Canvas zoom, timeline zoom and scrolling: the fitting zoom, the scene panel's size, the zoom edit
// and the window's refit, the wheel over the scene and the timeline, the scroll range and the end
// of the helper lines after a keyboard move, and a sound's wave at each timeline zoom.
#include <QScrollArea>
#include <QStyle>
#include <QWheelEvent>
#include <cmath>

#include "TimelineFixture.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "media/UAudioWaveForm.h"
#include "media/UMFApi.h"
#include "objects/UKAudio.h"
#include "tests/media/AudioFixtures.h"
#include "uikit/KGPEditEx.h"

namespace {

class TZoomTest : public TTimelineTest {
protected:
  void SetUp() override {
    TTimelineTest::SetUp();
    sb = editor->sbScene->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  // A scene area with AW × AH pixels available for the canvas.
  void Area(int AW, int AH) { editor->sbScene->resize(AW + sb + 4, AH + sb + 4); }
  int sb = 0;
};

TEST_F(TZoomTest, ComputeDesignScaleFitsByTenths) {
  Area(1000, 600);
  struct TCase {
    int W, H;
    float Scale;
  } cases[] = {{1920, 1080, 0.5f}, {800, 500, 1},      {1000, 600, 1},      {2000, 600, 0.5f}, {1001, 600, 0.9f},
               {1000, 601, 0.9f},  {20000, 1080, 0.1f}, {200000, 100, 0.1f}, {0, 100, 1},       {-5, 100, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
    EXPECT_FLOAT_EQ(editor->ComputeDesignScale(c.W, c.H), c.Scale);
  }
  // no room at all: full size
  editor->sbScene->resize(10, 10);
  EXPECT_FLOAT_EQ(editor->ComputeDesignScale(1920, 1080), 1);
}

TEST_F(TZoomTest, ScenePanelScrollsOnlyWhereTheCanvasDoesNotFit) {
  Area(1000, 600);
  const QSize box = editor->sbScene->size();
  struct TCase {
    const char* Name;
    int W, H;
    float Scale, Repaired;
    QSize Panel;
  } cases[] = {
      {"fits", 1280, 720, 0.5f, 0.5f, box},
      {"too wide", 1280, 400, 1, 1, {1284, box.height()}},
      {"too wide and too tall", 1280, 720, 1, 1, {1284, 724}},
      {"zoom 0 is repaired", 640, 360, 0, 1, box},
      {"negative zoom", 640, 360, -1, 1, box},
      {"zoom above 2", 640, 360, 2.5f, 1, box},
      {"no number", 640, 360, NAN, 1, box},
      {"beyond 10000 pixels", 20000, 10, 1, 1, {100, box.height()}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    project->SetProjectSize(c.W, c.H);
    project->InterfaceOptions.DesignScale = c.Scale;
    editor->SetPSceneSize();
    EXPECT_FLOAT_EQ(project->InterfaceOptions.DesignScale, c.Repaired);
    EXPECT_EQ(editor->pScene->size(), c.Panel);
  }
}

TEST_F(TZoomTest, NeitherTheUsersZoomNorTheWindowsRefitMarksModified) {
  project->SetModified(false);
  editor->resize(1100, 760);
  QCoreApplication::processEvents();
  editor->resize(1300, 820);
  QCoreApplication::processEvents();
  EXPECT_FALSE(project->Modified());
  // the wheel steps by tens, as if typed, within 10 to 200
  TKGPEditEx* zoom = editor->panelPlayer->EdZoom;
  struct TCase {
    double From;
    bool Down;
    double To;
  } cases[] = {{125, true, 110}, {10, true, 10}, {100, false, 110}, {200, false, 200}, {15, false, 20}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << (c.Down ? " down" : " up"));
    zoom->Animate = false;
    zoom->SetValue(c.From);
    editor->SceneMouseWheel(c.Down, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(zoom->Value(), c.To);
    EXPECT_FLOAT_EQ(project->InterfaceOptions.DesignScale, float(c.To / 100));
  }
  // the zoom is a view setting the file keeps along, no edit of the project
  EXPECT_FALSE(project->Modified());
  // a real wheel notch over the scene reaches the same rule and goes no further
  zoom->SetValue(100);
  QWheelEvent e(QPointF(10, 10), editor->Scene->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(editor->Scene, &e);
  EXPECT_DOUBLE_EQ(zoom->Value(), 90);
  // with Shift the scene scrolls sideways
  project->SetProjectSize(4000, 3000);
  project->InterfaceOptions.DesignScale = 1;
  editor->SetPSceneSize();
  QCoreApplication::processEvents();
  QScrollBar* h = editor->sbScene->horizontalScrollBar();
  const int x = h->value();
  editor->SceneMouseWheel(true, Qt::ShiftModifier);
  EXPECT_EQ(h->value(), x + 8);
}

TEST_F(TZoomTest, TimelineWheelZoomsScrollsAndSizesTracks) {
  TKTimelineArea* area = editor->panelTimeline;
  struct TCase {
    const char* Name;
    bool Down;
    Qt::KeyboardModifiers Keys;
  } cases[] = {{"shift: zoom out", true, Qt::ShiftModifier},
               {"ctrl: lower tracks", true, Qt::ControlModifier},
               {"none: scroll down", true, Qt::NoModifier},
               {"shift and ctrl: later", true, Qt::ShiftModifier | Qt::ControlModifier}};
  for (const TCase& c : cases) editor->TimelineMouseWheel(c.Down, c.Keys);
  EXPECT_EQ(tl->PixelPF, 3);
  EXPECT_EQ(tl->PixelPS, 90);
  EXPECT_EQ(tl->TrackHeight, 27);
  EXPECT_EQ(area->sbVtimeline->value(), 8);
  EXPECT_FLOAT_EQ(tl->StartY, 8);
  EXPECT_EQ(area->sbhtimeline->value(), 8);
  EXPECT_EQ(tl->StartTime, 267);
  // the horizontal bar moved by the program is left alone
  SetTag(area->sbhtimeline, 1);
  editor->TimelineMouseWheel(true, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(area->sbhtimeline->value(), 8);
  SetTag(area->sbhtimeline, 0);
  // the zoom's ends
  for (auto [value, pps] : {std::pair{0, 1}, std::pair{10, 300}, std::pair{1, 30}}) {
    area->edZoomTimeline->SetValue(value);
    EXPECT_EQ(tl->PixelPS, pps) << value;
  }
  // the track height at 144 DPI, and the vertical range from it
  SetScreenPPI(144);
  area->edZoomTrack->SetValue(40);
  EXPECT_EQ(tl->TrackHeight, 60);
  EXPECT_EQ(area->sbVtimeline->maximum(),
            std::max(area->sbVtimeline->pageStep(), 21 * (60 + 2) + tl->TopSpace - area->height()));
  SetScreenPPI(96);
}

TEST_F(TZoomTest, ScrollRangeFollowsTheProjectEnd) {
  Bar(0, 60000, 0);
  project->SetTimeEnd(60000);
  editor->UpdateMAXTimelineHScrollbar();
  EXPECT_EQ(editor->panelTimeline->sbhtimeline->maximum(), 2100);
  editor->panelTimeline->sbhtimeline->setValue(300);
  EXPECT_EQ(tl->StartTime, 10000);
  editor->panelTimeline->sbVtimeline->setValue(20);
  EXPECT_FLOAT_EQ(tl->StartY, 20);
}

TEST_F(TZoomTest, KeyboardMoveGuidesEndWithTheTimer) {
  editor->Scene->AddNewHelperLine(0, 0, 10, 10, 0, 0, true);
  editor->TimerMove->start();
  editor->TimerMoveTimer();
  EXPECT_TRUE(editor->Scene->HelperLines.empty());
  EXPECT_FALSE(editor->TimerMove->isActive());
}

}  // namespace

// A sound's wave is drawn at the zoom the timeline shows: at every zoom of the track bar, the raised
// part of the wave of a steady tone ends where its bar ends (60 peaks a second), not where the
// default zoom would put it.
TEST_F(TZoomTest, ASoundsWaveFollowsTheTimelineZoom) {
  LoadMediaFoundation();
  ASSERT_TRUE(MFAvailable);
  const QString wav = Home->File("tone.wav");
  ASSERT_TRUE(audio::WriteWav(wav, 44100, 2, false, 44100 * 3, audio::Tone(440, 44100, 8000)));
  auto* sound = dynamic_cast<TKAudio*>(project->AddAudio(wav));
  ASSERT_TRUE(sound);
  // the peaks are read on a thread of their own, in order: the tone's last ones are there
  ASSERT_TRUE(WaitFor([&] {
    QCoreApplication::processEvents();
    const TAudioWaveForm* w = sound->Sound().WaveForm();
    return w && w->Count() >= 180 && w->Value(w->Count() - 1) > 0;
  }));
  for (const int zoom : {1, 2, 4, 8, 0}) {
    SCOPED_TRACE(zoom);
    editor->panelTimeline->edZoomTimeline->SetValue(zoom);
    ASSERT_EQ(tl->PixelPF, zoom);
    tl->RenderToImage();
    const ID2D1PathGeometry& wave = sound->WaveFormGeometry();
    ASSERT_TRUE(wave);
    const D2D1_RECT_F bar = sound->rectTimeline;
    // the points raised above the baseline (the bar's bottom less 3)
    const QPainterPath& path = wave->FillPath();
    double first = 1e9, last = -1e9;
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      if (e.y >= bar.bottom - 4) continue;
      first = std::min(first, e.x);
      last = std::max(last, e.x);
    }
    EXPECT_NEAR(first, bar.left + 1, 0.01);
    // the tone sounds to its end, so its wave does too (at 8 px a frame it once stopped 10 px short);
    // at the coarse zoom the 3 s bar is 3 px wide and its peaks fall within a pixel or two of it
    EXPECT_NEAR(last, bar.right - 1, zoom == 0 ? 2.5 : 1.5) << "bar " << bar.left << " to " << bar.right;
  }
}
