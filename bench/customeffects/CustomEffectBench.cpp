// The custom effects on a 1920 × 1080 frame, each with the settings its callers use while a
// preview plays or a video is exported (the cursor's lens, a keyed camera picture, transitions
// half way). Prints the time per frame of each at the end, with the instruction set and threads.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <chrono>
#include <cstdio>
#include <functional>

#include "foundation/UKCEChromakey.h"
#include "foundation/UKCECircular.h"
#include "foundation/UKCEContrast.h"
#include "foundation/UKCEDissolve.h"
#include "foundation/UKCEFisheyelens.h"
#include "foundation/UKCEGenie.h"
#include "foundation/UKCEGrayscale.h"
#include "foundation/UKCEMagnify.h"
#include "foundation/UKCEOpacity.h"
#include "foundation/UKCEPixelate.h"
#include "foundation/UKCEPush.h"
#include "foundation/UKCERadialblur.h"
#include "foundation/UKCERipple.h"
#include "foundation/UKCESpinBlur.h"
#include "foundation/UKCESwirl.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffectKernels.h"

namespace {

constexpr int W = 1920, H = 1080;

// One row of the benchmark: the label to print, the effect to create and the function that sets
// its properties. Set is called once, when the scene is built, so its cost isn't in the times.
struct TCase {
  const char* Name;
  CLSID Id;
  std::function<void(const ID2D1Effect&)> Set;
};

// The position in this list is the key everywhere: TScene::Effects is filled in the same order,
// and the benchmark's argument and the final table index both. Add a case at any place, but raise
// the upper bound of DenseRange with it.
const std::vector<TCase>& Cases() {
  // Static, so the lambdas below can use it without a capture.
  static const D2D1_VECTOR_2F mid{W / 2.f, H / 2.f};
  static const std::vector<TCase> cases = {
      {"opacity", CLSID_CEOpacity, [](const ID2D1Effect& e) { e->SetValue(0, 0.7f); }},
      {"contrast", CLSID_CEContrast, [](const ID2D1Effect& e) { e->SetValue(0, 0.3f), e->SetValue(1, 0.1f); }},
      {"chroma key", CLSID_CEChromakey,
       [](const ID2D1Effect& e) {
         e->SetValue(0, 60.f), e->SetValue(1, 0.f), e->SetValue(2, 200.f), e->SetValue(3, 0.f), e->SetValue(4, 0.f);
       }},
      {"grayscale", CLSID_CEGrayscale, [](const ID2D1Effect& e) { e->SetValue(0, 0.8f); }},
      {"pixelate", CLSID_CEPixelate, [](const ID2D1Effect& e) { e->SetValue(0, 10.f); }},
      {"magnify (cursor lens)", CLSID_CEMagnify,
       [](const ID2D1Effect& e) { e->SetValue(0, 0.5f), e->SetValue(1, mid), e->SetValue(2, 100.f); }},
      {"magnify (whole frame)", CLSID_CEMagnify,
       [](const ID2D1Effect& e) { e->SetValue(0, 0.6f), e->SetValue(1, mid), e->SetValue(2, 0.f); }},
      {"fisheye (cursor lens)", CLSID_CEFisheyelens,
       [](const ID2D1Effect& e) { e->SetValue(0, 0.25f), e->SetValue(1, mid), e->SetValue(2, 100.f); }},
      {"fisheye (whole frame)", CLSID_CEFisheyelens,
       [](const ID2D1Effect& e) { e->SetValue(0, 0.5f), e->SetValue(1, mid), e->SetValue(2, float(W)); }},
      {"swirl", CLSID_CESwirl,
       [](const ID2D1Effect& e) { e->SetValue(0, 2.f), e->SetValue(1, mid), e->SetValue(2, float(W)); }},
      {"radial blur", CLSID_CERadialblur,
       [](const ID2D1Effect& e) { e->SetValue(0, 0.1f), e->SetValue(1, mid), e->SetValue(2, 0.f); }},
      {"spin blur", CLSID_CESpinBlur,
       [](const ID2D1Effect& e) { e->SetValue(0, 0.3f), e->SetValue(1, mid), e->SetValue(2, 0.f); }},
      {"ripple", CLSID_CERipple,
       [](const ID2D1Effect& e) {
         e->SetValue(1, -8.f), e->SetValue(2, 54.f), e->SetValue(3, 0.05f), e->SetValue(4, mid.x),
             e->SetValue(5, mid.y);
       }},
      {"dissolve (with turbulence)", CLSID_CEDissolve, [](const ID2D1Effect& e) { e->SetValue(0, 0.5f); }},
      {"genie", CLSID_CEGenie, [](const ID2D1Effect& e) { e->SetValue(0, 0.4f), e->SetValue(1, 0.9f); }},
      {"circular", CLSID_CECircular,
       [](const ID2D1Effect& e) {
         e->SetValue(2, mid), e->SetValue(3, 500.f), e->SetValue(4, 10.f), e->SetValue(7, 2.f);
       }},
      {"push", CLSID_CEPush,
       [](const ID2D1Effect& e) {
         e->SetValue(0, 0.f), e->SetValue(1, D2D1_VECTOR_2F{W, H}), e->SetValue(3, 10.f), e->SetValue(4, 0.5f);
       }},
  };
  return cases;
}

// Holds the input picture and one ready effect per case. Everything is built in the constructor,
// which leaves just the rendering to be timed.
struct TScene {
  ID2D1Bitmap Frame;
  ID2D1Effect Noise;
  std::vector<ID2D1Effect> Effects;
  TScene() {
    // The order matters: graphics first, since D2DContext is used below, then the registration,
    // since the effects are created by their class ids.
    InitializeGraphics();
    QString code;
    RegisterCustomEffects(code);
    // Each channel gets another kind of content: red a ramp from left to right (0 at x = 0, 127 at
    // x = 960), green a checkerboard of 40-pixel squares with 40 and 200, blue noise from a fixed
    // seed. Alpha is 255, so premultiplied and plain colours are the same here.
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(3);
    for (int y = 0; y < H; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
      for (int x = 0; x < W; ++x)
        row[x] = 0xff000000u | uint32_t(x * 255 / W) << 16 | uint32_t((x / 40 + y / 40) % 2 ? 200 : 40) << 8 |
                 rng.bounded(256u);
    }
    Frame = D2DContext->CreateBitmapFromImage(img);
    Noise = D2DContext->CreateEffect(CLSID_D2D1Turbulence);
    // A square of 3840 pixels, more than the frame needs in both directions.
    Noise->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{2 * W, 2 * W});
    Noise->SetValue(D2D1_TURBULENCE_PROP_BASE_FREQUENCY, D2D1_VECTOR_2F{0.6f, 0.6f});
    for (const TCase& c : Cases()) {
      ID2D1Effect e = D2DContext->CreateEffect(c.Id);
      e->SetInput(0, Frame);
      // Effects that take a second picture get the turbulence there; the input count decides, so
      // no case has to ask for it.
      if (e->GetInputCount() > 1) e->SetInputEffect(1, Noise);
      c.Set(e);
      // Appended in the order of Cases(), which keeps both lists in step.
      Effects.push_back(e);
    }
  }
  // The unit of work being timed: the effect's output over the whole frame rectangle.
  // DoNotOptimize keeps the compiler from dropping the unused result.
  static void Run(const ID2D1Effect& e) { benchmark::DoNotOptimize(D2DRealizeImage(e->GetOutput(), {0, 0, W, H})); }
};

// Built on the first call and not as a global, because it needs the QGuiApplication that main
// creates.
TScene& Scene() {
  static TScene s;
  return s;
}

void BM_CustomEffect(benchmark::State& st) {
  // Fetched before the loop, so building the scene on the first call isn't counted.
  const ID2D1Effect& e = Scene().Effects[size_t(st.range(0))];
  st.SetLabel(Cases()[size_t(st.range(0))].Name);
  for (auto _ : st) TScene::Run(e);
}
// DenseRange includes both ends: 0 to 16 are the 17 entries of Cases().
BENCHMARK(BM_CustomEffect)->DenseRange(0, 16)->Unit(benchmark::kMillisecond);

// Mean time over AFrames runs after one untimed run, which takes first-use costs out of the
// figure. Ten runs in 85 ms give 8.5.
double MsPer(int AFrames, const ID2D1Effect& e) {
  TScene::Run(e);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < AFrames; ++i) TScene::Run(e);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / AFrames;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object is made, as Qt picks its platform plugin there; no
  // display is needed then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Takes the library's own options out of argv. A filter given there limits the benchmarks but
  // not the table below, which goes through all the cases.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const char* level = D2DSimdLevel() == TD2DSimdLevel::AVX2    ? "AVX2"
                      : D2DSimdLevel() == TD2DSimdLevel::SSE41 ? "SSE4.1"
                                                               : "scalar";
  std::printf("per 1920x1080 frame (%s, %d threads):\n", level, D2DKernelThreads());
  for (size_t i = 0; i < Cases().size(); ++i)
    std::printf("  %-28s %7.2f ms\n", Cases()[i].Name, MsPer(10, Scene().Effects[i]));
  return 0;
}
