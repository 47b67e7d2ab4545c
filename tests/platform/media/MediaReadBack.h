/*
 * Two ways of looking at a written file meet here: one demuxes it and gathers codec facts, packet
 * counts and times for its streams, the other runs the decoders and hands back pixels or samples.
 * The makers of test input compute a picture from a frame index and a tone from a sample offset,
 * so a test can make the same source again after writing and measure the decoded result against
 * it. A file that cannot be opened shows as Ok false or an empty vector. No state is kept between
 * calls.
 */
#pragma once
// Reads written media files back with libavformat and libavcodec, for the tests of the writers.

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// What one stream's header and packets say, with nothing decoded. Video is false for whatever is
// not video, so a subtitle or data stream would look like sound here.
struct TProbedStream {
  bool Video = false;
  QString Codec;
  int Profile = -1;
  int Width = 0, Height = 0;
  AVRational FrameRate{0, 1};
  int SampleRate = 0, Channels = 0;
  int64_t Packets = 0;
  int64_t Bytes = 0;
  // Only 0 or 1, a flag and not a count: ProbeMedia raises it when a packet's pts leads its dts by
  // more than the packet's own duration.
  int MaxBFrames = 0;  // packets decoded out of order would show as pts below dts
  // A packet without a pts adds nothing here or to DurationMs, so the two stay equally long but
  // may be shorter than Packets.
  std::vector<int64_t> PtsMs;       // of every packet, in file order
  std::vector<int64_t> DurationMs;  // of every packet
  double DurationS = 0;             // the stream's end: last pts + duration
  AVColorSpace ColorSpace = AVCOL_SPC_UNSPECIFIED;
};

// Video and Audio point into Streams, so their result lasts only as long as this object and its
// vector stay unchanged.
struct TProbe {
  bool Ok = false;
  QString Format;
  double DurationS = 0;
  std::vector<TProbedStream> Streams;
  const TProbedStream* Video() const {
    for (const auto& s : Streams)
      if (s.Video) return &s;
    return nullptr;
  }
  // The first stream that is not video, or null when there is none.
  const TProbedStream* Audio() const {
    for (const auto& s : Streams)
      if (!s.Video) return &s;
    return nullptr;
  }
};

// Ok is set on the last step, so both early returns leave it false. A read error in the packet
// loop ends it just as the end of the file does, and the counts then cover what was read.
inline TProbe ProbeMedia(const QString& AFileName) {
  TProbe result;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, AFileName.toUtf8().constData(), nullptr, nullptr) < 0) return result;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return result;
  }
  result.Format = QString::fromLatin1(fmt->iformat->name);
  // The container's duration is in microseconds; an unknown one is a negative number in
  // libavformat and becomes 0.
  result.DurationS = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* p = fmt->streams[i]->codecpar;
    TProbedStream s;
    s.Video = p->codec_type == AVMEDIA_TYPE_VIDEO;
    s.Codec = QString::fromLatin1(avcodec_get_name(p->codec_id));
    s.Profile = p->profile;
    s.Width = p->width;
    s.Height = p->height;
    s.FrameRate = fmt->streams[i]->avg_frame_rate;
    s.SampleRate = p->sample_rate;
    s.Channels = p->ch_layout.nb_channels;
    s.ColorSpace = p->color_space;
    // Streams without interest are pushed too, because the packet loop uses stream_index directly
    // as the index into this vector.
    result.Streams.push_back(s);
  }
  AVPacket* pkt = av_packet_alloc();
  // The latest end of each stream in microseconds. A maximum is needed because with reordered
  // pictures the last packet in the file need not be the last one shown.
  std::vector<int64_t> ends(fmt->nb_streams, 0);
  while (av_read_frame(fmt, pkt) >= 0) {
    TProbedStream& s = result.Streams[size_t(pkt->stream_index)];
    const AVRational tb = fmt->streams[pkt->stream_index]->time_base;
    ++s.Packets;
    s.Bytes += pkt->size;
    if (pkt->pts != AV_NOPTS_VALUE) {
      // Rounded to the nearest millisecond: at 30 frames a second the packets come out as 0, 33,
      // 67, 100.
      s.PtsMs.push_back(av_rescale_q(pkt->pts, tb, AVRational{1, 1000}));
      s.DurationMs.push_back(av_rescale_q(pkt->duration, tb, AVRational{1, 1000}));
      if (pkt->dts != AV_NOPTS_VALUE && pkt->pts > pkt->dts + pkt->duration) s.MaxBFrames = 1;
      const int64_t end = av_rescale_q(pkt->pts + pkt->duration, tb, AVRational{1, 1000000});
      ends[size_t(pkt->stream_index)] = std::max(ends[size_t(pkt->stream_index)], end);
    }
    av_packet_unref(pkt);
  }
  for (size_t i = 0; i < ends.size(); ++i) result.Streams[i].DurationS = ends[i] / 1e6;
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  result.Ok = true;
  return result;
}

// PtsMs is -1 when the decoder gives the picture no time.
struct TDecodedFrame {
  int64_t PtsMs = 0;
  std::vector<uint8_t> BGRA;  // top-down, width x 4 bytes per row
};

// How DecodeVideo turns the pictures into B, G, R, A: by the stream's own colour facts, or with exactly
// the BT.709 video-level arithmetic the program uses (nearest samples), for comparisons to the pixel.
enum class TDecodeArithmetic { Stream, ProgramBt709 };

// Decodes the first video stream into 32-bit pictures of the stream's size.
inline std::vector<TDecodedFrame> DecodeVideo(const QString& AFileName, int* AWidth = nullptr, int* AHeight = nullptr,
                                              size_t AMaxFrames = 100000,
                                              TDecodeArithmetic AArithmetic = TDecodeArithmetic::Stream) {
  // Stays empty when the file has no video stream. AWidth and AHeight are written only once a
  // first picture is decoded, so the caller has to initialise them.
  std::vector<TDecodedFrame> frames;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, AFileName.toUtf8().constData(), nullptr, nullptr) < 0) return frames;
  avformat_find_stream_info(fmt, nullptr);
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&fmt);
    return frames;
  }
  AVStream* st = fmt->streams[index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, st->codecpar);
  avcodec_open2(dec, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  // One packet may yield no picture or several, so this takes pictures until the decoder has none
  // ready.
  auto take = [&] {
    while (avcodec_receive_frame(dec, frame) >= 0) {
      // The scaler waits for the first picture, whose pixel format and colour tags are then known,
      // and serves all later ones.
      if (!sws) {
        const bool exact = AArithmetic == TDecodeArithmetic::ProgramBt709;
        const int flags = exact ? SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP
                                : SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
        sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                             AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
        // In Stream mode whatever is not tagged BT.709 is converted as BT.601; ProgramBt709
        // ignores the tags and also assumes video levels.
        const int cs = exact || frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        // The 1 after the second table asks for full-range output; 1 << 16 is 1.0 in fixed point,
        // so contrast and saturation stay unchanged.
        sws_setColorspaceDetails(sws, sws_getCoefficients(cs), !exact && frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                 sws_getCoefficients(cs), 1, 0, 1 << 16, 1 << 16);
        if (AWidth) *AWidth = frame->width;
        if (AHeight) *AHeight = frame->height;
      }
      TDecodedFrame out;
      out.PtsMs = frame->pts == AV_NOPTS_VALUE ? -1 : av_rescale_q(frame->pts, st->time_base, AVRational{1, 1000});
      out.BGRA.resize(size_t(frame->width) * frame->height * 4);
      uint8_t* dst[4] = {out.BGRA.data(), nullptr, nullptr, nullptr};
      int dstStride[4] = {frame->width * 4, 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
      // AMaxFrames limits what is kept, not what is decoded: the file is still read to its end.
      if (frames.size() < AMaxFrames) frames.push_back(std::move(out));
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == index) {
      avcodec_send_packet(dec, pkt);
      take();
    }
    av_packet_unref(pkt);
  }
  // A null packet makes the decoder give up the pictures it still holds; without it the last ones
  // would be missing.
  avcodec_send_packet(dec, nullptr);
  take();
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return frames;
}

// Decodes the first audio stream to interleaved stereo 16-bit samples at the stream's rate.
inline std::vector<int16_t> DecodeAudio(const QString& AFileName, int* ARate = nullptr) {
  // Two values per sample frame, left then right, so one second at 44100 Hz gives 88200 entries.
  std::vector<int16_t> samples;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, AFileName.toUtf8().constData(), nullptr, nullptr) < 0) return samples;
  avformat_find_stream_info(fmt, nullptr);
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&fmt);
    return samples;
  }
  AVStream* st = fmt->streams[index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, st->codecpar);
  avcodec_open2(dec, codec, nullptr);
  if (ARate) *ARate = dec->sample_rate;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwrContext* swr = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  auto take = [&] {
    while (avcodec_receive_frame(dec, frame) >= 0) {
      if (!swr) {
        // Input and output rate are equal, so only the sample format and the channel layout are
        // converted.
        swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        swr_init(swr);
      }
      // The spare 64 values are the 32 extra stereo frames allowed in swr_convert: 1024 samples
      // get room for 1056 frames, or 2112 values.
      std::vector<int16_t> buf(size_t(frame->nb_samples) * 2 + 64);
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
      const int n = swr_convert(swr, out, frame->nb_samples + 32, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
      // n counts samples per channel, hence the factor 2.
      if (n > 0) samples.insert(samples.end(), buf.begin(), buf.begin() + n * 2);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == index) {
      avcodec_send_packet(dec, pkt);
      take();
    }
    av_packet_unref(pkt);
  }
  avcodec_send_packet(dec, nullptr);
  take();
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return samples;
}

// Peak signal-to-noise ratio over the colour bytes of two 32-bit pictures of the same size.
inline double PsnrBGRA(const uint8_t* A, const uint8_t* B, int AWidth, int AHeight, int AStrideA = 0,
                       int AStrideB = 0) {
  // A stride of 0 means packed rows. Separate strides let a picture be compared with the top left
  // part of a larger one, such as 161 columns out of rows 162 wide.
  if (AStrideA == 0) AStrideA = AWidth * 4;
  if (AStrideB == 0) AStrideB = AWidth * 4;
  double sum = 0;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(A[y * AStrideA + x * 4 + c]) - double(B[y * AStrideB + x * 4 + c]);
        sum += d * d;
      }
  const double mse = sum / (double(AWidth) * AHeight * 3);
  // Equal pictures would divide by zero, so they score 99. A mean squared error of 65.025 gives
  // 65025 / 65.025 = 1000, which is 30 dB.
  return mse <= 1e-12 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A test picture: smooth gradients with a moving block, so that a lossy encode keeps it well.
inline std::vector<uint8_t> SyntheticFrame(int AWidth, int AHeight, int AIndex) {
  std::vector<uint8_t> f(size_t(AWidth) * AHeight * 4);
  // The block moves 7 columns and 3 rows per frame and wraps before it would leave the picture: at
  // width 320 the range is 240, so frame 40 puts it at 280 % 240 = 40.
  const int bx = (AIndex * 7) % std::max(1, AWidth - AWidth / 4);
  const int by = (AIndex * 3) % std::max(1, AHeight - AHeight / 4);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      uint8_t* p = &f[(size_t(y) * AWidth + x) * 4];
      const bool block = x >= bx && x < bx + AWidth / 4 && y >= by && y < by + AHeight / 4;
      p[0] = block ? 40 : uint8_t(x * 255 / std::max(1, AWidth - 1));        // blue
      p[1] = block ? 200 : uint8_t(y * 255 / std::max(1, AHeight - 1));      // green
      // Halved and raised, red stays between 64 and 191 in the gradient, and it shifts with the
      // index even where the block does not pass.
      p[2] = block ? 220 : uint8_t(((x + y + AIndex * 4) / 2) & 0xFF) / 2 + 64;  // red
      p[3] = 255;
    }
  return f;
}

// A stereo sine tone, AFrames sample frames from AStart on.
inline std::vector<int16_t> Tone(int AFrames, int ARate, double AHz, int64_t AStart = 0, double AAmplitude = 12000) {
  // AStart carries the phase on: chunks of 1470 frames started at 0, 1470, 2940 join into one
  // unbroken sine. AAmplitude must fit 16 bits.
  std::vector<int16_t> s(size_t(AFrames) * 2);
  for (int i = 0; i < AFrames; ++i) {
    const double v = AAmplitude * std::sin(2 * M_PI * AHz * double(AStart + i) / ARate);
    s[size_t(i) * 2] = s[size_t(i) * 2 + 1] = int16_t(std::lround(v));
  }
  return s;
}

// Root mean square of the samples of one channel.
inline double Rms(const std::vector<int16_t>& ASamples, size_t AFrom = 0, size_t ATo = SIZE_MAX) {
  // AFrom and ATo count sample frames, not vector entries, and ATo is cut to what exists. A full
  // sine of amplitude 12000 gives about 8485.
  ATo = std::min(ATo, ASamples.size() / 2);
  if (AFrom >= ATo) return 0;
  double sum = 0;
  for (size_t i = AFrom; i < ATo; ++i) sum += double(ASamples[i * 2]) * ASamples[i * 2];
  return std::sqrt(sum / double(ATo - AFrom));
}

// The tone's frequency from the zero crossings of the left channel.
inline double ToneFrequency(const std::vector<int16_t>& ASamples, int ARate, size_t AFrom, size_t ATo) {
  // A period crosses zero twice. 440 Hz between frames 4410 and 44100, 0.9 seconds, gives about
  // 792 crossings: 792 / 2 * 44100 / 39690 = 440. One crossing more or less shifts the result by
  // about 0.56 Hz.
  ATo = std::min(ATo, ASamples.size() / 2);
  int crossings = 0;
  for (size_t i = AFrom + 1; i < ATo; ++i)
    if ((ASamples[(i - 1) * 2] < 0) != (ASamples[i * 2] < 0)) ++crossings;
  return ATo > AFrom ? crossings / 2.0 * ARate / double(ATo - AFrom) : 0;
}
