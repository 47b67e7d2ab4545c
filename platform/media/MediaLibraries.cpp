/*
 * Prepares the FFmpeg libraries for the process and reports whether what the program needs from
 * them is there. MediaSetUp installs LogCallback, which prints errors and keeps the latest one per
 * thread for MediaLastLogError. MediaLibrariesUsable gathers every shortfall instead of stopping
 * at the first. The remaining functions answer which encoders and audio formats can be offered.
 */
#include "platform/media/MediaLibraries.h"

#include "platform/media/MediaHardware.h"

#include <cstdio>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// The callback runs on the thread that logs, so an error from another thread, such as a codec's
// worker, does not show up in the caller's.
thread_local QString LastLogError;

void LogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArgs) {
  // FFmpeg's level numbers fall as severity rises, and it leaves the filtering to an installed
  // callback.
  if (ALevel > av_log_get_level()) return;
  char line[1024];
  int printPrefix = 1;
  // Cuts a message that does not fit the buffer and always ends it with a NUL.
  av_log_format_line2(AContext, ALevel, AFormat, AArgs, line, sizeof(line), &printPrefix);
  if (ALevel <= AV_LOG_ERROR) LastLogError = QString::fromUtf8(line).trimmed();
  std::fputs(line, stderr);
}

}  // namespace

void MediaSetUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(LogCallback);
    av_max_alloc(kMediaMaxBlock);
  });
}

QString MediaLastLogError() { return LastLogError; }
void MediaClearLastLogError() { LastLogError.clear(); }

bool MediaEncoderPresent(const char* AName) { return avcodec_find_encoder_by_name(AName) != nullptr; }

bool MediaLibrariesUsable(QStringList* AMissing) {
  QStringList missing;
  // A library of another major version has another binary interface.
  const struct {
    const char* Name;
    unsigned RunTime;
    unsigned BuiltWith;
  } libraries[] = {
      {"libavutil", avutil_version(), LIBAVUTIL_VERSION_INT},
      {"libavcodec", avcodec_version(), LIBAVCODEC_VERSION_INT},
      {"libavformat", avformat_version(), LIBAVFORMAT_VERSION_INT},
      {"libswscale", swscale_version(), LIBSWSCALE_VERSION_INT},
      {"libswresample", swresample_version(), LIBSWRESAMPLE_VERSION_INT},
  };
  // Only major numbers count: 60.3.100 and 60.31.102 go together, 60 and 61 do not.
  for (const auto& lib : libraries)
    if (AV_VERSION_MAJOR(lib.RunTime) != AV_VERSION_MAJOR(lib.BuiltWith)) missing << QString::fromLatin1(lib.Name);

  // The encoders and containers of the program's own MP4 and audio output, and the containers its
  // video readers open. The other encoders are tested where they are offered.
  for (const char* name : {"libx264", "aac"})
    if (!avcodec_find_encoder_by_name(name)) missing << QStringLiteral("encoder ") + QString::fromLatin1(name);
  for (const char* name : {"mp4", "ipod", "asf", "mp3"})
    if (!av_guess_format(name, nullptr, nullptr)) missing << QStringLiteral("muxer ") + QString::fromLatin1(name);
  // A list with commas is the full name of one demuxer, not several to look up.
  for (const char* name : {"mov,mp4,m4a,3gp,3g2,mj2", "avi", "asf", "matroska,webm"})
    if (!av_find_input_format(name)) missing << QStringLiteral("demuxer ") + QString::fromLatin1(name);
  if (AMissing) *AMissing = missing;
  return missing.isEmpty();
}

// The first call for a type may open the device and an encoder; later ones use the stored answer.
bool MFHasHardwareVideoEncoder(TMFFormat ASubtype) { return MediaHardwareEncoderWorks(ASubtype); }

HRESULT MFTranscodeGetAudioOutputAvailableTypes(TMFFormat ASubtype, std::vector<TMFMediaType>& ATypes) {
  ATypes.clear();
  // Other formats are refused with ATypes already emptied.
  if (ASubtype != MFAudioFormat_WMAudioV8) return MF_E_INVALIDMEDIATYPE;
  if (!avcodec_find_encoder_by_name("wmav2")) return MF_E_TOPO_CODEC_NOT_FOUND;
  // What the WMA encoder takes, highest quality first.
  const struct {
    uint32_t Rate, Channels, BytesPerSecond;
  } offered[] = {{48000, 2, 24000}, {44100, 2, 24000}, {44100, 2, 16000}, {32000, 2, 12000},
                 {44100, 1, 8000},  {22050, 2, 8000},  {22050, 1, 4000},  {16000, 1, 2000}};
  // Keeps the table's order, so the best type comes first. Rates are in bytes: 24000 is 192
  // kbit/s, 2000 is 16 kbit/s.
  for (const auto& o : offered) {
    TMFMediaType type;
    type.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    type.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_WMAudioV8);
    type.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, o.Rate);
    type.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, o.Channels);
    type.SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, o.BytesPerSecond);
    ATypes.push_back(type);
  }
  return S_OK;
}
