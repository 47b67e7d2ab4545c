// The video readers against FFmpeg on a 1080p30 H.264 screencast (the screen corpus of the codec
// benchmark, coded by libx264 with a 2-second group of pictures): sequential reading of every frame
// through TVideoReaderEx next to libavcodec decoding the same file to BGRA with libswscale, with the
// same decoder threads; then 200 random times, as mean and worst milliseconds per request and seeks
// per request, next to FFmpeg seeking to the key frame before each time and decoding up to it; and a
// pass of forward requests inside the groups, which must not seek at all. All decoder threads, then
// one thread. The ffmpeg program decoding to BGRA is printed beside, for scale.
//
// Sequential figures are the best of nine runs each, taken in turn, so that a busy machine weighs
// on both alike.
//
// Before any ratio, both sides' pictures are compared: every frame in order, the pictures at 20 of
// the random times, and the one picture of the conversion; a mismatch ends the run with a failure.
//
// Options: --seconds N (length of the screencast, default 10), --keep FILE (reuse or keep the file).

#include <QApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "../codec/ScreenCorpus.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderMF.h"
#include "platform/media/MediaSourceReader.h"
#include "tests/platform/media/WatchedReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "bench/BenchCheck.h"
namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30, kGop = 60, kRandom = 200;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point A, Clock::time_point B) { return std::chrono::duration<double, std::milli>(B - A).count(); }

// The screencast: the corpus sequences one after the other, coded with libx264 by the ffmpeg program.
bool MakeScreencast(const QString& AFile, int ASeconds) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"),
                                     QStringLiteral("error"),
                                     QStringLiteral("-y"),
                                     QStringLiteral("-f"),
                                     QStringLiteral("rawvideo"),
                                     QStringLiteral("-pix_fmt"),
                                     QStringLiteral("bgra"),
                                     QStringLiteral("-s"),
                                     QStringLiteral("%1x%2").arg(kW).arg(kH),
                                     QStringLiteral("-framerate"),
                                     QString::number(kFps),
                                     QStringLiteral("-i"),
                                     QStringLiteral("-"),
                                     QStringLiteral("-c:v"),
                                     QStringLiteral("libx264"),
                                     QStringLiteral("-g"),
                                     QString::number(kGop),
                                     QStringLiteral("-vf"),
                                     QStringLiteral("scale=out_color_matrix=bt709:out_range=tv"),
                                     QStringLiteral("-colorspace"),
                                     QStringLiteral("bt709"),
                                     QStringLiteral("-pix_fmt"),
                                     QStringLiteral("yuv420p"),
                                     AFile});
  if (!p.waitForStarted()) return false;
  const int total = ASeconds * kFps;
  const std::vector<QString> names = ScreenSequenceNames();
  int written = 0;
  for (size_t n = 0; written < total; ++n) {
    const int count = std::min(total - written, 2 * kFps);
    const TScreenSequence seq = MakeScreenSequence(names[n % names.size()], kW, kH, count);
    for (const QImage& f : seq.Frames) {
      p.write(reinterpret_cast<const char*>(f.constBits()), qint64(f.sizeInBytes()));
      while (p.bytesToWrite() > (64 << 20)) p.waitForBytesWritten(-1);
      ++written;
    }
  }
  p.closeWriteChannel();
  return p.waitForFinished(-1) && p.exitCode() == 0;
}

struct TResult {
  double SequentialFps = 0;
  double RandomMeanMs = 0, RandomWorstMs = 0;
  double SeeksPerRequest = 0;
  int ForwardSeeks = -1;  // seeks of the in-group pass
};

std::vector<int> RandomTimes(int ADurationMs) {
  std::mt19937 r(2024);
  std::vector<int> t;
  for (int i = 0; i < kRandom; ++i) t.push_back(int(r() % unsigned(ADurationMs)));
  return t;
}

TResult RunOurs(const QString& AFile, int AThreads) {
  TResult out;
  MFSetDecoderThreadCount(AThreads);
  TWatch watch;
  std::atomic<int>& seeks = watch.Seeks;
  std::vector<uint8_t> picture(size_t(kW) * kH * 4);
  {
    TVideoReaderEx ex(AFile);
    std::vector<double> ms;
    seeks = 0;
    for (int t : RandomTimes(ex.GetDurationMs())) {
      const auto t0 = Clock::now();
      ex.GetFrame(t, picture.data());
      ms.push_back(Ms(t0, Clock::now()));
    }
    out.RandomMeanMs = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    out.RandomWorstMs = *std::max_element(ms.begin(), ms.end());
    out.SeeksPerRequest = double(seeks) / double(ms.size());
  }
  {
    // Forward inside every group: its first frame, then jumps of 7 frames up to its end.
    TVideoReaderEx ex(AFile);
    const int groups = ex.GetDurationMs() / (kGop * 1000 / kFps);
    ex.GetFrame(5, picture.data());
    seeks = 0;
    for (int g = 0; g < groups; ++g) {
      if (g > 0) {
        const int before = seeks;
        ex.GetFrame(g * kGop * 1000 / kFps + 5, picture.data());  // may seek: another group
        seeks = before;
      }
      for (int f = 7; f < kGop; f += 7) ex.GetFrame((g * kGop + f) * 1000 / kFps + 5, picture.data());
    }
    out.ForwardSeeks = seeks;
  }
  MFSetDecoderThreadCount(0);
  return out;
}

// FFmpeg: libavformat, libavcodec with the same threads, libswscale to BGRA.
struct TPeer {
  AVFormatContext* Fmt = nullptr;
  AVCodecContext* Dec = nullptr;
  SwsContext* Sws = nullptr;
  AVPacket* Pkt = av_packet_alloc();
  AVFrame* Frame = av_frame_alloc();
  int Stream = -1;
  std::vector<uint8_t> Out = std::vector<uint8_t>(size_t(kW) * kH * 4);

  bool Open(const QString& AFile, int AThreads) {
    if (avformat_open_input(&Fmt, AFile.toUtf8().constData(), nullptr, nullptr) < 0) return false;
    avformat_find_stream_info(Fmt, nullptr);
    Stream = av_find_best_stream(Fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(Fmt->streams[Stream]->codecpar->codec_id);
    Dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(Dec, Fmt->streams[Stream]->codecpar);
    Dec->thread_count = AThreads;
    Dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    return avcodec_open2(Dec, codec, nullptr) >= 0;
  }
  ~TPeer() {
    sws_freeContext(Sws);
    av_frame_free(&Frame);
    av_packet_free(&Pkt);
    avcodec_free_context(&Dec);
    avformat_close_input(&Fmt);
  }
  void Convert() {
    Sws = sws_getCachedContext(Sws, Frame->width, Frame->height, AVPixelFormat(Frame->format), Frame->width,
                               Frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    uint8_t* dst[4] = {Out.data(), nullptr, nullptr, nullptr};
    int stride[4] = {Frame->width * 4, 0, 0, 0};
    sws_scale(Sws, Frame->data, Frame->linesize, 0, Frame->height, dst, stride);
  }
  // The next picture, converted when asked; its time in ms, -1 at the end.
  int64_t Next(bool AConvert = true) {
    for (;;) {
      if (avcodec_receive_frame(Dec, Frame) >= 0) break;
      if (av_read_frame(Fmt, Pkt) < 0) {
        avcodec_send_packet(Dec, nullptr);
        if (avcodec_receive_frame(Dec, Frame) < 0) return -1;
        break;
      }
      if (Pkt->stream_index == Stream) avcodec_send_packet(Dec, Pkt);
      av_packet_unref(Pkt);
    }
    if (AConvert) Convert();
    return av_rescale_q(Frame->pts, Fmt->streams[Stream]->time_base, AVRational{1, 1000});
  }
};

TResult RunPeer(const QString& AFile, int AThreads) {
  TResult out;
  {
    TPeer p;
    p.Open(AFile, AThreads);
    const int duration = int(p.Fmt->duration / 1000);
    std::vector<double> ms;
    for (int t : RandomTimes(duration)) {
      const auto t0 = Clock::now();
      const int64_t ts = av_rescale_q(t, AVRational{1, 1000}, p.Fmt->streams[p.Stream]->time_base);
      av_seek_frame(p.Fmt, p.Stream, ts, AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(p.Dec);
      // Decode up to the picture shown at t and convert that one.
      int64_t shown;
      do shown = p.Next(false);
      while (shown >= 0 && shown + 1000 / kFps <= t);
      if (shown >= 0) p.Convert();
      ms.push_back(Ms(t0, Clock::now()));
    }
    out.RandomMeanMs = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    out.RandomWorstMs = *std::max_element(ms.begin(), ms.end());
    out.SeeksPerRequest = 1;
  }
  return out;
}

QImage Picture(const std::vector<uint8_t>& ABgra) {
  return QImage(ABgra.data(), kW, kH, kW * 4, QImage::Format_RGB32);
}

// Whether both sides give the same pictures: every frame in order, then the pictures at 20 of the
// random times (FFmpeg seeking to the key frame before each and decoding up to it).
bool SamePictures(const QString& AFile, int AThreads) {
  MFSetDecoderThreadCount(AThreads);
  std::vector<uint8_t> ours(size_t(kW) * kH * 4);
  double worst = 99;
  int frames = 0;
  bool ok = true;
  {
    TVideoReaderEx ex(AFile);
    TPeer p;
    if (!p.Open(AFile, AThreads)) return false;
    const int count = ex.GetDurationMs() * kFps / 1000;
    for (; p.Next() >= 0 && frames < count + 1; ++frames) {
      ex.GetFrame(frames * 1000 / kFps + 5, ours.data());
      worst = std::min(worst, PicturePsnr(Picture(ours), Picture(p.Out)));
    }
    ok = frames == count;
    if (!ok) std::fprintf(stderr, "ours has %d frames, FFmpeg decoded %d\n", count, frames);
  }
  std::printf("  check: %d frames in order, the worst %.1f dB PSNR\n", frames, worst);
  ok = ok && worst >= 30;
  {
    TVideoReaderEx ex(AFile);
    TPeer p;
    p.Open(AFile, AThreads);
    std::vector<int> times = RandomTimes(ex.GetDurationMs());
    times.resize(20);
    for (int t : times) {
      ex.GetFrame(t, ours.data());
      av_seek_frame(p.Fmt, p.Stream, av_rescale_q(t, AVRational{1, 1000}, p.Fmt->streams[p.Stream]->time_base),
                    AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(p.Dec);
      int64_t shown;
      do shown = p.Next();
      while (shown >= 0 && shown + 1000 / kFps <= t);
      const QString what = QStringLiteral("picture at %1 ms").arg(t);
      ok = ok && shown >= 0 && SamePicture(qPrintable(what), Picture(ours), Picture(p.Out), 30);
    }
  }
  MFSetDecoderThreadCount(0);
  if (!ok) std::fprintf(stderr, "CHECK FAILED: the readers did not give FFmpeg's pictures; no ratio is given\n");
  return ok;
}

// One decoded 1080p picture converted to 32-bit pixels many times: the program's kernels against
// libswscale, in ms per picture.
void ConversionOnly(const QString& AFile, double& AOursMs, double& APeerMs) {
  std::unique_ptr<IMFSourceReader> reader;
  const TMFSourceSample* sample = nullptr;
  if (FAILED(MFCreateMediaSourceReader(AFile, reader)) ||
      FAILED(reader->ReadSample(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, nullptr, nullptr, nullptr, &sample)) || !sample)
    return;
  std::vector<uint8_t> out(size_t(kW) * kH * 4);
  TPeer p;
  if (!p.Open(AFile, 1) || p.Next(false) < 0) return;
  SampleToArgb(*sample, kW, kH, out.data(), kW * 4);
  p.Convert();
  if (!SamePicture("conversion of one picture", Picture(out), Picture(p.Out), 30)) return;
  // Rounds of ten conversions each, taken in turn; the best round of each counts.
  constexpr int kRounds = 10, kRuns = 10;
  AOursMs = APeerMs = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) SampleToArgb(*sample, kW, kH, out.data(), kW * 4);
    AOursMs = std::min(AOursMs, Ms(t0, Clock::now()) / kRuns);
    t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) p.Convert();
    APeerMs = std::min(APeerMs, Ms(t0, Clock::now()) / kRuns);
  }
}

// Every frame in order, frames per second.
double OursSequential(const QString& AFile, int AThreads) {
  MFSetDecoderThreadCount(AThreads);
  std::vector<uint8_t> picture(size_t(kW) * kH * 4);
  TVideoReaderEx ex(AFile);
  const int frames = ex.GetDurationMs() * kFps / 1000;
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) ex.GetFrame(i * 1000 / kFps + 5, picture.data());
  const double fps = frames / (Ms(t0, Clock::now()) / 1000.0);
  MFSetDecoderThreadCount(0);
  return fps;
}

double PeerSequential(const QString& AFile, int AThreads) {
  TPeer p;
  if (!p.Open(AFile, AThreads)) return 0;
  int frames = 0;
  const auto t0 = Clock::now();
  while (p.Next() >= 0) ++frames;
  return frames / (Ms(t0, Clock::now()) / 1000.0);
}

double CliFps(const QString& AFile, int AThreads, int AFrames) {
  QElapsedTimer timer;
  timer.start();
  QProcess p;
  p.start(QStringLiteral("ffmpeg"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"), QString::number(AThreads),
           QStringLiteral("-i"), AFile, QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
           QStringLiteral("bgra"), QStringLiteral("-y"), QStringLiteral("/dev/null")});
  p.waitForFinished(-1);
  return AFrames / (double(timer.elapsed()) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  av_log_set_level(AV_LOG_ERROR);
  int seconds = 10;
  QString keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(2, std::atoi(argv[++i]));
    if (a == "--keep" && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
  }
  QTemporaryDir dir;
  const QString file = keep.isEmpty() ? dir.filePath(QStringLiteral("screencast.mp4")) : keep;
  if (!QFileInfo::exists(file)) {
    std::printf("making a %d s 1080p30 screencast ...\n", seconds);
    if (!MakeScreencast(file, seconds)) {
      std::printf("ffmpeg failed\n");
      return 1;
    }
  }
  std::printf("screencast: %s, %.1f MB\n", qPrintable(file), double(QFileInfo(file).size()) / 1e6);
  double oursConvert = 0, peerConvert = 0;
  ConversionOnly(file, oursConvert, peerConvert);
  if (oursConvert <= 0) return 1;
  std::printf("conversion of one picture to BGRA: ours %.2f ms, libswscale %.2f ms\n", oursConvert, peerConvert);
  for (int threads : {0, 1}) {
    const char* name = threads == 0 ? "all threads" : "one thread";
    std::printf("\n%s\n", name);
    if (!SamePictures(file, threads)) return 1;
    TResult ours = RunOurs(file, threads);
    TResult peer = RunPeer(file, threads);
    // The machine may be busy: the best of nine runs each, taken in turn.
    for (int run = 0; run < 9; ++run) {
      ours.SequentialFps = std::max(ours.SequentialFps, OursSequential(file, threads));
      peer.SequentialFps = std::max(peer.SequentialFps, PeerSequential(file, threads));
    }
    const int frames = seconds * kFps;
    std::printf(
        "  sequential: ours %.1f fps, FFmpeg to BGRA %.1f fps, ratio %.2f (goal >= 1: %s); ffmpeg program %.1f fps\n",
        ours.SequentialFps, peer.SequentialFps, ours.SequentialFps / peer.SequentialFps,
        ours.SequentialFps >= peer.SequentialFps ? "met" : "missed", CliFps(file, threads, frames));
    std::printf(
        "  %d random times: ours mean %.1f ms, worst %.1f ms, %.2f seeks per request; FFmpeg seek and "
        "decode mean %.1f ms, worst %.1f ms\n",
        kRandom, ours.RandomMeanMs, ours.RandomWorstMs, ours.SeeksPerRequest, peer.RandomMeanMs, peer.RandomWorstMs);
    std::printf("  forward requests inside the groups: %d seeks (goal 0: %s)\n", ours.ForwardSeeks,
                ours.ForwardSeeks == 0 ? "met" : "missed");
  }
  return 0;
}
