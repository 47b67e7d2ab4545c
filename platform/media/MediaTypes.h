#pragma once
// The vocabulary of the media layer: result codes, media types kept as attribute stores, samples and
// writer statistics. The encoders above describe what they want in these terms and the layer maps it
// onto FFmpeg.

#include "platform/HResult.h"

#include <QString>
#include <cstdint>
#include <map>

// Result codes beyond the shared ones: 0 is success, negative values are failures.
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005u);
constexpr HRESULT E_DISK_FULL = HRESULT(0x80070070u);
constexpr HRESULT E_FILE_TOO_LARGE = HRESULT(0x800700DFu);
constexpr HRESULT MF_E_INVALIDREQUEST = HRESULT(0xC00D36B2u);
constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = HRESULT(0xC00D36B3u);
constexpr HRESULT MF_E_INVALIDMEDIATYPE = HRESULT(0xC00D36B4u);
constexpr HRESULT MF_E_NOT_INITIALIZED = HRESULT(0xC00D36B6u);
constexpr HRESULT MF_E_UNSUPPORTED_BYTESTREAM_TYPE = HRESULT(0xC00D36C4u);
constexpr HRESULT MF_E_TOPO_CODEC_NOT_FOUND = HRESULT(0xC00D5212u);

// The code for a failed system call.
HRESULT HResultFromErrno(int AErrno);
// The code for a failed FFmpeg call (an AVERROR value).
HRESULT HResultFromAVError(int AError);

// What a media type's major type and subtype say.
enum class TMFFormat : uint32_t {
  MF_None,
  MFMediaType_Video,
  MFMediaType_Audio,
  MFVideoFormat_RGB32,
  MFVideoFormat_YUY2,
  MFVideoFormat_NV12,
  MFVideoFormat_H264,
  MFVideoFormat_HEVC,
  MFVideoFormat_WMV3,
  MFAudioFormat_PCM,
  MFAudioFormat_AAC,
  MFAudioFormat_MP3,
  MFAudioFormat_WMAudioV8,
  GUID_ContainerFormatGif,
  // What the source reader reports of the streams it reads and the pictures it decodes.
  MFVideoFormat_I420,   // planar 4:2:0
  MFVideoFormat_I422,   // planar 4:2:2
  MFVideoFormat_RGB24,  // B, G, R bytes
  MFVideoFormat_WMV2,
  MFVideoFormat_Other,  // any other compressed video or picture layout
  MFAudioFormat_Float,
  MFAudioFormat_Other,  // any other compressed audio
};
using enum TMFFormat;

// The attribute keys the encoders set.
enum class TMFKey : uint32_t {
  MF_MT_MAJOR_TYPE,
  MF_MT_SUBTYPE,
  MF_MT_AVG_BITRATE,
  MF_MT_INTERLACE_MODE,
  MF_MT_FRAME_SIZE,
  MF_MT_FRAME_RATE,
  MF_MT_PIXEL_ASPECT_RATIO,
  MF_MT_DEFAULT_STRIDE,  // signed, stored as its 32-bit pattern; negative means bottom-up rows
  MF_MT_YUV_MATRIX,      // 1 BT.709, 2 BT.601
  MF_MT_ALL_SAMPLES_INDEPENDENT,
  MF_MT_FIXED_SIZE_SAMPLES,
  MF_MT_MPEG2_PROFILE,
  MF_MT_AUDIO_SAMPLES_PER_SECOND,
  MF_MT_AUDIO_NUM_CHANNELS,
  MF_MT_AUDIO_BITS_PER_SAMPLE,
  MF_MT_AUDIO_BLOCK_ALIGNMENT,
  MF_MT_AUDIO_AVG_BYTES_PER_SECOND,
  MF_MT_AUDIO_PREFER_WAVEFORMATEX,
  MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION,
  CODECAPI_AVEncCommonRateControlMode,
  CODECAPI_AVEncCommonQuality,
  CODECAPI_AVEncMPVDefaultBPictureCount,
  CODECAPI_AVEncNumWorkerThreads,  // 0 or absent: as many as the encoder chooses
  MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS,
  MF_PD_DURATION,   // 100-ns units
  MF_SD_STREAM_ID,  // the container's own number of a stream (the track id of MP4 and MOV)
  // 1: the sink writer writes a recording: in place, as fragments of about half a second (MP4 and M4A).
  MF_SINK_WRITER_FRAGMENTED,
};
using enum TMFKey;

constexpr uint32_t MFVideoInterlace_Progressive = 2;
constexpr uint32_t MFVideoTransferMatrix_BT709 = 1;
constexpr uint32_t MFVideoTransferMatrix_BT601 = 2;
constexpr uint32_t eAVEncCommonRateControlMode_Quality = 3;

// A store of typed values by key; a media type is one.
class TMFAttributes {
public:
  HRESULT SetUINT32(TMFKey AKey, uint32_t AValue) { return Set(AKey, AValue); }
  HRESULT SetUINT64(TMFKey AKey, uint64_t AValue) { return Set(AKey, AValue); }
  HRESULT SetGUID(TMFKey AKey, TMFFormat AValue) { return Set(AKey, static_cast<uint64_t>(AValue)); }
  bool Has(TMFKey AKey) const { return FItems.count(AKey) != 0; }
  uint32_t GetUINT32(TMFKey AKey, uint32_t ADefault = 0) const { return uint32_t(Get(AKey, ADefault)); }
  uint64_t GetUINT64(TMFKey AKey, uint64_t ADefault = 0) const { return Get(AKey, ADefault); }
  TMFFormat GetGUID(TMFKey AKey) const { return TMFFormat(Get(AKey, 0)); }
  HRESULT CopyAllItems(TMFAttributes& ADest) const {
    ADest.FItems = FItems;
    return S_OK;
  }
  int Count() const { return int(FItems.size()); }
  void Clear() { FItems.clear(); }

private:
  HRESULT Set(TMFKey AKey, uint64_t AValue) {
    FItems[AKey] = AValue;
    return S_OK;
  }
  uint64_t Get(TMFKey AKey, uint64_t ADefault) const {
    const auto it = FItems.find(AKey);
    return it == FItems.end() ? ADefault : it->second;
  }
  std::map<TMFKey, uint64_t> FItems;
};
using TMFMediaType = TMFAttributes;

// One sample handed to the writer. The data stays the caller's; the writer copies what it keeps.
struct TMFSample {
  const uint8_t* Data = nullptr;
  uint32_t Length = 0;
  int64_t Time = 0;      // 100-ns units
  int64_t Duration = 0;  // 100-ns units
  bool Discontinuity = false;
  // Video only: the picture of the stream's last sample once more, as already converted (Data unused).
  bool Again = false;
  // Video only: the picture was written straight into the planes TMFSinkWriter::PicturePlanes gave
  // (Data unused).
  bool Prepared = false;
};

// What a writer has done with one stream so far.
struct TMFSinkWriterStatistics {
  uint32_t cb = sizeof(TMFSinkWriterStatistics);
  int64_t llLastTimestampReceived = 0;
  int64_t llLastTimestampEncoded = 0;
  int64_t llLastTimestampProcessed = 0;
  int64_t llLastStreamTickReceived = 0;
  uint64_t qwNumSamplesReceived = 0;
  uint64_t qwNumSamplesEncoded = 0;
  uint64_t qwNumSamplesProcessed = 0;
  uint64_t qwNumStreamTicksReceived = 0;
  uint64_t qwByteCountProcessed = 0;
};

// Row copy with any strides (negative ones included), as the media code copies pictures.
HRESULT MFCopyImage(uint8_t* ADest, int32_t ADestStride, const uint8_t* ASrc, int32_t ASrcStride,
                    uint32_t AWidthInBytes, uint32_t ALines);
