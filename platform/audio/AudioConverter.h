#pragma once
// Sample-format, channel and rate conversion of audio with libswresample: decoded audio in any
// layout in, interleaved signed 16-bit out. Mono becomes the same signal at full level on every
// output channel; more channels are mixed down by their standard layout for that count.
//
// A converter keeps the filter's tail between calls; Drain hands it out at the end of a stream and
// Reset forgets it (after a seek). One thread at a time.

#include <cstdint>
#include <vector>

#include "platform/HResult.h"
#include "platform/media/MediaSourceReader.h"

struct SwrContext;

class TAudioConverter {
public:
  // The highest sample rate Open takes, in or out.
  static constexpr int kMaxAudioRate = 768000;
  TAudioConverter() = default;
  ~TAudioConverter();
  TAudioConverter(const TAudioConverter&) = delete;
  TAudioConverter& operator=(const TAudioConverter&) = delete;

  // AHalfFilterLength: the resampling filter's taps on each side of its centre (its quality).
  HRESULT Open(TMFSampleFormat AInFormat, bool AInPlanar, int AInChannels, int AInRate, int AOutChannels, int AOutRate,
               int AHalfFilterLength);
  void Close();
  bool IsOpen() const { return FSwr != nullptr; }
  // True when input of that layout can go in as it is.
  bool Accepts(TMFSampleFormat AFormat, bool APlanar, int AChannels, int ARate) const;

  // Converts AFrames input frames (one plane per channel when planar, else one) and appends the
  // output to AOut (frames x output channels values).
  HRESULT Convert(const uint8_t* const* APlanes, int AFrames, std::vector<int16_t>& AOut);
  // Appends what the filter still holds, as if the input ended here, and starts afresh.
  HRESULT Drain(std::vector<int16_t>& AOut);
  // Forgets what the filter holds.
  HRESULT Reset();

  int OutChannels() const { return FOutChannels; }
  int OutRate() const { return FOutRate; }

private:
  HRESULT Append(const uint8_t* const* APlanes, int AFrames, std::vector<int16_t>& AOut);
  SwrContext* FSwr = nullptr;
  TMFSampleFormat FInFormat = sfNone;
  bool FInPlanar = false;
  int FInChannels = 0, FInRate = 0, FOutChannels = 0, FOutRate = 0, FHalfFilterLength = 0;
};
