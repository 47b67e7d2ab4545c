// Short video files through the readers that decode with FFmpeg: MP4 (and MOV) with the reader's own
// walk of the sample table, AVI and WMV with their indexes, MKV by time alone. Each file is opened
// through the reader table and asked for pictures in order, backwards, around its frames and out of
// range, as playback and scrubbing do.
//
// Input: a whole file, as it would be imported; its kind is told by its first bytes ("RIFF" with
// "AVI ", the ASF header's GUID, the EBML signature), anything else is read as MP4.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderMF.h"
#include "platform/media/MediaSourceReader.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int64_t kMaxPixels = 1920 * 1088;

QString Extension(const uint8_t* AData, size_t ASize) {
  static const uint8_t kAsf[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  static const uint8_t kEbml[4] = {0x1A, 0x45, 0xDF, 0xA3};
  if (ASize >= 12 && std::memcmp(AData, "RIFF", 4) == 0 && std::memcmp(AData + 8, "AVI ", 4) == 0)
    return QStringLiteral(".avi");
  if (ASize >= 16 && std::memcmp(AData, kAsf, 16) == 0) return QStringLiteral(".wmv");
  if (ASize >= 4 && std::memcmp(AData, kEbml, 4) == 0) return QStringLiteral(".mkv");
  return QStringLiteral(".mp4");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static const bool ready = [] {
    av_log_set_level(AV_LOG_QUIET);
    // One decoding thread: the same input decodes the same way every time.
    MFSetDecoderThreadCount(1);
    return true;
  }();
  (void)ready;
  const QString path = fuzz::ScratchFile(QStringLiteral("in") + Extension(AData, ASize), fuzz::Bytes(AData, ASize));
  TVideoReaderEx reader(path);
  if (!reader.IsValid()) return 0;
  const int w = reader.GetWidth(), h = reader.GetHeight();
  if (int64_t(w) * h > kMaxPixels) return 0;

  const int64_t duration = reader.GetDurationMs();
  std::vector<int> times;
  if (auto* table = dynamic_cast<TVideoReaderMF*>(reader.Reader()))
    for (size_t j = 1; j < table->Frames().size() && times.size() < 24; ++j)
      times.push_back(table->Frames()[j].BeginTimeMs);
  for (int64_t t = 0; t <= duration && times.size() < 40; t += std::max<int64_t>(duration / 8, 1)) times.push_back(int(t));
  for (const int64_t t : {duration, duration / 3, int64_t(0), int64_t(-1000), duration + 1000, int64_t(1) << 30, duration / 2})
    times.push_back(int(std::min<int64_t>(t, INT32_MAX)));

  std::vector<uint8_t> picture(size_t(w) * size_t(h) * 4);
  for (const int t : times) reader.GetFrame(t, picture.data());
  return 0;
}
