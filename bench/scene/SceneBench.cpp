// One repaint of the scene view (checkerboard, the project frame into its own bitmap, handles,
// drawn onto the back buffer) of a 1280 × 720 project of 20 pictures, against the project frame
// alone painted into a bitmap of the same size. The ratio is the scene's own cost.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
