// One repaint of a 1920 × 300 timeline (ruler, tracks, 100 named bars on 10 tracks, a range, guides,
// the playhead and the end), against the same track and bar rectangles filled with plain QPainter
// into an image of the same size. Painting runs on the main thread only; run it under
// taskset -c 0,1 (two cores) and taskset -c 0 (one). The goal is 60 repaints a second on two busy
// cores.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include "editor/UKTimeline.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"

namespace {

constexpr int W = 1920, H = 300, N = 100, Tracks = 10;

class TBenchBar : public TKObject {
public:
  explicit TBenchBar(TKProject* AProject) : TKObject(AProject, otShape) {}
};

struct TFixture {
  QTemporaryDir Home;
  std::unique_ptr<TKProject> Project;
  std::unique_ptr<TKTimeline> Timeline;
  TFixture() {
    qputenv("HOME", Home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", Home.path().toUtf8());
    RegisterObjectKinds();
    if (!GraphicsReady) InitializeGraphics();
    Settings.DefaultObjectDuration = 5;
    Project = std::make_unique<TKProject>();
    // ten bars of 1.5 s with gaps on each track, across the 16 s in view
    for (int i = 0; i < N; ++i) {
      auto bar = std::make_unique<TBenchBar>(Project.get());
      const int start = (i / Tracks) * 1600;
      bar->SetTimeStartField(start);
      bar->SetTimeEnd(start + 1500);
      bar->SetTrack(i % Tracks);
      bar->SetObjectName(QStringLiteral("Object %1").arg(i + 1));
      Project->Objects.push_back(std::move(bar));
    }
    Project->UpdateTimeEnd();
    Project->SelectedObject = Project->Objects[42].get();
    Timeline = std::make_unique<TKTimeline>(nullptr);
    Timeline->resize(W, H);
    Timeline->SetProject(Project.get());
    Timeline->PlayHead = 4000;
    Timeline->SelectionStart = 6000;
    Timeline->SelectionEnd = 9000;
    for (int t : {1500, 3100, 8000}) Timeline->AddNewHelperLine(t);
  }
};

void BM_TimelineRepaint(benchmark::State& state) {
  TFixture f;
  // the first paint loads the fonts and shapes the ruler's labels
  f.Timeline->RenderToImage();
  for (auto _ : state) benchmark::DoNotOptimize(f.Timeline->RenderToImage().constBits());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Peer_QPainterRectangles(benchmark::State& state) {
  TFixture f;
  f.Timeline->RenderToImage();  // the bars' rectangles, as painted
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  const TKTimeline& t = *f.Timeline;
  for (auto _ : state) {
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0x2B, 0x33, 0x3E));
    for (int i = 0; i < t.NrTracks; ++i)
      p.fillRect(QRectF(t.LeftSpace, (t.TrackHeight + t.TrackSpace) * i + t.TopSpace + t.TrackSpace, W - t.LeftSpace,
                        t.TrackHeight),
                 QColor(0x20, 0x26, 0x2F));
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& o : f.Project->Objects) {
      const D2D1_RECT_F& r = o->rectTimeline;
      p.setPen(Qt::gray);
      p.setBrush(QColor(0x3C, 0x41, 0x48));
      p.drawRoundedRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), 3, 3);
    }
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TimelineRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterRectangles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
