// The image kit's filters on one 1920 × 1080 picture against FFmpeg's libavfilter peers in the same
// run: GaussianBlur against gblur, BoxBlur against boxblur, HueAdjust against hue,
// SourceOverCompositing against overlay, Convolution3X3 against convolution and Rotation against
// rotate. Each pair first shows that both sides made the same picture (where the two filters
// compute different things, how far apart the pictures are), then prints the time of each side
// with all threads and with one, and their ratio (below 1: ours is faster).
//
//   bench_imagekit [rounds] [name]   (each time is the median of the rounds, the sides interleaved;
//                                     with a name, only the pairs whose name starts with it)

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchFilterGraph.h"
#include "uikit/IKFilterBlur.h"
#include "uikit/IKFilterColorAdjustment.h"
#include "uikit/IKFilterComposite.h"
#include "uikit/IKFilterCore.h"
#include "uikit/IKFilterStylize.h"
#include "uikit/IKKernels.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int W = 1920, H = 1080;

[[noreturn]] void Fail(const std::string& AWhat) {
  std::fprintf(stderr, "bench_imagekit: %s\n", AWhat.c_str());
  std::exit(1);
}

// A picture with soft gradients, shapes with antialiased edges and text: what people blur and turn.
QImage Picture(bool AOpaque) {
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (AOpaque) {
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor(20, 60, 160));
    g.setColorAt(0.5, QColor(200, 120, 80));
    g.setColorAt(1, QColor(240, 230, 120));
    p.fillRect(img.rect(), g);
  }
  for (int i = 0; i < 40; ++i) {
    const double x = (i * 397) % W, y = (i * 211) % H, r = 40 + (i * 37) % 160;
    QRadialGradient rg(x, y, r);
    rg.setColorAt(0, QColor::fromHsv((i * 47) % 360, 200, 240, AOpaque ? 255 : 220));
    rg.setColorAt(1, QColor::fromHsv((i * 47 + 60) % 360, 160, 120, AOpaque ? 255 : 60));
    p.setBrush(rg);
    p.setPen(Qt::NoPen);
    if (i % 3 == 0)
      p.drawRect(QRectF(x - r, y - r / 2, 2 * r, r));
    else
      p.drawEllipse(QPointF(x, y), r, r * 0.7);
  }
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(90);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255, AOpaque ? 255 : 200));
  p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Orlendra image kit"));
  return img;
}

// ---- FFmpeg ----------------------------------------------------------------------------------------------

AVFrame* FrameOf(const QImage& AImage, AVPixelFormat AFormat) {
  AVFrame* f = av_frame_alloc();
  f->format = AFormat;
  f->width = AImage.width();
  f->height = AImage.height();
  if (av_frame_get_buffer(f, 0) < 0) Fail("no frame");
  SwsContext* sws = sws_getContext(f->width, f->height, AV_PIX_FMT_BGRA, f->width, f->height, AFormat,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  const uint8_t* src[1] = {AImage.constBits()};
  const int stride[1] = {int(AImage.bytesPerLine())};
  sws_scale(sws, src, stride, 0, f->height, f->data, f->linesize);
  sws_freeContext(sws);
  return f;
}

QImage ImageOf(const AVFrame* AFrame) {
  QImage img(AFrame->width, AFrame->height, QImage::Format_ARGB32_Premultiplied);
  SwsContext* sws = sws_getContext(AFrame->width, AFrame->height, AVPixelFormat(AFrame->format), AFrame->width,
                                   AFrame->height, AV_PIX_FMT_BGRA, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                   nullptr, nullptr, nullptr);
  uint8_t* dst[1] = {img.bits()};
  const int stride[1] = {int(img.bytesPerLine())};
  sws_scale(sws, AFrame->data, AFrame->linesize, 0, AFrame->height, dst, stride);
  sws_freeContext(sws);
  return img;
}

// The peer's graph: one run gives the picture as ours does.
class TGraph {
public:
  TGraph(const std::string& AFilters, const std::vector<AVFrame*>& AInputs, int AThreads)
      : FGraph(AFilters, AInputs, AThreads) {
    // a filter that cannot take the format would get a converter in front and be timed with it
    if (FGraph.Holds("scale")) Fail(AFilters + " needs a conversion");
  }
  void Run(QImage* AResult = nullptr) {
    const AVFrame* out = FGraph.Run();
    if (AResult) *AResult = ImageOf(out);
  }

private:
  TBenchFilterGraph FGraph;
};

// ---- comparing pictures -------------------------------------------------------------------------------

struct TDiff {
  double Mean = 0;  // over the channels compared
  int Max = 0;
  double Within2 = 0;  // share of values within 2 levels
};

// Ours (with its extent's origin at AOx, AOy in the peer's frame) against the peer's picture, over the
// peer's rectangle shrunk by AMargin; AChannels 3 leaves alpha out.
TDiff Compare(const QImage& AOurs, int AOx, int AOy, const QImage& APeer, int AMargin, int AChannels = 4) {
  TDiff d;
  double sum = 0;
  int64_t n = 0, close = 0;
  for (int y = AMargin; y < APeer.height() - AMargin; ++y) {
    const int oy = y - AOy;
    if (oy < 0 || oy >= AOurs.height()) continue;
    const auto* a = reinterpret_cast<const uint32_t*>(AOurs.constScanLine(oy));
    const auto* b = reinterpret_cast<const uint32_t*>(APeer.constScanLine(y));
    for (int x = AMargin; x < APeer.width() - AMargin; ++x) {
      const int ox = x - AOx;
      if (ox < 0 || ox >= AOurs.width()) continue;
      for (int c = 0; c < AChannels; ++c) {
        const int e = std::abs(int((a[ox] >> (8 * c)) & 0xff) - int((b[x] >> (8 * c)) & 0xff));
        sum += e;
        d.Max = std::max(d.Max, e);
        close += e <= 2;
        ++n;
      }
    }
  }
  d.Mean = n ? sum / double(n) : 1e9;
  d.Within2 = n ? double(close) / double(n) : 0;
  return d;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median turn of hue (HSV, degrees) from ABefore to AAfter over clearly coloured pixels.
double MedianHueShift(const QImage& ABefore, const QImage& AAfter) {
  std::vector<double> shifts;
  for (int y = 0; y < ABefore.height(); y += 3)
    for (int x = 0; x < ABefore.width(); x += 3) {
      const QColor a = QColor::fromRgba(ABefore.pixel(x, y)), b = QColor::fromRgba(AAfter.pixel(x, y));
      if (a.hsvSaturationF() < 0.3 || a.valueF() < 0.3 || b.hsvSaturationF() < 0.1) continue;
      double d = b.hsvHueF() * 360 - a.hsvHueF() * 360;
      d = std::fmod(d + 540, 360) - 180;
      shifts.push_back(d);
    }
  return Median(shifts);
}

using TRun = std::function<void()>;

// Milliseconds of each side, the median of ARounds runs, ours and the peer's taking turns.
std::pair<double, double> Time(const TRun& AOurs, const TRun& APeer, int ARounds) {
  AOurs();
  APeer();
  std::vector<double> a, b;
  for (int r = 0; r < ARounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    AOurs();
    auto t1 = std::chrono::steady_clock::now();
    APeer();
    auto t2 = std::chrono::steady_clock::now();
    a.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    b.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  return {Median(a), Median(b)};
}

struct TPair {
  std::string Name;
  std::unique_ptr<TIKFilter> Ours;
  std::string PeerFilters;
  std::vector<AVFrame*> PeerInputs;
  // Whether the two made the same picture, and a line that says how close they are.
  std::function<bool(const QImage& AOurs, const TIKRect& AExtent, const QImage& APeer, std::string& AReport)> Check;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::string only = argc > 2 ? argv[2] : "";

  const QImage picture = Picture(true), foreground = Picture(false).mirrored(true, true);
  auto input = TIKImage::CreateWithBitmap(picture);
  auto fore = TIKImage::CreateWithBitmap(foreground);
  AVFrame* planar = FrameOf(picture, AV_PIX_FMT_GBRAP);
  AVFrame* packed = FrameOf(picture, AV_PIX_FMT_BGRA);
  AVFrame* packedFore = FrameOf(foreground, AV_PIX_FMT_BGRA);
  AVFrame* yuv = FrameOf(picture, AV_PIX_FMT_YUV444P);

  std::vector<TPair> pairs;
  // Gaussian blurs: ours grows the picture by 3σ on each side and blurs transparency in from outside;
  // gblur keeps the size and extends the edges. Compared where neither edge reaches.
  for (const float radius : {5.f, 20.f, 50.f, 100.f}) {
    auto blur = std::make_unique<TIKGaussianBlurFilter>();
    blur->SetInputImage(input.get());
    blur->SetInputRadius(radius);
    const int margin = int(std::ceil(3 * radius)) + 2;
    char name[64], filters[64];
    std::snprintf(name, sizeof name, "GaussianBlur %g / gblur", double(radius));
    std::snprintf(filters, sizeof filters, "[in0]gblur=sigma=%g:steps=3[out]", double(radius));
    pairs.push_back({name, std::move(blur), filters, {planar},
                     [margin](const QImage& o, const TIKRect& e, const QImage& p, std::string& r) {
                       const TDiff d = Compare(o, int(e.X), int(e.Y), p, margin);
                       char buf[160];
                       std::snprintf(buf, sizeof buf, "mean difference %.2f, %.1f %% within 2 levels, largest %d", d.Mean,
                                     100 * d.Within2, d.Max);
                       r = buf;
                       return d.Mean < 1.5 && d.Within2 > 0.9;
                     }});
  }
  {
    auto box = std::make_unique<TIKBoxBlurFilter>();
    box->SetInputImage(input.get());
    box->SetInputRadius(4);
    pairs.push_back({"BoxBlur 4 / boxblur", std::move(box), "[in0]boxblur=luma_radius=5:luma_power=1:alpha_radius=5[out]",
                     {planar}, [](const QImage& o, const TIKRect&, const QImage& p, std::string& r) {
                       // different kernels: ours a cross of 16 taps 4 pixels apart, boxblur an 11 × 11 box
                       const TDiff d = Compare(o, 0, 0, p, 16);
                       char buf[200];
                       std::snprintf(buf, sizeof buf,
                                     "different kernels (a 16-tap cross, an 11 x 11 box): mean difference %.2f, "
                                     "%.1f %% within 2 levels",
                                     d.Mean, 100 * d.Within2);
                       r = buf;
                       return d.Mean < 3;
                     }});
  }
  {
    auto hue = std::make_unique<TIKHueAdjustFilter>();
    hue->SetInputImage(input.get());
    hue->SetInputAngle(30);
    // hue turns the chroma plane by -30°, which turns red towards yellow as ours does by +30°
    pairs.push_back({"HueAdjust 30 / hue", std::move(hue), "[in0]hue=h=30[out]", {yuv},
                     [&picture](const QImage& o, const TIKRect&, const QImage& p, std::string& r) {
                       // Different models of hue: ours turns it in the RGB hexagon keeping chroma and
                       // lightness, hue turns the Cb-Cr plane keeping luma, so the pictures differ. What
                       // both must do is turn the hue of coloured pixels by about 30 degrees.
                       const double shiftOurs = MedianHueShift(picture, o), shiftPeer = MedianHueShift(picture, p);
                       const TDiff d = Compare(o, 0, 0, p, 0, 3);
                       char buf[240];
                       std::snprintf(buf, sizeof buf,
                                     "different colour models: median hue shift %.1f (ours) and %.1f degrees, "
                                     "mean difference %.1f levels",
                                     shiftOurs, shiftPeer, d.Mean);
                       r = buf;
                       return std::fabs(shiftOurs - 30) < 5 && std::fabs(shiftPeer - 30) < 10;
                     }});
  }
  {
    auto over = std::make_unique<TIKSourceOverCompositingFilter>();
    over->SetInputImage(fore.get());
    over->SetInputBackgroundImage(input.get());
    pairs.push_back({"SourceOverCompositing / overlay", std::move(over),
                     "[in0][in1]overlay=format=rgb:alpha=premultiplied[out]", {packed, packedFore},
                     [](const QImage& o, const TIKRect&, const QImage& p, std::string& r) {
                       const TDiff d = Compare(o, 0, 0, p, 0);
                       char buf[160];
                       std::snprintf(buf, sizeof buf, "mean difference %.3f, largest %d", d.Mean, d.Max);
                       r = buf;
                       return d.Max <= 2;
                     }});
  }
  {
    auto conv = std::make_unique<TIKConvolution3X3Filter>();
    conv->SetInputImage(input.get());
    conv->SetValue(QStringLiteral("InputWeights"), TIKMatrix{0, -1, 0, -1, 5, -1, 0, -1, 0});
    pairs.push_back({"Convolution3X3 / convolution", std::move(conv),
                     "[in0]convolution=0m='0 -1 0 -1 5 -1 0 -1 0':1m='0 -1 0 -1 5 -1 0 -1 0':"
                     "2m='0 -1 0 -1 5 -1 0 -1 0':3m='0 -1 0 -1 5 -1 0 -1 0'[out]",
                     {planar}, [](const QImage& o, const TIKRect&, const QImage& p, std::string& r) {
                       const TDiff d = Compare(o, 0, 0, p, 1);  // the edges: transparency against repeated pixels
                       char buf[160];
                       std::snprintf(buf, sizeof buf, "mean difference %.3f, largest %d", d.Mean, d.Max);
                       r = buf;
                       return d.Max <= 1;
                     }});
  }
  {
    auto rot = std::make_unique<TIKRotationFilter>();
    rot->SetInputImage(input.get());
    rot->SetValue(QStringLiteral("InputAngle"), 30.f);
    // ours turns counter-clockwise on the screen, rotate clockwise: the angle goes in negated
    pairs.push_back({"Rotation 30 / rotate", std::move(rot),
                     "[in0]rotate=a=-30*PI/180:ow=rotw(-30*PI/180):oh=roth(-30*PI/180):c=black@0:bilinear=1[out]", {packed},
                     [](const QImage& o, const TIKRect&, const QImage& p, std::string& r) {
                       // the frames may differ by a pixel in size; both are centred on the picture's centre
                       const int ox = (p.width() - o.width()) / 2, oy = (p.height() - o.height()) / 2;
                       // the corners hold the edges of the turned picture; compare its middle
                       const TDiff d = Compare(o, ox, oy, p, p.height() / 3);
                       char buf[160];
                       std::snprintf(buf, sizeof buf, "ours %dx%d, rotate %dx%d; mean difference %.2f, %.1f %% within 2 levels",
                                     o.width(), o.height(), p.width(), p.height(), d.Mean, 100 * d.Within2);
                       r = buf;
                       return d.Mean < 1.5 && d.Within2 > 0.9;
                     }});
  }

  TIKNullContext context;
  context.BeginDraw();
  std::printf("image kit against libavfilter, %dx%d, median of %d rounds; %s, %d threads\n", W, H, rounds,
              D2DSimdLevel() == TD2DSimdLevel::AVX2    ? (IKHasAvx512() ? "AVX2, long Gaussian strips in AVX-512" : "AVX2")
              : D2DSimdLevel() == TD2DSimdLevel::SSE41 ? "SSE4.1"
                                                       : "scalar",
              D2DKernelThreads());
  // the peer picks its own kernels by the processor
  const int peerCpu = av_get_cpu_flags();
  std::printf("libavfilter's kernels up to %s\n\n", peerCpu & AV_CPU_FLAG_AVX512 ? "AVX-512"
                                                    : peerCpu & AV_CPU_FLAG_AVX2 ? "AVX2"
                                                                                 : "SSE");
  std::printf("%-34s %9s %9s %7s   %9s %9s %7s\n", "", "ours ms", "peer ms", "ratio", "ours 1t", "peer 1t", "ratio");
  bool allSame = true;
  for (TPair& p : pairs) {
    if (p.Name.compare(0, only.size(), only) != 0) continue;
    TGraph all(p.PeerFilters, p.PeerInputs, 0), one(p.PeerFilters, p.PeerInputs, 1);
    auto ours = [&] {
      p.Ours->ValueChanged();
      p.Ours->OutputImage();
    };
    QImage peer;
    all.Run(&peer);
    ours();
    TIKImage* out = p.Ours->OutputImage();
    const QImage mine = out->Bitmap();
    std::string report;
    const bool same = p.Check(mine, out->Extent(), peer, report);
    allSame = allSame && same;
    if (!same) {
      std::printf("%-34s NOT THE SAME PICTURE: %s\n", p.Name.c_str(), report.c_str());
      continue;
    }
    const auto [oa, pa] = Time(ours, [&] { all.Run(); }, rounds);
    const int threads = D2DKernelThreads();
    D2DSetKernelThreads(1);
    const auto [o1, p1] = Time(ours, [&] { one.Run(); }, std::max(3, rounds / 2));
    D2DSetKernelThreads(threads);
    std::printf("%-34s %9.2f %9.2f %7.3f   %9.2f %9.2f %7.3f\n", p.Name.c_str(), oa, pa, oa / pa, o1, p1, o1 / p1);
    std::printf("%-34s   %s\n", "", report.c_str());
  }
  context.EndDraw();
  for (AVFrame* f : {planar, packed, packedFore, yuv}) av_frame_free(&f);
  return allSame ? 0 : 1;
}
