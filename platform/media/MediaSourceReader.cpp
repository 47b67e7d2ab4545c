/*
 * Opens a media file with FFmpeg, decodes one of its streams at a time and hands out samples timed
 * in units of 100 ns. A read moves packets of the wanted stream from the container into that
 * stream's decoder, takes a frame out into the reader's single frame and describes it in the
 * reader's single sample. A sample therefore holds only until the next read, seek or audio type
 * change; a clone outlives these. A seek empties the decoders and leaves the packet it landed on
 * waiting for the next read. Pictures stay in the decoder's layout until a caller asks for ARGB.
 */
#include "platform/media/MediaSourceReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/media/MediaLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// The time base of sample times and durations: one tick is 100 ns, so a picture at 25 per second
// lasts 400000.
constexpr AVRational kHns{1, 10000000};

// The containers the program reads. Playlists and other formats that name further files or addresses
// stay out, and only the file protocol is allowed, so a file can never make the reader open anything
// but itself.
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,avi,asf,matroska,webm,wav,w64,mp3,aac,flac,ogg";

// The default for video decoders of readers without a count of their own. 0 leaves the number to
// FFmpeg. Atomic, as it may be set while another thread makes a decoder.
std::atomic<int> DecoderThreads{0};
// Guards Creator, and is held just to copy or swap it, not while a creator runs.
std::mutex CreatorLock;
// Takes the place of the reader in this file when set; empty means MFCreateMediaSourceReader is
// used.
TMFSourceReaderCreator Creator;

// The YUVJ layouts are the plain ones with full-range values, so both map to the same format and
// FullRange reports the difference. MFVideoFormat_Other does not mean unreadable: the picture can
// still go through ConvertToArgb.
TMFFormat PictureFormat(int AFormat) {
  switch (AFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      return MFVideoFormat_I420;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
      return MFVideoFormat_I422;
    case AV_PIX_FMT_NV12:
      return MFVideoFormat_NV12;
    case AV_PIX_FMT_YUYV422:
      return MFVideoFormat_YUY2;
    case AV_PIX_FMT_BGR24:
      return MFVideoFormat_RGB24;
    default:
      return MFVideoFormat_Other;
  }
}

// A picture's colour tag as the number it holds. Decoders copy some tags from the stream unchecked
// (MPEG-4's header byte), so the field may hold a number the enum has no name for: read as the
// enum, that would be undefined; as a number it is merely unknown and takes the default.
template <class E>
int TagOf(const E& AField) {
  std::underlying_type_t<E> value;
  std::memcpy(&value, &AField, sizeof value);
  return int(value);
}

// The YUVJ formats mean full range even where the range tag is unset. For other formats an unset
// tag counts as limited range.
bool FullRange(int AFormat, int ARange) {
  return AFormat == AV_PIX_FMT_YUVJ420P || AFormat == AV_PIX_FMT_YUVJ422P || ARange == AVCOL_RANGE_JPEG;
}

// The matrix a picture's Y, U, V were made with, as the stream says. Untagged pictures of standard
// definition are BT.601, as FFmpeg takes them; larger ones BT.709, as every encoder of HD video uses.
TMFColorMatrix MatrixOf(const AVFrame* F) {
  switch (TagOf(F->colorspace)) {
    case AVCOL_SPC_BT709:
      return mxBT709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return mxBT601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return mxBT2020;
    case AVCOL_SPC_SMPTE240M:
      return mxSMPTE240M;
    case AVCOL_SPC_FCC:
      return mxFCC;
    default:
      // Both limits must hold: 720x576 gives BT.601, but an upright 720x1280 picture is too tall
      // for it and gets BT.709.
      return F->width < 1280 && F->height <= 576 ? mxBT601 : mxBT709;
  }
}

int SwsColorspace(TMFColorMatrix AMatrix) {
  switch (AMatrix) {
    case mxBT709:
      return SWS_CS_ITU709;
    case mxBT2020:
      return SWS_CS_BT2020;
    case mxSMPTE240M:
      return SWS_CS_SMPTE240M;
    case mxFCC:
      return SWS_CS_FCC;
    default:
      return SWS_CS_ITU601;
  }
}

// Just raw video has a stored picture layout to report; for the rest the codec decides. A stream
// reported as Other may still be read, since OpenDecoder goes by the codec id and not by this
// type.
TMFFormat VideoSubtype(const AVCodecParameters* P) {
  switch (P->codec_id) {
    case AV_CODEC_ID_H264:
      return MFVideoFormat_H264;
    case AV_CODEC_ID_HEVC:
      return MFVideoFormat_HEVC;
    case AV_CODEC_ID_WMV3:
      return MFVideoFormat_WMV3;
    case AV_CODEC_ID_WMV2:
      return MFVideoFormat_WMV2;
    case AV_CODEC_ID_RAWVIDEO:
      return PictureFormat(P->format);
    default:
      return MFVideoFormat_Other;
  }
}

// PCM of 8 to 32 bits shares one subtype; GetNativeMediaType gives the width beside it.
TMFFormat AudioSubtype(const AVCodecParameters* P) {
  switch (P->codec_id) {
    case AV_CODEC_ID_AAC:
      return MFAudioFormat_AAC;
    case AV_CODEC_ID_MP3:
      return MFAudioFormat_MP3;
    case AV_CODEC_ID_WMAV2:
      return MFAudioFormat_WMAudioV8;
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S32LE:
      return MFAudioFormat_PCM;
    case AV_CODEC_ID_PCM_F32LE:
      return MFAudioFormat_Float;
    default:
      return MFAudioFormat_Other;
  }
}

// Splits FFmpeg's format into the element type and whether each channel has its own plane:
// AV_SAMPLE_FMT_FLTP gives sfFloat with APlanar true.
TMFSampleFormat SampleFormatOf(int AFormat, bool& APlanar) {
  APlanar = av_sample_fmt_is_planar(AVSampleFormat(AFormat)) != 0;
  switch (av_get_packed_sample_fmt(AVSampleFormat(AFormat))) {
    case AV_SAMPLE_FMT_U8:
      return sfU8;
    case AV_SAMPLE_FMT_S16:
      return sfS16;
    case AV_SAMPLE_FMT_S32:
      return sfS32;
    case AV_SAMPLE_FMT_FLT:
      return sfFloat;
    case AV_SAMPLE_FMT_DBL:
      return sfDouble;
    case AV_SAMPLE_FMT_S64:
      return sfS64;
    default:
      return sfNone;
  }
}

// Rounds to the nearest tick: 3003 at 1/90000 s becomes 333667. Callers must sort out
// AV_NOPTS_VALUE first, as it would be scaled like a real time.
int64_t ToHns(int64_t AValue, AVRational ATimeBase) { return av_rescale_q(AValue, ATimeBase, kHns); }

// Whether the header alone gives every sound and picture stream its codec, size or rate and
// channels, its duration and its index. Probing the streams decodes their first packets, most of the
// cost of opening a clip; an MP4 or QuickTime file whose sample tables were read (not a fragmented
// one) says all of it in its header, and its decoders are only made when a stream is read.
bool HeaderTellsAll(const AVFormatContext* AFormat) {
  // FFmpeg's demuxer for MP4 and QuickTime has a name list that begins with "mov,"; files of other
  // demuxers are probed.
  if (!AFormat->iformat || std::strncmp(AFormat->iformat->name, "mov,", 4) != 0) return false;
  // Stays false when there is no sound or picture stream, so such a file is probed as well.
  bool any = false;
  for (unsigned i = 0; i < AFormat->nb_streams; ++i) {
    const AVStream* st = AFormat->streams[i];
    const AVCodecParameters* p = st->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // One stream that lacks any of this sends the whole file to probing. An empty index is the
    // sign of sample tables that hold nothing, as in a fragmented file.
    if (p->codec_id == AV_CODEC_ID_NONE || st->duration <= 0 || st->time_base.num <= 0 || st->time_base.den <= 0 ||
        avformat_index_get_entries_count(st) <= 0)
      return false;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width <= 0 || p->height <= 0)) return false;
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0)) return false;
    any = true;
  }
  return any;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

class TMFSourceReader final : public IMFSourceReader {
public:
  TMFSourceReader();
  ~TMFSourceReader() override;
  TMFSourceReader(const TMFSourceReader&) = delete;
  TMFSourceReader& operator=(const TMFSourceReader&) = delete;

  // Must succeed before any other method is called, since they use FFormat unchecked. After a
  // failure the object is fit just for destruction.
  HRESULT Open(const QString& AURL);

  HRESULT GetPresentationAttribute(uint32_t AStreamIndex, TMFKey AKey, uint64_t& AValue) override;
  HRESULT GetNativeMediaType(uint32_t AStreamIndex, TMFMediaType& AType) override;
  HRESULT GetCurrentMediaType(uint32_t AStreamIndex, TMFMediaType& AType) override;
  HRESULT SetCurrentMediaType(uint32_t AStreamIndex, const TMFMediaType& AType) override;
  HRESULT SetStreamSelection(uint32_t AStreamIndex, bool ASelected) override;
  HRESULT SetCurrentPosition(int64_t APosition) override;
  HRESULT ReadSample(uint32_t AStreamIndex, uint32_t AControlFlags, uint32_t* AActualStreamIndex,
                     uint32_t* AStreamFlags, int64_t* ATimestamp, const TMFSourceSample** ASample) override;
  HRESULT SetVideoDecoderThreads(int ACount) override;

  // Const for the samples that call it, yet it changes the cached FSws, so conversions through one
  // reader must not overlap.
  HRESULT ConvertToArgb(const AVFrame* AFrame, uint8_t* ADest, int ADestStride) const;

private:
  // Decoding state of one container stream, at the same index as in FFormat->streams. It holds
  // owning pointers that a copy would merely share, so FStreams is sized once, in Open, before
  // there is anything to own; the destructor frees them.
  struct TStream {
    AVCodecContext* Decoder = nullptr;
    int DecoderThreads = 0;  // what Decoder was made with
    bool Draining = false;  // the end of the file was given to the decoder
    bool Ended = false;     // and everything it held has come out
    bool Started = false;   // a packet went in since the start or the last seek
    // The time given to a first frame that carries none.
    int64_t BaseTime = 0;   // 100 ns: decode time of that first packet
    // A frame without a time stamp starts where the last one ended: LastTime + LastDuration.
    int64_t LastTime = AV_NOPTS_VALUE, LastDuration = 0;
    // The number of decoding failures ReadSample will pass over before it gives up.
    int InFlight = 0;           // packets given to the decoder that have not come out yet
    int64_t FrameDuration = 0;  // 100 ns, from the frame rate
    // Taken from the header at first, then from each decoded picture whose size differs.
    int Width = 0, Height = 0;  // of the pictures coming out
    // Audio output.
    TMFFormat AudioOut = MF_None;
    // Always those of the source, as audio is not resampled or remixed. 0 until
    // SetCurrentMediaType sets them.
    int OutRate = 0, OutChannels = 0;
    SwrContext* Swr = nullptr;
    // With SwrLayout, the input that Swr was made for; a frame that differs makes ConvertAudio
    // build a new one.
    int SwrRate = 0, SwrFormat = -1;
    AVChannelLayout SwrLayout{};
  };

  // Gives the container's stream index, or -1 when there is no such stream or it is neither sound
  // nor picture.
  int Resolve(uint32_t AStreamIndex) const;
  // Makes the container pass over the packets of every other stream.
  void Focus(int AStream);
  HRESULT OpenDecoder(int AStream);
  // True leaves a packet of AStream in FPacket with FPending set; the caller clears both once the
  // decoder has taken it.
  bool NextPacket(int AStream);
  void ResetDecoding();
  // S_FALSE means the frame holds nothing to deliver and the next one should be tried.
  HRESULT FillSample(int AStream, uint32_t& AFlags);
  HRESULT ConvertAudio(TStream& S, uint32_t& AFlags);

  AVFormatContext* FFormat = nullptr;
  std::vector<TStream> FStreams;
  int FFirstVideo = -1, FFirstAudio = -1;
  // Neither limits what can be read; they decide which stream SetCurrentPosition seeks in.
  int FSelected = -1, FLastRead = -1;
  int FFocus = -1;
  AVPacket* FPacket = nullptr;
  bool FPending = false;  // FPacket holds a packet not yet given to its decoder
  int FVideoThreads = -1;  // for the video decoders made next; -1: as MFDecoderThreadCount says
  // FSample points into this frame, so releasing it ends the sample handed out last.
  AVFrame* FFrame = nullptr;
  // The converted audio that FSample.FData points to, overwritten by the next converted frame.
  std::vector<uint8_t> FPcm;
  TMFSourceSample FSample;
  mutable SwsContext* FSws = nullptr;
};

TMFSourceReader::TMFSourceReader() {
  FPacket = av_packet_alloc();
  FFrame = av_frame_alloc();
}

// The decoders go before the container. The FFmpeg calls accept null, so this also serves a reader
// whose Open failed halfway. Clones hold references of their own to the frame buffers and keep
// them.
TMFSourceReader::~TMFSourceReader() {
  for (TStream& s : FStreams) {
    avcodec_free_context(&s.Decoder);
    swr_free(&s.Swr);
    av_channel_layout_uninit(&s.SwrLayout);
  }
  sws_freeContext(FSws);
  av_frame_free(&FFrame);
  av_packet_free(&FPacket);
  avformat_close_input(&FFormat);
}

HRESULT TMFSourceReader::Open(const QString& AURL) {
  // The constructor cannot report a failed allocation, so it is reported here.
  if (!FPacket || !FFrame) return E_OUTOFMEMORY;
  MediaSetUp();
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kFormats, 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // Times with the edit list applied, as every player shows the file (a table read from the file
  // itself applies it the same way): B-frame delay and audio priming do not make the file late.
  const QByteArray url = QByteArrayLiteral("file:") + AURL.toUtf8();
  // The "file:" in front keeps a colon in the name from being taken for a protocol. On failure
  // FFmpeg frees the context and sets FFormat to null.
  int r = avformat_open_input(&FFormat, url.constData(), nullptr, &options);
  // FFmpeg leaves the options it did not use in the dictionary, which has to be freed whether or
  // not the file opened.
  av_dict_free(&options);
  // A missing file keeps its own error; other failures to open are reported as an unsupported
  // file.
  if (r < 0) return r == AVERROR(ENOENT) ? HResultFromAVError(r) : MF_E_UNSUPPORTED_BYTESTREAM_TYPE;
  if (!HeaderTellsAll(FFormat)) {
    r = avformat_find_stream_info(FFormat, nullptr);
    if (r < 0) return HResultFromAVError(r);
  }
  FStreams.resize(FFormat->nb_streams);
  for (unsigned i = 0; i < FFormat->nb_streams; ++i) {
    const AVStream* st = FFormat->streams[i];
    const AVCodecParameters* p = st->codecpar;
    TStream& s = FStreams[i];
    s.Width = p->width;
    s.Height = p->height;
    // A cover picture is stored as a video stream. It is not counted as the first video, so a song
    // with a cover opens as audio, though its index still reaches it.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      if (FFirstVideo < 0) FFirstVideo = int(i);
      AVRational rate =
          st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
      // The inverse of the rate: 30000/1001 pictures per second give 333667. Without a known rate
      // it stays 0.
      if (rate.num > 0 && rate.den > 0) s.FrameDuration = av_rescale_q(1, av_inv_q(rate), kHns);
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && FFirstAudio < 0) {
      FFirstAudio = int(i);
    }
  }
  if (FFirstVideo < 0 && FFirstAudio < 0) return MF_E_INVALIDSTREAMNUMBER;
  return S_OK;
}

int TMFSourceReader::Resolve(uint32_t AStreamIndex) const {
  if (AStreamIndex == MF_SOURCE_READER_FIRST_VIDEO_STREAM) return FFirstVideo;
  if (AStreamIndex == MF_SOURCE_READER_FIRST_AUDIO_STREAM) return FFirstAudio;
  if (AStreamIndex < FStreams.size()) {
    const AVMediaType t = FFormat->streams[AStreamIndex]->codecpar->codec_type;
    if (t == AVMEDIA_TYPE_VIDEO || t == AVMEDIA_TYPE_AUDIO) return int(AStreamIndex);
  }
  return -1;
}

HRESULT TMFSourceReader::GetPresentationAttribute(uint32_t AStreamIndex, TMFKey AKey, uint64_t& AValue) {
  if (AStreamIndex == MF_SOURCE_READER_MEDIASOURCE) {
    if (AKey != MF_PD_DURATION) return E_INVALIDARG;
    if (FFormat->duration == AV_NOPTS_VALUE || FFormat->duration <= 0) return E_FAIL;
    // FFmpeg counts the file's duration in microseconds, so 1000000 becomes 10000000.
    AValue = uint64_t(av_rescale_q(FFormat->duration, AV_TIME_BASE_Q, kHns));
    return S_OK;
  }
  const int s = Resolve(AStreamIndex);
  if (s < 0) return MF_E_INVALIDSTREAMNUMBER;
  const AVStream* st = FFormat->streams[s];
  switch (AKey) {
    case MF_PD_DURATION:
      if (st->duration == AV_NOPTS_VALUE || st->duration <= 0) return E_FAIL;
      AValue = uint64_t(ToHns(st->duration, st->time_base));
      return S_OK;
    case MF_SD_STREAM_ID:
      // Passing through 32 bits keeps a negative id from spreading into the upper half: -1 is
      // given as 4294967295.
      AValue = uint64_t(uint32_t(st->id));
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT TMFSourceReader::GetNativeMediaType(uint32_t AStreamIndex, TMFMediaType& AType) {
  const int s = Resolve(AStreamIndex);
  if (s < 0) return MF_E_INVALIDSTREAMNUMBER;
  const AVStream* st = FFormat->streams[s];
  const AVCodecParameters* p = st->codecpar;
  // Cleared after the stream is known to exist, so a wrong index leaves the caller's type as it
  // was.
  AType.Clear();
  if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
    AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    AType.SetGUID(MF_MT_SUBTYPE, VideoSubtype(p));
    // Width in the upper 32 bits, height in the lower; the frame rate below is packed the same
    // way, numerator first.
    AType.SetUINT64(MF_MT_FRAME_SIZE, (uint64_t(uint32_t(p->width)) << 32) | uint32_t(p->height));
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    AType.SetUINT64(MF_MT_FRAME_RATE,
                    (uint64_t(uint32_t(std::max(rate.num, 0))) << 32) | uint32_t(std::max(rate.den, 0)));
    AType.SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
  } else {
    AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    AType.SetGUID(MF_MT_SUBTYPE, AudioSubtype(p));
    const int channels = p->ch_layout.nb_channels;
    // For PCM and float this is the stored width. For compressed audio it becomes that of the
    // decoder's samples, 32 for AAC decoded to float, or 16 when the format is not known, as may
    // happen when the streams were not probed.
    int bits = p->bits_per_coded_sample;
    if (AudioSubtype(p) != MFAudioFormat_PCM && AudioSubtype(p) != MFAudioFormat_Float)
      bits = p->format >= 0 ? av_get_bytes_per_sample(AVSampleFormat(p->format)) * 8 : 16;
    if (bits <= 0) bits = 16;
    AType.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32_t(std::max(p->sample_rate, 0)));
    AType.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, uint32_t(std::max(channels, 0)));
    AType.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, uint32_t(bits));
    // Without a block size in the file it is worked out: 2 channels of 16 bits make 4 bytes.
    AType.SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT,
                    uint32_t(p->block_align > 0 ? p->block_align : std::max(channels, 0) * bits / 8));
  }
  return S_OK;
}

HRESULT TMFSourceReader::GetCurrentMediaType(uint32_t AStreamIndex, TMFMediaType& AType) {
  HRESULT hr = GetNativeMediaType(AStreamIndex, AType);
  if (FAILED(hr)) return hr;
  // The index was already accepted by GetNativeMediaType, so Resolve cannot give -1 here.
  const TStream& s = FStreams[size_t(Resolve(AStreamIndex))];
  if (AType.GetGUID(MF_MT_MAJOR_TYPE) == MFMediaType_Video) {
    AType.SetUINT64(MF_MT_FRAME_SIZE, (uint64_t(uint32_t(s.Width)) << 32) | uint32_t(s.Height));
  } else if (s.AudioOut != MF_None) {
    const uint32_t bits = s.AudioOut == MFAudioFormat_Float ? 32 : 16;
    AType.SetGUID(MF_MT_SUBTYPE, s.AudioOut);
    AType.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32_t(s.OutRate));
    AType.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, uint32_t(s.OutChannels));
    AType.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, bits);
    AType.SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, uint32_t(s.OutChannels) * bits / 8);
    // 48000 samples a second in 2 channels of 16 bits make 192000 bytes.
    AType.SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, uint32_t(s.OutRate * s.OutChannels) * bits / 8);
  }
  return S_OK;
}

// Chooses 16-bit PCM or 32-bit float as the output of an audio stream. Rate and channels may be
// named but must equal the stream's, for just the sample format is converted. The checks come
// before the first change, so a refused type leaves the earlier one in force. Without this call,
// frames are delivered as the decoder made them.
HRESULT TMFSourceReader::SetCurrentMediaType(uint32_t AStreamIndex, const TMFMediaType& AType) {
  const int index = Resolve(AStreamIndex);
  if (index < 0) return MF_E_INVALIDSTREAMNUMBER;
  const AVCodecParameters* p = FFormat->streams[index]->codecpar;
  if (p->codec_type != AVMEDIA_TYPE_AUDIO) return MF_E_INVALIDMEDIATYPE;
  if (AType.Has(MF_MT_MAJOR_TYPE) && AType.GetGUID(MF_MT_MAJOR_TYPE) != MFMediaType_Audio) return MF_E_INVALIDMEDIATYPE;
  const TMFFormat subtype = AType.GetGUID(MF_MT_SUBTYPE);
  // A type that names no width gets the one that belongs to its subtype.
  const uint32_t bits = AType.GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, subtype == MFAudioFormat_Float ? 32 : 16);
  if (!((subtype == MFAudioFormat_PCM && bits == 16) || (subtype == MFAudioFormat_Float && bits == 32)))
    return MF_E_INVALIDMEDIATYPE;
  TStream& s = FStreams[size_t(index)];
  // Until a frame says otherwise, the stream's rate and channels are those of its parameters.
  const int rate = s.OutRate > 0 ? s.OutRate : p->sample_rate;
  const int channels = s.OutChannels > 0 ? s.OutChannels : p->ch_layout.nb_channels;
  if (rate <= 0 || channels <= 0) return MF_E_INVALIDMEDIATYPE;
  if (AType.Has(MF_MT_AUDIO_SAMPLES_PER_SECOND) && AType.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND) != uint32_t(rate))
    return MF_E_INVALIDMEDIATYPE;
  if (AType.Has(MF_MT_AUDIO_NUM_CHANNELS) && AType.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS) != uint32_t(channels))
    return MF_E_INVALIDMEDIATYPE;
  s.AudioOut = subtype;
  s.OutRate = rate;
  s.OutChannels = channels;
  // ConvertAudio compares the converter with its input alone and would go on using one made for
  // the former output type, so it has to be dropped here.
  swr_free(&s.Swr);
  // The last sample was described in the old type; the pointer handed out for it now shows an
  // empty sample.
  FSample = TMFSourceSample();
  return S_OK;
}

// Selecting a stream replaces the one selected before. Deselecting merely forgets the choice: the
// focus stays, and ReadSample reads a stream whether it is selected or not.
HRESULT TMFSourceReader::SetStreamSelection(uint32_t AStreamIndex, bool ASelected) {
  const int s = Resolve(AStreamIndex);
  if (s < 0) return MF_E_INVALIDSTREAMNUMBER;
  if (ASelected) {
    FSelected = s;
    Focus(s);
  } else if (FSelected == s) {
    FSelected = -1;
  }
  return S_OK;
}

void TMFSourceReader::Focus(int AStream) {
  // ReadSample calls this for each sample, so an unchanged focus returns at once.
  if (FFocus == AStream) return;
  FFocus = AStream;
  for (unsigned i = 0; i < FFormat->nb_streams; ++i)
    FFormat->streams[i]->discard = int(i) == AStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

HRESULT TMFSourceReader::OpenDecoder(int AStream) {
  TStream& s = FStreams[size_t(AStream)];
  if (s.Decoder) return S_OK;
  const AVStream* st = FFormat->streams[AStream];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return MF_E_TOPO_CODEC_NOT_FOUND;
  s.Decoder = avcodec_alloc_context3(codec);
  if (!s.Decoder) return E_OUTOFMEMORY;
  int r = avcodec_parameters_to_context(s.Decoder, st->codecpar);
  if (r >= 0) {
    // Gives the decoder the unit of the packets' times, which it needs to correct them, for
    // example when it trims priming samples from audio.
    s.Decoder->pkt_timebase = st->time_base;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      // The reader's own count goes before the program's. The number asked for is kept apart
      // because opening the decoder can replace a 0 in thread_count, and SetCurrentPosition
      // compares requests.
      s.DecoderThreads = FVideoThreads >= 0 ? FVideoThreads : DecoderThreads.load();
      s.Decoder->thread_count = s.DecoderThreads;
      // Frame threads hold back several pictures before the first comes out, which is why
      // ReadSample may feed many packets for one sample and must drain the decoder at the end.
      s.Decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    r = avcodec_open2(s.Decoder, codec, nullptr);
  }
  if (r < 0) {
    // Sets Decoder back to null, so a later read tries again and does not take an unopened context
    // for a ready one.
    avcodec_free_context(&s.Decoder);
    return HResultFromAVError(r);
  }
  return S_OK;
}

bool TMFSourceReader::NextPacket(int AStream) {
  // A packet may wait here from a seek, or because the decoder had no room for it. It must go in
  // before new ones are read. If the caller has changed streams since, it is dropped.
  if (FPending) {
    if (FPacket->stream_index == AStream) return true;
    av_packet_unref(FPacket);
    FPending = false;
  }
  // A read error counts as the end of the file: what was decoded so far stays readable.
  while (av_read_frame(FFormat, FPacket) >= 0) {
    // Checked even though Focus asks the container to discard other streams, since not each
    // demuxer need obey that for all packets.
    if (FPacket->stream_index == AStream) {
      FPending = true;
      return true;
    }
    av_packet_unref(FPacket);
  }
  return false;
}

// Forgets what was read and decoded but keeps the decoders open. It covers all streams, because
// they share one position in the file.
void TMFSourceReader::ResetDecoding() {
  if (FPending) av_packet_unref(FPacket);
  FPending = false;
  av_frame_unref(FFrame);
  FSample = TMFSourceSample();
  for (TStream& s : FStreams) {
    // Besides dropping held pictures, this lets a decoder that was drained at the end of the file
    // take packets again.
    if (s.Decoder) avcodec_flush_buffers(s.Decoder);
    s.Draining = s.Ended = s.Started = false;
    s.InFlight = 0;
    s.LastTime = AV_NOPTS_VALUE;
    s.LastDuration = 0;
  }
}

// Counts of 0 or less return to the program's default. A decoder already open keeps its threads
// until the next seek, where it can be replaced without losing pictures.
HRESULT TMFSourceReader::SetVideoDecoderThreads(int ACount) {
  FVideoThreads = ACount <= 0 ? -1 : ACount;
  return S_OK;
}

// Goes to a key frame from which the picture at APosition can be decoded, not to that picture
// itself: the next reads give the samples from the key frame on, and the caller passes over those
// before its target.
HRESULT TMFSourceReader::SetCurrentPosition(int64_t APosition) {
  const int index = FSelected >= 0     ? FSelected
                    : FLastRead >= 0   ? FLastRead
                    : FFirstVideo >= 0 ? FFirstVideo
                                       : FFirstAudio;
  if (index < 0) return MF_E_INVALIDREQUEST;
  Focus(index);
  const AVStream* st = FFormat->streams[index];
  int64_t want = av_rescale_q(APosition, kHns, st->time_base);
  // Decode time of the key frame found last. Each further step must land earlier than this or the
  // search ends, so it cannot go round forever.
  int64_t lastKey = INT64_MAX;
  for (;;) {
    // Containers index key frames by decode time; a key frame found that way may still be shown
    // after the target (B-frames), and then the one before it is the one to start from.
    int r = av_seek_frame(FFormat, index, want, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
      // Before the first key frame, or a container that cannot seek there: from the start.
      const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
      r = av_seek_frame(FFormat, index, start, AVSEEK_FLAG_BACKWARD);
      // The last resort accepts a packet that is not a key frame.
      if (r < 0) r = av_seek_frame(FFormat, index, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
      if (r < 0) {
        // The failed seeks may have moved the file, so what the decoders hold can no longer be
        // continued.
        ResetDecoding();
        return HResultFromAVError(r);
      }
    }
    // Must come before NextPacket, which would otherwise return the packet left from the old
    // position.
    ResetDecoding();
    // A decoder of other threads than asked for is made anew: flushed, it holds nothing to lose.
    TStream& s = FStreams[size_t(index)];
    const int threads = FVideoThreads >= 0 ? FVideoThreads : DecoderThreads.load();
    if (s.Decoder && FFormat->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        s.DecoderThreads != threads)
      avcodec_free_context(&s.Decoder);
    // The packet read here stays pending, so looking at its time costs the next read nothing.
    if (!NextPacket(index)) return S_OK;  // nothing from there on: the next read ends the stream
    const int64_t pts = FPacket->pts != AV_NOPTS_VALUE ? FPacket->pts : FPacket->dts;
    const int64_t dts = FPacket->dts != AV_NOPTS_VALUE ? FPacket->dts : pts;
    // Compared in 100 ns, as the samples' times are given.
    if (pts == AV_NOPTS_VALUE || ToHns(pts, st->time_base) <= APosition || dts >= lastKey || dts == INT64_MIN)
      return S_OK;
    // With the target at tick 100, a key frame decoded at 98 but shown at 102 is too late. The
    // search goes on from 97 and finds the key frame before it.
    lastKey = dts;
    want = dts - 1;
  }
}

// Takes output from the decoder first and feeds it a packet just when it asks for more. The end of
// the stream is no error: it gives S_OK, the end flag and no sample. The control flags are
// ignored.
HRESULT TMFSourceReader::ReadSample(uint32_t AStreamIndex, uint32_t, uint32_t* AActualStreamIndex,
                                    uint32_t* AStreamFlags, int64_t* ATimestamp, const TMFSourceSample** ASample) {
  uint32_t flags = 0;
  if (AStreamFlags) *AStreamFlags = 0;
  if (ASample) *ASample = nullptr;
  const int index = Resolve(AStreamIndex);
  if (index < 0) return MF_E_INVALIDSTREAMNUMBER;
  if (AActualStreamIndex) *AActualStreamIndex = uint32_t(index);
  HRESULT hr = OpenDecoder(index);
  if (FAILED(hr)) return hr;
  FLastRead = index;
  Focus(index);
  TStream& s = FStreams[size_t(index)];
  // From here the sample of the previous read is no longer valid.
  av_frame_unref(FFrame);
  FSample = TMFSourceSample();
  for (;;) {
    // Stays set until a seek, so further reads report the end again without touching the decoder.
    if (s.Ended) {
      if (AStreamFlags) *AStreamFlags = flags | MF_SOURCE_READERF_ENDOFSTREAM;
      return S_OK;
    }
    int r = avcodec_receive_frame(s.Decoder, FFrame);
    if (r >= 0) {
      // Kept from going below 0, because one packet can give more than one frame.
      s.InFlight = std::max(0, s.InFlight - 1);
      hr = FillSample(index, flags);
      if (FAILED(hr)) return hr;
      if (hr == S_FALSE) {  // nothing to deliver (an audio frame without samples)
        av_frame_unref(FFrame);
        // The flags are kept, so a format change noticed on a frame passed over is still reported
        // with the next sample.
        continue;
      }
      if (AStreamFlags) *AStreamFlags = flags;
      if (ATimestamp) *ATimestamp = FSample.FTime;
      if (ASample) *ASample = &FSample;
      return S_OK;
    }
    if (r == AVERROR_EOF) {
      s.Ended = true;
      continue;
    }
    if (r != AVERROR(EAGAIN)) {
      // A picture that failed to decode is passed over. Each failure stands for a packet the decoder
      // held; one that fails with nothing inside has broken down.
      if (s.InFlight <= 0) return HResultFromAVError(r);
      // With 3 packets inside, three failures in a row are passed over and the fourth is returned.
      --s.InFlight;
      continue;
    }
    // A decoder that asks for more after the end was announced has nothing left to give; without
    // this the loop would never finish.
    if (s.Draining) {
      s.Ended = true;
      continue;
    }
    if (!NextPacket(index)) {
      s.Draining = true;
      // A null packet tells the decoder that the file has ended, and the pictures it held back
      // come out in the following turns.
      r = avcodec_send_packet(s.Decoder, nullptr);
      if (r < 0 && r != AVERROR_EOF) s.Ended = true;
      continue;
    }
    if (!s.Started) {
      s.Started = true;
      const int64_t first = FPacket->dts != AV_NOPTS_VALUE ? FPacket->dts : FPacket->pts;
      // Decode time is preferred, and the base is taken anew after each seek, so frames without
      // times count from the new position.
      s.BaseTime = first != AV_NOPTS_VALUE ? ToHns(first, FFormat->streams[index]->time_base) : 0;
    }
    r = avcodec_send_packet(s.Decoder, FPacket);
    if (r == AVERROR(EAGAIN)) continue;  // the packet stays pending until output was taken
    if (r >= 0) ++s.InFlight;            // a damaged packet is passed over
    av_packet_unref(FPacket);
    FPending = false;
  }
}

// Describes FFrame in FSample without copying pictures. The time is settled before the frame is
// checked for content, so a frame passed over still moves the clock for a following one that has
// no time stamp.
HRESULT TMFSourceReader::FillSample(int AStream, uint32_t& AFlags) {
  TStream& s = FStreams[size_t(AStream)];
  const AVStream* st = FFormat->streams[AStream];
  TMFSourceSample& out = FSample;
  // Clears what the previous frame left, above all FData, by which AudioPlane tells converted
  // audio from the decoder's own.
  out = TMFSourceSample();
  out.FReader = this;
  out.FFrame = FFrame;
  const bool video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  out.FVideo = video;
  int64_t duration = 0;
  if (video) {
    duration = FFrame->pkt_duration > 0 ? ToHns(FFrame->pkt_duration, st->time_base) : s.FrameDuration;
  } else if (FFrame->sample_rate > 0) {
    // 1024 samples at 48000 a second last 213333.
    duration = av_rescale(FFrame->nb_samples, 10000000, FFrame->sample_rate);
  }
  // The frame's own time comes first, then the end of the frame before it, then the time of the
  // first packet since the start or the last seek.
  int64_t time;
  if (FFrame->pts != AV_NOPTS_VALUE)
    time = ToHns(FFrame->pts, st->time_base);
  else if (s.LastTime != AV_NOPTS_VALUE)
    time = s.LastTime + s.LastDuration;
  else
    time = s.BaseTime;
  s.LastTime = time;
  s.LastDuration = duration;
  out.FTime = time;
  out.FDuration = duration;

  if (video) {
    if (FFrame->width <= 0 || FFrame->height <= 0 || !FFrame->data[0]) return S_FALSE;
    // Also true for the first picture when the header gave another size; the caller then has to
    // ask for the current type again.
    if (FFrame->width != s.Width || FFrame->height != s.Height) {
      s.Width = FFrame->width;
      s.Height = FFrame->height;
      AFlags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
    }
    out.FFormat = PictureFormat(FFrame->format);
    out.FFullRange = FullRange(FFrame->format, TagOf(FFrame->color_range));
    out.FMatrix = MatrixOf(FFrame);
    out.FWidth = FFrame->width;
    out.FHeight = FFrame->height;
    for (int i = 0; i < 4; ++i) {
      // Borrowed from the frame. Rows may be padded, so they have to be stepped through by stride
      // and not by width.
      out.FPlanes[i] = FFrame->data[i];
      out.FStrides[i] = FFrame->linesize[i];
    }
    return S_OK;
  }
  if (FFrame->nb_samples <= 0 || FFrame->sample_rate <= 0 || FFrame->ch_layout.nb_channels <= 0) return S_FALSE;
  out.FSampleFormat = SampleFormatOf(FFrame->format, out.FPlanar);
  out.FChannels = FFrame->ch_layout.nb_channels;
  out.FSampleRate = FFrame->sample_rate;
  out.FFrames = FFrame->nb_samples;
  // With no output type chosen, the samples stay in the frame, perhaps planar, and are reached
  // through AudioPlane.
  if (s.AudioOut == MF_None) return S_OK;
  return ConvertAudio(s, AFlags);
}

// Turns the frame into interleaved samples of the chosen type in FPcm and corrects what FillSample
// wrote about them.
HRESULT TMFSourceReader::ConvertAudio(TStream& S, uint32_t& AFlags) {
  const AVFrame* f = FFrame;
  if (f->sample_rate != S.OutRate || f->ch_layout.nb_channels != S.OutChannels) {
    // The stream changed its format: the output follows at the new rate and channel count.
    S.OutRate = f->sample_rate;
    S.OutChannels = f->ch_layout.nb_channels;
    AFlags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;
  }
  const AVSampleFormat outFormat = S.AudioOut == MFAudioFormat_Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
  if (!S.Swr || S.SwrRate != f->sample_rate || S.SwrFormat != f->format ||
      av_channel_layout_compare(&S.SwrLayout, &f->ch_layout) != 0) {
    swr_free(&S.Swr);
    // The old layout may own memory and must be released before it is overwritten by the copy.
    av_channel_layout_uninit(&S.SwrLayout);
    if (av_channel_layout_copy(&S.SwrLayout, &f->ch_layout) < 0) return E_OUTOFMEMORY;
    S.SwrRate = f->sample_rate;
    S.SwrFormat = f->format;
    // Rate and layout are the same on both sides, so just the sample format and the interleaving
    // change.
    if (swr_alloc_set_opts2(&S.Swr, &S.SwrLayout, outFormat, f->sample_rate, &S.SwrLayout, AVSampleFormat(f->format),
                            f->sample_rate, 0, nullptr) < 0 ||
        swr_init(S.Swr) < 0) {
      swr_free(&S.Swr);
      return MF_E_INVALIDMEDIATYPE;
    }
  }
  const int block = S.OutChannels * av_get_bytes_per_sample(outFormat);
  // An upper bound that includes what the converter may still hold; the true count comes from
  // swr_convert.
  const int capacity = swr_get_out_samples(S.Swr, f->nb_samples);
  if (capacity <= 0) return S_FALSE;
  FPcm.resize(size_t(capacity) * size_t(block));
  uint8_t* out[1] = {FPcm.data()};
  // extended_data lists all planes, where data has room for just 8 channels of planar audio.
  const int n = swr_convert(S.Swr, out, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  if (n < 0) return HResultFromAVError(n);
  FSample.FData = FPcm.data();
  // 1024 frames of 16-bit stereo make 4096 bytes. The pointer is taken after the resize, which may
  // have moved the buffer.
  FSample.FLength = uint32_t(n) * uint32_t(block);
  FSample.FFrames = n;
  FSample.FSampleFormat = S.AudioOut == MFAudioFormat_Float ? sfFloat : sfS16;
  FSample.FPlanar = false;
  return n > 0 ? S_OK : S_FALSE;
}

// Writes BGRA bytes, which is ARGB in a little-endian 32-bit pixel, at the picture's own size from
// the top row down. ADest must have room for ADestStride bytes in each of the frame's rows.
HRESULT TMFSourceReader::ConvertToArgb(const AVFrame* AFrame, uint8_t* ADest, int ADestStride) const {
  if (!AFrame || !ADest || AFrame->width <= 0 || AFrame->height <= 0) return E_POINTER;
  // The stride is in bytes: a picture 1920 wide needs at least 7680. A negative one is refused.
  if (ADestStride < AFrame->width * 4) return E_INVALIDARG;
  // Gives back the same context while size and format stay the same, and otherwise frees it and
  // makes another.
  FSws =
      sws_getCachedContext(FSws, AFrame->width, AFrame->height, AVPixelFormat(AFrame->format), AFrame->width,
                           AFrame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!FSws) return MF_E_INVALIDMEDIATYPE;
  const int space = SwsColorspace(MatrixOf(AFrame));
  const int full = FullRange(AFrame->format, TagOf(AFrame->color_range)) ? 1 : 0;
  // Set for each picture, since matrix and range can change while size and format, by which the
  // context is reused, do not. The output is full range; 0 and 1 << 16 leave brightness, contrast
  // and saturation unchanged.
  sws_setColorspaceDetails(FSws, sws_getCoefficients(space), full, sws_getCoefficients(space), 1, 0, 1 << 16, 1 << 16);
  uint8_t* dst[4] = {ADest, nullptr, nullptr, nullptr};
  int dstStride[4] = {ADestStride, 0, 0, 0};
  if (sws_scale(FSws, AFrame->data, AFrame->linesize, 0, AFrame->height, dst, dstStride) != AFrame->height)
    return E_FAIL;
  // The program's pictures from video files are opaque.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(AFrame->format));
  // Sources with an alpha channel or a palette can bring transparency of their own, so the fourth
  // byte of each pixel is set to 255.
  if (d && ((d->flags & AV_PIX_FMT_FLAG_ALPHA) || (d->flags & AV_PIX_FMT_FLAG_PAL)))
    for (int y = 0; y < AFrame->height; ++y) {
      uint8_t* row = ADest + ptrdiff_t(y) * ADestStride;
      for (int x = 0; x < AFrame->width; ++x) row[4 * x + 3] = 255;
    }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

HRESULT TMFSourceSample::CopyToArgb(uint8_t* ADest, int ADestStride) const {
  // The conversion runs in the reader that made the sample, so that reader must still exist, for a
  // clone as well.
  if (!FVideo || !FReader) return MF_E_INVALIDREQUEST;
  return FReader->ConvertToArgb(static_cast<const AVFrame*>(FFrame), ADest, ADestStride);
}

// Makes a sample that stays valid when the reader moves on. Gives null when the frame cannot be
// referenced.
std::unique_ptr<TMFSourceSample> TMFSourceSample::Clone() const {
  auto clone = std::make_unique<TMFSourceSample>(*this);
  if (FData) {
    // Converted audio lies in the reader's buffer, which the next read reuses, so its bytes are
    // copied.
    clone->FOwnData = std::make_shared<std::vector<uint8_t>>(FData, FData + FLength);
    clone->FData = clone->FOwnData->data();
  }
  if (!FFrame) return clone;
  // Adds references to the frame's buffers where it can, so a picture is normally kept without
  // copying its pixels.
  AVFrame* frame = av_frame_clone(static_cast<const AVFrame*>(FFrame));
  if (!frame) return nullptr;
  clone->FOwnFrame = std::shared_ptr<void>(frame, [](void* AFrame) {
    AVFrame* f = static_cast<AVFrame*>(AFrame);
    av_frame_free(&f);
  });
  clone->FFrame = frame;
  // The same buffers, now referenced by the clone's frame.
  for (int i = 0; i < 4; ++i) clone->FPlanes[i] = FPlanes[i] ? frame->data[i] : nullptr;
  return clone;
}

// Null for pictures, for an empty sample and for a channel that has no plane of its own.
const uint8_t* TMFSourceSample::AudioPlane(int AChannel) const {
  if (FVideo || !FFrame || AChannel < 0) return nullptr;
  // Converted audio is interleaved in one block, which is given as plane 0 for all channels
  // together.
  if (FData) return AChannel == 0 ? FData : nullptr;
  const AVFrame* f = static_cast<const AVFrame*>(FFrame);
  // Planar audio of 6 channels has planes 0 to 5; packed audio has plane 0 alone.
  const int planes = FPlanar ? FChannels : 1;
  return AChannel < planes ? f->extended_data[AChannel] : nullptr;
}

HRESULT MFCreateMediaSourceReader(const QString& AURL, std::unique_ptr<IMFSourceReader>& AReader) {
  // Emptied first, so after a failure the caller holds no reader, not even an earlier one.
  AReader.reset();
  auto reader = std::make_unique<TMFSourceReader>();
  const HRESULT hr = reader->Open(AURL);
  if (FAILED(hr)) return hr;
  AReader = std::move(reader);
  return S_OK;
}

HRESULT MFCreateSourceReaderFromURL(const QString& AURL, const TMFAttributes*,
                                    std::unique_ptr<IMFSourceReader>& AReader) {
  TMFSourceReaderCreator creator;
  {
    std::lock_guard g(CreatorLock);
    // Copied under the lock and called after it is released, so a creator may take its time or set
    // another creator without a deadlock.
    creator = Creator;
  }
  return creator ? creator(AURL, AReader) : MFCreateMediaSourceReader(AURL, AReader);
}

// Returns the creator that was set before, so the caller can put it back or pass calls on to it.
TMFSourceReaderCreator MFSetSourceReaderCreator(TMFSourceReaderCreator ACreator) {
  std::lock_guard g(CreatorLock);
  TMFSourceReaderCreator old = std::move(Creator);
  Creator = std::move(ACreator);
  return old;
}

// Negative counts become 0. Decoders already open are not changed; a reader that follows the
// default takes up the new count at its next seek.
void MFSetDecoderThreadCount(int ACount) { DecoderThreads.store(ACount < 0 ? 0 : ACount); }
int MFDecoderThreadCount() { return DecoderThreads.load(); }
