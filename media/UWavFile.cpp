/*
 * Supplies the fixed mixdown format and writes the WAV header with sizes taken from the stream's
 * present length, so writing it again once the samples are in place brings the sizes up to date.
 */
#include "media/UWavFile.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

TWaveFormatEx MixdownWaveFormat() {
  TWaveFormatEx f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.nAvgBytesPerSec = 176400;
  // 2 channels of 2 bytes make 4 bytes a frame, and 44100 frames of 4 bytes make the 176400 above.
  f.nBlockAlign = 4;
  f.wBitsPerSample = 16;
  f.cbSize = 0;
  return f;
}

bool WriteWavHeader(const TWaveFormatEx& AFormat, QIODevice& AStream) {
  const int64_t size = AStream.size();
  // 1046 bytes give 1038 for field(8) and 1000 for field(46); a length below ALess gives 0 instead
  // of wrapping.
  const auto field = [size](int64_t ALess) {
    return size == 0 ? 0u : uint32_t(std::clamp<int64_t>(size - ALess, 0, 0xFFFFFFFF));
  };
  TWavHeader h{};
  std::memcpy(h.Riff, "RIFF", 4);
  h.RiffSize = qToLittleEndian(field(8));
  std::memcpy(h.Wave, "WAVE", 4);
  std::memcpy(h.Fmt, "fmt ", 4);
  h.FmtSize = qToLittleEndian(uint32_t(sizeof(TWaveFormatEx)));
  h.Format.wFormatTag = qToLittleEndian(AFormat.wFormatTag);
  h.Format.nChannels = qToLittleEndian(AFormat.nChannels);
  h.Format.nSamplesPerSec = qToLittleEndian(AFormat.nSamplesPerSec);
  h.Format.nAvgBytesPerSec = qToLittleEndian(AFormat.nAvgBytesPerSec);
  h.Format.nBlockAlign = qToLittleEndian(AFormat.nBlockAlign);
  h.Format.wBitsPerSample = qToLittleEndian(AFormat.wBitsPerSample);
  h.Format.cbSize = qToLittleEndian(AFormat.cbSize);
  std::memcpy(h.Data, "data", 4);
  h.DataSize = qToLittleEndian(field(kWavHeaderSize));
  if (!AStream.seek(0)) return false;
  return AStream.write(reinterpret_cast<const char*>(&h), sizeof(h)) == qint64(sizeof(h));
}
