// The encoders on screen-like pictures. H.264: our whole path (32-bit picture, YUY2 kernel, colour
// conversion, libx264, MP4 muxing, file) against libx264 with the same settings on the same pictures
// converted straight to 4:2:0 (what a command-line encode of raw pictures does, less the container),
// at 1920 x 1080 and 1280 x 720; the ratio says what our path adds. At 1280 x 720 also against the
// ffmpeg program doing the same encode from a file of raw pictures to MP4. Also the YUY2 kernel alone,
// and the GIF encoder's time, size and quality on 10 s of screen frames, against ffmpeg's
// palettegen/paletteuse on the same frames. The 4:2:0 kernel on each path, from one picture and
// from shared pictures in turn. The H.264 ratios are printed once both encodes are found
// to have used the same x264 settings and to give the same middle picture.

#include "bench/BenchCheck.h"
#include "media/UMFEncoderGif.h"
#include "media/UMFEncoderH264.h"
#include "platform/media/MediaSinkWriter.h"

#include <gif_lib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kFrames = 60;

// A desktop: a title bar, a window of text lines that scrolls, a photo-like area that pans and a
// pointer that moves; every frame differs from the last the way a screen recording does.
std::vector<uint8_t> ScreenPicture(int AWidth, int AHeight, int AIndex) {
  std::vector<uint8_t> f(size_t(AWidth) * AHeight * 4);
  const int scroll = AIndex * 2;
  for (int y = 0; y < AHeight; ++y) {
    uint8_t* row = &f[size_t(y) * AWidth * 4];
    for (int x = 0; x < AWidth; ++x) {
      uint8_t* p = row + size_t(x) * 4;
      uint8_t b = 240, g = 240, r = 240;
      if (y < 32) {
        b = 96, g = 48, r = 32;
      } else if (x < AWidth / 2) {
        const int ty = y + scroll;
        if ((ty % 18) < 11 && ((x / 7 + ty / 18) % 9) != 0 && ((x * 7 + ty * 3) % 5) < 3) b = g = r = 24;
      } else {
        const int px = x + AIndex * 3, py = y + AIndex;
        b = uint8_t(128 + 100 * std::sin(px * 0.013) * std::cos(py * 0.021));
        g = uint8_t(128 + 90 * std::sin((px + py) * 0.017));
        r = uint8_t(128 + 110 * std::cos(px * 0.009 - py * 0.011));
      }
      const int cx = (AIndex * 37) % AWidth, cy = (AIndex * 23) % AHeight;
      if (x >= cx && x < cx + 12 && y >= cy && y < cy + 18 && x - cx <= y - cy) b = g = r = 0;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
    }
  }
  return f;
}

const std::vector<std::vector<uint8_t>>& Pictures(int AWidth, int AHeight) {
  static std::map<std::pair<int, int>, std::vector<std::vector<uint8_t>>> cache;
  auto& list = cache[{AWidth, AHeight}];
  if (list.empty())
    for (int i = 0; i < kFrames; ++i) list.push_back(ScreenPicture(AWidth, AHeight, i));
  return list;
}

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

std::map<int, double> OursSeconds, PeerSeconds;

// ----- the ffmpeg program as a child process -----------------------------------------------------

// The pictures as one file of raw 32-bit frames, written once.
QString RawFile(const QString& AName, const std::vector<std::vector<uint8_t>>& APictures) {
  const QString path = Scratch().filePath(AName);
  if (!QFileInfo::exists(path)) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    for (const auto& p : APictures)
      if (f.write(reinterpret_cast<const char*>(p.data()), qint64(p.size())) != qint64(p.size())) return {};
  }
  return path;
}

struct TFfmpegRun {
  bool Ok = false;
  QString Error;
  double WallSeconds = 0;  // the whole process, start to exit
  double OwnSeconds = 0;   // what ffmpeg's -benchmark reports as its real time, without start-up
};

// Runs ffmpeg with the arguments as a list (no shell), timed from start to exit.
TFfmpegRun RunFfmpeg(const QStringList& AArguments) {
  TFfmpegRun run;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (program.isEmpty()) {
    run.Error = QStringLiteral("ffmpeg is not installed");
    return run;
  }
  QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
                   QStringLiteral("-loglevel"), QStringLiteral("info"), QStringLiteral("-benchmark"), QStringLiteral("-y")};
  args += AArguments;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  const auto t0 = std::chrono::steady_clock::now();
  p.start(program, args);
  if (!p.waitForStarted(10000) || !p.waitForFinished(300000)) {
    run.Error = QStringLiteral("ffmpeg did not run: ") + p.errorString();
    p.kill();
    p.waitForFinished(5000);
    return run;
  }
  run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const QString log = QString::fromUtf8(p.readAll());
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    run.Error = QStringLiteral("ffmpeg failed: ") + log.right(400);
    return run;
  }
  const int at = log.lastIndexOf(QStringLiteral("rtime="));
  if (at >= 0) run.OwnSeconds = log.mid(at + 6).section(QLatin1Char('s'), 0, 0).toDouble();
  run.Ok = true;
  return run;
}

QStringList RawInput(int AWidth, int AHeight, int AFps, const QString& AFile) {
  return {QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pixel_format"), QStringLiteral("bgra"),
          QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(AWidth).arg(AHeight),
          QStringLiteral("-framerate"), QString::number(AFps), QStringLiteral("-i"), AFile};
}

// The x264 settings that libx264 writes into the stream, to show that both encodes used the same.
QByteArray X264Settings(const QString& AFile) {
  QFile f(AFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = f.readAll();
  const int at = data.indexOf("x264 - core");
  if (at < 0) return {};
  const int end = data.indexOf('\0', at);
  const QByteArray text = data.mid(at, end < 0 ? 2000 : end - at);
  const int options = text.indexOf("options: ");
  return options < 0 ? text : text.mid(options + 9);
}

double CliSeconds = 0, CliOwnSeconds = 0;

void BM_OurH264Path(benchmark::State& AState) {
  const int w = int(AState.range(0)), h = int(AState.range(1));
  const auto& pictures = Pictures(w, h);
  const QString base = Scratch().filePath(QStringLiteral("ours%1").arg(h));
  double total = 0;
  int64_t bytes = 0;
  for (auto _ : AState) {
    TMFEncoderH264Ex e;
    e.SetParams(w, h, 30, 80, false, 44100, 16000, base);
    const auto t0 = std::chrono::steady_clock::now();
    if (e.StartEncode() != S_OK) AState.SkipWithError("StartEncode failed");
    for (const auto& p : pictures) e.AddVideoFrame(p.data());
    if (e.StopEncode() != S_OK) AState.SkipWithError("StopEncode failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bytes = QFileInfo(e.OutputFileName()).size();
  }
  const double perRun = total / double(AState.iterations());
  OursSeconds[h] = perRun;
  AState.counters["fps"] = kFrames / perRun;
  AState.counters["kbit_s"] = double(bytes) * 8 / (kFrames / 30.0) / 1000;
}

// The same encoder with the same settings on the same 32-bit pictures, converted to 4:2:0 one by one
// as a command-line encode of raw pictures does, without a container. Returns the seconds of the
// encode; the stream (headers, then every packet) goes to AStream when asked for.
double Libx264Encode(int w, int h, QByteArray* AStream) {
  const auto& pictures = Pictures(w, h);
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = w;
  c->height = h;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = {1, 30};
  c->framerate = {30, 1};
  c->max_b_frames = 0;
  c->thread_count = 0;
  c->rc_max_rate = 10000000;
  c->rc_buffer_size = 20000000;
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "veryfast", 0);
  av_dict_set(&options, "profile", "high", 0);
  av_dict_set(&options, "crf", QByteArray::number(MFQualityToCRF(80), 'f', 2).constData(), 0);
  const auto t0 = std::chrono::steady_clock::now();
  avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  if (AStream) AStream->append(reinterpret_cast<const char*>(c->extradata), c->extradata_size);
  SwsContext* sws =
      sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = w;
  f->height = h;
  av_frame_get_buffer(f, 0);
  AVPacket* pkt = av_packet_alloc();
  int64_t pts = 0;
  auto drain = [&] {
    while (avcodec_receive_packet(c, pkt) >= 0) {
      if (AStream) AStream->append(reinterpret_cast<const char*>(pkt->data), pkt->size);
      av_packet_unref(pkt);
    }
  };
  for (const auto& p : pictures) {
    av_frame_make_writable(f);
    const uint8_t* src[1] = {p.data()};
    const int stride[1] = {w * 4};
    sws_scale(sws, src, stride, 0, h, f->data, f->linesize);
    f->pts = pts++;
    avcodec_send_frame(c, f);
    drain();
  }
  avcodec_send_frame(c, nullptr);
  drain();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  av_frame_free(&f);
  sws_freeContext(sws);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  return seconds;
}

void BM_Libx264FromBGRA(benchmark::State& AState) {
  const int w = int(AState.range(0)), h = int(AState.range(1));
  Pictures(w, h);
  double total = 0;
  for (auto _ : AState) total += Libx264Encode(w, h, nullptr);
  const double perRun = total / double(AState.iterations());
  PeerSeconds[h] = perRun;
  AState.counters["fps"] = kFrames / perRun;
}

// The same encode by the ffmpeg program: raw 32-bit pictures from a file, libx264 with our settings
// (quality 80, High profile, veryfast, no B-frames, 10 Mbit/s ceiling, bilinear conversion), MP4.
void BM_FfmpegCliH264(benchmark::State& AState) {
  const int w = int(AState.range(0)), h = int(AState.range(1));
  const QString input = RawFile(QStringLiteral("h264-%1.raw").arg(h), Pictures(w, h));
  if (input.isEmpty()) {
    AState.SkipWithError("cannot write the raw pictures");
    return;
  }
  const QString output = Scratch().filePath(QStringLiteral("cli%1.mp4").arg(h));
  QStringList args = RawInput(w, h, 30, input);
  args << QStringLiteral("-an") << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
       << QStringLiteral("veryfast") << QStringLiteral("-profile:v") << QStringLiteral("high") << QStringLiteral("-crf")
       << QString::number(MFQualityToCRF(80), 'f', 2) << QStringLiteral("-maxrate") << QStringLiteral("10000000")
       << QStringLiteral("-bufsize") << QStringLiteral("20000000") << QStringLiteral("-bf") << QStringLiteral("0")
       << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-sws_flags")
       << QStringLiteral("bilinear") << output;
  double wall = 0, own = 0;
  for (auto _ : AState) {
    const TFfmpegRun run = RunFfmpeg(args);
    if (!run.Ok) {
      AState.SkipWithError(run.Error.toUtf8().constData());
      return;
    }
    wall += run.WallSeconds;
    own += run.OwnSeconds;
  }
  CliSeconds = wall / double(AState.iterations());
  CliOwnSeconds = own / double(AState.iterations());
  AState.counters["fps"] = kFrames / CliSeconds;
  AState.counters["kbit_s"] = double(QFileInfo(output).size()) * 8 / (kFrames / 30.0) / 1000;
}

void BM_ArgbToYuy2_1080p(benchmark::State& AState) {
  const bool vector = AState.range(0) != 0;
  if (vector && !ArgbToYuy2HasSSSE3()) {
    AState.SkipWithError("no SSSE3");
    return;
  }
  const auto& src = Pictures(1920, 1080)[0];
  std::vector<uint8_t> dst(1920 * 1080 * 2 + 16);
  uint8_t* out = dst.data() + (16 - reinterpret_cast<uintptr_t>(dst.data()) % 16) % 16;
  for (auto _ : AState) {
    for (size_t k = 0; k < 1920 * 1080 / 16; ++k)
      (vector ? ArgbToYuy2x16SSSE3 : ArgbToYuy2x16Scalar)(src.data() + 64 * k, out + 32 * k);
    benchmark::DoNotOptimize(out);
  }
  AState.SetBytesProcessed(int64_t(AState.iterations()) * 1920 * 1080 * 4);
}

// The 4:2:0 conversion of a 1080p picture on one path (range 0: scalar, SSSE3, AVX2, AVX-512), from
// one picture again and again (range 1 = 0) or, as a recording reads them, from four pictures in
// shared memory in turn (range 1 = 1: small pages, as the screen grabber's images have).
void BM_ArgbToI420_1080p(benchmark::State& AState) {
  const auto path = TArgbToI420Path(AState.range(0));
  if (!ArgbToI420Has(path)) {
    AState.SkipWithError("not on this processor");
    return;
  }
  constexpr int W = 1920, H = 1080;
  const auto& picture = Pictures(W, H)[0];
  std::vector<const uint8_t*> sources{picture.data()};
  std::vector<void*> shared;
  if (AState.range(1) != 0) {
    sources.clear();
    for (int i = 0; i < 4; ++i) {
      const int id = shmget(IPC_PRIVATE, picture.size(), IPC_CREAT | 0600);
      void* at = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
      if (at == reinterpret_cast<void*>(-1)) {
        AState.SkipWithError("no shared memory");
        for (void* s : shared) shmdt(s);
        return;
      }
      std::memcpy(at, picture.data(), picture.size());
      shared.push_back(at);
      sources.push_back(static_cast<const uint8_t*>(at));
    }
  }
  std::vector<uint8_t> planes(W * H * 3 / 2);
  uint8_t* y = planes.data();
  uint8_t* u = y + W * H;
  uint8_t* v = u + W * H / 4;
  size_t n = 0;
  for (auto _ : AState) {
    ArgbToI420Planes(sources[n++ % sources.size()], W * 4, W, H, y, W, u, W / 2, v, W / 2, path);
    benchmark::DoNotOptimize(y);
  }
  for (void* s : shared) shmdt(s);
  AState.SetBytesProcessed(int64_t(AState.iterations()) * W * H * 4);
}

// Mean PSNR of what a viewer shows at each source frame's time against that frame.
double GifPsnr(const QString& AFile, const std::vector<std::vector<uint8_t>>& AFrames, int AFps) {
  int error = 0;
  GifFileType* g = DGifOpenFileName(AFile.toUtf8().constData(), &error);
  if (!g || DGifSlurp(g) != GIF_OK) return 0;
  const int w = g->SWidth, h = g->SHeight;
  std::vector<uint8_t> canvas(size_t(w) * h * 4, 0);
  std::vector<std::vector<uint8_t>> shown;
  std::vector<int64_t> starts;
  int64_t clock = 0;
  for (int i = 0; i < g->ImageCount; ++i) {
    const SavedImage& s = g->SavedImages[i];
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(g, i, &gcb);
    const GifImageDesc& d = s.ImageDesc;
    // ffmpeg writes one global palette; ours has one per image.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
    if (!map || d.Left < 0 || d.Top < 0 || d.Width > w - d.Left || d.Height > h - d.Top) {
      DGifCloseFile(g, &error);
      return 0;
    }
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int index = s.RasterBits[y * d.Width + x];
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType c = map->Colors[index];
        uint8_t* p = &canvas[(size_t(d.Top + y) * w + size_t(d.Left + x)) * 4];
        p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
      }
    starts.push_back(clock);
    shown.push_back(canvas);
    clock += gcb.DelayTime;
    if (gcb.DisposalMode == DISPOSE_BACKGROUND)
      for (int y = 0; y < d.Height; ++y) std::memset(&canvas[(size_t(d.Top + y) * w + size_t(d.Left)) * 4], 0, size_t(d.Width) * 4);
  }
  DGifCloseFile(g, &error);
  if (shown.empty() || w * h * 4 != int(AFrames[0].size())) return 0;
  double sum = 0;
  size_t image = 0;
  for (size_t i = 0; i < AFrames.size(); ++i) {
    const int64_t t = int64_t(i) * 100 / AFps;
    while (image + 1 < starts.size() && starts[image + 1] <= t) ++image;
    double se = 0;
    for (size_t k = 0; k < AFrames[i].size(); k += 4)
      for (int c = 0; c < 3; ++c) {
        const double diff = double(AFrames[i][k + size_t(c)]) - shown[image][k + size_t(c)];
        se += diff * diff;
      }
    const double mse = se / (double(w) * h * 3);
    sum += mse < 1e-9 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  }
  return sum / double(AFrames.size());
}

constexpr int kGifWidth = 1280, kGifHeight = 720, kGifFps = 10;

// 10 s at 10 frames per second of a 1280 x 720 screen; half the frames repeat.
const std::vector<std::vector<uint8_t>>& GifPictures() {
  static std::vector<std::vector<uint8_t>> pictures;
  if (pictures.empty())
    for (int i = 0; i < 10 * kGifFps; ++i) pictures.push_back(ScreenPicture(kGifWidth, kGifHeight, i / 2));
  return pictures;
}

struct TGifFigures {
  double Seconds = 0, MB = 0, Psnr = 0;
};
std::map<std::string, TGifFigures> GifFigures;

// The recorder's options, plain and optimised.
void BM_GifScreen10s(benchmark::State& AState) {
  const bool optimised = AState.range(0) != 0;
  const int w = kGifWidth, h = kGifHeight, fps = kGifFps;
  const auto& pictures = GifPictures();
  const QString base = Scratch().filePath(optimised ? QStringLiteral("gifopt") : QStringLiteral("gif"));
  double total = 0;
  for (auto _ : AState) {
    TMFEncoderGIF e;
    e.UseVFR = optimised;
    e.UseChanges = optimised;
    e.UseTransparency = optimised;
    e.SetParams(w, h, fps, 80, false, 44100, 100, base);
    const auto t0 = std::chrono::steady_clock::now();
    e.StartEncode();
    for (const auto& p : pictures) e.AddVideoFrame(p.data());
    e.StopEncode();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  TGifFigures& f = GifFigures[optimised ? "ours, optimised" : "ours, plain"];
  f = {total / double(AState.iterations()), double(QFileInfo(base + QStringLiteral(".gif")).size()) / 1e6,
       GifPsnr(base + QStringLiteral(".gif"), pictures, fps)};
  AState.counters["s_per_10s"] = f.Seconds;
  AState.counters["MB"] = f.MB;
  AState.counters["PSNR"] = f.Psnr;
}

// ffmpeg's two-pass palette on the same frames in one command: 0, the usual recipe (one palette from
// every frame, whole frames); 1, the one for screen recordings (palette from what changes, only the
// changed rectangle dithered).
void BM_FfmpegGif10s(benchmark::State& AState) {
  const bool screen = AState.range(0) != 0;
  const auto& pictures = GifPictures();
  const QString input = RawFile(QStringLiteral("gif.raw"), pictures);
  if (input.isEmpty()) {
    AState.SkipWithError("cannot write the raw pictures");
    return;
  }
  const QString output = Scratch().filePath(screen ? QStringLiteral("cli-screen.gif") : QStringLiteral("cli.gif"));
  QStringList args = RawInput(kGifWidth, kGifHeight, kGifFps, input);
  args << QStringLiteral("-filter_complex")
       << (screen ? QStringLiteral("[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle")
                  : QStringLiteral("[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse"))
       << output;
  double total = 0;
  for (auto _ : AState) {
    const TFfmpegRun run = RunFfmpeg(args);
    if (!run.Ok) {
      AState.SkipWithError(run.Error.toUtf8().constData());
      return;
    }
    total += run.WallSeconds;
  }
  TGifFigures& f = GifFigures[screen ? "ffmpeg, screen recipe" : "ffmpeg, usual recipe"];
  f = {total / double(AState.iterations()), double(QFileInfo(output).size()) / 1e6,
       GifPsnr(output, pictures, kGifFps)};
  AState.counters["s_per_10s"] = f.Seconds;
  AState.counters["MB"] = f.MB;
  AState.counters["PSNR"] = f.Psnr;
}

}  // namespace

BENCHMARK(BM_OurH264Path)->Args({1920, 1080})->Args({1280, 720})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libx264FromBGRA)->Args({1920, 1080})->Args({1280, 720})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegCliH264)->Args({1280, 720})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgbToYuy2_1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArgbToI420_1080p)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GifScreen10s)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegGif10s)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The middle picture of a video, decoded by the ffmpeg program.
QImage MiddlePicture(const QString& AFile, int AWidth, int AHeight) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile,
                                     QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(kFrames / 2),
                                     QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                     QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                                     QStringLiteral("-")});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  const QByteArray b = p.readAllStandardOutput();
  if (b.size() != qsizetype(AWidth) * AHeight * 4) return {};
  return QImage(reinterpret_cast<const uchar*>(b.constData()), AWidth, AHeight, AWidth * 4, QImage::Format_RGB32).copy();
}

// Whether our encode and the peer's (a file) made the same thing: the same x264 settings, and the
// same middle picture.
bool SameEncode(const char* AWhat, const QString& AOurs, const QString& APeer, int AWidth, int AHeight) {
  const QByteArray ours = X264Settings(AOurs), peer = X264Settings(APeer);
  if (ours.isEmpty() || ours != peer) {
    std::fflush(stdout);
    std::fprintf(stderr, "CHECK FAILED: %s: the x264 settings differ: ours \"%s\", the peer's \"%s\"; no ratio is given\n",
                 AWhat, ours.constData(), peer.constData());
    return false;
  }
  std::printf("check: %s: x264 settings identical\n", AWhat);
  return SamePicture(AWhat, MiddlePicture(AOurs, AWidth, AHeight), MiddlePicture(APeer, AWidth, AHeight), 30);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // QProcess wants one
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [w, h] : {std::pair{1920, 1080}, {1280, 720}}) {
    if (!OursSeconds.count(h) || !PeerSeconds.count(h)) continue;
    QByteArray stream;
    Libx264Encode(w, h, &stream);
    const QString peer = Scratch().filePath(QStringLiteral("peer%1.h264").arg(h));
    QFile f(peer);
    if (!f.open(QIODevice::WriteOnly) || f.write(stream) != stream.size()) return 1;
    f.close();
    const QString what = QStringLiteral("H.264 %1p (libx264 from the same pictures)").arg(h);
    if (!SameEncode(qPrintable(what), Scratch().filePath(QStringLiteral("ours%1.mp4").arg(h)), peer, w, h)) return 1;
  }
  if (OursSeconds.count(720) && CliSeconds > 0 &&
      !SameEncode("H.264 720p (ffmpeg command line)", Scratch().filePath(QStringLiteral("ours720.mp4")),
                  Scratch().filePath(QStringLiteral("cli720.mp4")), 1280, 720))
    return 1;
  for (const int h : {1080, 720})
    if (OursSeconds.count(h) && PeerSeconds.count(h))
      std::printf("H.264 %dp: our path %.1f fps, libx264 from the same pictures %.1f fps, time ratio %.3f\n", h, kFrames / OursSeconds[h],
                  kFrames / PeerSeconds[h], OursSeconds[h] / PeerSeconds[h]);
  if (OursSeconds.count(720) && CliSeconds > 0) {
    const double ratio = OursSeconds[720] / CliSeconds;
    std::printf("H.264 720p: our path %.0f ms, ffmpeg command line %.0f ms (its own time without start-up %.0f ms); "
                "time ratio %.3f (%.3f against its own time); goal at most 1.10: %s\n",
                OursSeconds[720] * 1000, CliSeconds * 1000, CliOwnSeconds * 1000, ratio,
                CliOwnSeconds > 0 ? OursSeconds[720] / CliOwnSeconds : 0.0, ratio <= 1.10 ? "met" : "missed");
  }
  for (const auto& [name, f] : GifFigures)
    std::printf("GIF 10 s 1280x720 %-22s %7.0f ms %6.2f MB PSNR %.2f dB\n", (name + ":").c_str(), f.Seconds * 1000, f.MB,
                f.Psnr);
  benchmark::Shutdown();
  return 0;
}
