#include "media/UVideoReaderAVI.h"

#include <cstring>

void ReadAVIKeyFrames(TByteSource& ASource, uint32_t, std::vector<TFrameMF>& AFrames) {
  const size_t n = AFrames.empty() ? 0 : AFrames.size() - 1;
  for (TFrameMF& f : AFrames) f.Keyframe = false;
  const int64_t size = ASource.Size();
  uint8_t h[12];
  if (size < 12 || !ASource.Read(0, h, 12) || std::memcmp(h, "RIFF", 4) != 0) {
    for (size_t j = 1; j <= n; ++j) AFrames[j].Keyframe = true;
    return;
  }
  int64_t pos = 12;  // after the form type
  while (size - pos >= 8) {
    if (!ASource.Read(pos, h, 8)) return;
    const int64_t length = GetLE32(h + 4);
    if (std::memcmp(h, "idx1", 4) == 0) {
      // An index announced longer than the file ends with the file.
      std::vector<uint8_t> index;
      if (!ASource.ReadBlock(pos + 8, std::min(length, size - pos - 8) / 16 * 16, index)) return;
      size_t j = 1;
      for (size_t e = 0; e + 16 <= index.size() && j <= n; e += 16) {
        const uint8_t* entry = index.data() + e;
        if ((entry[2] == 'd' && (entry[3] == 'b' || entry[3] == 'c')))
          AFrames[j++].Keyframe = (GetLE32(entry + 4) & 0x10) != 0;
      }
      return;
    }
    pos += 8 + length + (length & 1);  // chunks of odd size are followed by a pad byte
  }
}

void TVideoReaderAVI::OpenFile(const QString& AFileName, int64_t, uint32_t AIndex) {
  OpenConstantRate(AFileName, AIndex, ReadAVIKeyFrames);
}
