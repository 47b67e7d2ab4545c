#pragma once
// The source reader: one stream of a media file at a time, demuxed and decoded, as samples stamped in
// 100-ns units.
//
// Streams: MF_SOURCE_READER_FIRST_VIDEO_STREAM (the first video stream that is not a cover picture),
// MF_SOURCE_READER_FIRST_AUDIO_STREAM, or the container's stream number. ReadSample decodes only the
// stream it is asked for; packets of the other streams are passed over, so a reader reads one stream
// (a video reader and an audio reader of the same file each open their own).
//
// Times are the presentation times stored in the file, converted to 100 ns: for MP4 and MOV the
// composition times of the sample table (edit lists are not applied, so they agree with a table read
// from the file itself), for ASF the times after the preroll. A stream whose packets carry no
// presentation time (AVI with B-frames) has its pictures numbered from the key frame decoding started
// at: that frame's decode time, then one frame duration per picture.
//
// Video samples are the decoder's pictures in their own layout (TMFSourceSample::Format); a video
// stream's output type cannot be chosen. Audio samples are the decoder's frames in its own sample
// format, or interleaved PCM (16-bit integer or 32-bit float) at the stream's own rate and channel
// count once SetCurrentMediaType chose that; the reader does not resample.
//
// Decoders run with threads (one per core unless MFSetDecoderThreadCount or the reader's
// SetVideoDecoderThreads says otherwise). A reader is used by one thread at a time.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/MediaTypes.h"

constexpr uint32_t MF_SOURCE_READER_FIRST_VIDEO_STREAM = 0xFFFFFFFCu;
constexpr uint32_t MF_SOURCE_READER_FIRST_AUDIO_STREAM = 0xFFFFFFFDu;
constexpr uint32_t MF_SOURCE_READER_MEDIASOURCE = 0xFFFFFFFFu;

// Stream flags of ReadSample.
constexpr uint32_t MF_SOURCE_READERF_ERROR = 0x1;
constexpr uint32_t MF_SOURCE_READERF_ENDOFSTREAM = 0x2;
constexpr uint32_t MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED = 0x20;

// Sample formats of decoded audio.
enum class TMFSampleFormat : uint32_t { sfNone, sfU8, sfS16, sfS32, sfFloat, sfDouble, sfS64 };
using enum TMFSampleFormat;

// The matrix of a video picture's Y, U, V (the stream's colour space).
enum class TMFColorMatrix : uint32_t { mxBT601, mxBT709, mxBT2020, mxSMPTE240M, mxFCC };
using enum TMFColorMatrix;

class TMFSourceReader;

// One decoded sample. It belongs to the reader and stays valid until the reader's next ReadSample,
// SetCurrentPosition or SetCurrentMediaType; Clone makes one that stays valid for as long as the
// reader exists.
class TMFSourceSample {
public:
  // The same sample holding its own reference to the decoded data (no pixels are copied).
  std::unique_ptr<TMFSourceSample> Clone() const;

  int64_t GetSampleTime() const { return FTime; }          // 100 ns
  int64_t GetSampleDuration() const { return FDuration; }  // 100 ns; 0 when not known
  bool IsVideo() const { return FVideo; }

  // Video: the picture's layout, size and planes. MFVideoFormat_I420 and MFVideoFormat_I422 have
  // Y, U, V planes, MFVideoFormat_NV12 Y and interleaved U, V, MFVideoFormat_YUY2 and
  // MFVideoFormat_RGB24 (B, G, R) and MFVideoFormat_RGB32 (B, G, R, A) one plane; any other layout is
  // MFVideoFormat_Other and is converted with CopyToArgb. Strides may be negative (rows bottom-up in
  // memory); plane 0 always starts at the top row.
  TMFFormat Format() const { return FFormat; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Luma and chroma use the full 0..255 range (JPEG levels), not 16..235.
  bool FullRange() const { return FFullRange; }
  // The matrix as the stream tags it; an untagged picture is BT.601 up to standard definition
  // (narrower than 1280 and at most 576 rows), BT.709 beyond.
  TMFColorMatrix Matrix() const { return FMatrix; }
  const uint8_t* Plane(int AIndex) const { return AIndex >= 0 && AIndex < 4 ? FPlanes[AIndex] : nullptr; }
  int Stride(int AIndex) const { return AIndex >= 0 && AIndex < 4 ? FStrides[AIndex] : 0; }
  // The picture as 32-bit B, G, R, A rows with alpha 255, converted with libswscale by its matrix
  // and range. Any layout.
  HRESULT CopyToArgb(uint8_t* ADest, int ADestStride) const;

  // Audio: the decoded frame. Interleaved formats have one plane, planar ones one per channel.
  TMFSampleFormat SampleFormat() const { return FSampleFormat; }
  bool Planar() const { return FPlanar; }
  int Channels() const { return FChannels; }
  int SampleRate() const { return FSampleRate; }
  int Frames() const { return FFrames; }
  const uint8_t* AudioPlane(int AChannel) const;

  // Audio with a PCM output type: the interleaved bytes (Frames() x block alignment).
  const uint8_t* Data() const { return FData; }
  uint32_t Length() const { return FLength; }

private:
  friend class TMFSourceReader;
  const TMFSourceReader* FReader = nullptr;
  const void* FFrame = nullptr;                    // the decoder's frame
  std::shared_ptr<void> FOwnFrame;                 // a clone's own reference to it
  std::shared_ptr<std::vector<uint8_t>> FOwnData;  // a clone's own copy of the PCM bytes
  int64_t FTime = 0, FDuration = 0;
  bool FVideo = false;
  TMFFormat FFormat = MF_None;
  int FWidth = 0, FHeight = 0;
  bool FFullRange = false;
  TMFColorMatrix FMatrix = mxBT709;
  const uint8_t* FPlanes[4] = {};
  int FStrides[4] = {};
  TMFSampleFormat FSampleFormat = sfNone;
  bool FPlanar = false;
  int FChannels = 0, FSampleRate = 0, FFrames = 0;
  const uint8_t* FData = nullptr;
  uint32_t FLength = 0;
};

class IMFSourceReader {
public:
  virtual ~IMFSourceReader() = default;

  // MF_PD_DURATION of a stream (its own length) or of MF_SOURCE_READER_MEDIASOURCE (the file's), in
  // 100 ns; MF_SD_STREAM_ID of a stream. Fails when the file does not say.
  virtual HRESULT GetPresentationAttribute(uint32_t AStreamIndex, TMFKey AKey, uint64_t& AValue) = 0;
  // The stream as stored: major type, subtype (the compressed format), MF_MT_FRAME_SIZE and
  // MF_MT_FRAME_RATE (as the file gives them; the denominator may be 0), or the audio rate, channels,
  // bits per sample and block alignment.
  virtual HRESULT GetNativeMediaType(uint32_t AStreamIndex, TMFMediaType& AType) = 0;
  // The native type, or the output type that SetCurrentMediaType chose; after a sample flagged
  // MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED, the stream's new size or audio format.
  virtual HRESULT GetCurrentMediaType(uint32_t AStreamIndex, TMFMediaType& AType) = 0;
  // Audio only: MFAudioFormat_PCM with 16 bits or MFAudioFormat_Float with 32 bits, at the stream's rate
  // and channel count. Anything else: MF_E_INVALIDMEDIATYPE.
  virtual HRESULT SetCurrentMediaType(uint32_t AStreamIndex, const TMFMediaType& AType) = 0;
  // Selecting a stream makes it the one that SetCurrentPosition positions.
  virtual HRESULT SetStreamSelection(uint32_t AStreamIndex, bool ASelected) = 0;
  // Positions the selected stream (or the one read last) at the key frame at or before APosition
  // (100 ns, presentation time); the next sample is the first one decoded from there.
  virtual HRESULT SetCurrentPosition(int64_t APosition) = 0;
  // The next sample of the stream. At the end of the stream: S_OK, MF_SOURCE_READERF_ENDOFSTREAM in
  // AStreamFlags and no sample. A damaged packet is passed over; a file that cannot be read further
  // ends the stream after the pictures decoded so far. Any out-parameter may be null.
  virtual HRESULT ReadSample(uint32_t AStreamIndex, uint32_t AControlFlags, uint32_t* AActualStreamIndex,
                             uint32_t* AStreamFlags, int64_t* ATimestamp, const TMFSourceSample** ASample) = 0;
  // Threads of the video decoders made from now on (0 = as MFDecoderThreadCount says, 1 = none):
  // the first one, or the one made after the next SetCurrentPosition. A decoder with frame threads
  // gives its first picture only once it has as many frames under way as it has threads, each with
  // pictures of its own; one without gives it at once. Readers that cannot choose say E_NOTIMPL.
  virtual HRESULT SetVideoDecoderThreads(int ACount) { return (void)ACount, E_NOTIMPL; }
};

// Opens AURL (a local file name) for reading; AAttributes is not used. Fails when the file cannot be
// read or is no media file of a container the program reads.
HRESULT MFCreateSourceReaderFromURL(const QString& AURL, const TMFAttributes* AAttributes,
                                    std::unique_ptr<IMFSourceReader>& AReader);

// The FFmpeg reader itself, whatever creator is set.
HRESULT MFCreateMediaSourceReader(const QString& AURL, std::unique_ptr<IMFSourceReader>& AReader);

// Replaces what MFCreateSourceReaderFromURL calls (tests and benchmarks wrap the real reader to watch
// its calls); an empty function restores MFCreateMediaSourceReader. Returns the one replaced.
using TMFSourceReaderCreator = std::function<HRESULT(const QString&, std::unique_ptr<IMFSourceReader>&)>;
TMFSourceReaderCreator MFSetSourceReaderCreator(TMFSourceReaderCreator ACreator);

// Threads of the video decoders opened from now on: 0 = one per core (the default), 1 = none.
void MFSetDecoderThreadCount(int ACount);
int MFDecoderThreadCount();
