// The screen codec's speed: kernel micro-benchmarks (Google Benchmark), then one comparison run
// on screen-like 1920 x 1080 sequences against FFmpeg's utvideo, ffv1, zmbv and libx264:
// encode time per frame with one thread and with all, the processor time that took, bytes per
// frame, PSNR, sequential decode speed and the worst random access. Against libx264rgb set to ours
// on the whole sequence, every sequence prints its speed and size ratios: at the same PSNR (the CRF
// found by search), or where no CRF reaches ours, at the same size with both qualities told.
//
//   bench_codec [benchmark flags] [--frames N] [--size WxH] [--seq NAME] [--x264rgb-only] [--no-compare]
//               [--encode-only] (our encoder alone at QStep 0: per kernel path and thread count the
//               bytes' hash, which must not differ, and the instructions a frame on one thread)
//               [--runs N] (with --encode-only: the best path only, N runs on one thread with its
//               cycles, instructions, branch and cache misses a frame, least and median, then N on all
//               threads; with N = 1 one run on one thread only, for a profiler). Both modes run with
//               the encoder's own copy of the last picture and with the last picture kept by the
//               caller (in place, as a recording from shared memory codes); [--in-place] in place only.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include "ScreenCorpus.h"
#include "codec/UCodecFormat.h"
#include "codec/UDecoderKernels.h"
#include "codec/UEncoderKernels.h"
#include "codec/UVideoDecoder.h"
#include "codec/UVideoEncoder.h"
#include "codec/UVideoReaderQVC.h"
#include "codec/UVideoWriterQVC.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;
double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of the whole process (every thread) in ms.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// ---------------------------------------------------------------------------------------------
// Kernels

void Plane(std::vector<uint8_t>& p, int kind) {
  std::mt19937 r(kind);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(kind == 0 ? r() : ((r() % 9 == 0) ? 40 : 230));
}

void BM_EncodePlane(benchmark::State& st) {
  const TEncoderKernels* k = GetEncoderKernels(TKernelPath(st.range(0)));
  if (!k) return st.SkipWithError("not on this processor");
  alignas(16) static uint8_t plane[256];
  std::vector<uint8_t> v(256);
  Plane(v, int(st.range(1)));
  std::memcpy(plane, v.data(), 256);
  uint16_t out[codec::kMaxPlaneTokens + codec::kPlaneTokenSlack];
  for (auto _ : st) benchmark::DoNotOptimize(k->EncodePlane(plane, out, 2));
}
BENCHMARK(BM_EncodePlane)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"path", "text"});

void BM_ArgbToPlanes(benchmark::State& st) {
  const TEncoderKernels* k = GetEncoderKernels(TKernelPath(st.range(0)));
  if (!k) return st.SkipWithError("not on this processor");
  std::vector<uint8_t> src(16 * 64);
  Plane(src, 0);
  alignas(16) uint8_t planes[768];
  for (auto _ : st) {
    k->ArgbMacroblockToPlanes(src.data(), planes, 64);
    benchmark::DoNotOptimize(planes);
  }
}
BENCHMARK(BM_ArgbToPlanes)->DenseRange(0, 2)->ArgName("path");

void BM_DequantPlane(benchmark::State& st) {
  const TDecoderKernels* k = GetDecoderKernels(TKernelPath(st.range(0)));
  if (!k) return st.SkipWithError("not on this processor");
  alignas(16) int16_t coef[256];
  std::mt19937 r(1);
  for (int i = 0; i < 256; ++i) coef[i] = int16_t(i % 16 == 0 ? r() % 256 : (r() % 4 == 0 ? int(r() % 20) - 10 : 0));
  alignas(16) uint8_t out[256];
  for (auto _ : st) benchmark::DoNotOptimize(k->DequantInverseTransformPlane(coef, out, 2));
}
BENCHMARK(BM_DequantPlane)->DenseRange(0, 2)->ArgName("path");

void BM_PlanesToArgb(benchmark::State& st) {
  const TDecoderKernels* k = GetDecoderKernels(TKernelPath(st.range(0)));
  if (!k) return st.SkipWithError("not on this processor");
  alignas(16) uint8_t planes[768];
  std::vector<uint8_t> v(768);
  Plane(v, 1);
  std::memcpy(planes, v.data(), 768);
  std::vector<uint8_t> pixels(16 * 64);
  for (auto _ : st) {
    k->MacroblockPlanesToArgb(planes, pixels.data(), 64);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PlanesToArgb)->DenseRange(0, 2)->ArgName("path");

// ---------------------------------------------------------------------------------------------
// Comparison

struct TResult {
  std::string Codec;
  double Enc1 = 0, EncN = 0;  // ms per frame
  double Cpu1 = 0, CpuN = 0;  // processor ms per frame
  double Bytes = 0;           // per frame
  double Psnr = 0;            // dB; infinite = lossless
  double DecFps = 0;
  double WorstRandomMs = 0;
};

double PsnrOf(double se, double samples) {
  if (se == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * samples / se);
}

double SquaredError(const uint8_t* a, const uint8_t* b, int w, int h, int strideA, int strideB) {
  double se = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        double d = double(a[y * strideA + 4 * x + c]) - b[y * strideB + 4 * x + c];
        se += d * d;
      }
  return se;
}

TResult RunOurs(const TScreenSequence& seq, int qstep, const QString& folder) {
  TResult res;
  res.Codec = "qvf QStep " + std::to_string(qstep);
  const int w = seq.Frames[0].width(), h = seq.Frames[0].height(), n = int(seq.Frames.size());
  for (int mt = 0; mt < 2; ++mt) {
    TVideoEncoder e;
    e.MultiThread = mt == 1;
    e.StartEncode(w, h, qstep, true);
    std::vector<uint8_t> out(e.MaxFrameSize());
    double bytes = 0;
    const double c0 = CpuMs();
    auto t0 = TClock::now();
    for (int i = 0; i < n; ++i)
      bytes += e.Encode(i % 60 == 0, seq.Frames[i].constBits(), seq.Frames[i].bytesPerLine(), out.data());
    double ms = Ms(TClock::now() - t0) / n;
    (mt ? res.EncN : res.Enc1) = ms;
    (mt ? res.CpuN : res.Cpu1) = (CpuMs() - c0) / n;
    res.Bytes = bytes / n;
  }
  // Through the file and the reader, as the program reads it.
  const QString name = folder + QStringLiteral("/ours");
  TVideoWriterQVC wr;
  wr.StartWrite(w, h, qstep, 1000, name, true);
  for (int i = 0; i < n; ++i) wr.AddFrame(seq.Frames[i].constBits(), seq.Frames[i].bytesPerLine(), i * 33);
  wr.StopWrite(n * 33);
  TVideoReaderQVC r;
  r.OpenFile(name + QStringLiteral(".qvf"), 0, 0);
  std::vector<uint8_t> pic(size_t(w) * h * 4);
  double se = 0;
  auto t0 = TClock::now();
  for (int i = 0; i < r.NrFrames(); ++i) r.GetFrame(0, r.Frames()[i + 1].BeginTimeMs, pic.data());
  res.DecFps = r.NrFrames() / (Ms(TClock::now() - t0) / 1000);
  for (int i = 0; i < r.NrFrames(); ++i) {
    r.GetFrame(0, r.Frames()[i + 1].BeginTimeMs, pic.data());
    const QImage& src = seq.Frames[size_t(r.Frames()[i + 1].BeginTimeMs / 33)];
    se += SquaredError(pic.data(), src.constBits(), w, h, w * 4, int(src.bytesPerLine()));
  }
  res.Psnr = PsnrOf(se, 3.0 * w * h * r.NrFrames());
  // Worst random access: the last frame of the longest keyframe group, from nothing decoded.
  for (int i = 1; i <= r.NrFrames(); ++i) {
    if (i < r.NrFrames() && r.Frames()[i + 1].KeyFrameId == r.Frames()[i].KeyFrameId) continue;
    TVideoReaderQVC fresh;
    fresh.OpenFile(name + QStringLiteral(".qvf"), 0, 0);
    auto s = TClock::now();
    fresh.GetFrame(0, fresh.Frames()[i].BeginTimeMs, pic.data());
    res.WorstRandomMs = std::max(res.WorstRandomMs, Ms(TClock::now() - s));
  }
  return res;
}

struct TPeer {
  std::string Label;
  const char* Codec;
  AVPixelFormat Format;
  std::vector<std::pair<const char*, std::string>> Options;
};

struct TPacket {
  std::vector<uint8_t> Data;
  bool Key;
};

// Encodes the sequence; returns ms per frame or a negative value when the encoder is missing.
double PeerEncode(const TPeer& p, const TScreenSequence& seq, int threads, std::vector<TPacket>* packets, AVCodecID* id,
                  std::vector<uint8_t>* extradata, uint32_t* tag = nullptr, double* cpu = nullptr) {
  const AVCodec* codec = avcodec_find_encoder_by_name(p.Codec);
  if (!codec) return -1;
  const int w = seq.Frames[0].width(), h = seq.Frames[0].height();
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = w;
  ctx->height = h;
  ctx->pix_fmt = p.Format;
  ctx->time_base = {1, 30};
  ctx->framerate = {30, 1};
  ctx->gop_size = 60;
  ctx->thread_count = threads;
  AVDictionary* opts = nullptr;
  for (auto& [k, v] : p.Options) av_dict_set(&opts, k, v.c_str(), 0);
  if (avcodec_open2(ctx, codec, &opts) < 0) {
    av_dict_free(&opts);
    avcodec_free_context(&ctx);
    return -1;
  }
  av_dict_free(&opts);
  *id = codec->id;
  if (extradata && ctx->extradata) extradata->assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
  if (tag) *tag = ctx->codec_tag;
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, p.Format, SWS_POINT, nullptr, nullptr, nullptr);
  AVFrame* frame = av_frame_alloc();
  frame->format = p.Format;
  frame->width = w;
  frame->height = h;
  av_frame_get_buffer(frame, 32);
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      if (packets)
        packets->push_back(
            {std::vector<uint8_t>(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
      av_packet_unref(pkt);
    }
  };
  const double c0 = CpuMs();
  auto t0 = TClock::now();
  for (size_t i = 0; i < seq.Frames.size(); ++i) {
    av_frame_make_writable(frame);
    const uint8_t* src[1] = {seq.Frames[i].constBits()};
    const int stride[1] = {int(seq.Frames[i].bytesPerLine())};
    sws_scale(sws, src, stride, 0, h, frame->data, frame->linesize);
    frame->pts = int64_t(i);
    avcodec_send_frame(ctx, frame);
    drain();
  }
  avcodec_send_frame(ctx, nullptr);
  drain();
  double ms = Ms(TClock::now() - t0) / double(seq.Frames.size());
  if (cpu) *cpu = (CpuMs() - c0) / double(seq.Frames.size());
  av_packet_free(&pkt);
  av_frame_free(&frame);
  sws_freeContext(sws);
  avcodec_free_context(&ctx);
  return ms;
}

// Decodes packets [first, last] with a fresh decoder into BGRA; calls AOnFrame for each picture.
template <typename F>
void PeerDecode(AVCodecID id, uint32_t tag, const std::vector<uint8_t>& extradata, int w, int h,
                const std::vector<TPacket>& packets, size_t first, size_t last, F AOnFrame) {
  const AVCodec* codec = avcodec_find_decoder(id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->codec_tag = tag;
  ctx->width = w;
  ctx->height = h;
  if (!extradata.empty()) {
    ctx->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(ctx->extradata, extradata.data(), extradata.size());
    ctx->extradata_size = int(extradata.size());
  }
  ctx->thread_count = 0;
  avcodec_open2(ctx, codec, nullptr);
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  SwsContext* sws = nullptr;
  std::vector<uint8_t> bgra(size_t(w) * h * 4);
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                 nullptr, nullptr);
      uint8_t* dst[1] = {bgra.data()};
      const int stride[1] = {w * 4};
      sws_scale(sws, frame->data, frame->linesize, 0, h, dst, stride);
      AOnFrame(bgra.data());
    }
  };
  for (size_t i = first; i <= last; ++i) {
    av_new_packet(pkt, int(packets[i].Data.size()));
    std::memcpy(pkt->data, packets[i].Data.data(), packets[i].Data.size());
    avcodec_send_packet(ctx, pkt);
    av_packet_unref(pkt);
    drain();
  }
  avcodec_send_packet(ctx, nullptr);
  drain();
  sws_freeContext(sws);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
}

TResult RunPeer(const TPeer& p, const TScreenSequence& seq) {
  TResult res;
  res.Codec = p.Label;
  const int w = seq.Frames[0].width(), h = seq.Frames[0].height(), n = int(seq.Frames.size());
  std::vector<TPacket> packets;
  AVCodecID id = AV_CODEC_ID_NONE;
  std::vector<uint8_t> extradata;
  res.Enc1 = PeerEncode(p, seq, 1, nullptr, &id, nullptr, nullptr, &res.Cpu1);
  if (res.Enc1 < 0) return res;
  uint32_t tag = 0;
  res.EncN = PeerEncode(p, seq, 0, &packets, &id, &extradata, &tag, &res.CpuN);
  double bytes = 0;
  for (auto& k : packets) bytes += double(k.Data.size());
  res.Bytes = bytes / n;
  double se = 0;
  int decoded = 0;
  auto t0 = TClock::now();
  PeerDecode(id, tag, extradata, w, h, packets, 0, packets.size() - 1, [&](const uint8_t*) { ++decoded; });
  res.DecFps = decoded / (Ms(TClock::now() - t0) / 1000);
  decoded = 0;
  PeerDecode(id, tag, extradata, w, h, packets, 0, packets.size() - 1, [&](const uint8_t* px) {
    const QImage& src = seq.Frames[size_t(std::min(decoded++, n - 1))];
    se += SquaredError(px, src.constBits(), w, h, w * 4, int(src.bytesPerLine()));
  });
  res.Psnr = decoded == n ? PsnrOf(se, 3.0 * w * h * n) : NAN;
  size_t key = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    if (packets[i].Key) key = i;
    if (i + 1 < packets.size() && !packets[i + 1].Key) continue;
    auto s = TClock::now();
    PeerDecode(id, tag, extradata, w, h, packets, key, i, [](const uint8_t*) {});
    res.WorstRandomMs = std::max(res.WorstRandomMs, Ms(TClock::now() - s));
  }
  return res;
}

void Print(const QString& scenario, const TResult& r) {
  if (r.Enc1 < 0) {
    std::printf("%-7s %-26s (encoder not available)\n", qPrintable(scenario), r.Codec.c_str());
    return;
  }
  char psnr[32];
  if (std::isnan(r.Psnr))
    std::snprintf(psnr, sizeof psnr, "no decode");
  else if (std::isinf(r.Psnr))
    std::snprintf(psnr, sizeof psnr, "lossless");
  else
    std::snprintf(psnr, sizeof psnr, "%.2f", r.Psnr);
  std::printf("%-7s %-26s %9.2f %9.2f %9.2f %9.2f %11.0f %9s %9.1f %9.1f\n", qPrintable(scenario), r.Codec.c_str(),
              r.Enc1, r.EncN, r.Cpu1, r.CpuN, r.Bytes, psnr, r.DecFps, r.WorstRandomMs);
  std::fflush(stdout);
}

// PSNR and bytes per frame of a peer's encoding of the whole sequence (all threads), without the
// timings of a full run.
struct TProbe {
  double Psnr = NAN, Bytes = 0;
};
TProbe Probe(const TPeer& p, const TScreenSequence& seq) {
  TProbe r;
  std::vector<TPacket> packets;
  AVCodecID id = AV_CODEC_ID_NONE;
  std::vector<uint8_t> extradata;
  uint32_t tag = 0;
  double cpu = 0;
  if (PeerEncode(p, seq, 0, &packets, &id, &extradata, &tag, &cpu) < 0 || packets.empty()) return r;
  const int w = seq.Frames[0].width(), h = seq.Frames[0].height(), n = int(seq.Frames.size());
  for (const TPacket& k : packets) r.Bytes += double(k.Data.size());
  r.Bytes /= n;
  double se = 0;
  int decoded = 0;
  PeerDecode(id, tag, extradata, w, h, packets, 0, packets.size() - 1, [&](const uint8_t* px) {
    const QImage& src = seq.Frames[size_t(std::min(decoded++, n - 1))];
    se += SquaredError(px, src.constBits(), w, h, w * 4, int(src.bytesPerLine()));
  });
  r.Psnr = decoded == n ? PsnrOf(se, 3.0 * w * h * n) : NAN;
  return r;
}

double Db(double APsnr) { return std::isinf(APsnr) ? 99 : APsnr; }

TPeer X264At(const char* ACodec, AVPixelFormat AFormat, double ACrf, const char* AHow) {
  char crf[32];
  std::snprintf(crf, sizeof crf, "%.2f", ACrf);
  return {std::string(ACodec) + " crf " + crf + " (" + AHow + ")", ACodec, AFormat, {{"preset", "ultrafast"}, {"crf", crf}}};
}

// The peer's encoder set to ours on the whole sequence: the CRF whose PSNR meets ours within 0.5 dB,
// found by halving the range (quality falls as the CRF grows); where no CRF meets it (x264 jumps
// from lossless at 0 to well below some near-lossless pictures), the CRF whose size meets ours
// within 5 %, so that the comparison is at equal size instead. ASize says which one it is.
TPeer MatchedPeer(const char* ACodec, AVPixelFormat AFormat, const TScreenSequence& seq, const TResult& AOurs,
                  bool& ASize) {
  ASize = false;
  const double want = Db(AOurs.Psnr);
  const auto quality = [&](double ACrf) { return Db(Probe(X264At(ACodec, AFormat, ACrf, ""), seq).Psnr); };
  if (want >= 99 && quality(0) >= 99) return X264At(ACodec, AFormat, 0, "lossless as ours");
  double lo = 0, hi = 51;
  for (int step = 0; step < 14; ++step) {
    const double mid = (lo + hi) / 2, q = quality(mid);
    if (std::fabs(q - want) <= 0.5) return X264At(ACodec, AFormat, mid, "same PSNR");
    (q > want ? lo : hi) = mid;
  }
  // Equal size: the size falls as the CRF grows.
  ASize = true;
  lo = 0;
  hi = 51;
  double best = 0, gap = INFINITY;
  for (int step = 0; step < 14; ++step) {
    const double mid = (lo + hi) / 2, bytes = Probe(X264At(ACodec, AFormat, mid, ""), seq).Bytes;
    const double g = std::fabs(bytes / AOurs.Bytes - 1);
    if (g < gap) {
      gap = g;
      best = mid;
    }
    if (g <= 0.05) break;
    (bytes > AOurs.Bytes ? lo : hi) = mid;
  }
  return X264At(ACodec, AFormat, best, "same size");
}

// Speed (wall and processor time, all threads and one) and size against the peer. At the same
// PSNR the two must decode to the source within 1 dB of each other; at the same size both must
// be at least 30 dB from the source, and the quality each gets for that size is printed.
void PrintRatios(const QString& scenario, const TResult& ours, const TResult& peer, bool AAtSize) {
  if (peer.Enc1 < 0 || std::isnan(peer.Psnr)) {
    std::fflush(stdout);
    std::fprintf(stderr, "CHECK FAILED: %s: %s did not encode or decode; no ratio is given\n", qPrintable(scenario),
                 peer.Codec.c_str());
    return;
  }
  const double a = Db(ours.Psnr), b = Db(peer.Psnr);
  if ((!AAtSize && std::fabs(a - b) > 1.0) || std::min(a, b) < 30) {
    std::fflush(stdout);
    std::fprintf(stderr, "CHECK FAILED: %s: ours %.2f dB, %s %.2f dB: not the same picture; no ratio is given\n",
                 qPrintable(scenario), a, peer.Codec.c_str(), b);
    return;
  }
  std::printf("%-7s vs %s: speed %.2fx all threads (cpu %.2fx), %.2fx one thread (cpu %.2fx); size %.2fx; PSNR ours "
              "%.2f, peer %.2f dB (goal: speed >= 2, size <= 1.5)\n",
              qPrintable(scenario), peer.Codec.c_str(), peer.EncN / ours.EncN, peer.CpuN / ours.CpuN,
              peer.Enc1 / ours.Enc1, peer.Cpu1 / ours.Cpu1, ours.Bytes / peer.Bytes, a, b);
  std::fflush(stdout);
}

// Instructions this thread retires in user space between Start and Stop; -1 where the kernel
// refuses the counter (perf_event_paranoid).
class TInstructionCounter {
public:
  TInstructionCounter() {
    perf_event_attr a{};
    a.size = sizeof(a);
    a.type = PERF_TYPE_HARDWARE;
    a.config = PERF_COUNT_HW_INSTRUCTIONS;
    a.disabled = 1;
    a.exclude_kernel = 1;
    a.exclude_hv = 1;
    FFd = int(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
  }
  ~TInstructionCounter() {
    if (FFd >= 0) close(FFd);
  }
  void Start() {
    if (FFd < 0) return;
    ioctl(FFd, PERF_EVENT_IOC_RESET, 0);
    ioctl(FFd, PERF_EVENT_IOC_ENABLE, 0);
  }
  int64_t Stop() {
    if (FFd < 0) return -1;
    ioctl(FFd, PERF_EVENT_IOC_DISABLE, 0);
    int64_t v = 0;
    return read(FFd, &v, sizeof(v)) == sizeof(v) ? v : -1;
  }

private:
  int FFd = -1;
};

// Cycles, instructions, mispredicted branches and cache misses this thread spends in user space
// between Start and Stop, read as one group so that they cover the same stretch. A virtual
// machine without a counting unit gives none: then only times are printed (and cachegrind's
// simulation counts the rest).
class TCounterGroup {
public:
  static constexpr int kCount = 4;
  TCounterGroup() {
    const uint64_t configs[kCount] = {PERF_COUNT_HW_CPU_CYCLES, PERF_COUNT_HW_INSTRUCTIONS, PERF_COUNT_HW_BRANCH_MISSES,
                                      PERF_COUNT_HW_CACHE_MISSES};
    for (int i = 0; i < kCount; ++i) {
      perf_event_attr a{};
      a.size = sizeof(a);
      a.type = PERF_TYPE_HARDWARE;
      a.config = configs[i];
      a.disabled = i == 0;
      a.exclude_kernel = 1;
      a.exclude_hv = 1;
      a.read_format = PERF_FORMAT_GROUP;
      FFd[i] = int(syscall(SYS_perf_event_open, &a, 0, -1, i == 0 ? -1 : FFd[0], 0));
    }
  }
  ~TCounterGroup() {
    for (int fd : FFd)
      if (fd >= 0) close(fd);
  }
  bool Valid() const { return FFd[0] >= 0 && FFd[1] >= 0 && FFd[2] >= 0 && FFd[3] >= 0; }
  void Start() {
    if (!Valid()) return;
    ioctl(FFd[0], PERF_EVENT_IOC_RESET, PERF_IOC_FLAG_GROUP);
    ioctl(FFd[0], PERF_EVENT_IOC_ENABLE, PERF_IOC_FLAG_GROUP);
  }
  // Adds the counts since Start to ATotals.
  void Stop(double* ATotals) {
    if (!Valid()) return;
    ioctl(FFd[0], PERF_EVENT_IOC_DISABLE, PERF_IOC_FLAG_GROUP);
    uint64_t v[1 + kCount] = {};
    if (read(FFd[0], v, sizeof(v)) != sizeof(v) || v[0] != kCount) return;
    for (int i = 0; i < kCount; ++i) ATotals[i] += double(v[1 + i]);
  }

private:
  int FFd[kCount] = {-1, -1, -1, -1};
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The picture before frame AIndex for an encoder that codes in place; nullptr for one that copies.
const uint8_t* PreviousFrame(const TScreenSequence& ASeq, int AIndex, bool AInPlace) {
  if (!AInPlace) return nullptr;
  return ASeq.Frames[size_t((AIndex + int(ASeq.Frames.size()) - 1) % int(ASeq.Frames.size()))].constBits();
}

// The best path alone, ARuns times on one thread with its counters, then ARuns times on all
// threads, each copying and in place: what a before/after comparison of a change to the encoder
// quotes.
void RunEncodeCounters(int frames, int w, int h, const QString& only, int ARuns, bool AInPlaceOnly) {
  const QString name = only.isEmpty() ? QStringLiteral("busy") : only;
  const TScreenSequence seq = MakeScreenSequence(name, w, h, frames);
  std::printf("\n%s, %d frames of %d x %d, QStep 0, path %d\n", qPrintable(name), frames, w, h,
              int(BestEncoderKernels().Path));
  constexpr int kFields = 1 + TCounterGroup::kCount;
  static const char* kNames[kFields] = {"ms", "cycles M", "instr M", "br-miss k", "cache-miss k"};
  static const double kScale[kFields] = {1, 1e6, 1e6, 1e3, 1e3};
  for (int m = 0; m < 4; ++m) {
    const bool multi = m >= 2, inPlace = (m & 1) != 0;
    if (multi && ARuns == 1) break;
    if (AInPlaceOnly && !inPlace) continue;
    const char* mode = multi ? (inPlace ? "all threads, in place" : "all threads, copied ")
                             : (inPlace ? "one thread, in place " : "one thread, copied  ");
    std::vector<double> rows[kFields];
    uint64_t hash = 0;
    // One encoder for every run, after a pass that is not counted: a recording's encoder has its
    // buffers' pages long mapped, a fresh one would count their first touches.
    TVideoEncoder e;
    e.MultiThread = multi;
    e.StartEncode(w, h, 0, true);
    std::vector<uint8_t> out(e.MaxFrameSize());
    for (int i = 0; i < frames; ++i)
      e.Encode(i % 60 == 0, seq.Frames[i].constBits(), seq.Frames[i].bytesPerLine(), out.data(),
               PreviousFrame(seq, i, inPlace));
    for (int run = 0; run < ARuns; ++run) {
      hash = 1469598103934665603ull;
      TCounterGroup counters;
      double totals[kFields] = {};
      for (int i = 0; i < frames; ++i) {
        const auto t0 = TClock::now();
        if (!multi) counters.Start();
        const int size = e.Encode(i % 60 == 0, seq.Frames[i].constBits(), seq.Frames[i].bytesPerLine(), out.data(),
                                  PreviousFrame(seq, i, inPlace));
        if (!multi) counters.Stop(totals + 1);
        totals[0] += Ms(TClock::now() - t0);
        for (int k = 0; k < size; ++k) hash = (hash ^ out[size_t(k)]) * 1099511628211ull;
      }
      const int fields = multi || !counters.Valid() ? 1 : kFields;
      std::printf("  %s run %2d:", mode, run + 1);
      for (int f = 0; f < fields; ++f) {
        rows[f].push_back(totals[f] / frames / kScale[f]);
        std::printf(" %s %.3f", kNames[f], rows[f].back());
      }
      std::printf("\n");
    }
    std::printf("  %s hash %016llx; a frame, least / median of %d:", mode, (unsigned long long)hash, ARuns);
    for (int f = 0; f < kFields; ++f)
      if (!rows[f].empty())
        std::printf(" %s %.3f / %.3f", kNames[f], *std::min_element(rows[f].begin(), rows[f].end()), Median(rows[f]));
    std::printf("\n");
    std::fflush(stdout);
  }
}

// The encoder alone, as a project recording codes (QStep 0, a keyframe every 60 frames): each
// kernel path on one thread, on all, and with the recorder's 10 ms budget, copying the last picture
// and in place. The bytes' hash must be one for all of them; a change of the hash between builds is
// a change of the file.
void RunEncodeOnly(int frames, int w, int h, const QString& only) {
  const QString name = only.isEmpty() ? QStringLiteral("busy") : only;
  const TScreenSequence seq = MakeScreenSequence(name, w, h, frames);
  std::printf("\n%s, %d frames of %d x %d, QStep 0\n", qPrintable(name), frames, w, h);
  uint64_t first = 0;
  bool same = true;
  for (TKernelPath path : {TKernelPath::kpScalar, TKernelPath::kpSSSE3, TKernelPath::kpAVX2}) {
    if (!GetEncoderKernels(path)) continue;
    constexpr int kBudgets[3] = {-1, 0, 10};
    for (int m = 0; m < 6; ++m) {
      const int budget = kBudgets[m / 2];
      const bool inPlace = (m & 1) != 0;
      // The processor time of a shared machine varies from run to run: the least of several runs.
      constexpr int kRuns = 5;
      double cpu = 1e300;
      uint64_t hash = 0;
      double bytes = 0;
      int64_t instructions = 0;
      for (int run = 0; run < kRuns; ++run) {
        TVideoEncoder e;
        e.MultiThread = budget >= 0;
        e.FrameBudgetMs = std::max(budget, 0);
        e.Kernels = GetEncoderKernels(path);
        e.StartEncode(w, h, 0, true);
        std::vector<uint8_t> out(e.MaxFrameSize());
        hash = 1469598103934665603ull;
        bytes = 0;
        TInstructionCounter counter;
        instructions = 0;
        const double c0 = CpuMs();
        for (int i = 0; i < frames; ++i) {
          counter.Start();
          const int size = e.Encode(i % 60 == 0, seq.Frames[i].constBits(), seq.Frames[i].bytesPerLine(), out.data(),
                                    PreviousFrame(seq, i, inPlace));
          const int64_t n = counter.Stop();
          instructions = n < 0 || instructions < 0 ? -1 : instructions + n;
          for (int k = 0; k < size; ++k) hash = (hash ^ out[size_t(k)]) * 1099511628211ull;
          bytes += size;
        }
        cpu = std::min(cpu, (CpuMs() - c0) / frames);
        if (path == TKernelPath::kpScalar && budget < 0 && !inPlace && run == 0) first = hash;
        same = same && hash == first;
      }
      std::printf("  path %d, %-13s %-9s hash %016llx, %9.0f bytes/frame, cpu %6.2f ms/frame (least of %d)",
                  int(path), budget < 0 ? "one thread" : budget == 0 ? "all threads" : "10 ms budget",
                  inPlace ? "in place" : "copied", (unsigned long long)hash, bytes / frames, cpu, kRuns);
      if (budget < 0)
        std::printf(instructions >= 0 ? ", %.2f M instructions/frame" : ", instructions not counted here (no counter)",
                    instructions / 1e6 / frames);
      std::printf("\n");
    }
  }
  std::printf("  bytes %s\n", same ? "identical on every path and thread count" : "DIFFER between paths or threads");
  std::fflush(stdout);
}

void RunComparison(int frames, int w, int h, const QString& only, bool rgbOnly) {
  QTemporaryDir folder;
  std::printf("\n%d frames of %d x %d per sequence, %d logical processors\n", frames, w, h,
              QThread::idealThreadCount());
  std::printf("%-7s %-26s %9s %9s %9s %9s %11s %9s %9s %9s\n", "seq", "codec", "enc1 ms", "encN ms", "cpu1 ms",
              "cpuN ms", "bytes/frm", "PSNR dB", "dec fps", "worstRA ms");
  const std::vector<TPeer> lossless = {
      {"utvideo", "utvideo", AV_PIX_FMT_GBRP, {}},
      {"ffv1", "ffv1", AV_PIX_FMT_BGR0, {{"slices", "16"}, {"level", "3"}}},
      {"zmbv", "zmbv", AV_PIX_FMT_BGR0, {}},
      {"x264 lossless 4:4:4", "libx264", AV_PIX_FMT_YUV444P, {{"preset", "ultrafast"}, {"qp", "0"}}},
  };
  for (const QString& name : ScreenSequenceNames()) {
    if (!only.isEmpty() && name != only) continue;
    TScreenSequence seq = MakeScreenSequence(name, w, h, frames);
    TResult ours0 = RunOurs(seq, 0, folder.path());
    Print(name, ours0);
    Print(name, RunOurs(seq, 8, folder.path()));
    for (const TPeer& p : lossless)
      if (!rgbOnly) Print(name, RunPeer(p, seq));
    if (!rgbOnly) {
      Print(name,
            RunPeer({"x264 ultrafast crf 23", "libx264", AV_PIX_FMT_YUV420P, {{"preset", "ultrafast"}, {"crf", "23"}}},
                    seq));
      // At the CRF that meets ours at QStep 0 in quality (or else in size).
      bool atSize = false;
      Print(name, RunPeer(MatchedPeer("libx264", AV_PIX_FMT_YUV444P, seq, ours0, atSize), seq));
    }
    bool atSize = false;
    const TResult rgb = RunPeer(MatchedPeer("libx264rgb", AV_PIX_FMT_BGR0, seq, ours0, atSize), seq);
    Print(name, rgb);
    PrintRatios(name, ours0, rgb, atSize);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int frames = 60, w = 1920, h = 1080;
  bool compare = true;
  QString only;
  bool rgbOnly = false, encodeOnly = false, inPlaceOnly = false;
  int runs = 0;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      frames = std::max(2, std::atoi(argv[++i]));
    } else if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &w, &h);
    } else if (a == "--seq" && i + 1 < argc) {
      only = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--x264rgb-only") {
      rgbOnly = true;
    } else if (a == "--encode-only") {
      encodeOnly = true;
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--in-place") {
      inPlaceOnly = true;
    } else if (a == "--no-compare") {
      compare = false;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (encodeOnly && runs > 0) {
    RunEncodeCounters(frames, w, h, only, runs, inPlaceOnly);
    return 0;
  }
  if (encodeOnly) {
    RunEncodeOnly(frames, w, h, only);
    return 0;
  }
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  av_log_set_level(AV_LOG_ERROR);
  if (compare) RunComparison(frames, w, h, only, rgbOnly);
  return 0;
}
