// One 1280 × 720 project frame painted through TKProject::PaintOnVideo as an export frame is:
// 20 imported pictures (plain, and each with a border and a drop shadow), and 10 filled shapes
// with 10 texts. Three more frames put a zoom area (plain like the pictures: no border, no shadow)
// over the 20 pictures, or a transition object
// ("Custom In", with and without its blur and fade) in the middle of its span; they are measured
// against the plain frame of pictures in the same run, by the wall clock and by processor time.
// The peer draws the same content straight onto a QImage with QPainter, the floor of any
// compositing. Frames per second are reported as the "fps" counter; the summary after the runs
// gives ours against the peer with all threads and with one thread (for our kernels and for Qt's
// raster painter, on both sides), once both pictures are found
// to be the same. Its headline is the frame after an edit, with every object's bitmap made anew,
// as the peer makes its picture every time; the frame whose bitmaps were kept from the last one
// follows it. The frames with more in them are set against our own plain frame: their ratios
// are what the extra content costs, not a comparison with a peer. The heap is set up as the
// program's main() does (one heap for every thread); ORL_BENCH_THREAD_HEAPS=1 gives each thread
// its own, to measure what the setting costs.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>

#include "bench/BenchCheck.h"
#include "bench/paint/PaintScene.h"
#include "platform/FreeMemory.h"
#include "platform/d2d/D2DEffect.h"

namespace {

void RunOurs(benchmark::State& state, TPaintContent AContent) {
  TPaintScene f(AContent);
  int32_t t = 0;
  for (auto _ : state) {
    f.Frame(t);
    t = (t + 33) % 4000;
    benchmark::DoNotOptimize(f.Target->Image().constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void RunPeer(benchmark::State& state, TPaintContent AContent) {
  TPaintPeer peer(AContent);
  for (auto _ : state) {
    peer.Frame();
    benchmark::DoNotOptimize(peer.Target.constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ProjectFrame_Pictures(benchmark::State& state) { RunOurs(state, TPaintContent::Pictures); }
void BM_ProjectFrame_PicturesBordersAndShadows(benchmark::State& state) {
  RunOurs(state, TPaintContent::PicturesWithEffects);
}
void BM_ProjectFrame_ShapesAndTexts(benchmark::State& state) { RunOurs(state, TPaintContent::ShapesAndTexts); }
void BM_ProjectFrame_PicturesZoomArea(benchmark::State& state) { RunOurs(state, TPaintContent::PicturesZoomArea); }
void BM_ProjectFrame_PicturesTransition(benchmark::State& state) { RunOurs(state, TPaintContent::PicturesTransition); }
void BM_ProjectFrame_PicturesMoving(benchmark::State& state) { RunOurs(state, TPaintContent::PicturesMoving); }
void BM_Peer_QPainterPictures(benchmark::State& state) { RunPeer(state, TPaintContent::Pictures); }
void BM_Peer_QPainterShapesAndTexts(benchmark::State& state) { RunPeer(state, TPaintContent::ShapesAndTexts); }

BENCHMARK(BM_ProjectFrame_Pictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesBordersAndShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_ShapesAndTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesZoomArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesTransition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesMoving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterShapesAndTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Summary(const char* AName, TPaintContent AContent) {
  TPaintScene f(AContent);
  TPaintPeer peer(AContent);
  f.Frame(0);
  peer.Frame();
  if (!SamePicture(AName, f.Target->Image(), peer.Target, 30)) return false;
  auto ours = [&](int i) { f.Frame(int32_t(i * 33 % 4000)); };
  // Every object edited before each frame: each bitmap is made anew, as the peer makes its picture.
  auto edited = [&](int i) {
    for (const auto& object : f.Project->Objects) object->Changed();
    ours(i);
  };
  auto peerFrame = [&](int) { peer.Frame(); };
  const int threads = D2DKernelThreads();
  const double allEdited = PaintMsPer(40, edited), all = PaintMsPer(40, ours), floor = PaintMsPer(40, peerFrame);
  // QPainter too on one thread: its raster painter otherwise blends large pictures on Qt's pool.
  PaintSetThreads(1);
  const double oneEdited = PaintMsPer(40, edited), one = PaintMsPer(40, ours), floorOne = PaintMsPer(40, peerFrame);
  PaintSetThreads(0);
  std::printf("%s, every object edited before each frame: ours %.3f ms (%d threads), %.3f ms (one thread); "
              "QPainter %.3f ms, one thread %.3f ms; ratio %.2f, one thread %.2f; load %.2f\n",
              AName, allEdited, threads, oneEdited, floor, floorOne, allEdited / floor, oneEdited / floorOne,
              LoadAverage());
  std::printf("%s, the objects' bitmaps kept from the frame before (no edit): ours %.3f ms, one thread %.3f ms; "
              "ratio %.2f, one thread %.2f\n",
              AName, all, one, all / floor, one / floorOne);
  return true;
}

// A frame with more in it against the plain frame of pictures, measured side by side.
void SummaryAgainstPlain(const char* AName, TPaintContent AContent, double AGoal) {
  const TAgainstPlain r = PaintAgainstPlain(AContent);
  std::printf("%s: %.3f ms against the plain frame's %.3f ms (%d threads), ratio %.2f; one thread %.3f against %.3f ms, "
              "ratio %.2f; processor time with one thread %.3f against %.3f ms, ratio %.2f; every object edited, one "
              "thread, %.3f against %.3f ms, ratio %.2f; goal at most %.1f; load %.2f\n",
              AName, r.All, r.AllPlain, r.Threads, r.All / r.AllPlain, r.One, r.OnePlain, r.One / r.OnePlain, r.Cpu,
              r.CpuPlain, r.Cpu / r.CpuPlain, r.OneEdited, r.OnePlainEdited, r.OneEdited / r.OnePlainEdited, AGoal,
              LoadAverage());
}

}  // namespace

int main(int argc, char** argv) {
  // As the program does; ORL_BENCH_THREAD_HEAPS=1 leaves each thread its own heap, for the
  // comparison of the two.
  if (!qEnvironmentVariableIsSet("ORL_BENCH_THREAD_HEAPS")) ShareWorkerHeaps();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!Summary("20 pictures", TPaintContent::Pictures) || !Summary("10 shapes and 10 texts", TPaintContent::ShapesAndTexts))
    return 1;
  SummaryAgainstPlain("20 pictures under a zoom area", TPaintContent::PicturesZoomArea, 2);
  SummaryAgainstPlain("20 pictures in a transition", TPaintContent::PicturesTransition, 3);
  SummaryAgainstPlain("20 pictures in a transition that only moves them", TPaintContent::PicturesMoving, 3);
  return 0;
}
