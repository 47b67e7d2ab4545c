#pragma once
// The format of an audio stream as the program's audio code describes it: a wave format with the
// extensible part's sub-format and valid bits.

#include <cstdint>

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct TWaveFormat {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  // Only with WAVE_FORMAT_EXTENSIBLE: the valid bits of a sample and the sub-format's tag.
  uint16_t wValidBitsPerSample = 0;
  uint16_t SubFormat = 0;
};

// The shared-mode format in 16-bit integers for an endpoint's mix format, at its rate and channel
// count: plain integers stay integers, floats (plain or extensible) become integers; any other kind
// fails (false, AFormat unchanged).
inline bool MakePcm16Format(TWaveFormat& AFormat) {
  TWaveFormat f = AFormat;
  if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
    f.wFormatTag = WAVE_FORMAT_PCM;
  else if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.SubFormat == WAVE_FORMAT_IEEE_FLOAT) {
    f.SubFormat = WAVE_FORMAT_PCM;
    f.wValidBitsPerSample = 16;
  } else if (f.wFormatTag != WAVE_FORMAT_PCM)
    return false;
  // An integer format of another width is read as 16 bits too, which the server converts.
  f.wBitsPerSample = 16;
  f.nBlockAlign = uint16_t(f.nChannels * 16 / 8);
  f.nAvgBytesPerSec = uint32_t(f.nBlockAlign) * f.nSamplesPerSec;
  AFormat = f;
  return true;
}
