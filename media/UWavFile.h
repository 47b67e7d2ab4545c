#pragma once
// The 46-byte header of the program's temporary WAV files ("ktmp.wav", "kstmp.wav"): RIFF, an 18-byte
// "fmt " chunk (a PCM wave format with an empty extra part) and "data". Readers of these files skip the
// header and take the rest as interleaved 16-bit samples.

#include <QIODevice>
#include <cstddef>
#include <cstdint>

#include "platform/audio/AudioFormat.h"

#pragma pack(push, 1)
struct TWaveFormatEx {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

struct TWavHeader {
  char Riff[4];
  uint32_t RiffSize;  // file size - 8
  char Wave[4];
  char Fmt[4];
  uint32_t FmtSize;  // 18
  TWaveFormatEx Format;
  char Data[4];
  uint32_t DataSize;  // file size - 46
};
#pragma pack(pop)

static_assert(sizeof(TWaveFormatEx) == 18);
static_assert(sizeof(TWavHeader) == 46);
static_assert(offsetof(TWavHeader, RiffSize) == 4);
static_assert(offsetof(TWavHeader, Fmt) == 12);
static_assert(offsetof(TWavHeader, Format) == 20);
static_assert(offsetof(TWavHeader, Format) + offsetof(TWaveFormatEx, nSamplesPerSec) == 24);
static_assert(offsetof(TWavHeader, Format) + offsetof(TWaveFormatEx, wBitsPerSample) == 34);
static_assert(offsetof(TWavHeader, Data) == 38);
static_assert(offsetof(TWavHeader, DataSize) == 42);

constexpr int kWavHeaderSize = int(sizeof(TWavHeader));

// PCM, 2 channels, 44,100 Hz, 16 bits: the format of the mixdown files.
TWaveFormatEx MixdownWaveFormat();

// Writes the header at the start of AStream with the sizes its present length gives (both 0 while
// it is empty; sizes beyond 32 bits are stored as 0xFFFFFFFF) and leaves the position after the
// header. False when the stream cannot be written.
bool WriteWavHeader(const TWaveFormatEx& AFormat, QIODevice& AStream);
