// One repaint of a 1920 × 300 timeline (ruler, tracks, 100 named bars on 10 tracks, a range, guides,
// the playhead and the end), against the same track and bar rectangles filled with plain QPainter
// into an image of the same size. Painting runs on the main thread only; run it under
// taskset -c 0,1 (two cores) and taskset -c 0 (one). The goal is 60 repaints a second on two busy
// cores. The same timeline at a device pixel ratio of 2 (a back buffer of 3840 × 600) should cost
// as much against its floor as at 1. The summary measures both ratios and both floors in rounds
// that take turns, so that each sees the same load, and prints the least and the median of the
// rounds with the machine's load.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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
  explicit TFixture(double ARatio = 1) {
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
    Timeline->SetPixelRatioForTest(ARatio);
    Timeline->resize(W, H);
    Timeline->SetProject(Project.get());
    Timeline->PlayHead = 4000;
    Timeline->SelectionStart = 6000;
    Timeline->SelectionEnd = 9000;
    for (int t : {1500, 3100, 8000}) Timeline->AddNewHelperLine(t);
  }
};

void BM_TimelineRepaint(benchmark::State& state) {
  TFixture f(double(state.range(0)));
  // the first paint loads the fonts and shapes the ruler's labels
  f.Timeline->RenderToImage();
  for (auto _ : state) benchmark::DoNotOptimize(f.Timeline->RenderToImage().constBits());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor at a pixel ratio: the same rectangles in an image of as many device pixels.
struct TPeer {
  QImage Img;
  const TFixture& F;
  TPeer(const TFixture& AFixture, double ARatio) : Img(int(W * ARatio), int(H * ARatio), QImage::Format_ARGB32_Premultiplied), F(AFixture) {
    Img.setDevicePixelRatio(ARatio);
  }
  void Paint() {
    QImage& img = Img;
    const TKTimeline& t = *F.Timeline;
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0x2B, 0x33, 0x3E));
    for (int i = 0; i < t.NrTracks; ++i)
      p.fillRect(QRectF(t.LeftSpace, (t.TrackHeight + t.TrackSpace) * i + t.TopSpace + t.TrackSpace, W - t.LeftSpace,
                        t.TrackHeight),
                 QColor(0x20, 0x26, 0x2F));
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& o : F.Project->Objects) {
      const D2D1_RECT_F& r = o->rectTimeline;
      p.setPen(Qt::gray);
      p.setBrush(QColor(0x3C, 0x41, 0x48));
      p.drawRoundedRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), 3, 3);
    }
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
};

void BM_Peer_QPainterRectangles(benchmark::State& state) {
  TFixture f;
  f.Timeline->RenderToImage();  // the bars' rectangles, as painted
  TPeer peer(f, double(state.range(0)));
  for (auto _ : state) peer.Paint();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TimelineRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterRectangles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds per call over AFrames calls.
template <class F>
double MsPer(int AFrames, F&& AFn) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < AFrames; ++i) AFn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / AFrames;
}

double Load() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

struct TSpread {
  double Min = 0, Median = 0;
};
TSpread SpreadOf(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return {AValues.front(), AValues[AValues.size() / 2]};
}

void Summary() {
  constexpr int kRounds = 15, kFrames = 20;
  TFixture one(1), two(2);
  one.Timeline->RenderToImage();
  two.Timeline->RenderToImage();
  TPeer peerOne(one, 1), peerTwo(two, 2);
  std::vector<double> ms[2], floor[2];
  for (int round = 0; round < kRounds; ++round) {
    ms[0].push_back(MsPer(kFrames, [&] { benchmark::DoNotOptimize(one.Timeline->RenderToImage().constBits()); }));
    floor[0].push_back(MsPer(kFrames, [&] { peerOne.Paint(); }));
    ms[1].push_back(MsPer(kFrames, [&] { benchmark::DoNotOptimize(two.Timeline->RenderToImage().constBits()); }));
    floor[1].push_back(MsPer(kFrames, [&] { peerTwo.Paint(); }));
  }
  std::printf("timeline %dx%d, %d rounds of %d repaints taking turns, least and median of the rounds:\n", W, H, kRounds,
              kFrames);
  for (int i = 0; i < 2; ++i) {
    const TSpread o = SpreadOf(ms[i]), f = SpreadOf(floor[i]);
    std::printf("  ratio %d: ours %.3f / %.3f ms (%.0f fps at the median), QPainter %.3f / %.3f ms; ours against "
                "the floor %.2fx at the median, %.2fx at the least\n",
                i + 1, o.Min, o.Median, 1000 / o.Median, f.Min, f.Median, o.Median / f.Median, o.Min / f.Min);
  }
  const TSpread o1 = SpreadOf(ms[0]), o2 = SpreadOf(ms[1]), f1 = SpreadOf(floor[0]), f2 = SpreadOf(floor[1]);
  std::printf("  ratio 2 against ratio 1 at the median: ours %.2f, the floor's %.2f (four times the pixels: the goal "
              "is the same cost against the floor at both ratios); load %.2f\n",
              o2.Median / o1.Median, f2.Median / f1.Median, Load());
  if (f2.Median < f1.Median)
    std::printf("  note: the floor at ratio 2 came out below the one at ratio 1, which paints a quarter of the pixels: "
                "the machine's load moved during the run\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Summary();
  return 0;
}
