// A text of 500 letters in five lines on concentric circles, laid out and drawn per frame as the
// text painter does (a new layout and renderer each frame; the factory keeps laid-out texts and
// the context its letters' coverage between frames, as in the program): plain, animated letter by
// letter, and in erase mode (the letters collected into a geometry and cut out of the box's fill,
// as a shape with such a text draws it; the time of collecting alone is printed too). The peer,
// cairo, fills the same letter outlines, taken once from the renderer, or in erase mode fills the
// box and then the letters in the background's colour. The plain and the erase-mode pictures are
// compared with cairo's; the erase-mode check must also tell its picture from the plain one, so
// that it fails when erase mode draws the letters instead of cutting them out. Ratios are printed
// only when the pictures agree (the animated picture has letters on the move, which cairo does not
// draw: its time stands alone).
// Times and ratios with all and with one kernel thread, and the erase mode's time for 125, 250 and
// 500 letters.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/BenchCheck.h"
#include "foundation/UKCustomText.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"
#include "properties/UKPropTextAnimation.h"

namespace {

constexpr int W = 1280, H = 720;
constexpr D2D1_RECT_F Area{290, 10, 990, 710};

enum TMode { mPlain, mAnimated, mErase };

QString Letters(int ACount) {
  // lines of 100 letters, words of 9 and a blank
  const QString words = QStringLiteral("Orlendra writes text around a circle, letter by letter. ");
  QString text;
  for (int i = 0; i < ACount; ++i) {
    if (i > 0 && i % 100 == 0) text += QStringLiteral("\r\n");
    text += words[i % words.size()];
  }
  return text;
}

struct TOurs {
  ID2D1Bitmap Target;
  ID2D1SolidColorBrush Brush = D2DContext->CreateSolidColorBrush({0.1f, 0.1f, 0.3f, 1});
  TKPropTextAnimation Animation;
  QString Text;
  ID2D1Geometry Collected;
  explicit TOurs(int ACount) : Text(Letters(ACount)) {
    D2D1_BITMAP_PROPERTIES1 p;
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    Target = D2DContext->CreateBitmap({W, H}, nullptr, 0, p);
    Animation.SetChecked(true);
    Animation.SetName(QStringLiteral("Custom In"));
    Animation.SetInterval(2);
    Animation.SetDuration(600);
    Animation.SetScale(1.5f);
    Animation.SetFade(true);
    Animation.SetSpin(true);
  }
  bool FillCollected = true;
  void Draw(TMode AMode) {
    D2DContext->SetTarget(Target);
    D2DContext->BeginDraw();
    D2DContext->Clear({1, 1, 1, 1});
    auto format = DWriteFactory->CreateTextFormat(QStringLiteral("Segoe UI"), nullptr, 400, 0, 5, 14, QStringLiteral("L"));
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    auto layout = DWriteFactory->CreateTextLayout(Text, format, Area.right - Area.left, Area.bottom - Area.top);
    TKCustomTextRenderer r;
    r.FillBrush = Brush;
    r.PathRect = r.destRect = Area;
    r.PathType = tpCircle;
    r.letter_height = 14;
    r.m_Erase = AMode == mErase;
    r.Current_Time = 700; // half the letters still moving
    r.propTextAnimation = AMode == mAnimated ? &Animation : nullptr;
    layout->Draw(D2DContext.get(), &r, 0, Area.top);
    Collected = r.m_Geometry;
    if (AMode == mErase && Collected && FillCollected) {
      // The box's fill with the letters cut out.
      const ID2D1Geometry box = D2DFactory->CreateRectangleGeometry(Area);
      ID2D1PathGeometry cut = D2DFactory->CreatePathGeometry();
      ID2D1GeometrySink sink = cut->Open();
      box->CombineWithGeometry(Collected.get(), D2D1_COMBINE_MODE_EXCLUDE, nullptr, 1, sink.get());
      sink->Close();
      D2D1_LAYER_PARAMETERS1 layer;
      layer.geometricMask = cut;
      layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
      D2DContext->PushLayer(layer);
      D2DContext->FillGeometry(box, Brush);
      D2DContext->PopLayer();
    }
    D2DContext->EndDraw();
    D2DContext->SetTarget(nullptr);
  }
};

struct TCairo {
  cairo_surface_t* Target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_path_t* Path = nullptr;
  explicit TCairo(const ID2D1Geometry& AOutlines) {
    // the letters' outlines as one cairo path
    cairo_t* cr = cairo_create(Target);
    for (const TD2DFigure& f : AOutlines->Figures().Figures) {
      cairo_move_to(cr, f.Start.x, f.Start.y);
      for (const TD2DSegment& s : f.Segments) {
        if (s.Cubic)
          cairo_curve_to(cr, s.C1.x, s.C1.y, s.C2.x, s.C2.y, s.P.x, s.P.y);
        else
          cairo_line_to(cr, s.P.x, s.P.y);
      }
      cairo_close_path(cr);
    }
    Path = cairo_copy_path(cr);
    cairo_destroy(cr);
  }
  ~TCairo() {
    cairo_path_destroy(Path);
    cairo_surface_destroy(Target);
  }
  // The letters, or with AErase the box filled and the letters in the background's white.
  void Draw(bool AErase = false) {
    cairo_t* cr = cairo_create(Target);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
    if (AErase) {
      cairo_rectangle(cr, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_append_path(cr, Path);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(Target);
  }
  QImage Picture() const {
    return QImage(cairo_image_surface_get_data(Target), W, H, cairo_image_surface_get_stride(Target),
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
  }
};

double MsPerFrame(const std::function<void()>& ADraw, int AFrames) {
  ADraw();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < AFrames; ++i) ADraw();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / AFrames;
}

void BM_TextOnACircle(benchmark::State& S) {
  TOurs ours(500);
  for (auto _ : S) ours.Draw(TMode(S.range(0)));
}
BENCHMARK(BM_TextOnACircle)->Arg(mPlain)->Arg(mAnimated)->Arg(mErase)->Unit(benchmark::kMillisecond);

void BM_CairoFillsTheSameOutlines(benchmark::State& S) {
  TOurs ours(500);
  ours.Draw(mErase);
  TCairo cairo(ours.Collected);
  for (auto _ : S) cairo.Draw();
}
BENCHMARK(BM_CairoFillsTheSameOutlines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  InitializeGraphics();
  if (!GraphicsReady) {
    std::printf("no drawing layer\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  TOurs ours(500);
  ours.Draw(mErase);
  TCairo cairo(ours.Collected);
  cairo.Draw();
  const QImage plainPeer = cairo.Picture();
  cairo.Draw(true);
  const QImage erasePeer = cairo.Picture();
  ours.Draw(mPlain);
  if (!SamePicture("500 letters, plain (cairo)", ours.Target->Image(), plainPeer, 30)) return 1;
  ours.Draw(mErase);
  if (!SamePicture("500 letters, erase mode (cairo)", ours.Target->Image(), erasePeer, 30)) return 1;
  // The erase-mode picture is not the plain one: the check above would catch letters drawn.
  const double apart = PicturePsnr(ours.Target->Image(), plainPeer);
  std::printf("check: erase mode against the plain picture %.1f dB PSNR (below 15 needed: the two are told apart)\n",
              apart);
  if (!(apart < 15)) {
    std::fflush(stdout);
    std::fprintf(stderr, "CHECK FAILED: the erase-mode picture is the plain one; no ratio is given\n");
    return 1;
  }
  std::printf("500 letters on circles, 1280x720 (goal: within 2x cairo):\n");
  const int saved = D2DKernelThreads();
  for (const int threads : {saved, 1}) {
    D2DSetKernelThreads(threads);
    const double plain = MsPerFrame([&] { cairo.Draw(); }, 40), erase = MsPerFrame([&] { cairo.Draw(true); }, 40);
    for (const auto& [mode, name] : {std::pair{mPlain, "plain"}, {mAnimated, "animated"}, {mErase, "erase mode"}}) {
      const double o = MsPerFrame([&, m = mode] { ours.Draw(m); }, 20);
      const double c = mode == mErase ? erase : plain;
      if (mode == mAnimated)
        std::printf("  %-10s %d thread%s: ours %6.2f ms (no peer draws this picture)\n", name, threads,
                    threads == 1 ? "" : "s", o);
      else
        std::printf("  %-10s %d thread%s: ours %6.2f ms, cairo %6.2f ms, ratio %.2f\n", name, threads,
                    threads == 1 ? "" : "s", o, c, o / c);
    }
  }
  D2DSetKernelThreads(saved);
  std::printf("erase mode by letter count (linear when the time per letter stays level):\n");
  for (const int count : {125, 250, 500}) {
    TOurs part(count);
    const double o = MsPerFrame([&] { part.Draw(mErase); }, 20);
    part.FillCollected = false;
    const double collect = MsPerFrame([&] { part.Draw(mErase); }, 20);
    std::printf("  %3d letters: %6.2f ms, %5.1f us per letter (collecting alone %6.2f ms)\n", count, o,
                o * 1000 / count, collect);
  }
  return 0;
}
