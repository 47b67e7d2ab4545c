// The built-in effects on a 1920 × 1080 picture: the Gaussian blur at several deviations against
// a plain separable Gaussian (exact kernel, float, one thread, written so that the compiler can
// vectorise its inner loops) and against FFmpeg's gblur filter, the perspective warp against
// Qt's raster engine drawing the same projection and against FFmpeg's perspective filter, and the
// other hot kernels. Prints the ratios at the end (below 1: faster than the reference), each only
// after our output and the reference's were found to be the same picture (where both are defined:
// the blur inside the picture, away from the edges that gblur treats its own way; the warp inside
// the warped picture, where FFmpeg's perspective does not repeat the edges outward).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchCheck.h"
#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DEffectKernels.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int W = 1920, H = 1080;

QImage Picture() {
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  QRandomGenerator rng(1);
  for (int y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < W; ++x) {
      const uint32_t a = (x / 64 + y / 64) % 3 == 0 ? 255u : 180u + rng.bounded(76u);
      const uint32_t r = (x * 255 / W) * a / 255, g = (y * 255 / H) * a / 255, b = rng.bounded(a + 1);
      row[x] = b | g << 8 | r << 16 | a << 24;
    }
  }
  return img;
}

struct TScene {
  ID2D1Factory F = TD2DFactory::Create();
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();
  QImage Img = Picture();
  ID2D1Bitmap Bmp = C->CreateBitmapFromImage(Img);
  ID2D1Effect Make(const CLSID& id) {
    ID2D1Effect e = C->CreateEffect(id);
    if (e && e->GetInputCount() > 0) e->SetInput(0, Bmp);
    return e;
  }
  // The whole output, as a frame of export asks for it.
  static void Run(const ID2D1Effect& e) {
    const D2D1_RECT_L r = D2DOuterRect(e->GetOutput()->GetImageLocalBounds());
    benchmark::DoNotOptimize(D2DRealizeImage(e->GetOutput(), r));
  }
};

TScene& Scene() {
  static TScene s;
  return s;
}

// ----- the plain separable Gaussian ------------------------------------------------------------------

void ReferenceBlur(const QImage& AIn, float ASigma, QImage& AOut) {
  const int k = int(std::ceil(3 * ASigma)), taps = 2 * k + 1;
  std::vector<float> w(static_cast<size_t>(taps));
  float total = 0;
  for (int i = -k; i <= k; ++i) total += w[size_t(i + k)] = std::exp(-0.5f * i * i / (ASigma * ASigma));
  for (float& v : w) v /= total;
  const int iw = AIn.width(), ih = AIn.height(), ow = iw + 2 * k, oh = ih + 2 * k;
  // the source with k transparent pixels on every side, as floats
  const int pw = iw + 4 * k;
  std::vector<float> src(size_t(pw) * ih * 4, 0.f), mid(size_t(ow) * oh * 4, 0.f), row(size_t(ow) * 4);
  for (int y = 0; y < ih; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(AIn.constScanLine(y));
    float* d = src.data() + (size_t(y) * pw + 2 * k) * 4;
    for (int x = 0; x < iw; ++x)
      for (int c = 0; c < 4; ++c) d[4 * x + c] = float((in[x] >> (8 * c)) & 0xff);
  }
  // rows: each output pixel the weighted sum of its taps
  for (int y = 0; y < ih; ++y) {
    const float* s = src.data() + size_t(y) * pw * 4;
    float* d = mid.data() + size_t(y + k) * ow * 4;
    for (int x = 0; x < ow; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int i = 0; i < taps; ++i)
        for (int c = 0; c < 4; ++c) acc[c] += s[4 * (x + i) + c] * w[size_t(i)];
      for (int c = 0; c < 4; ++c) d[4 * x + c] = acc[c];
    }
  }
  // columns: whole rows weighted and added
  AOut = QImage(ow, oh, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < oh; ++y) {
    std::fill(row.begin(), row.end(), 0.f);
    for (int i = 0; i < taps; ++i) {
      const int sy = y - k + i;
      if (sy < 0 || sy >= oh) continue;
      const float* m = mid.data() + size_t(sy) * ow * 4;
      const float wi = w[size_t(i)];
      for (size_t j = 0; j < row.size(); ++j) row[j] += m[j] * wi;
    }
    auto* out = reinterpret_cast<uint32_t*>(AOut.scanLine(y));
    for (int x = 0; x < ow; ++x) {
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= uint32_t(std::clamp(row[4 * x + c] + 0.5f, 0.f, 255.f)) << (8 * c);
      out[x] = p;
    }
  }
}

// ----- benchmarks ------------------------------------------------------------------------------------

void BM_GaussianBlur(benchmark::State& st) {
  ID2D1Effect e = Scene().Make(CLSID_D2D1GaussianBlur);
  e->SetValue(0, float(st.range(0)));
  for (auto _ : st) TScene::Run(e);
}
BENCHMARK(BM_GaussianBlur)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_GaussianBlurOneThread(benchmark::State& st) {
  D2DSetKernelThreads(1);
  ID2D1Effect e = Scene().Make(CLSID_D2D1GaussianBlur);
  e->SetValue(0, float(st.range(0)));
  for (auto _ : st) TScene::Run(e);
  D2DSetKernelThreads(0);
}
BENCHMARK(BM_GaussianBlurOneThread)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_GaussianBlurScalarOneThread(benchmark::State& st) {
  D2DSetKernelThreads(1);
  D2DSetSimdLevel(TD2DSimdLevel::Scalar);
  ID2D1Effect e = Scene().Make(CLSID_D2D1GaussianBlur);
  e->SetValue(0, float(st.range(0)));
  for (auto _ : st) TScene::Run(e);
  D2DSetSimdLevel(D2DBestSimdLevel());
  D2DSetKernelThreads(0);
}
BENCHMARK(BM_GaussianBlurScalarOneThread)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ReferenceSeparableBlur(benchmark::State& st) {
  QImage out;
  for (auto _ : st) ReferenceBlur(Scene().Img, float(st.range(0)), out);
}
BENCHMARK(BM_ReferenceSeparableBlur)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Shadow(benchmark::State& st) {
  ID2D1Effect e = Scene().Make(CLSID_D2D1Shadow);
  e->SetValue(0, 10.f);
  for (auto _ : st) TScene::Run(e);
}
BENCHMARK(BM_Shadow)->Unit(benchmark::kMillisecond);

void BM_DirectionalBlur(benchmark::State& st) {
  ID2D1Effect e = Scene().Make(CLSID_D2D1DirectionalBlur);
  e->SetValue(0, 10.f);
  e->SetValue(1, float(st.range(0)));
  for (auto _ : st) TScene::Run(e);
}
BENCHMARK(BM_DirectionalBlur)->Arg(0)->Arg(90)->Arg(30)->Unit(benchmark::kMillisecond);

ID2D1Effect Perspective(int AMode) {
  ID2D1Effect e = Scene().Make(CLSID_D2D13DPerspectiveTransform);
  e->SetValue(0, int32_t(AMode));
  e->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_PERSPECTIVE_ORIGIN, D2D1_VECTOR_2F{W / 2.f, H / 2.f});
  e->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION_ORIGIN, D2D1_VECTOR_3F{W / 2.f, H / 2.f, 0});
  e->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, D2D1_VECTOR_3F{10, 25, 0});
  return e;
}

void BM_Perspective(benchmark::State& st) {
  ID2D1Effect e = Perspective(int(st.range(0)));
  for (auto _ : st) TScene::Run(e);
}
BENCHMARK(BM_Perspective)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same projection drawn by Qt's raster engine, smooth, into a target of the output's size.
void QtPerspective(QImage& ATarget) {
  static ID2D1Effect e = Perspective(1);
  const D2D1_RECT_L r = D2DOuterRect(e->GetOutput()->GetImageLocalBounds());
  D2D1_MATRIX_4X4_F m = D2D1_MATRIX_4X4_F::Translation(-W / 2.f, -H / 2.f, 0) * D2D1_MATRIX_4X4_F::RotationX(10) *
                        D2D1_MATRIX_4X4_F::RotationY(25) * D2D1_MATRIX_4X4_F::Translation(W / 2.f, H / 2.f, 0) *
                        D2D1_MATRIX_4X4_F::Translation(-W / 2.f, -H / 2.f, 0) *
                        D2D1_MATRIX_4X4_F::PerspectiveProjection(1000) *
                        D2D1_MATRIX_4X4_F::Translation(W / 2.f - r.left, H / 2.f - r.top, 0);
  if (ATarget.width() != r.right - r.left || ATarget.height() != r.bottom - r.top)
    ATarget = QImage(r.right - r.left, r.bottom - r.top, QImage::Format_ARGB32_Premultiplied);
  ATarget.fill(0);
  QPainter p(&ATarget);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(D2DPerspectiveToQTransform(m));
  p.drawImage(0, 0, Scene().Img);
}

void BM_QtPerspective(benchmark::State& st) {
  QImage t;
  for (auto _ : st) QtPerspective(t);
}
BENCHMARK(BM_QtPerspective)->Unit(benchmark::kMillisecond);

void BM_Turbulence(benchmark::State& st) {
  ID2D1Effect e = Scene().Make(CLSID_D2D1Turbulence);
  e->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{W, H});
  e->SetValue(D2D1_TURBULENCE_PROP_BASE_FREQUENCY, D2D1_VECTOR_2F{0.6f, 0.6f});
  for (auto _ : st) TScene::Run(e);
}
BENCHMARK(BM_Turbulence)->Unit(benchmark::kMillisecond);

void BM_Saturation(benchmark::State& st) {
  ID2D1Effect e = Scene().Make(CLSID_D2D1Saturation);
  for (auto _ : st) TScene::Run(e);
}
BENCHMARK(BM_Saturation)->Unit(benchmark::kMillisecond);

void BM_Composite(benchmark::State& st) {
  ID2D1Effect e = Scene().Make(CLSID_D2D1Composite);
  ID2D1Effect f = Scene().Make(CLSID_D2D1Flood);
  f->SetValue(0, D2D1_VECTOR_4F{0.2f, 0.4f, 0.6f, 0.5f});
  e->SetInputEffect(1, f);
  for (auto _ : st) {
    benchmark::DoNotOptimize(D2DRealizeImage(e->GetOutput(), {0, 0, W, H}));
  }
}
BENCHMARK(BM_Composite)->Unit(benchmark::kMillisecond);

// ----- FFmpeg's filters through libavfilter --------------------------------------------------------

// The picture in FFmpeg's planar RGBA layout, which gblur and perspective work on; the packing is
// done once here and not timed.
AVFrame* PlanarPicture() {
  static AVFrame* frame = [] {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_GBRAP;
    f->width = W;
    f->height = H;
    if (av_frame_get_buffer(f, 0) < 0) std::abort();
    SwsContext* sws = sws_getContext(W, H, AV_PIX_FMT_BGRA, W, H, AV_PIX_FMT_GBRAP, SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* src[1] = {Scene().Img.constBits()};
    const int stride[1] = {int(Scene().Img.bytesPerLine())};
    sws_scale(sws, src, stride, 0, H, f->data, f->linesize);
    sws_freeContext(sws);
    return f;
  }();
  return frame;
}

// buffer -> <filters> -> buffersink on planar RGBA, with a given number of threads (0: all).
class TFilterGraph {
 public:
  TFilterGraph(const std::string& AFilters, int AThreads) {
    av_log_set_level(AV_LOG_ERROR);
    FGraph = avfilter_graph_alloc();
    FGraph->nb_threads = AThreads;
    const std::string args = "video_size=" + std::to_string(W) + "x" + std::to_string(H) +
                             ":pix_fmt=" + std::to_string(int(AV_PIX_FMT_GBRAP)) + ":time_base=1/30:pixel_aspect=1/1";
    if (avfilter_graph_create_filter(&FSource, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, FGraph) < 0 ||
        avfilter_graph_create_filter(&FSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, FGraph) < 0)
      Fail("cannot make the buffer filters");
    const enum AVPixelFormat formats[] = {AV_PIX_FMT_GBRAP, AV_PIX_FMT_NONE};
    av_opt_set_int_list(FSink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = FSource;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = FSink;
    const int parsed = avfilter_graph_parse_ptr(FGraph, AFilters.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(FGraph, nullptr) < 0) Fail("cannot set up " + AFilters);
    // A filter that cannot take planar RGBA would get a converter put in front of it and be timed with it.
    for (unsigned i = 0; i < FGraph->nb_filters; ++i)
      if (std::strcmp(FGraph->filters[i]->filter->name, "scale") == 0) Fail(AFilters + " needs a conversion");
    FOut = av_frame_alloc();
  }
  ~TFilterGraph() {
    av_frame_free(&FOut);
    avfilter_graph_free(&FGraph);
  }
  TFilterGraph(const TFilterGraph&) = delete;
  TFilterGraph& operator=(const TFilterGraph&) = delete;

  // One picture through the graph; the source keeps its buffer, so each filter writes a new frame.
  void Run() {
    AVFrame* in = PlanarPicture();
    in->pts = FPts++;
    if (av_buffersrc_add_frame_flags(FSource, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) Fail("cannot send a frame");
    if (av_buffersink_get_frame(FSink, FOut) < 0) Fail("no frame came out");
    benchmark::DoNotOptimize(FOut->data[0]);
    OutWidth = FOut->width;
    OutHeight = FOut->height;
    av_frame_unref(FOut);
  }
  int OutWidth = 0, OutHeight = 0;

  // The graph's output for the picture, as 32-bit premultiplied pixels.
  QImage Output() {
    AVFrame* in = PlanarPicture();
    in->pts = FPts++;
    if (av_buffersrc_add_frame_flags(FSource, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) Fail("cannot send a frame");
    if (av_buffersink_get_frame(FSink, FOut) < 0) Fail("no frame came out");
    QImage img(FOut->width, FOut->height, QImage::Format_ARGB32_Premultiplied);
    SwsContext* sws = sws_getContext(FOut->width, FOut->height, AV_PIX_FMT_GBRAP, FOut->width, FOut->height,
                                     AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* dst[1] = {img.bits()};
    const int stride[1] = {int(img.bytesPerLine())};
    sws_scale(sws, FOut->data, FOut->linesize, 0, FOut->height, dst, stride);
    sws_freeContext(sws);
    av_frame_unref(FOut);
    return img;
  }

 private:
  [[noreturn]] static void Fail(const std::string& AWhat) {
    std::fprintf(stderr, "libavfilter: %s\n", AWhat.c_str());
    std::exit(1);
  }
  AVFilterGraph* FGraph = nullptr;
  AVFilterContext* FSource = nullptr;
  AVFilterContext* FSink = nullptr;
  AVFrame* FOut = nullptr;
  int64_t FPts = 0;
};

std::string Gblur(float ASigma) { return "gblur=sigma=" + std::to_string(ASigma); }

void BM_FFmpegGblur(benchmark::State& st) {
  TFilterGraph g(Gblur(float(st.range(0))), 0);
  for (auto _ : st) g.Run();
}
BENCHMARK(BM_FFmpegGblur)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_FFmpegGblurOneThread(benchmark::State& st) {
  TFilterGraph g(Gblur(float(st.range(0))), 1);
  for (auto _ : st) g.Run();
}
BENCHMARK(BM_FFmpegGblurOneThread)->Arg(10)->Unit(benchmark::kMillisecond);

// The projection of Perspective(1), given to FFmpeg as where the picture's corners land (top left,
// top right, bottom left, bottom right) in a frame of the picture's size.
std::string FFmpegPerspective() {
  const D2D1_MATRIX_4X4_F m = D2D1_MATRIX_4X4_F::Translation(-W / 2.f, -H / 2.f, 0) * D2D1_MATRIX_4X4_F::RotationX(10) *
                              D2D1_MATRIX_4X4_F::RotationY(25) * D2D1_MATRIX_4X4_F::Translation(W / 2.f, H / 2.f, 0) *
                              D2D1_MATRIX_4X4_F::Translation(-W / 2.f, -H / 2.f, 0) *
                              D2D1_MATRIX_4X4_F::PerspectiveProjection(1000) *
                              D2D1_MATRIX_4X4_F::Translation(W / 2.f, H / 2.f, 0);
  const QTransform t = D2DPerspectiveToQTransform(m);
  std::string s = "perspective=interpolation=linear:sense=destination";
  // FFmpeg maps pixel indices where we map pixel centres: its corners are where the centres half a
  // pixel in from ours land, taken back by half a pixel.
  const QPointF corners[] = {{0, 0}, {double(W), 0}, {0, double(H)}, {double(W), double(H)}};
  const QPointF half(0.5, 0.5);
  for (int i = 0; i < 4; ++i) {
    const QPointF p = t.map(corners[i] + half) - half;
    s += ":x" + std::to_string(i) + "=" + std::to_string(p.x()) + ":y" + std::to_string(i) + "=" + std::to_string(p.y());
  }
  return s;
}

void BM_FFmpegPerspective(benchmark::State& st) {
  TFilterGraph g(FFmpegPerspective(), int(st.range(0)));
  for (auto _ : st) g.Run();
}
BENCHMARK(BM_FFmpegPerspective)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An effect's whole output, and where it lies in image space.
QImage OursOutput(const ID2D1Effect& AEffect, D2D1_RECT_L& ARect) {
  ARect = D2DOuterRect(AEffect->GetOutput()->GetImageLocalBounds());
  const TD2DPixels px = D2DRealizeImage(AEffect->GetOutput(), ARect);
  return QImage(reinterpret_cast<const uchar*>(px.Bits), px.Width(), px.Height(), px.Stride * 4,
                QImage::Format_ARGB32_Premultiplied)
      .copy();
}

// The part of APicture (which lies at AOrigin in image space) over the image-space rectangle ARect.
QImage Part(const QImage& APicture, QPoint AOrigin, const QRect& ARect) {
  return APicture.copy(ARect.translated(-AOrigin));
}

// Ours against FFmpeg's warp, only where our output is the picture itself (fully opaque there and
// around): outside the warped picture FFmpeg repeats its edges.
bool SameInsideWarp(const QImage& AOurs, D2D1_RECT_L ARect, const QImage& APeer) {
  double sum = 0;
  int64_t n = 0;
  for (int y = 1; y + 1 < APeer.height(); ++y)
    for (int x = 1; x + 1 < APeer.width(); ++x) {
      const int ox = x - int(ARect.left), oy = y - int(ARect.top);
      if (ox < 1 || oy < 1 || ox + 1 >= AOurs.width() || oy + 1 >= AOurs.height()) continue;
      bool inside = true;
      for (int dy = -1; dy <= 1 && inside; ++dy)
        for (int dx = -1; dx <= 1 && inside; ++dx) inside = qAlpha(AOurs.pixel(ox + dx, oy + dy)) == 255;
      if (!inside) continue;
      const QRgb a = AOurs.pixel(ox, oy), b = APeer.pixel(x, y);
      const double dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
      sum += dr * dr + dg * dg + db * db;
      ++n;
    }
  const double psnr = n && sum > 0 ? 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * double(n)))) : (n ? 99 : -1);
  std::printf("check: perspective warp (FFmpeg), inside the warped picture (%lld pixels), %.1f dB PSNR (at least 30 "
              "needed)\n",
              (long long)n, psnr);
  if (n > int64_t(APeer.width()) * APeer.height() / 8 && psnr >= 30) return true;
  std::fflush(stdout);
  std::fprintf(stderr, "CHECK FAILED: perspective warp (FFmpeg): the two pictures differ; no ratio is given\n");
  return false;
}

template <class F>
double MsPer(int AFrames, F&& AFn) {
  AFn();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < AFrames; ++i) AFn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / AFrames;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  ID2D1Effect blur = Scene().Make(CLSID_D2D1GaussianBlur);
  blur->SetValue(0, 10.f);
  QImage ref;
  {
    // The blur inside the picture; gblur also away from the 3-sigma band along the edges.
    D2D1_RECT_L r{};
    const QImage ours = OursOutput(blur, r);
    ReferenceBlur(Scene().Img, 10, ref);
    const int k = 30;
    const QRect inside(0, 0, W, H), away(k, k, W - 2 * k, H - 2 * k);
    TFilterGraph gblur(Gblur(10), 0);
    const QImage peer = gblur.Output();
    if (!SamePicture("gaussian blur sigma 10 (plain separable)", Part(ours, QPoint(r.left, r.top), inside),
                     Part(ref, QPoint(-k, -k), inside), 30) ||
        !SamePicture("gaussian blur sigma 10 (FFmpeg gblur)", Part(ours, QPoint(r.left, r.top), away), Part(peer, QPoint(0, 0), away),
                     30))
      return 1;
  }
  const double ours = MsPer(20, [&] { TScene::Run(blur); });
  D2DSetKernelThreads(1);
  const double oursOne = MsPer(10, [&] { TScene::Run(blur); });
  D2DSetKernelThreads(0);
  const double plain = MsPer(2, [&] { ReferenceBlur(Scene().Img, 10, ref); });
  std::printf(
      "gaussian blur 1920x1080 sigma 10: %.2f ms (%d threads, %s), one thread %.2f ms, "
      "plain separable %.2f ms; ratio %.3f, one thread %.3f\n",
      ours, D2DKernelThreads(),
      D2DSimdLevel() == TD2DSimdLevel::AVX2    ? "AVX2"
      : D2DSimdLevel() == TD2DSimdLevel::SSE41 ? "SSE4.1"
                                               : "scalar",
      oursOne, plain, ours / plain, oursOne / plain);
  TFilterGraph gblur(Gblur(10), 0), gblurOne(Gblur(10), 1);
  const double ff = MsPer(20, [&] { gblur.Run(); }), ffOne = MsPer(10, [&] { gblurOne.Run(); });
  std::printf(
      "gaussian blur 1920x1080 sigma 10 against FFmpeg gblur (planar RGBA): ours %.2f ms, gblur %.2f ms; "
      "ratio %.3f; one thread each: ours %.2f ms, gblur %.2f ms; ratio %.3f\n",
      ours, ff, ours / ff, oursOne, ffOne, oursOne / ffOne);
  ID2D1Effect persp = Perspective(1);
  QImage t;
  {
    D2D1_RECT_L r{};
    const QImage ours = OursOutput(persp, r);
    QtPerspective(t);
    TFilterGraph warp(FFmpegPerspective(), 0);
    if (!SamePicture("perspective warp (Qt raster)", ours, t, 30) || !SameInsideWarp(ours, r, warp.Output())) return 1;
  }
  const double p = MsPer(20, [&] { TScene::Run(persp); }), q = MsPer(20, [&] { QtPerspective(t); });
  std::printf("perspective warp 1920x1080 (linear): %.2f ms, Qt raster %.2f ms; ratio %.3f\n", p, q, p / q);
  const D2D1_RECT_L r = D2DOuterRect(persp->GetOutput()->GetImageLocalBounds());
  TFilterGraph warp(FFmpegPerspective(), 0), warpOne(FFmpegPerspective(), 1);
  const double fp = MsPer(20, [&] { warp.Run(); }), fpOne = MsPer(10, [&] { warpOne.Run(); });
  D2DSetKernelThreads(1);
  const double pOne = MsPer(10, [&] { TScene::Run(persp); });
  D2DSetKernelThreads(0);
  std::printf(
      "perspective warp against FFmpeg perspective (linear, planar RGBA): ours %.2f ms (%dx%d out), "
      "FFmpeg %.2f ms (%dx%d out); ratio %.3f; one thread each: ours %.2f ms, FFmpeg %.2f ms; ratio %.3f\n",
      p, int(r.right - r.left), int(r.bottom - r.top), fp, warp.OutWidth, warp.OutHeight, p / fp, pOne, fpOne,
      pOne / fpOne);
  return 0;
}
