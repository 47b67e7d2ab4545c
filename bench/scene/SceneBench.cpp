// One repaint of the scene view (checkerboard, the project frame into its own bitmap, handles,
// drawn onto the back buffer) of a 1280 × 720 project of 20 pictures, against the project frame
// alone painted into a bitmap of the same size. The ratio is the scene's own cost.
//
// Scrubbing: a project of 10 tracks (pictures, shapes and texts, two objects a track one after the
// other) whose playhead moves by a frame before each repaint of the scene view and of a 1920 × 300
// timeline, against the QPainter floor: the same objects drawn straight with QPainter and the
// timeline's bars filled as rounded rectangles. The project's frame and the floor's are compared
// first; the summary prints frames a second with all threads and one thread and the machine's load.
// The goal is 60 frames a second on two busy cores (run under taskset -c 0,1).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "bench/BenchCheck.h"
#include "editor/UKTimeline.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKFolders.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropShadow.h"

#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropPlacement.h"

namespace {

constexpr int W = 1280, H = 720, N = 20;

// Paints a picture at its placement, as the picture kind does once its bitmap is made.
class TBenchPicture : public TKObject {
public:
  TBenchPicture(TKProject* AProject, ID2D1Bitmap APicture)
      : TKObject(AProject, otImage), Picture(std::move(APicture)) {}
  ID2D1Bitmap Picture;
  void PaintOnScene(bool, bool) override {
    auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
    if (!placement) return;
    const D2D1_MATRIX_3X2_F saved = D2DContext->GetTransform();
    D2DContext->SetTransform(placement->GetTransformMatrix() * saved);
    const D2D1_RECT_F dest = placement->GetBoundsRect();
    D2DContext->DrawBitmap(Picture, &dest);
    D2DContext->SetTransform(saved);
  }
};

QImage Picture() {
  QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 200, y * 255 / 120, 128));
  return img;
}

struct TFixture {
  QTemporaryDir Home;
  std::unique_ptr<TKProject> Project;
  std::unique_ptr<TKScene> Scene;
  TFixture() {
    qputenv("HOME", Home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", Home.path().toUtf8());
    RegisterObjectKinds();
    if (!GraphicsReady) InitializeGraphics();
    Settings.DefaultObjectDuration = 5;
    Project = std::make_unique<TKProject>();
    Project->SetProjectSize(W, H);
    const ID2D1Bitmap picture = D2DContext->CreateBitmapFromImage(Picture());
    for (int i = 0; i < N; ++i) {
      auto object = std::make_unique<TBenchPicture>(Project.get(), picture);
      object->SetTimeStartField(0);
      object->SetTimeEnd(5000);
      auto* p = object->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
      p->SetPosition({-520.f + (i % 5) * 260, -270.f + (i / 5) * 180});
      p->SetSize({200, 120});
      Project->Objects.push_back(std::move(object));
    }
    Project->SetTimePosition(1000);
    Scene = std::make_unique<TKScene>(nullptr);
    Scene->resize(W, H);
    Scene->SetProject(Project.get());
    Project->SelectedObject = Project->Objects[7].get();
    Scene->SelectionTool->SetObject(Project->SelectedObject);
  }
};

void BM_SceneRepaint(benchmark::State& state) {
  TFixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.Scene->RenderToImage().constBits());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Peer_ProjectFrame(benchmark::State& state) {
  TFixture f;
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({W, H}, nullptr, 0, props);
  for (auto _ : state) {
    D2DContext->SetTarget(target);
    D2DContext->BeginDraw();
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(W / 2.f, H / 2.f));
    f.Project->PaintOnScene(false, true, true, nullptr);
    D2DContext->EndDraw();
    benchmark::DoNotOptimize(target->Image().constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SceneRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_ProjectFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- scrubbing ----

constexpr int Tracks = 10, TW = 1920, TH = 300, Span = 5000;

D2D1_POINT_2F ScrubCell(int ATrack) { return {-520.f + float(ATrack % 5) * 260, -200.f + float(ATrack / 5) * 260}; }

// Even tracks hold pictures; odd ones a shape, and every second of them a text.
enum class TScrubKind { Picture, Shape, Text };
TScrubKind KindOf(int ATrack) {
  if (ATrack % 2 == 0) return TScrubKind::Picture;
  return ATrack % 4 == 1 ? TScrubKind::Shape : TScrubKind::Text;
}

struct TScrubFixture {
  QTemporaryDir Home;
  std::unique_ptr<TKProject> Project;
  std::unique_ptr<TKScene> Scene;
  std::unique_ptr<TKTimeline> Timeline;
  ID2D1Bitmap Frame;
  int32_t Position = 0;

  TScrubFixture() {
    qputenv("HOME", Home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", Home.path().toUtf8());
    RegisterObjectKinds();
    if (!GraphicsReady) InitializeGraphics();
    static QString code;
    static const bool effects = RegisterCustomEffects(code);
    if (!effects) std::fprintf(stderr, "effects not registered: %s\n", qPrintable(code));
    SetUpTempRootFolder();
    Settings.DefaultObjectDuration = 5;
    Project = std::make_unique<TKProject>();
    Project->SetProjectSize(W, H);
    const QString file = Home.filePath(QStringLiteral("picture.png"));
    Picture().save(file, "png");
    for (int part = 0; part < 2; ++part)
      for (int track = 0; track < Tracks; ++track) {
        TKObject* object = nullptr;
        int w = 0, h = 0;
        switch (KindOf(track)) {
        case TScrubKind::Picture: object = Project->AddImage(file, w, h); break;
        case TScrubKind::Shape: object = Project->AddShape(); break;
        case TScrubKind::Text: object = Project->AddText(); break;
        }
        if (!object) {
          std::fprintf(stderr, "the object could not be made\n");
          std::exit(1);
        }
        object->SetTimeStartField(part * Span);
        object->SetTimeEnd((part + 1) * Span);
        object->SetTrack(track);
        object->TrIn()->SetChecked(false);
        object->TrOut()->SetChecked(false);
        auto* p = object->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
        p->SetPosition(ScrubCell(track));
        p->SetSize({200, 120});
        object->GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, true)->SetChecked(false);
        object->GetPropertyAs<TKPropShadow>(ptShadow, true)->SetChecked(false);
      }
    Project->UpdateTimeEnd();
    Scene = std::make_unique<TKScene>(nullptr);
    Scene->resize(W, H);
    Scene->SetProject(Project.get());
    Timeline = std::make_unique<TKTimeline>(nullptr);
    Timeline->resize(TW, TH);
    Timeline->SetProject(Project.get());
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    Frame = D2DContext->CreateBitmap({W, H}, nullptr, 0, props);
    Scene->RenderToImage();
    Timeline->RenderToImage();
  }

  // The playhead a frame on, as the timeline's drag sets it, then both views repainted.
  void Step() {
    Position = (Position + 33) % (2 * Span);
    Timeline->PlayHead = Position;
    Project->SetTimePosition(Position);
    benchmark::DoNotOptimize(Scene->RenderToImage().constBits());
    benchmark::DoNotOptimize(Timeline->RenderToImage().constBits());
  }

  // The project's frame alone at APosition, for the comparison with the floor.
  QImage ProjectFrame(int32_t APosition) {
    Project->SetTimePosition(APosition);
    const ID2D1Image previous = D2DContext->GetTarget();
    D2DContext->SetTarget(Frame);
    D2DContext->BeginDraw();
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(W / 2.f, H / 2.f));
    Project->PaintOnScene(false, true, true, nullptr);
    D2DContext->EndDraw();
    D2DContext->SetTarget(previous);
    return Frame->Image().copy();
  }
};

// The floor: the frame's objects and the timeline's bars drawn straight with QPainter.
struct TScrubPeer {
  QImage Pic = Picture();
  QImage Target{W, H, QImage::Format_ARGB32_Premultiplied};
  QImage Bars{TW, TH, QImage::Format_ARGB32_Premultiplied};
  std::vector<QRectF> BarRects;

  explicit TScrubPeer(const TKProject& AProject) {
    for (const auto& o : AProject.Objects) {
      const D2D1_RECT_F& r = o->rectTimeline;
      BarRects.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
  }

  void Frame() {
    Target.fill(Qt::transparent);
    QPainter p(&Target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    for (int track = 0; track < Tracks; ++track) {
      const QPointF at(W / 2 + ScrubCell(track).x - 100, H / 2 + ScrubCell(track).y - 60);
      const TScrubKind kind = KindOf(track);
      if (kind == TScrubKind::Picture) {
        p.drawImage(at, Pic);
        continue;
      }
      QPainterPath box;
      box.addRoundedRect(QRectF(at, QSizeF(200, 120)), 12, 12);
      p.fillPath(box, Qt::white);
      if (kind != TScrubKind::Text) continue;
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(32);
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
    p.end();
    QPainter t(&Bars);
    t.fillRect(Bars.rect(), QColor(0x2B, 0x33, 0x3E));
    t.setRenderHint(QPainter::Antialiasing);
    t.setPen(Qt::gray);
    t.setBrush(QColor(0x3C, 0x41, 0x48));
    for (const QRectF& r : BarRects) t.drawRoundedRect(r, 3, 3);
    t.end();
    benchmark::DoNotOptimize(Target.constBits());
    benchmark::DoNotOptimize(Bars.constBits());
  }
};

void BM_Scrubbing(benchmark::State& state) {
  TScrubFixture f;
  for (auto _ : state) f.Step();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Peer_QPainterScrubbing(benchmark::State& state) {
  TScrubFixture f;
  TScrubPeer peer(*f.Project);
  for (auto _ : state) peer.Frame();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Scrubbing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterScrubbing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds per call, the best of five runs of AFrames calls (a busy machine only slows).
template <class F>
double MsPer(int AFrames, F&& AFn) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < AFrames; ++i) AFn();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                              AFrames);
  }
  return best;
}

double Load() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

bool ScrubbingSummary() {
  TScrubFixture f;
  TScrubPeer peer(*f.Project);
  peer.Frame();
  if (!SamePicture("scrubbing frame", f.ProjectFrame(1000), peer.Target, 30)) return false;
  // a whole pass over the project, so that every object comes into view
  const int frames = 2 * Span / 33 + 1;
  const double all = MsPer(frames, [&] { f.Step(); });
  const int threads = D2DKernelThreads();
  D2DSetKernelThreads(1);
  const double one = MsPer(frames, [&] { f.Step(); });
  D2DSetKernelThreads(0);
  const double floor = MsPer(frames, [&] { peer.Frame(); });
  std::printf("scrubbing 10 tracks (scene %dx%d and timeline %dx%d a frame): ours %.3f ms, %.0f fps (%d threads), "
              "%.3f ms, %.0f fps (one thread); QPainter floor %.3f ms; ratio %.2f, one thread %.2f; goal 60 fps; "
              "load %.2f\n",
              W, H, TW, TH, all, 1000 / all, threads, one, 1000 / one, floor, all / floor, one / floor, Load());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return ScrubbingSummary() ? 0 : 1;
}
