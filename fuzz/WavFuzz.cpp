// Sound files named ".wav" through the audio reader, as imported sounds and the sounds of the cursor
// folder are read: the header's format (channels, rate, sample size, block size, data size) decides
// how the reader converts to 44,100 Hz stereo 16 bits. The sound is read in the blocks of the
// waveform from the start, after a seek to the middle and after a seek before the start.
//
// Input: a whole file.
#include <algorithm>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "media/UAudioReader.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr uint32_t kBlockFrames = 735;  // 1/60 s at 44,100 Hz, as the waveform reads
constexpr int kMaxBlocks = 600;

void ReadBlocks(TAudioReader& AReader, std::vector<int16_t>& ABuffer) {
  uint32_t flags = 0;
  for (int i = 0; i < kMaxBlocks && flags == 0; ++i)
    AReader.LoadData(kBlockFrames, reinterpret_cast<uint8_t*>(ABuffer.data()), flags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
  const QString path = fuzz::ScratchFile(QStringLiteral("in.wav"), fuzz::Bytes(AData, ASize));
  TAudioReader reader;
  if (!reader.OpenFile(path, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM)) return 0;
  fuzz::Check(reader.Duration() > 0);
  if (!reader.SetFormat(44100, 2, 16)) return 0;
  std::vector<int16_t> buffer(kBlockFrames * 2);
  ReadBlocks(reader, buffer);
  reader.SetVolume(0.5f);
  reader.SetPosition(reader.Duration() / 2);
  ReadBlocks(reader, buffer);
  reader.SetPosition(-1);
  ReadBlocks(reader, buffer);
  return 0;
}
