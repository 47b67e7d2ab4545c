// One 1280 × 720 project frame of 20 pictures (each with a border and a drop shadow, and once
// without either), painted through TKProject::PaintOnVideo as an export frame is; the peer draws
// the same 20 pictures straight onto a QImage with QPainter, the floor of any compositing.
// Frames per second are reported as the "fps" counter.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include "foundation/UKDX12Base.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropShadow.h"

namespace {

constexpr int W = 1280, H = 720, N = 20;

QImage Picture() {
  QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 255 / 200, y * 255 / 120, 128));
  return img;
}

// Paints like the picture kind: the picture in its bitmap (made once), the border over it, the
// shadow below, the whole at its placement.
class TBenchPicture : public TKObject {
public:
  TBenchPicture(TKProject* AProject, ID2D1Bitmap APicture)
      : TKObject(AProject, otImage), Picture(std::move(APicture)) {}
  ID2D1Bitmap Picture;
  bool Ready = false;

  void PaintOnScene(bool, bool) override {
    auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
    auto* border = GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
    auto* shadow = GetPropertyAs<TKPropShadow>(ptShadow, false);
    if (!placement) return;
    float b = 0;
    CreateBitmaps(placement, border, b, false);
    if (!FBitmap) return;
    if (!Ready) {
      const ID2D1Image target = D2DContext->GetTarget();
      const D2D1_MATRIX_3X2_F saved = D2DContext->GetTransform();
      D2DContext->EndDraw();
      D2DContext->SetTarget(FBitmap);
      D2DContext->BeginDraw();
      D2DContext->Clear({0, 0, 0, 0});
      const D2D1_SIZE_F s = placement->GetScaledSize();
      const D2D1_RECT_F dest{b, b, b + s.width, b + s.height};
      D2DContext->DrawBitmap(Picture, &dest);
      D2DContext->EndDraw();
      D2DContext->SetTarget(target);
      D2DContext->BeginDraw();
      D2DContext->SetTransform(saved);
      if (b != 0) CreateAndUpdateBitmapBorder();
      Ready = true;
    }
    ID2D1Image image = FBitmap;
    if (b != 0 && FBitmapBorder) image = border->DrawBlurAndComposite(image, FBitmapBorder);
    const D2D1_MATRIX_3X2_F saved = D2DContext->GetTransform();
    const D2D1_SIZE_F s = placement->GetScaledSize();
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(-s.width / 2 - b, -s.height / 2 - b) *
                             placement->GetTransformMatrix() * saved);
    if (shadow && shadow->GetChecked()) D2DContext->DrawImage(shadow->ComputeShadow(image, 0, 1));
    D2DContext->DrawImage(image);
    D2DContext->SetTransform(saved);
  }
};

struct TFixture {
  QTemporaryDir Home;
  std::unique_ptr<TKProject> Project;
  ID2D1Bitmap Target;

  explicit TFixture(bool AEffects) {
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
      auto* border = object->GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, true);
      border->SetChecked(AEffects);
      if (auto* shadow = object->GetPropertyAs<TKPropShadow>(ptShadow, true)) shadow->SetChecked(AEffects);
      Project->Objects.push_back(std::move(object));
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

void Run(benchmark::State& state, bool AEffects) {
  TFixture f(AEffects);
  int32_t t = 0;
  for (auto _ : state) {
    f.Frame(t);
    t = (t + 33) % 4000;
    benchmark::DoNotOptimize(f.Target->Image().constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ProjectFrame_BordersAndShadows(benchmark::State& state) { Run(state, true); }
void BM_ProjectFrame_NoEffects(benchmark::State& state) { Run(state, false); }

void BM_Peer_QPainterPictures(benchmark::State& state) {
  const QImage picture = Picture();
  QImage target(W, H, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < N; ++i) p.drawImage(QPointF(20 + (i % 5) * 260, 30 + (i / 5) * 180), picture);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProjectFrame_BordersAndShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectFrame_NoEffects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Peer_QPainterPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
