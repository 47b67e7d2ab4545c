// One 1280 × 720 project frame painted through TKProject::PaintOnVideo as an export frame is:
// 20 imported pictures (plain, and each with a border and a drop shadow), and 10 filled shapes
// with 10 texts. Three more frames put a zoom area over the 20 pictures, or a transition object
// ("Custom In", with and without its blur and fade) in the middle of its span; they are measured
// against the plain frame of pictures in the same run, by the wall clock and by processor time.
// The peer draws the same content straight onto a QImage with QPainter, the floor of any
// compositing. Frames per second are reported as the "fps" counter; the summary after the runs
// gives ours against the peer with all threads and with one thread, once both pictures are found
// to be the same. The frames with more in them are set against our own plain frame: their ratios
// are what the extra content costs, not a comparison with a peer.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <cstdio>

#include "bench/BenchCheck.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropZoomSource.h"

namespace {

constexpr int W = 1280, H = 720, N = 20;

enum class TContent {
  Pictures,
  PicturesWithEffects,
  ShapesAndTexts,
  PicturesZoomArea,
  PicturesTransition,
  PicturesMoving
};

QImage Picture() {
  QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 200, y * 255 / 120, 128));
  return img;
}

D2D1_POINT_2F Cell(int i) { return {-520.f + float(i % 5) * 260, -270.f + float(i / 5) * 180}; }

struct TFixture {
  QTemporaryDir Home;
  std::unique_ptr<TKProject> Project;
  ID2D1Bitmap Target;

  explicit TFixture(TContent AContent) {
    qputenv("HOME", Home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", Home.path().toUtf8());
    RegisterObjectKinds();
    if (!GraphicsReady) InitializeGraphics();
    // The opacity, shadow and border effects of the property models are the program's own.
    static QString code;
    static const bool effects = RegisterCustomEffects(code);
    if (!effects) std::fprintf(stderr, "effects not registered: %s\n", qPrintable(code));
    SetUpTempRootFolder();
    Settings.DefaultObjectDuration = 5;
    Project = std::make_unique<TKProject>();
    Project->SetProjectSize(W, H);
    const QString file = Home.filePath(QStringLiteral("picture.png"));
    Picture().save(file, "png");
    for (int i = 0; i < N; ++i) {
      TKObject* object = nullptr;
      int w = 0, h = 0;
      if (AContent == TContent::ShapesAndTexts)
        object = i % 2 ? Project->AddText() : Project->AddShape();
      else
        object = Project->AddImage(file, w, h);
      if (!object) {
        std::fprintf(stderr, "the object could not be made\n");
        std::exit(1);
      }
      object->SetTimeStartField(0);
      object->SetTimeEnd(5000);
      // The frame itself, not the in and out transitions, is measured.
      object->TrIn()->SetChecked(false);
      object->TrOut()->SetChecked(false);
      auto* p = object->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
      p->SetPosition(Cell(i));
      p->SetSize({200, 120});
      // Borders and shadows only as the effects of the second frame of pictures.
      const bool effects = AContent == TContent::PicturesWithEffects;
      object->GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, true)->SetChecked(effects);
      object->GetPropertyAs<TKPropShadow>(ptShadow, true)->SetChecked(effects);
    }
    if (AContent == TContent::PicturesZoomArea) {
      // A third of the canvas, showing twice magnified what lies around the canvas centre.
      TKObject* zoom = Project->AddZoomArea();
      zoom->SetTimeStartField(0);
      zoom->SetTimeEnd(5000);
      zoom->TrIn()->SetChecked(false);
      zoom->TrOut()->SetChecked(false);
      auto* p = zoom->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
      p->SetPosition({300, 150});
      p->SetSize({W / 3.f, H / 3.f});
      auto* source = zoom->GetPropertyAs<TKPropZoomSource>(ptZoomSource, true);
      source->SetZoom(2);
      source->SetCenterPosition({0, 0});
    } else if (AContent == TContent::PicturesTransition || AContent == TContent::PicturesMoving) {
      // The first and the last picture are painted at the first frame of the span and kept; every
      // frame draws them through "Custom In", which blurs and fades both over the whole canvas, or,
      // without blur and fade, only moves them.
      TKObject* transition = Project->AddVideoTransition();
      transition->SetTimeStartField(0);
      transition->SetTimeEnd(4000);
      auto* tr = transition->GetPropertyAs<TKPropTransition>(ptTransitionObj, true);
      tr->SetName(QStringLiteral("Custom In"));
      if (AContent == TContent::PicturesMoving) {
        tr->SetBorderSize(0);
        tr->SetFade(false);
      }
      tr->SetTType(0);
      tr->SetIncludeBack(false);
    }
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    Target = D2DContext->CreateBitmap({W, H}, nullptr, 0, props);
    Project->Exporting = true;
  }

  void Frame(int32_t APosition) {
    D2DContext->SetTarget(Target);
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(W / 2.f, H / 2.f));
    D2DContext->BeginDraw();
    Project->PaintOnVideo(APosition, float(APosition) / 5000);
    D2DContext->EndDraw();
  }
};

// The same content drawn straight with QPainter.
struct TPeer {
  QImage Pic = Picture();
  QImage Target{W, H, QImage::Format_ARGB32_Premultiplied};
  TContent Content;
  explicit TPeer(TContent AContent) : Content(AContent) {}

  void Frame() {
    Target.fill(Qt::transparent);
    QPainter p(&Target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < N; ++i) {
      const QPointF at(W / 2 + Cell(i).x - 100, H / 2 + Cell(i).y - 60);
      if (Content != TContent::ShapesAndTexts) {
        p.drawImage(at, Pic);
        continue;
      }
      // a filled rounded box, and in every second one a text: what the objects show as they are
      // made (a white box; black text of 32 pixels, centred, wrapped within the box's margins)
      QPainterPath box;
      box.addRoundedRect(QRectF(at, QSizeF(200, 120)), 12, 12);
      p.fillPath(box, Qt::white);
      if (i % 2) {
        p.setPen(Qt::black);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(32);
        p.setFont(font);
        // the letters' outlines filled, as our text is drawn (no hinting)
        const QFontMetricsF m(font);
        const QRectF r(at, QSizeF(200, 120));
        const double top = r.center().y() - m.lineSpacing();
        QPainterPath letters;
        for (int line = 0; line < 2; ++line) {
          const QString word = line == 0 ? QStringLiteral("Sample") : QStringLiteral("text");
          letters.addText(r.center().x() - m.horizontalAdvance(word) / 2, top + line * m.lineSpacing() + m.ascent(), font,
                          word);
        }
        p.fillPath(letters, Qt::black);
      }
    }
  }
};

void RunOurs(benchmark::State& state, TContent AContent) {
  TFixture f(AContent);
  int32_t t = 0;
  for (auto _ : state) {
    f.Frame(t);
    t = (t + 33) % 4000;
    benchmark::DoNotOptimize(f.Target->Image().constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void RunPeer(benchmark::State& state, TContent AContent) {
  TPeer peer(AContent);
  for (auto _ : state) {
    peer.Frame();
    benchmark::DoNotOptimize(peer.Target.constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ProjectFrame_Pictures(benchmark::State& state) { RunOurs(state, TContent::Pictures); }
void BM_ProjectFrame_PicturesBordersAndShadows(benchmark::State& state) {
  RunOurs(state, TContent::PicturesWithEffects);
}
void BM_ProjectFrame_ShapesAndTexts(benchmark::State& state) { RunOurs(state, TContent::ShapesAndTexts); }
void BM_ProjectFrame_PicturesZoomArea(benchmark::State& state) { RunOurs(state, TContent::PicturesZoomArea); }
void BM_ProjectFrame_PicturesTransition(benchmark::State& state) { RunOurs(state, TContent::PicturesTransition); }
void BM_ProjectFrame_PicturesMoving(benchmark::State& state) { RunOurs(state, TContent::PicturesMoving); }
void BM_Peer_QPainterPictures(benchmark::State& state) { RunPeer(state, TContent::Pictures); }
void BM_Peer_QPainterShapesAndTexts(benchmark::State& state) { RunPeer(state, TContent::ShapesAndTexts); }

BENCHMARK(BM_ProjectFrame_Pictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesBordersAndShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_ShapesAndTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesZoomArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesTransition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_PicturesMoving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterShapesAndTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's load over the last minute, printed with each figure.
double Load() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

// Milliseconds per call, the best of five runs of AFrames calls (a busy machine only slows).
template <class F>
double MsPer(int AFrames, F&& AFn) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < AFrames; ++i) AFn(i);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                              AFrames);
  }
  return best;
}

bool Summary(const char* AName, TContent AContent) {
  TFixture f(AContent);
  TPeer peer(AContent);
  f.Frame(0);
  peer.Frame();
  if (!SamePicture(AName, f.Target->Image(), peer.Target, 30)) return false;
  auto ours = [&](int i) { f.Frame(int32_t(i * 33 % 4000)); };
  const double all = MsPer(40, ours);
  const int threads = D2DKernelThreads();
  D2DSetKernelThreads(1);
  const double one = MsPer(40, ours);
  D2DSetKernelThreads(0);
  const double floor = MsPer(40, [&](int) { peer.Frame(); });
  // Every object edited before each frame: each bitmap is made anew, as for a frame after an edit.
  auto edited = [&](int i) {
    for (const auto& object : f.Project->Objects) object->Changed();
    ours(i);
  };
  const double allEdited = MsPer(40, edited);
  D2DSetKernelThreads(1);
  const double oneEdited = MsPer(40, edited);
  D2DSetKernelThreads(0);
  std::printf("%s: ours %.3f ms (%d threads), %.3f ms (one thread); QPainter %.3f ms; ratio %.2f, one thread %.2f; "
              "every object edited before each frame %.3f ms, one thread %.3f ms, ratio %.2f, one thread %.2f; "
              "load %.2f\n",
              AName, all, threads, one, floor, all / floor, one / floor, allEdited, oneEdited, allEdited / floor,
              oneEdited / floor, Load());
  return true;
}

// Processor milliseconds of the whole process per call, the least of five runs: on a machine busy
// with other work this still tells what a frame costs where the wall clock only tells the waiting.
template <class F>
double CpuMsPer(int AFrames, F&& AFn) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double t0 = now();
    for (int i = 0; i < AFrames; ++i) AFn(i);
    best = std::min(best, (now() - t0) / AFrames);
  }
  return best;
}

// A frame with more in it against the plain frame of pictures, measured side by side.
void SummaryAgainstPlain(const char* AName, TContent AContent, double AGoal) {
  TFixture plain(TContent::Pictures);
  TFixture f(AContent);
  // Positions in the middle of the transition's span.
  auto ours = [&](int i) { f.Frame(int32_t(1000 + i * 33 % 2000)); };
  auto base = [&](int i) { plain.Frame(int32_t(1000 + i * 33 % 2000)); };
  const int threads = D2DKernelThreads();
  const double all = MsPer(40, ours), allPlain = MsPer(40, base);
  D2DSetKernelThreads(1);
  const double one = MsPer(40, ours), onePlain = MsPer(40, base);
  const double cpu = CpuMsPer(40, ours), cpuPlain = CpuMsPer(40, base);
  D2DSetKernelThreads(0);
  std::printf("%s: %.3f ms against the plain frame's %.3f ms (%d threads), ratio %.2f; one thread %.3f against %.3f ms, "
              "ratio %.2f; processor time with one thread %.3f against %.3f ms, ratio %.2f; goal at most %.1f; load %.2f\n",
              AName, all, allPlain, threads, all / allPlain, one, onePlain, one / onePlain, cpu, cpuPlain,
              cpu / cpuPlain, AGoal, Load());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!Summary("20 pictures", TContent::Pictures) || !Summary("10 shapes and 10 texts", TContent::ShapesAndTexts))
    return 1;
  SummaryAgainstPlain("20 pictures under a zoom area", TContent::PicturesZoomArea, 2);
  SummaryAgainstPlain("20 pictures in a transition", TContent::PicturesTransition, 3);
  SummaryAgainstPlain("20 pictures in a transition that only moves them", TContent::PicturesMoving, 3);
  return 0;
}
