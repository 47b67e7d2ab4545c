#include "platform/media/MediaSinkWriter.h"

#include "platform/media/MediaHardware.h"
#include "platform/media/MediaLibraries.h"
#include "platform/media/MediaOutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kMaxVideoSide = 16384;
constexpr int64_t kHundredNs = 10000000;
constexpr int kIOBufferSize = 1 << 20;
constexpr size_t kReadPadding = 256;  // more than the converter reads past a row
constexpr int64_t kFragmentUs = 500000;  // a recording's fragments: about half a second each

struct TStream {
  bool Video = false;
  TMFMediaType Output;
  TMFMediaType Input;
  bool InputSet = false;
  const AVCodec* Codec = nullptr;
  AVCodecContext* Enc = nullptr;
  AVStream* St = nullptr;
  TMFSinkWriterStatistics Stats;

  // Video
  int Width = 0, Height = 0;        // the pictures given
  int64_t FpsNum = 0, FpsDen = 1;   // frame rate
  AVPixelFormat InFormat = AV_PIX_FMT_NONE;
  int InStride = 0;                 // bytes from one row to the next, negative for bottom-up rows
  size_t MinLength = 0;             // bytes a sample must have
  std::vector<uint8_t> Staging;     // padded copy of the rows at the end of a sample
  SwsContext* Sws = nullptr;
  AVFrame* Frame = nullptr;
  bool Hardware = false;            // encoded on the VA-API device from NV12 uploads
  AVFrame* Nv12 = nullptr;
  AVFrame* Surface = nullptr;
  int64_t LastPts = INT64_MIN;
  std::map<int64_t, int64_t> Durations;  // duration by pts of the frames in the encoder
  bool HasPicture = false;               // Frame holds the last picture written, converted
  bool PlanesGiven = false;              // PicturePlanes handed out Frame's planes for the next sample

  // Audio
  int InRate = 0, InChannels = 0, BlockAlign = 0;
  SwrContext* Swr = nullptr;
  AVAudioFifo* Fifo = nullptr;
  AVFrame* AudioFrame = nullptr;
  std::vector<uint8_t*> Converted;  // plane pointers of the conversion buffer
  int ConvertedCapacity = 0;
  uint8_t* ConvertedData = nullptr;
  int64_t NextPts = AV_NOPTS_VALUE;
  uint32_t LastChunkSamples = 0;

  ~TStream() { ReleaseCoding(); }
  void ReleaseCoding() {
    sws_freeContext(Sws);
    Sws = nullptr;
    av_frame_free(&Frame);
    av_frame_free(&Nv12);
    av_frame_free(&Surface);
    Hardware = false;
    swr_free(&Swr);
    if (Fifo) av_audio_fifo_free(Fifo);
    Fifo = nullptr;
    av_frame_free(&AudioFrame);
    av_freep(&ConvertedData);
    Converted.clear();
    ConvertedCapacity = 0;
    avcodec_free_context(&Enc);
  }
};

const char* EncoderFor(TMFFormat ASubtype) {
  switch (ASubtype) {
    case MFVideoFormat_H264:
      return "libx264";
    case MFVideoFormat_HEVC:
      return "libx265";
    case MFVideoFormat_WMV3:
      return "wmv2";  // FFmpeg has no WMV 9 encoder
    case MFAudioFormat_AAC:
      return "aac";
    case MFAudioFormat_MP3:
      return "libmp3lame";
    case MFAudioFormat_WMAudioV8:
      return "wmav2";
    default:
      return nullptr;
  }
}

const char* ContainerFor(const QString& AFileName) {
  const QString ext = QFileInfo(AFileName).suffix().toLower();
  if (ext == QLatin1String("mp4")) return "mp4";
  if (ext == QLatin1String("m4a")) return "ipod";
  if (ext == QLatin1String("mp3")) return "mp3";
  if (ext == QLatin1String("wmv") || ext == QLatin1String("wma") || ext == QLatin1String("asf")) return "asf";
  return nullptr;
}

int Even(int AValue) { return AValue + (AValue & 1); }

// Fills what lies beyond the picture in every plane's buffer, right of the rows and below them, with
// the picture's edge: encoders that work in whole macroblocks read it, and it must not be whatever
// the memory held.
void FillBeyondPicture(AVFrame* AFrame) {
  for (int p = 0; p < 3 && AFrame->data[p]; ++p) {
    const int width = p ? (AFrame->width + 1) / 2 : AFrame->width;
    const int height = p ? (AFrame->height + 1) / 2 : AFrame->height;
    const int stride = AFrame->linesize[p];
    uint8_t* plane = AFrame->data[p];
    // The plane's memory ends where its buffer ends or the next plane in that buffer begins.
    const uint8_t* end = nullptr;
    for (int b = 0; b < AV_NUM_DATA_POINTERS && AFrame->buf[b]; ++b) {
      const uint8_t* start = AFrame->buf[b]->data;
      if (plane >= start && plane < start + AFrame->buf[b]->size) end = start + AFrame->buf[b]->size;
    }
    for (int q = 0; q < 3 && end; ++q)
      if (AFrame->data[q] > plane && AFrame->data[q] < end) end = AFrame->data[q];
    const int rows = end && stride > 0 ? int(std::min<ptrdiff_t>((end - plane) / stride, height + 64)) : height;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = plane + ptrdiff_t(y) * stride;
      std::memset(row + width, row[width - 1], size_t(stride - width));
    }
    for (int y = height; y < rows; ++y)
      std::memcpy(plane + ptrdiff_t(y) * stride, plane + ptrdiff_t(height - 1) * stride, size_t(stride));
  }
}

// How a video stream's encoder is to spend bits, as the stream type and the encoding parameters say.
struct TVideoRate {
  int64_t Bitrate = 0;
  bool QualityMode = false;  // constant quality, the bit rate as its ceiling
  uint32_t Quality = 0;
  int BFrames = -1;          // -1: the encoder's own choice
  uint32_t Profile = 0;
  int Threads = 0;           // 0: the encoder's own choice
};

TVideoRate VideoRateOf(const TMFMediaType& AOutput, const TMFAttributes* AParams) {
  TVideoRate r;
  r.Bitrate = int64_t(AOutput.GetUINT32(MF_MT_AVG_BITRATE));
  r.Profile = AOutput.GetUINT32(MF_MT_MPEG2_PROFILE, 0);
  if (!AParams) return r;
  r.QualityMode = AParams->GetUINT32(CODECAPI_AVEncCommonRateControlMode, 0) == eAVEncCommonRateControlMode_Quality;
  r.Quality = AParams->GetUINT32(CODECAPI_AVEncCommonQuality, 0);
  if (AParams->Has(CODECAPI_AVEncMPVDefaultBPictureCount))
    r.BFrames = int(AParams->GetUINT32(CODECAPI_AVEncMPVDefaultBPictureCount));
  r.Threads = int(std::min<uint32_t>(AParams->GetUINT32(CODECAPI_AVEncNumWorkerThreads, 0), 64));
  return r;
}

}  // namespace

double MFQualityToCRF(uint32_t AQuality) {
  // 0 asks for the bit rate by picture height; the encoder's usual quality serves, capped by that rate.
  if (AQuality == 0) return 23;
  return 41.0 - std::min<uint32_t>(AQuality, 100) / 4.0;
}

struct TMFSinkWriter::TImpl {
  QString FileName;
  TMediaOutputFile File;
  AVFormatContext* Format = nullptr;
  AVIOContext* IO = nullptr;
  AVPacket* Packet = nullptr;
  std::vector<std::unique_ptr<TStream>> Streams;
  bool AllowHardware = false;
  bool Fragmented = false;
  int64_t WholeSize = 0;  // a recording's file up to its last whole fragment
  bool Begun = false;
  bool Finished = false;
  HRESULT Error = S_OK;
  QString ErrorText;

  ~TImpl() {
    // A recording abandoned in the middle of a write keeps its whole fragments only.
    if (Fragmented && File.IsOpen() && File.Size() > WholeSize) File.Truncate(WholeSize);
    for (auto& s : Streams) s.reset();
    if (Format) {
      Format->pb = nullptr;
      avformat_free_context(Format);
    }
    if (IO) {
      av_freep(&IO->buffer);
      avio_context_free(&IO);
    }
    av_packet_free(&Packet);
  }

  // Keeps the first failure; a failure of the file beats FFmpeg's own account of it.
  HRESULT Fail(HRESULT AResult, const QString& AText) {
    if (FAILED(Error)) return Error;
    if (FAILED(File.Error())) {
      Error = File.Error();
      ErrorText = File.ErrorText();
    } else {
      Error = FAILED(AResult) ? AResult : E_FAIL;
      ErrorText = AText;
      const QString detail = MediaLastLogError();
      if (!detail.isEmpty()) ErrorText += QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    return Error;
  }
  HRESULT FailAV(int AError, const QString& AText) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(AError, buf, sizeof(buf));
    return Fail(HResultFromAVError(AError), AText + QStringLiteral(": ") + QString::fromUtf8(buf));
  }

  static int WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
    auto* self = static_cast<TImpl*>(AOpaque);
    return SUCCEEDED(self->File.Write(ABuffer, size_t(ASize))) ? ASize : AVERROR(EIO);
  }
  static int64_t SeekPacket(void* AOpaque, int64_t AOffset, int AWhence) {
    auto* self = static_cast<TImpl*>(AOpaque);
    int64_t target = 0;
    switch (AWhence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return self->File.Size();
      case SEEK_SET:
        target = AOffset;
        break;
      case SEEK_CUR:
        target = self->File.Position() + AOffset;
        break;
      case SEEK_END:
        target = self->File.Size() + AOffset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    return SUCCEEDED(self->File.Seek(target)) ? target : AVERROR(EIO);
  }

  TStream* StreamAt(uint32_t AIndex) const {
    return AIndex < Streams.size() ? Streams[AIndex].get() : nullptr;
  }

  // The converter's vector code reads a little past the end of a row. The rows at the end of the
  // caller's memory are converted from a padded copy, so that it never reads past the sample.
  static void Convert(TStream& S, const TMFSample& ASample) {
    AVFrame* f = S.Frame;
    const int h = S.Height;
    const size_t stride = size_t(std::abs(S.InStride));
    auto stage = [&](size_t AFrom, size_t ABytes) {
      const size_t need = ABytes + kReadPadding;
      if (S.Staging.size() < need) S.Staging.assign(need, 0);
      std::memcpy(S.Staging.data(), ASample.Data + AFrom, ABytes);
      std::memset(S.Staging.data() + ABytes, 0, kReadPadding);
      return S.Staging.data();
    };
    if (S.InFormat == AV_PIX_FMT_YUV420P) {
      const size_t w = size_t(S.Width), cw = w / 2, ch = size_t(h) / 2;
      const uint8_t* u = ASample.Data + w * size_t(h);
      const uint8_t* v = u + cw * ch;
      for (int y = 0; y < h; ++y)
        std::memcpy(f->data[0] + size_t(y) * size_t(f->linesize[0]), ASample.Data + size_t(y) * w, w);
      for (size_t y = 0; y < ch; ++y) {
        std::memcpy(f->data[1] + y * size_t(f->linesize[1]), u + y * cw, cw);
        std::memcpy(f->data[2] + y * size_t(f->linesize[2]), v + y * cw, cw);
      }
      return;
    }
    if (S.InFormat == AV_PIX_FMT_NV12) {
      const uint8_t* copy = stage(0, S.MinLength);
      const uint8_t* src[4] = {copy, copy + stride * size_t(h), nullptr, nullptr};
      const int strides[4] = {S.InStride, S.InStride, 0, 0};
      sws_scale(S.Sws, src, strides, 0, h, f->data, f->linesize);
      return;
    }
    const size_t length = std::min<size_t>(ASample.Length, stride * size_t(h));
    if (S.InStride > 0) {
      // Top row first: the last rows lie at the end. The split stays on a pair of rows.
      const int split = std::max(0, (h - 2) & ~1);
      const int strides[4] = {S.InStride, 0, 0, 0};
      if (split > 0) {
        const uint8_t* src[4] = {ASample.Data, nullptr, nullptr, nullptr};
        sws_scale(S.Sws, src, strides, 0, split, f->data, f->linesize);
      }
      const size_t from = stride * size_t(split);
      const uint8_t* src[4] = {stage(from, length - from), nullptr, nullptr, nullptr};
      sws_scale(S.Sws, src, strides, split, h - split, f->data, f->linesize);
    } else {
      // Rows bottom-up: the top rows, converted first, lie at the end.
      const int top = std::min(h, 2);
      const size_t from = stride * size_t(h - top);
      const uint8_t* copy = stage(from, length - from);
      const int strides[4] = {S.InStride, 0, 0, 0};
      const uint8_t* src[4] = {copy + stride * size_t(top - 1), nullptr, nullptr, nullptr};
      sws_scale(S.Sws, src, strides, 0, top, f->data, f->linesize);
      if (top < h) {
        const uint8_t* rest[4] = {ASample.Data + stride * size_t(h - top - 1), nullptr, nullptr, nullptr};
        sws_scale(S.Sws, rest, strides, top, h - top, f->data, f->linesize);
      }
    }
  }

  HRESULT OpenVideo(TStream& S, const TMFMediaType& AInput, const TMFAttributes* AParams);
  void ConfigureVideo(TStream& S, AVCodecContext* c, uint32_t AMatrix, const TVideoRate& ARate) const;
  bool OpenHardwareVideo(TStream& S, uint32_t AMatrix, const TVideoRate& ARate);
  HRESULT Upload(TStream& S);
  HRESULT OpenAudio(TStream& S, const TMFMediaType& AInput);
  HRESULT Drain(TStream& S);
  HRESULT EncodeAudioFrames(TStream& S, bool AFlush);
  void FragmentWritten();
  HRESULT FinishRecording();
};

TMFSinkWriter::TMFSinkWriter() : F(std::make_unique<TImpl>()) {}
TMFSinkWriter::~TMFSinkWriter() = default;

HRESULT MFCreateSinkWriterFromURL(const QString& AURL, const TMFAttributes* AAttributes,
                                  std::unique_ptr<TMFSinkWriter>& AWriter) {
  AWriter.reset();
  MediaSetUp();
  const char* container = ContainerFor(AURL);
  if (!container) return MF_E_UNSUPPORTED_BYTESTREAM_TYPE;
  std::unique_ptr<TMFSinkWriter> writer(new TMFSinkWriter());
  TMFSinkWriter::TImpl& w = *writer->F;
  w.FileName = AURL;
  // Hardware encoding is used where allowed and a device takes it; otherwise the software encoder.
  w.AllowHardware = AAttributes && AAttributes->GetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 0) != 0;
  if (avformat_alloc_output_context2(&w.Format, nullptr, container, nullptr) < 0 || !w.Format)
    return MF_E_TOPO_CODEC_NOT_FOUND;
  w.Packet = av_packet_alloc();
  if (!w.Packet) return E_OUTOFMEMORY;
  const QString ext = QFileInfo(AURL).suffix().toLower();
  w.Fragmented = AAttributes && AAttributes->GetUINT32(MF_SINK_WRITER_FRAGMENTED, 0) != 0 &&
                 (ext == QLatin1String("mp4") || ext == QLatin1String("m4a"));
  const HRESULT hr = w.Fragmented ? w.File.OpenInPlace(AURL) : w.File.Open(AURL);
  if (FAILED(hr)) return hr;
  AWriter = std::move(writer);
  return S_OK;
}

HRESULT TMFSinkWriter::AddStream(const TMFMediaType& AOutputType, uint32_t& AStreamIndex) {
  TImpl& w = *F;
  if (w.Begun || w.Finished) return MF_E_INVALIDREQUEST;
  auto s = std::make_unique<TStream>();
  const TMFFormat major = AOutputType.GetGUID(MF_MT_MAJOR_TYPE);
  if (major != MFMediaType_Video && major != MFMediaType_Audio) return MF_E_INVALIDMEDIATYPE;
  s->Video = major == MFMediaType_Video;
  const char* name = EncoderFor(AOutputType.GetGUID(MF_MT_SUBTYPE));
  if (!name) return MF_E_INVALIDMEDIATYPE;
  s->Codec = avcodec_find_encoder_by_name(name);
  if (!s->Codec) return w.Fail(MF_E_TOPO_CODEC_NOT_FOUND, QStringLiteral("The encoder %1 is not available").arg(QLatin1String(name)));
  if ((s->Codec->type == AVMEDIA_TYPE_VIDEO) != s->Video) return MF_E_INVALIDMEDIATYPE;
  // A container that cannot say takes its own default codecs only.
  const AVOutputFormat* container = w.Format->oformat;
  const int known = avformat_query_codec(container, s->Codec->id, FF_COMPLIANCE_NORMAL);
  if (known == 0 || (known < 0 && s->Codec->id != container->audio_codec && s->Codec->id != container->video_codec))
    return MF_E_INVALIDMEDIATYPE;
  if (s->Video) {
    const uint64_t size = AOutputType.GetUINT64(MF_MT_FRAME_SIZE);
    const uint64_t rate = AOutputType.GetUINT64(MF_MT_FRAME_RATE);
    const int width = int(size >> 32), height = int(uint32_t(size));
    const int64_t num = int64_t(rate >> 32), den = int64_t(uint32_t(rate));
    if (width < 1 || height < 1 || width > kMaxVideoSide || height > kMaxVideoSide) return MF_E_INVALIDMEDIATYPE;
    if (num < 1 || den < 1 || num > 1000 * den) return MF_E_INVALIDMEDIATYPE;
  } else {
    const uint32_t rate = AOutputType.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND);
    const uint32_t channels = AOutputType.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS);
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 2) return MF_E_INVALIDMEDIATYPE;
  }
  s->Output = AOutputType;
  s->St = avformat_new_stream(w.Format, nullptr);
  if (!s->St) return E_OUTOFMEMORY;
  AStreamIndex = uint32_t(w.Streams.size());
  w.Streams.push_back(std::move(s));
  return S_OK;
}

HRESULT TMFSinkWriter::TImpl::OpenVideo(TStream& S, const TMFMediaType& AInput, const TMFAttributes* AParams) {
  const uint64_t size = S.Output.GetUINT64(MF_MT_FRAME_SIZE);
  const uint64_t rate = S.Output.GetUINT64(MF_MT_FRAME_RATE);
  if (AInput.GetGUID(MF_MT_MAJOR_TYPE) != MFMediaType_Video || AInput.GetUINT64(MF_MT_FRAME_SIZE) != size)
    return MF_E_INVALIDMEDIATYPE;
  S.Width = int(size >> 32);
  S.Height = int(uint32_t(size));
  S.FpsNum = int64_t(rate >> 32);
  S.FpsDen = int64_t(uint32_t(rate));
  const int w = S.Width, h = S.Height;
  const bool hasStride = AInput.Has(MF_MT_DEFAULT_STRIDE);
  const int stride = int(int32_t(AInput.GetUINT32(MF_MT_DEFAULT_STRIDE)));
  bool rgb = false;
  switch (AInput.GetGUID(MF_MT_SUBTYPE)) {
    case MFVideoFormat_RGB32:
      rgb = true;
      S.InFormat = AV_PIX_FMT_BGRA;
      S.InStride = hasStride ? stride : -w * 4;  // RGB32 rows run bottom-up unless told otherwise
      if (std::abs(S.InStride) < w * 4) return MF_E_INVALIDMEDIATYPE;
      S.MinLength = size_t(std::abs(S.InStride)) * size_t(h - 1) + size_t(w) * 4;
      break;
    case MFVideoFormat_YUY2:
      S.InFormat = AV_PIX_FMT_YUYV422;
      S.InStride = hasStride ? stride : w * 2;
      // The last pixel pair of a row of odd width needs its full four bytes.
      if (S.InStride < Even(w) * 2) return MF_E_INVALIDMEDIATYPE;
      S.MinLength = size_t(S.InStride) * size_t(h - 1) + size_t(Even(w)) * 2;
      break;
    case MFVideoFormat_NV12:
      S.InFormat = AV_PIX_FMT_NV12;
      S.InStride = hasStride ? stride : w;
      if ((w & 1) || (h & 1) || S.InStride < w) return MF_E_INVALIDMEDIATYPE;
      S.MinLength = size_t(S.InStride) * size_t(h) * 3 / 2;
      break;
    case MFVideoFormat_I420:
      // Taken as it is: the planes are copied into the encoder's picture.
      S.InFormat = AV_PIX_FMT_YUV420P;
      S.InStride = w;
      if ((w & 1) || (h & 1) || (hasStride && stride != w)) return MF_E_INVALIDMEDIATYPE;
      S.MinLength = size_t(w) * size_t(h) * 3 / 2;
      break;
    default:
      return MF_E_INVALIDMEDIATYPE;
  }

  const uint32_t matrix = AInput.GetUINT32(MF_MT_YUV_MATRIX, rgb ? MFVideoTransferMatrix_BT709 : 0);
  const TVideoRate spend = VideoRateOf(S.Output, AParams);
  if (!(AllowHardware && OpenHardwareVideo(S, matrix, spend))) {
    AVCodecContext* c = avcodec_alloc_context3(S.Codec);
    if (!c) return E_OUTOFMEMORY;
    S.Enc = c;
    ConfigureVideo(S, c, matrix, spend);
    c->pix_fmt = AV_PIX_FMT_YUV420P;

    const int64_t bitrate = spend.Bitrate;
    const TMFFormat subtype = S.Output.GetGUID(MF_MT_SUBTYPE);
    const bool x26x = subtype == MFVideoFormat_H264 || subtype == MFVideoFormat_HEVC;
    AVDictionary* options = nullptr;
    if (x26x && spend.QualityMode) {
      // Constant quality, with the stream's bit rate as its ceiling.
      const double crf = MFQualityToCRF(spend.Quality);
      av_dict_set(&options, "crf", QByteArray::number(crf, 'f', 2).constData(), 0);
      if (bitrate > 0) {
        c->rc_max_rate = bitrate;
        c->rc_buffer_size = int(std::min<int64_t>(bitrate * 2, INT32_MAX));
      }
    } else if (bitrate > 0) {
      c->bit_rate = bitrate;
    }
    const uint32_t profile = spend.Profile;
    if (subtype == MFVideoFormat_H264) {
      av_dict_set(&options, "preset", "veryfast", 0);
      // A recording's encoder looks a few frames ahead rather than ten, which it would hold back.
      if (Fragmented) av_dict_set(&options, "rc-lookahead", "5", 0);
      if (profile == 66) av_dict_set(&options, "profile", "baseline", 0);
      if (profile == 77) av_dict_set(&options, "profile", "main", 0);
      if (profile == 100) av_dict_set(&options, "profile", "high", 0);
    } else if (subtype == MFVideoFormat_HEVC) {
      av_dict_set(&options, "preset", "ultrafast", 0);
      if (profile == 1) av_dict_set(&options, "profile", "main", 0);
      QByteArray params = "log-level=error";
      if (spend.BFrames >= 0)
        params += ":bframes=" + QByteArray::number(c->max_b_frames);
      av_dict_set(&options, "x265-params", params.constData(), 0);
    }
    MediaClearLastLogError();
    const int ret = avcodec_open2(c, S.Codec, &options);
    av_dict_free(&options);
    if (ret < 0) return FailAV(ret, QStringLiteral("Cannot start the encoder %1").arg(QLatin1String(S.Codec->name)));
  }

  S.Sws = sws_getContext(w, h, S.InFormat, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!S.Sws) return Fail(E_OUTOFMEMORY, QStringLiteral("Cannot set up the colour conversion"));
  if (rgb) {
    // Our pictures are BT.709 studio range, like what the program's own conversion makes.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(S.Sws, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  }
  S.Frame = av_frame_alloc();
  if (!S.Frame) return E_OUTOFMEMORY;
  S.Frame->format = AV_PIX_FMT_YUV420P;
  S.Frame->width = S.Enc->width;
  S.Frame->height = S.Enc->height;
  if (av_frame_get_buffer(S.Frame, 0) < 0) return Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
  return S_OK;
}

void TMFSinkWriter::TImpl::ConfigureVideo(TStream& S, AVCodecContext* c, uint32_t AMatrix,
                                          const TVideoRate& ARate) const {
  // 4:2:0 needs even sides: an odd picture gets one more column or row, a copy of its edge.
  c->width = Even(S.Width);
  c->height = Even(S.Height);
  c->time_base = AVRational{int(S.FpsDen), int(S.FpsNum)};
  c->framerate = AVRational{int(S.FpsNum), int(S.FpsDen)};
  const uint64_t par = S.Output.GetUINT64(MF_MT_PIXEL_ASPECT_RATIO, (uint64_t(1) << 32) | 1);
  if ((par >> 32) > 0 && uint32_t(par) > 0) c->sample_aspect_ratio = AVRational{int(par >> 32), int(uint32_t(par))};
  c->thread_count = ARate.Threads;
  // A recording's threads share each frame rather than take a frame each: an encoder of frame threads
  // holds one more frame per thread before any comes out, seconds of a screen that changes now and
  // then, which a full disk or a crash would take with it. (The lookahead is kept short likewise.)
  if (Fragmented) c->thread_type = FF_THREAD_SLICE;
  if (ARate.BFrames >= 0) c->max_b_frames = ARate.BFrames;
  if (AMatrix == MFVideoTransferMatrix_BT709) {
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
  } else if (AMatrix == MFVideoTransferMatrix_BT601) {
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
  }
  c->color_range = AVCOL_RANGE_MPEG;
  if (Format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// Opens the VA-API encoder of the stream's type. False (and nothing kept) when there is none or it
// will not start: the caller then uses the software encoder, as it would on a machine without one.
bool TMFSinkWriter::TImpl::OpenHardwareVideo(TStream& S, uint32_t AMatrix, const TVideoRate& ARate) {
  const TMFFormat subtype = S.Output.GetGUID(MF_MT_SUBTYPE);
  const char* name = MediaHardwareEncoderFor(subtype);
  if (!name || !MediaHardwareEncoderWorks(subtype)) return false;
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  AVBufferRef* device = MediaHardwareDevice();
  if (!codec || !device) {
    av_buffer_unref(&device);
    return false;
  }
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) {
    av_buffer_unref(&device);
    return false;
  }
  ConfigureVideo(S, c, AMatrix, ARate);
  c->pix_fmt = AV_PIX_FMT_VAAPI;
  const int64_t bitrate = ARate.Bitrate;
  if (ARate.QualityMode) {
    // The driver's constant-quality mode at the software encoder's level, capped by the bit rate
    // where it can be (QVBR), else uncapped (ICQ), else plain variable rate.
    c->global_quality = int(std::lround(MFQualityToCRF(ARate.Quality)));
    if (bitrate > 0) {
      c->bit_rate = bitrate;
      c->rc_max_rate = bitrate;
    }
  } else if (bitrate > 0) {
    c->bit_rate = bitrate;
  }
  AVDictionary* options = nullptr;
  const uint32_t profile = ARate.Profile;
  if (subtype == MFVideoFormat_H264) {
    if (profile == 66) av_dict_set(&options, "profile", "constrained_baseline", 0);
    if (profile == 77) av_dict_set(&options, "profile", "main", 0);
    if (profile == 100) av_dict_set(&options, "profile", "high", 0);
  } else if (profile == 1) {
    av_dict_set(&options, "profile", "main", 0);
  }
  int ret = MediaAttachHardwareFrames(c, device);
  av_buffer_unref(&device);
  if (ret >= 0) ret = avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  AVFrame* nv12 = ret >= 0 ? av_frame_alloc() : nullptr;
  AVFrame* surface = nv12 ? av_frame_alloc() : nullptr;
  if (nv12) {
    nv12->format = AV_PIX_FMT_NV12;
    nv12->width = c->width;
    nv12->height = c->height;
  }
  if (!surface || av_frame_get_buffer(nv12, 0) < 0) {
    av_frame_free(&nv12);
    av_frame_free(&surface);
    avcodec_free_context(&c);
    MediaClearLastLogError();
    return false;
  }
  S.Codec = codec;
  S.Enc = c;
  S.Hardware = true;
  S.Nv12 = nv12;
  S.Surface = surface;
  return true;
}

// The converted picture, planes interleaved to NV12, onto a fresh surface of the device.
HRESULT TMFSinkWriter::TImpl::Upload(TStream& S) {
  AVFrame* src = S.Frame;
  AVFrame* dst = S.Nv12;
  if (av_frame_make_writable(dst) < 0) return Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
  av_image_copy_plane(dst->data[0], dst->linesize[0], src->data[0], src->linesize[0], dst->width, dst->height);
  for (int y = 0; y < dst->height / 2; ++y) {
    const uint8_t* u = src->data[1] + ptrdiff_t(y) * src->linesize[1];
    const uint8_t* v = src->data[2] + ptrdiff_t(y) * src->linesize[2];
    uint8_t* uv = dst->data[1] + ptrdiff_t(y) * dst->linesize[1];
    for (int x = 0; x < dst->width / 2; ++x) {
      uv[2 * x] = u[x];
      uv[2 * x + 1] = v[x];
    }
  }
  av_frame_unref(S.Surface);
  int ret = av_hwframe_get_buffer(S.Enc->hw_frames_ctx, S.Surface, 0);
  if (ret >= 0) ret = av_hwframe_transfer_data(S.Surface, dst, 0);
  if (ret < 0) return FailAV(ret, QStringLiteral("Cannot hand the picture to the hardware encoder"));
  return S_OK;
}

HRESULT TMFSinkWriter::TImpl::OpenAudio(TStream& S, const TMFMediaType& AInput) {
  if (AInput.GetGUID(MF_MT_MAJOR_TYPE) != MFMediaType_Audio || AInput.GetGUID(MF_MT_SUBTYPE) != MFAudioFormat_PCM)
    return MF_E_INVALIDMEDIATYPE;
  S.InRate = int(AInput.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND));
  S.InChannels = int(AInput.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS));
  if (AInput.GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16) != 16 || S.InRate < 1000 || S.InRate > 384000 ||
      S.InChannels < 1 || S.InChannels > 8)
    return MF_E_INVALIDMEDIATYPE;
  S.BlockAlign = S.InChannels * 2;
  if (AInput.Has(MF_MT_AUDIO_BLOCK_ALIGNMENT) && int(AInput.GetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT)) != S.BlockAlign)
    return MF_E_INVALIDMEDIATYPE;

  AVCodecContext* c = avcodec_alloc_context3(S.Codec);
  if (!c) return E_OUTOFMEMORY;
  S.Enc = c;
  c->sample_rate = int(S.Output.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND));
  av_channel_layout_default(&c->ch_layout, int(S.Output.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS)));
  c->sample_fmt = S.Codec->sample_fmts ? S.Codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  c->bit_rate = int64_t(S.Output.GetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND)) * 8;
  c->time_base = AVRational{1, c->sample_rate};
  c->thread_count = 1;
  if (Format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  MediaClearLastLogError();
  const int ret = avcodec_open2(c, S.Codec, nullptr);
  if (ret < 0) return FailAV(ret, QStringLiteral("Cannot start the encoder %1").arg(QLatin1String(S.Codec->name)));
  if (c->frame_size <= 0) c->frame_size = 1024;

  AVChannelLayout inLayout;
  av_channel_layout_default(&inLayout, S.InChannels);
  int r = swr_alloc_set_opts2(&S.Swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &inLayout, AV_SAMPLE_FMT_S16,
                              S.InRate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (r < 0 || (r = swr_init(S.Swr)) < 0) return FailAV(r, QStringLiteral("Cannot set up the audio conversion"));
  S.Fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, c->frame_size * 4);
  S.AudioFrame = av_frame_alloc();
  if (!S.Fifo || !S.AudioFrame) return E_OUTOFMEMORY;
  S.AudioFrame->format = c->sample_fmt;
  S.AudioFrame->nb_samples = c->frame_size;
  S.AudioFrame->sample_rate = c->sample_rate;
  if (av_channel_layout_copy(&S.AudioFrame->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(S.AudioFrame, 0) < 0)
    return E_OUTOFMEMORY;
  return S_OK;
}

HRESULT TMFSinkWriter::SetInputMediaType(uint32_t AStreamIndex, const TMFMediaType& AInputType,
                                         const TMFAttributes* AEncodingParameters) {
  TImpl& w = *F;
  TStream* s = w.StreamAt(AStreamIndex);
  if (!s) return MF_E_INVALIDSTREAMNUMBER;
  if (w.Begun || w.Finished || s->InputSet) return MF_E_INVALIDREQUEST;
  const HRESULT hr = s->Video ? w.OpenVideo(*s, AInputType, AEncodingParameters) : w.OpenAudio(*s, AInputType);
  if (FAILED(hr)) {
    s->ReleaseCoding();
    return hr;
  }
  const int ret = avcodec_parameters_from_context(s->St->codecpar, s->Enc);
  if (ret < 0) return w.FailAV(ret, QStringLiteral("Cannot describe the stream"));
  s->St->time_base = s->Enc->time_base;
  if (s->Video) s->St->avg_frame_rate = s->Enc->framerate;
  s->Input = AInputType;
  s->InputSet = true;
  return S_OK;
}

HRESULT TMFSinkWriter::BeginWriting() {
  TImpl& w = *F;
  if (w.Begun || w.Finished || w.Streams.empty()) return MF_E_INVALIDREQUEST;
  for (const auto& s : w.Streams)
    if (!s->InputSet) return MF_E_NOT_INITIALIZED;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
  if (!buffer) return E_OUTOFMEMORY;
  w.IO = avio_alloc_context(buffer, kIOBufferSize, 1, &w, nullptr, &TImpl::WritePacket, &TImpl::SeekPacket);
  if (!w.IO) {
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  w.Format->pb = w.IO;
  w.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  if (w.Fragmented) {
    // A fragment ends at a key frame or after half a second, whichever comes first, and goes to the file
    // at once. The index waits for the first fragment, so that it can say where the sound starts.
    av_dict_set(&options, "movflags", "frag_keyframe+delay_moov+default_base_moof", 0);
    av_dict_set_int(&options, "frag_duration", kFragmentUs, 0);
    w.Format->flush_packets = 1;
  }
  MediaClearLastLogError();
  const int ret = avformat_write_header(w.Format, &options);
  av_dict_free(&options);
  if (ret < 0) return w.FailAV(ret, QStringLiteral("Cannot write ") + w.FileName);
  w.WholeSize = w.File.Size();
  w.Begun = true;
  return S_OK;
}

HRESULT TMFSinkWriter::TImpl::Drain(TStream& S) {
  for (;;) {
    const int ret = avcodec_receive_packet(S.Enc, Packet);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return S_OK;
    if (ret < 0) return FailAV(ret, QStringLiteral("Encoding failed"));
    if (S.Video) {
      // Each frame keeps its own duration, also when packets leave in another order.
      const auto it = S.Durations.find(Packet->pts);
      if (it != S.Durations.end()) {
        Packet->duration = it->second;
        S.Durations.erase(it);
      }
      ++S.Stats.qwNumSamplesEncoded;
    }
    const int64_t time = av_rescale_q(Packet->pts, S.Enc->time_base, AVRational{1, int(kHundredNs)});
    S.Stats.llLastTimestampEncoded = S.Stats.llLastTimestampProcessed = time;
    S.Stats.qwByteCountProcessed += uint64_t(Packet->size);
    ++S.Stats.qwNumSamplesProcessed;
    av_packet_rescale_ts(Packet, S.Enc->time_base, S.St->time_base);
    Packet->stream_index = S.St->index;
    const int w = av_interleaved_write_frame(Format, Packet);
    av_packet_unref(Packet);
    if (w < 0) return FailAV(w, QStringLiteral("Cannot write ") + FileName);
    if (FAILED(File.Error())) return Fail(File.Error(), File.ErrorText());
    if (Fragmented) FragmentWritten();
  }
}

// Every packet of a recording is flushed to the file as it leaves the muxer, and the muxer hands on
// only whole fragments: what the file holds now ends after a whole one.
void TMFSinkWriter::TImpl::FragmentWritten() {
  const int64_t size = File.Size();
  if (size == WholeSize) return;
  File.StartWriteBack(WholeSize);
  WholeSize = size;
}

HRESULT TMFSinkWriter::TImpl::EncodeAudioFrames(TStream& S, bool AFlush) {
  const int frameSize = S.Enc->frame_size;
  while (av_audio_fifo_size(S.Fifo) >= frameSize || (AFlush && av_audio_fifo_size(S.Fifo) > 0)) {
    const int n = std::min(frameSize, av_audio_fifo_size(S.Fifo));
    if (av_frame_make_writable(S.AudioFrame) < 0) return Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
    S.AudioFrame->nb_samples = n;
    if (av_audio_fifo_read(S.Fifo, reinterpret_cast<void**>(S.AudioFrame->data), n) != n)
      return Fail(E_UNEXPECTED, QStringLiteral("Audio buffer failure"));
    S.AudioFrame->pts = S.NextPts;
    S.NextPts += n;
    const int ret = avcodec_send_frame(S.Enc, S.AudioFrame);
    if (ret < 0) return FailAV(ret, QStringLiteral("Encoding failed"));
    const HRESULT hr = Drain(S);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT TMFSinkWriter::WriteSample(uint32_t AStreamIndex, const TMFSample& ASample) {
  TImpl& w = *F;
  TStream* s = w.StreamAt(AStreamIndex);
  if (!s) return MF_E_INVALIDSTREAMNUMBER;
  if (!w.Begun || w.Finished) return MF_E_INVALIDREQUEST;
  if (FAILED(w.Error)) return w.Error;  // a writer that failed stays failed
  const bool again = ASample.Again && s->Video;
  const bool prepared = ASample.Prepared && s->Video && !again;
  if (prepared && !s->PlanesGiven) return E_POINTER;
  if (again ? !s->HasPicture : !prepared && !ASample.Data) return E_POINTER;
  s->PlanesGiven = false;
  ++s->Stats.qwNumSamplesReceived;
  s->Stats.llLastTimestampReceived = ASample.Time;

  if (s->Video) {
    if (!again && !prepared && ASample.Length < s->MinLength) return E_INVALIDARG;
    const int64_t scale = s->FpsDen * kHundredNs;
    const int64_t pts = av_rescale_rnd(ASample.Time, s->FpsNum, scale, AV_ROUND_NEAR_INF);
    if (pts <= s->LastPts || ASample.Time < 0)
      return w.Fail(MF_E_INVALIDREQUEST, QStringLiteral("Video samples must come in time order"));
    const int64_t duration = std::max<int64_t>(1, av_rescale_rnd(ASample.Duration, s->FpsNum, scale, AV_ROUND_NEAR_INF));
    AVFrame* f = s->Frame;
    // The same picture again: the frame still holds it converted (the encoder copied it in).
    if (!again) {
      if (!prepared) {
        if (av_frame_make_writable(f) < 0) return w.Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
        w.Convert(*s, ASample);
      }
      // The packed 4:2:2 to 4:2:0 conversion writes chroma for pairs of rows only: the lone last row of
      // an odd height takes its own chroma.
      if (s->InFormat == AV_PIX_FMT_YUYV422 && (s->Height & 1)) {
        const uint8_t* row = ASample.Data + size_t(s->InStride) * size_t(s->Height - 1);
        uint8_t* u = f->data[1] + size_t(s->Height / 2) * size_t(f->linesize[1]);
        uint8_t* v = f->data[2] + size_t(s->Height / 2) * size_t(f->linesize[2]);
        for (int i = 0; i < (s->Width + 1) / 2; ++i) {
          u[i] = row[4 * i + 1];
          v[i] = row[4 * i + 3];
        }
      }
      // Odd sides: repeat the last column and row into the padding.
      if (s->Width & 1)
        for (int y = 0; y < s->Height; ++y)
          f->data[0][y * f->linesize[0] + s->Width] = f->data[0][y * f->linesize[0] + s->Width - 1];
      if (s->Height & 1)
        std::memcpy(f->data[0] + s->Height * f->linesize[0], f->data[0] + (s->Height - 1) * f->linesize[0],
                    size_t(f->width));
      FillBeyondPicture(f);
      s->HasPicture = true;
    }
    AVFrame* send = f;
    if (s->Hardware) {
      const HRESULT hr = w.Upload(*s);
      if (FAILED(hr)) return hr;
      send = s->Surface;
    }
    send->pts = pts;
    s->LastPts = pts;
    s->Durations[pts] = duration;
    const int ret = avcodec_send_frame(s->Enc, send);
    if (ret < 0) return w.FailAV(ret, QStringLiteral("Encoding failed"));
    return w.Drain(*s);
  }

  // Audio: one continuous run of samples, stamped by their count from the first sample's time.
  if (ASample.Length % uint32_t(s->BlockAlign) != 0) return E_INVALIDARG;
  const int inSamples = int(ASample.Length / uint32_t(s->BlockAlign));
  if (inSamples == 0) return S_OK;
  if (s->NextPts == AV_NOPTS_VALUE)
    s->NextPts = av_rescale_rnd(std::max<int64_t>(0, ASample.Time), s->Enc->sample_rate, kHundredNs, AV_ROUND_NEAR_INF);
  s->LastChunkSamples = uint32_t(inSamples);
  const int outCapacity = swr_get_out_samples(s->Swr, inSamples);
  if (outCapacity < 0) return w.Fail(E_UNEXPECTED, QStringLiteral("Audio conversion failed"));
  if (outCapacity > s->ConvertedCapacity) {
    av_freep(&s->ConvertedData);
    s->Converted.assign(size_t(s->Enc->ch_layout.nb_channels), nullptr);
    int lineSize = 0;
    if (av_samples_alloc(s->Converted.data(), &lineSize, s->Enc->ch_layout.nb_channels, outCapacity,
                         s->Enc->sample_fmt, 0) < 0)
      return w.Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
    s->ConvertedData = s->Converted[0];
    s->ConvertedCapacity = outCapacity;
  }
  const uint8_t* in[1] = {ASample.Data};
  const int converted = swr_convert(s->Swr, s->Converted.data(), outCapacity, in, inSamples);
  if (converted < 0) return w.FailAV(converted, QStringLiteral("Audio conversion failed"));
  if (converted > 0 && av_audio_fifo_write(s->Fifo, reinterpret_cast<void**>(s->Converted.data()), converted) != converted)
    return w.Fail(E_OUTOFMEMORY, QStringLiteral("Out of memory"));
  return w.EncodeAudioFrames(*s, false);
}

bool TMFSinkWriter::PicturePlanes(uint32_t AStreamIndex, uint8_t* APlanes[3], int AStrides[3]) {
  TImpl& w = *F;
  TStream* s = w.StreamAt(AStreamIndex);
  if (!s || !s->Video || !s->Frame || s->InFormat != AV_PIX_FMT_YUV420P || !w.Begun || w.Finished || FAILED(w.Error))
    return false;
  // The encoder has copied the last picture in by now; a frame it still held would be copied here.
  if (av_frame_make_writable(s->Frame) < 0) return false;
  for (int i = 0; i < 3; ++i) {
    APlanes[i] = s->Frame->data[i];
    AStrides[i] = s->Frame->linesize[i];
  }
  s->PlanesGiven = true;
  // The frame is about to hold the next picture: the last one cannot be sent again from it.
  s->HasPicture = false;
  return true;
}

HRESULT TMFSinkWriter::SendStreamTick(uint32_t AStreamIndex, int64_t ATimestamp) {
  TImpl& w = *F;
  TStream* s = w.StreamAt(AStreamIndex);
  if (!s) return MF_E_INVALIDSTREAMNUMBER;
  if (!w.Begun || w.Finished) return MF_E_INVALIDREQUEST;
  if (FAILED(w.Error)) return w.Error;
  ++s->Stats.qwNumStreamTicksReceived;
  s->Stats.llLastStreamTickReceived = ATimestamp;
  return S_OK;
}

HRESULT TMFSinkWriter::Finalize() {
  TImpl& w = *F;
  if (w.Finished) return MF_E_INVALIDREQUEST;
  w.Finished = true;
  if (!w.Begun) {
    w.File.Cancel();
    return MF_E_INVALIDREQUEST;
  }
  if (SUCCEEDED(w.Error)) {
    for (auto& s : w.Streams) {
      if (!s->Video) {
        // What the converter still holds, then the last short frame.
        if (s->ConvertedCapacity > 0) {
          const int n = swr_convert(s->Swr, s->Converted.data(), s->ConvertedCapacity, nullptr, 0);
          if (n > 0) av_audio_fifo_write(s->Fifo, reinterpret_cast<void**>(s->Converted.data()), n);
        }
        if (s->NextPts == AV_NOPTS_VALUE) s->NextPts = 0;
        if (FAILED(w.EncodeAudioFrames(*s, true))) break;
      }
      const int ret = avcodec_send_frame(s->Enc, nullptr);
      if (ret < 0 && ret != AVERROR_EOF) {
        w.FailAV(ret, QStringLiteral("Encoding failed"));
        break;
      }
      if (FAILED(w.Drain(*s))) break;
    }
  }
  if (SUCCEEDED(w.Error)) {
    const int ret = av_write_trailer(w.Format);
    if (ret < 0) w.FailAV(ret, QStringLiteral("Cannot write ") + w.FileName);
  }
  if (SUCCEEDED(w.Error)) {
    avio_flush(w.IO);
    if (w.IO->error < 0) w.FailAV(w.IO->error, QStringLiteral("Cannot write ") + w.FileName);
  }
  if (w.Fragmented) return w.FinishRecording();
  if (SUCCEEDED(w.Error)) {
    const HRESULT hr = w.File.Commit();
    if (FAILED(hr)) w.Fail(hr, w.File.ErrorText());
  } else {
    w.File.Cancel();
  }
  return w.Error;
}

// A recording keeps what it holds: after a failure, up to its last whole fragment; after success, as
// the usual file where that can be made.
HRESULT TMFSinkWriter::TImpl::FinishRecording() {
  if (FAILED(Error)) {
    if (File.IsOpen()) File.Truncate(WholeSize);
    File.Cancel();
    return Error;
  }
  const HRESULT hr = File.Commit();
  if (FAILED(hr)) return Fail(hr, File.ErrorText());
  QString why;
  const HRESULT finished = MFFinishFragmentedFile(FileName, &why);
  if (FAILED(finished)) return Fail(finished, why);
  return S_OK;
}

HRESULT TMFSinkWriter::GetStatistics(uint32_t AStreamIndex, TMFSinkWriterStatistics& AStatistics) const {
  const TStream* s = F->StreamAt(AStreamIndex);
  if (!s) return MF_E_INVALIDSTREAMNUMBER;
  AStatistics = s->Stats;
  if (!s->Video && s->Fifo && s->LastChunkSamples > 0) {
    // Audio chunks count as encoded once the encoder has taken all their samples.
    const uint64_t waiting = uint64_t(av_audio_fifo_size(s->Fifo));
    const uint64_t chunks = (waiting + s->LastChunkSamples - 1) / s->LastChunkSamples;
    AStatistics.qwNumSamplesEncoded = s->Stats.qwNumSamplesReceived - std::min(chunks, s->Stats.qwNumSamplesReceived);
  } else if (!s->Video) {
    AStatistics.qwNumSamplesEncoded = s->Stats.qwNumSamplesReceived;
  }
  return S_OK;
}

QString TMFSinkWriter::ErrorText() const { return F->ErrorText; }
QString TMFSinkWriter::FileName() const { return F->FileName; }

QString TMFSinkWriter::EncoderName(uint32_t AStreamIndex) const {
  const TStream* s = F->StreamAt(AStreamIndex);
  return s && s->Codec ? QString::fromLatin1(s->Codec->name) : QString();
}

namespace {

// The top-level boxes of an ISO file say whether it was written in fragments: a "moof" box, or an
// index ("moov") that announces them ("mvex"). Only box headers are read; a header that does not
// fit the file ends the walk.
bool HasFragments(QFile& AFile) {
  const int64_t size = AFile.size();
  int64_t pos = 0;
  for (int boxes = 0; pos + 8 <= size && boxes < 100000; ++boxes) {
    uint8_t head[16];
    if (!AFile.seek(pos) || AFile.read(reinterpret_cast<char*>(head), 8) != 8) return false;
    int64_t length = (int64_t(head[0]) << 24) | (int64_t(head[1]) << 16) | (int64_t(head[2]) << 8) | head[3];
    int64_t header = 8;
    if (length == 1) {
      if (AFile.read(reinterpret_cast<char*>(head + 8), 8) != 8) return false;
      length = 0;
      for (int i = 8; i < 16; ++i) length = (length << 8) | head[i];
      header = 16;
    } else if (length == 0) {
      length = size - pos;
    }
    if (length < header) return false;
    const QByteArray type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "moof") return true;
    if (type == "moov") {
      const QByteArray moov = AFile.read(std::min<int64_t>(length - header, 1 << 20));
      for (qsizetype i = 0; i + 8 <= moov.size();) {
        const int64_t child = qFromBigEndian<uint32_t>(moov.constData() + i);
        if (moov.mid(i + 4, 4) == "mvex") return true;
        if (child < 8) break;
        i += qsizetype(std::min<int64_t>(child, moov.size()));
      }
    }
    if (length > size - pos) return false;
    pos += length;
  }
  return false;
}

}  // namespace

bool MFIsFragmentedFile(const QString& AFileName) {
  QFile file(AFileName);
  return file.open(QIODevice::ReadOnly) && HasFragments(file);
}

HRESULT MFFinishFragmentedFile(const QString& AFileName, QString* AError) {
  auto fail = [AError](HRESULT AResult, const QString& AText) {
    if (AError) *AError = AText;
    return AResult;
  };
  TMFSinkWriter::TImpl w;
  // A failure of the new file, in the writer's words.
  auto failAV = [&](int AError) {
    const HRESULT result = w.FailAV(AError, QStringLiteral("Cannot write ") + AFileName);
    return fail(result, w.ErrorText);
  };
  if (!MFIsFragmentedFile(AFileName)) return S_FALSE;
  const char* container = ContainerFor(AFileName);
  if (!container) return S_FALSE;
  MediaSetUp();

  AVFormatContext* in = nullptr;
  const QByteArray name = QFile::encodeName(AFileName);
  int ret = avformat_open_input(&in, name.constData(), av_find_input_format("mov"), nullptr);
  if (ret < 0) return fail(HResultFromAVError(ret), QStringLiteral("Cannot read ") + AFileName);
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(in, [](AVFormatContext* c) {
    avformat_close_input(&c);
  });

  // The new file goes through the writer's own file: a temporary name beside the old one.
  w.FileName = AFileName;
  if (avformat_alloc_output_context2(&w.Format, nullptr, container, nullptr) < 0 || !w.Format)
    return fail(MF_E_TOPO_CODEC_NOT_FOUND, QStringLiteral("Cannot write ") + AFileName);
  w.Packet = av_packet_alloc();
  if (!w.Packet) return E_OUTOFMEMORY;
  HRESULT hr = w.File.Open(AFileName);
  if (FAILED(hr)) return fail(hr, w.File.ErrorText());
  std::vector<int> target(in->nb_streams, -1);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVCodecParameters* p = in->streams[i]->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    AVStream* st = avformat_new_stream(w.Format, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, p) < 0) return E_OUTOFMEMORY;
    st->codecpar->codec_tag = 0;
    st->time_base = in->streams[i]->time_base;
    st->avg_frame_rate = in->streams[i]->avg_frame_rate;
    target[i] = st->index;
  }
  if (w.Format->nb_streams == 0) return fail(MF_E_INVALIDMEDIATYPE, QStringLiteral("Nothing to read in ") + AFileName);

  auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
  if (!buffer) return E_OUTOFMEMORY;
  w.IO = avio_alloc_context(buffer, kIOBufferSize, 1, &w, nullptr, &TMFSinkWriter::TImpl::WritePacket,
                            &TMFSinkWriter::TImpl::SeekPacket);
  if (!w.IO) {
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  w.Format->pb = w.IO;
  w.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The index goes in front: the muxer reads the new file back under its name to move the data.
  w.Format->url = av_strdup(QFile::encodeName(w.File.TemporaryName()).constData());
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "faststart", 0);
  ret = avformat_write_header(w.Format, &options);
  av_dict_free(&options);
  if (ret < 0) return failAV(ret);

  // The fragments do not give every packet its duration, which the index needs (the last one of a
  // stream would fall outside it): each packet waits for the next one of its stream, which tells
  // its duration; the last takes that of a coded frame, or of the one before it.
  struct TPending {
    AVPacket* Packet = nullptr;
    int64_t LastDuration = 0;
  };
  std::vector<TPending> pending(w.Format->nb_streams);
  auto release = [&pending] {
    for (TPending& p : pending) av_packet_free(&p.Packet);
  };
  auto write = [&](TPending& APending, int64_t ANextDts) {
    AVPacket* p = APending.Packet;
    if (!p) return 0;
    if (p->duration <= 0) {
      const AVStream* st = w.Format->streams[p->stream_index];
      const int frame = st->codecpar->frame_size;
      if (ANextDts != AV_NOPTS_VALUE && p->dts != AV_NOPTS_VALUE && ANextDts > p->dts)
        p->duration = ANextDts - p->dts;
      else if (frame > 0 && st->codecpar->sample_rate > 0)
        p->duration = av_rescale_q(frame, AVRational{1, st->codecpar->sample_rate}, st->time_base);
      else
        p->duration = APending.LastDuration;
    }
    APending.LastDuration = p->duration;
    const int result = av_interleaved_write_frame(w.Format, p);
    av_packet_free(&APending.Packet);
    return result;
  };
  int64_t packets = 0;
  while (av_read_frame(in, w.Packet) >= 0) {
    const int stream = w.Packet->stream_index;
    // A packet that the file holds only in part is where a crash or a full disk cut it.
    const bool whole = !(w.Packet->flags & AV_PKT_FLAG_CORRUPT) && w.Packet->size > 0;
    if (!whole) {
      av_packet_unref(w.Packet);
      break;
    }
    if (stream < 0 || size_t(stream) >= target.size() || target[size_t(stream)] < 0) {
      av_packet_unref(w.Packet);
      continue;
    }
    AVStream* out = w.Format->streams[target[size_t(stream)]];
    av_packet_rescale_ts(w.Packet, in->streams[stream]->time_base, out->time_base);
    w.Packet->stream_index = out->index;
    w.Packet->pos = -1;
    TPending& waiting = pending[size_t(out->index)];
    ret = write(waiting, w.Packet->dts);
    waiting.Packet = av_packet_alloc();
    if (!waiting.Packet) ret = AVERROR(ENOMEM);
    if (ret >= 0) av_packet_move_ref(waiting.Packet, w.Packet);
    av_packet_unref(w.Packet);
    if (ret < 0) {
      release();
      return failAV(ret);
    }
    ++packets;
  }
  for (TPending& p : pending) {
    ret = write(p, AV_NOPTS_VALUE);
    if (ret < 0) {
      release();
      return failAV(ret);
    }
  }
  if (packets == 0) return fail(MF_E_INVALIDMEDIATYPE, QStringLiteral("Nothing to read in ") + AFileName);
  ret = av_write_trailer(w.Format);
  if (ret < 0) return failAV(ret);
  avio_flush(w.IO);
  if (w.IO->error < 0) return failAV(w.IO->error);
  input.reset();
  hr = w.File.Commit();
  if (FAILED(hr)) return fail(hr, w.File.ErrorText());
  return S_OK;
}
