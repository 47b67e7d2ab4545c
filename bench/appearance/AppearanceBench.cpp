// A preview frame of 1280 × 720: a video picture of 960 × 540 (and one filling the frame) goes
// through the chroma key and the colour adjustment into the object's bitmap, whose drop shadow is
// drawn first and the bitmap over it, as the media painter does. Reports the time per frame for
// 1, 2 and all kernel threads; the aim is under 8 ms on 2 cores.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropChromaKey.h"
#include "properties/UKPropColorAdjust.h"
#include "properties/UKPropShadow.h"

namespace {

constexpr int FrameW = 1280, FrameH = 720;

struct TFrame {
  ID2D1Bitmap Target;
  ID2D1Bitmap Video;
  ID2D1Bitmap Object;  // the object's bitmap: the keyed and adjusted picture
  std::unique_ptr<TKPropChromaKey> Key;
  std::unique_ptr<TKPropColorAdjust> Colour;
  std::unique_ptr<TKPropShadow> Shadow;
  int W, H;

  TFrame(int AWidth, int AHeight) : W(AWidth), H(AHeight) {
    // A camera picture: a green screen with a figure and some noise in it.
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(7);
    for (int y = 0; y < H; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < W; ++x) {
        const int dx = x - W / 2, dy = y - H / 2;
        const bool figure = dx * dx * 4 + dy * dy < (H / 3) * (H / 3);
        const int n = int(rng.bounded(12u));
        row[x] = figure ? qRgb(180 + n, 120 + n, 90 + x * 40 / W) : qRgb(20 + n, 200 + n, 30 + n);
      }
    }
    Video = D2DContext->CreateBitmapFromImage(img);
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    Target = D2DContext->CreateBitmap({FrameW, FrameH}, nullptr, 0, props);
    Object = D2DContext->CreateBitmap({uint32_t(W), uint32_t(H)}, nullptr, 0, props);
    Key = std::make_unique<TKPropChromaKey>();
    Key->SetTolerance(25);
    Colour = std::make_unique<TKPropColorAdjust>();
    Colour->SetBrightness(0.05f);
    Colour->SetContrast(0.1f);
    Colour->SetSaturation(1.2f);
    Shadow = std::make_unique<TKPropShadow>();
  }

  void Paint() {
    // The object's bitmap.
    D2DContext->SetTarget(Object);
    D2DContext->BeginDraw();
    D2DContext->Clear();
    D2DContext->DrawImage(Colour->Draw(Key->Draw(Video)));
    D2DContext->EndDraw();
    // The scene: background, shadow, object.
    D2DContext->SetTarget(Target);
    D2DContext->BeginDraw();
    D2DContext->Clear({0.1f, 0.12f, 0.2f, 1});
    const D2D1_POINT_2F at{float(FrameW - W) / 2, float(FrameH - H) / 2};
    D2DContext->DrawImage(Shadow->ComputeShadow(Object, 0, 1), &at);
    D2DContext->DrawImage(Object, &at);
    D2DContext->EndDraw();
    D2DContext->SetTarget(nullptr);
  }
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  InitializeGraphics();
  QString code;
  if (!RegisterCustomEffects(code)) std::fprintf(stderr, "effects not registered: %s\n", qPrintable(code));
}

TFrame& Frame(int AIndex) {
  Setup();
  static TFrame small(960, 540), full(FrameW, FrameH);
  return AIndex == 0 ? small : full;
}

// range(0): 0 = a 960 × 540 picture, 1 = a picture filling the frame; range(1): kernel threads.
void BM_AppearanceFrame(benchmark::State& st) {
  TFrame& f = Frame(int(st.range(0)));
  const int saved = D2DKernelThreads();
  D2DSetKernelThreads(int(st.range(1)));
  st.SetLabel(st.range(0) == 0 ? "960x540 picture" : "1280x720 picture");
  for (auto _ : st) f.Paint();
  D2DSetKernelThreads(saved);
}
BENCHMARK(BM_AppearanceFrame)
    ->ArgsProduct({{0, 1}, {1, 2, int(std::max(2u, std::thread::hardware_concurrency()))}})
    ->Unit(benchmark::kMillisecond);

double MsPerFrame(TFrame& AFrame, int AThreads, int ACount) {
  const int saved = D2DKernelThreads();
  D2DSetKernelThreads(AThreads);
  AFrame.Paint();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < ACount; ++i) AFrame.Paint();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / ACount;
  D2DSetKernelThreads(saved);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const char* level = D2DSimdLevel() == TD2DSimdLevel::AVX2    ? "AVX2"
                      : D2DSimdLevel() == TD2DSimdLevel::SSE41 ? "SSE4.1"
                                                               : "scalar";
  std::printf("per 1280x720 frame with a keyed, adjusted and shadowed picture (%s; goal under 8 ms on 2 threads):\n",
              level);
  for (int picture = 0; picture < 2; ++picture)
    for (const int threads : {1, 2})
      std::printf("  %-18s %d thread%s %7.2f ms\n", picture == 0 ? "960x540 picture," : "1280x720 picture,", threads,
                  threads == 1 ? ": " : "s:", MsPerFrame(Frame(picture), threads, 20));
  return 0;
}
