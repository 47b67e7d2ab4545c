#pragma once
// Conversion of blocks of 16-bit PCM audio, channels interleaved.
//
// Resample changes the sample rate and channel count through the resampler (fed in chunks of a
// thirtieth of a second, returning what it has converted so far), or through a simple linear
// converter of its own when the resampler cannot be set up. ResamplePreservePitch changes the tempo
// and keeps the pitch: fixed segments of 3,088 frames joined by 512-frame cross-fades, with no search
// for a matching overlap. Flush hands out what the resampler still holds at the end of a stream.
//
// A resampler is given its parameters once and then used by one thread for many blocks.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/UWavFile.h"

class TAudioConverter;

class TMFAudioResampler {
public:
  TMFAudioResampler();
  virtual ~TMFAudioResampler();
  TMFAudioResampler(const TMFAudioResampler&) = delete;
  TMFAudioResampler& operator=(const TMFAudioResampler&) = delete;

  // Rates and channel counts of the input and the output; ATempo in per mille (1000 = unchanged,
  // 2000 = twice as fast). A rate or channel count of 0 leaves the resampler without output, and a
  // tempo of 0 or less the tempo changer.
  void SetParams(uint32_t ASourceSPS, uint32_t ADestSPS, uint16_t ASourceNumChannels, uint16_t ADestNumChannels,
                 int ATempo);

  // Converts nNumFramesToRead input frames: through the resampler when it was set up, else through
  // the linear converter. The output needs room for one second of output audio.
  void Resample(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, int16_t* pBufferAudioResampled,
                uint32_t& nNumFramesOut);
  // The resampler path alone: whole chunks go in, everything converted so far comes out.
  void ResampleMFT(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, int16_t* pBufferAudioResampled,
                   uint32_t& nNumFramesOut);
  // The linear converter alone; stereo output. At most one output frame per input frame when the
  // output rate is lower, else about output rate / input rate + 1 per input frame.
  void ResampleLinear(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, int16_t* pBufferAudioResampled,
                      uint32_t& nNumFramesOut);
  // The tempo changer, stereo in and out; nNumFramesToRead = 0 hands out the frames still waiting.
  // The output needs room for nNumFramesToRead x 1000 / tempo frames, and for the waiting frames when
  // flushing (about two segments at usual tempos).
  void ResamplePreservePitch(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, int16_t* pBufferAudioResampled,
                             uint32_t& nNumFramesOut);
  // The end of the stream: converts the input that does not fill a whole chunk and what the
  // resampler's filter holds. The linear converter holds nothing.
  void Flush(int16_t* pBufferAudioResampled, uint32_t& nNumFramesOut);

  // The same operations appending to a list, so that no output can overrun.
  void Resample(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, std::vector<int16_t>& AOut);
  void ResamplePreservePitch(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, std::vector<int16_t>& AOut);
  void Flush(std::vector<int16_t>& AOut);

  // True when the resampler (not the linear converter) converts.
  bool UsesResampler() const { return presampler != nullptr; }
  int Tempo() const { return fTempo; }

private:
  // A queue of 16-bit values of bounded size: what does not fit is dropped.
  class TSampleQueue {
  public:
    void Create(size_t ACapacity);
    size_t Size() const { return FData.size() - FHead; }
    size_t Write(const int16_t* AValues, size_t ACount);
    const int16_t* Data() const { return FData.data() + FHead; }
    void Drop(size_t ACount);
    void Clear();

  private:
    std::vector<int16_t> FData;
    size_t FHead = 0, FCapacity = 0;
  };

  void InitResamplerMFT();
  // Converts one chunk from the input queue (any shorter rest when flushing) and appends the output.
  bool FeedResamplerMFT(bool AFlush, std::vector<int16_t>& AOut);
  void ResampleMFT(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, std::vector<int16_t>& AOut);
  void ResampleLinear(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, std::vector<int16_t>& AOut);
  void ProcessTempo(const int16_t* AInput, uint32_t AFrames, std::vector<int16_t>& AOut);
  bool Valid() const;

  uint32_t FSamplesPerSecSource = 0;
  uint16_t FNumChannelsSource = 0;
  uint32_t FSamplesPerSecDest = 0;
  uint16_t FNumChannelsDest = 0;
  double samplesLeft = 0;
  double samplesneeded = 0;
  int16_t prevL = 0, prevR = 0;  // the linear converter's last input frame, kept between blocks
  // The tempo changer's buffers, in frames of two values; they grow when a large block arrives.
  std::vector<int16_t> fTempoMidBuffer, fTempoInputBuffer, fTempoOutputBuffer;
  int32_t fTempoInbuffSamples = 0;   // frames waiting in the input buffer
  int32_t fTempoOutbuffSamples = 0;  // frames waiting in the output buffer
  int32_t fTempoOutputBufferPtr = 0;  // read position in the output buffer, in values
  int32_t fTempo = 1000;
  int32_t fTempoPrev = 0;
  int32_t fTempoSampleReq = 0;
  std::unique_ptr<TAudioConverter> presampler;
  int64_t FSampleAudioStart = 0, FSampleAudioDuration = 0;  // 100-ns units
  TSampleQueue BufferIn;  // input waiting for a whole chunk
  int64_t NrSamplesIn = 0, NRSampleOut = 0;  // frames fed and frames received
  std::vector<int16_t> FOut;  // output of one call of the pointer forms
};

// Writes ADestFile (replaced) as a copy of ASourceFile from byte 46 + AOffset on whose sound plays at
// ASpeed per mille (1000 = unchanged): resampled plainly (the pitch changes with the speed), or with
// the pitch kept when APreservePitch is set. Same format and 46-byte header. Callers test whether the
// target exists; the result says the same. A missing source, a speed of 0 or less (or one too high to
// leave an output rate) or a file error leaves no target.
bool ChangeWavSpeed(const QString& ASourceFile, const QString& ADestFile, int64_t AOffset, int ASpeed,
                    bool APreservePitch);
