// One paint of the webcam preview in a direct recording: a 1280 × 720 camera frame keyed by colour
// over a blurred 1920 × 1080 picture (fitted to fill the window, blurred once and kept), against the
// same camera frames through FFmpeg's chromakey, as
//   ffmpeg -f lavfi -i testsrc2=s=1280x720 -vf chromakey=0x00FF00:0.1 -f null -
// runs it, in the same run (libavfilter in this process; the frames are testsrc2's, made by the
// ffmpeg program first: planar as testsrc2 gives them to FFmpeg, 32-bit as a camera gives them to us). With all threads and with one thread. Below 1: faster than the filter. The
// ratios are printed once both sides are found to key the same frames alike (our keyed camera
// without the picture behind, against FFmpeg's, both over black). The budget is 10 ms a paint on
// one core: the preview repaints at the camera's rate.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchFilterGraph.h"
#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DEffect.h"
#include "recorder/UKPreviewCameraPaint.h"

namespace {

constexpr int kW = 1280, kH = 720, kFrames = 8;

QImage Noise(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator rng(7);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      row[x] = 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | rng.bounded(256u);
  }
  return img;
}

// testsrc2's first frames as the ffmpeg program makes them, in APixelFormat, raw.
QByteArray TestFrames(const QTemporaryDir& ADir, const char* APixelFormat, qint64 AFrameBytes) {
  const QString raw = ADir.filePath(QStringLiteral("frames-") + QLatin1String(APixelFormat));
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("testsrc2=s=1280x720"), QStringLiteral("-frames:v"),
                QString::number(kFrames), QStringLiteral("-pix_fmt"), QLatin1String(APixelFormat),
                QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-y"), raw});
  QFile f(raw);
  if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0 || !f.open(QIODevice::ReadOnly) ||
      f.size() != AFrameBytes * kFrames) {
    std::fprintf(stderr, "ffmpeg could not make the testsrc2 frames\n");
    std::exit(1);
  }
  return f.readAll();
}

// Ours takes the camera's 32-bit pictures.
std::vector<QImage> CameraFrames(const QByteArray& ARaw) {
  std::vector<QImage> frames;
  for (int i = 0; i < kFrames; ++i) {
    QImage img(kW, kH, QImage::Format_RGB32);
    std::memcpy(img.bits(), ARaw.constData() + qint64(i) * kW * kH * 4, size_t(kW) * kH * 4);
    frames.push_back(img);
  }
  return frames;
}

// FFmpeg's take the planar pictures testsrc2 makes; chromakey converts them to its own format.
std::vector<AVFrame*> PeerFrames(const QByteArray& ARaw) {
  std::vector<AVFrame*> frames;
  const char* p = ARaw.constData();
  for (int i = 0; i < kFrames; ++i) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = kW;
    f->height = kH;
    if (av_frame_get_buffer(f, 0) < 0) std::abort();
    for (int plane = 0; plane < 3; ++plane) {
      const int w = plane == 0 ? kW : kW / 2, h = plane == 0 ? kH : kH / 2;
      for (int y = 0; y < h; ++y, p += w) std::memcpy(f->data[plane] + y * f->linesize[plane], p, size_t(w));
    }
    frames.push_back(f);
  }
  return frames;
}

// FFmpeg's chromakey on each frame (a graph per frame: a buffer source replays its one frame).
struct TPeer {
  TPeer(const std::vector<AVFrame*>& AFrames, int AThreads, AVPixelFormat AOut, const std::string& AAfter = {}) {
    for (AVFrame* f : AFrames)
      Graphs.push_back(std::make_unique<TBenchFilterGraph>("[in0]chromakey=0x00FF00:0.1" + AAfter, std::vector{f},
                                                           AThreads, AOut));
  }
  void Run(int i) { benchmark::DoNotOptimize(Graphs[size_t(i) % Graphs.size()]->Run()->data[0]); }
  // The keyed frame over black.
  QImage Picture(int i) {
    const AVFrame* out = Graphs[size_t(i) % Graphs.size()]->Run();
    QImage img(out->width, out->height, QImage::Format_ARGB32);
    for (int y = 0; y < out->height; ++y)
      std::memcpy(img.scanLine(y), out->data[0] + y * out->linesize[0], size_t(out->width) * 4);
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  std::vector<std::unique_ptr<TBenchFilterGraph>> Graphs;
};

template <class F>
double MsPer(int ARounds, F&& AFn) {
  AFn(0);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < ARounds; ++i) AFn(i);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / ARounds;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  InitializeGraphics();
  QString code;
  if (!GraphicsReady || !RegisterCustomEffects(code)) {
    std::fprintf(stderr, "the drawing layer could not be made (%s)\n", qPrintable(code));
    return 1;
  }
  QTemporaryDir dir;
  const std::vector<QImage> frames = CameraFrames(TestFrames(dir, "bgra", qint64(kW) * kH * 4));
  std::vector<AVFrame*> inputs = PeerFrames(TestFrames(dir, "yuv420p", qint64(kW) * kH * 3 / 2));
  const QString backFile = dir.filePath(QStringLiteral("back.png"));
  Noise(1920, 1080).save(backFile);

  TKPreviewCameraPainter painter(D2DContext);
  if (!painter.CreateBitmaps(kW, kH) || !painter.HasChromaKey()) return 1;
  TKCameraOverlayValues v;
  v.Mask = 0;
  v.Opacity = 100;
  v.ChromaKey = true;
  v.KeyColor = 0x00FF00;
  v.KeyTolerance = 14;
  v.Background = true;
  v.BackgroundFile = backFile;
  v.BackgroundFit = 3;
  v.BackgroundBlur = 10;
  TKPreviewPaintState s;
  s.Direct = true;
  s.ScreenOn = true;

  // Both sides key the frames alike: ours without the picture behind against FFmpeg's, over black.
  {
    TKCameraOverlayValues plain = v;
    plain.Background = false;
    TPeer check(inputs, 0, AV_PIX_FMT_BGRA);
    for (int i = 0; i < kFrames; ++i) {
      if (!painter.PaintCamera(frames[size_t(i)], plain, s)) return 1;
      const std::string what = "testsrc2 frame " + std::to_string(i) + " keyed (chromakey 0.1)";
      if (!SamePicture(what.c_str(), painter.Picture(), check.Picture(i), 30)) return 1;
    }
    // The full paint draws the picture behind the keyed-out parts.
    painter.PaintCamera(frames[0], v, s);
    if (!painter.HasBackground()) {
      std::fprintf(stderr, "CHECK FAILED: the background was not loaded\n");
      return 1;
    }
  }

  auto ours = [&](int i) {
    painter.PaintCamera(frames[size_t(i) % frames.size()], v, s);
    benchmark::DoNotOptimize(painter.Picture().constBits());
  };
  const double o = MsPer(rounds, ours);
  D2DSetKernelThreads(1);
  const double oOne = MsPer(rounds, ours);
  D2DSetKernelThreads(0);
  TPeer peer(inputs, 0, AV_PIX_FMT_NONE), peerOne(inputs, 1, AV_PIX_FMT_NONE);
  const double p = MsPer(rounds, [&](int i) { peer.Run(i); });
  const double pOne = MsPer(rounds, [&](int i) { peerOne.Run(i); });
  std::printf(
      "720p preview paint (key over a blurred 1080p picture): ours %.2f ms, chromakey %.2f ms; ratio %.3f; one thread "
      "each: ours %.2f ms, chromakey %.2f ms; ratio %.3f; budget 10 ms on one core: %s\n",
      o, p, o / p, oOne, pOne, oOne / pOne, oOne <= 10 ? "met" : "MISSED");
  for (AVFrame* f : inputs) av_frame_free(&f);
  return 0;
}
