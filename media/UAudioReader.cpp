/*
 * Turns a file's audio stream into 16-bit PCM, one source sample at a time. ReadNextSample fetches
 * a sample, TakeSample copies or resamples it into pReaderData, and LoadData hands frames out of
 * that block, fetching again when it is used up. numFramesUsed and numFramesAvailable mark the
 * place in the block. SetPosition empties the block and refills it from the sample at the new
 * time. OpenFile and then SetFormat have to succeed before LoadData writes anything.
 */
#include "media/UAudioReader.h"

#include <algorithm>
#include <cstring>

#include "media/UAudioSamples.h"
#include "platform/audio/AudioConverter.h"

// Defined here because the header only declares TAudioConverter, and the unique_ptr to it needs
// the full type.
TAudioReader::TAudioReader() = default;

TAudioReader::~TAudioReader() { Reset(); }

void TAudioReader::Reset() {
  FIsValid = false;
  FDuration = 0;
  FPosition = 0;
  FDestinationVolume = 1.0f;
  numFramesUsed = 0;
  numFramesAvailable = 0;
  FFormatSet = false;
  FDirect = false;
  FDrained = false;
  presampler.reset();
  preader.reset();
  // Assigning a new vector gives the block's memory back, where clear() would keep the capacity.
  pReaderData = std::vector<int16_t>();
}

bool TAudioReader::OpenFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize, uint32_t AIndex) {
  Reset();
  FFileName = AFileName;
  FFileOffset = AFileOffset;
  FFileSize = AFileSize;
  FIndex = AIndex;
  // Reading a part of a file is not supported.
  if (FFileOffset != 0 || FFileSize != 0) return false;
  if (FAILED(MFCreateSourceReaderFromURL(FFileName, nullptr, preader))) return false;
  uint64_t duration = 0;
  if (FAILED(preader->GetPresentationAttribute(FIndex, MF_PD_DURATION, duration)) &&
      FAILED(preader->GetPresentationAttribute(MF_SOURCE_READER_MEDIASOURCE, MF_PD_DURATION, duration)))
    duration = 0;
  // From 100 ns units to ms, capped before the cast to a signed type: 12,345,678 gives 1,234. A
  // stream under 1 ms comes out as 0 and is refused below.
  FDuration = int64_t(std::min<uint64_t>(duration, uint64_t(INT64_MAX)) / 10000);
  TMFMediaType type;
  if (FDuration == 0 || FAILED(preader->GetCurrentMediaType(FIndex, type)) ||
      type.GetGUID(MF_MT_MAJOR_TYPE) != MFMediaType_Audio) {
    FDuration = 0;
    preader.reset();
    return false;
  }
  FSourceSubType = type.GetGUID(MF_MT_SUBTYPE);
  FSourceSamplesPerSecond = type.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND);
  FSourceNumChannels = type.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS);
  FSourceBitsPerSample = type.GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE);
  FSourceBlockAlign = type.GetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT);
  FIsValid = true;
  return true;
}

bool TAudioReader::SetFormat(uint32_t ASamplesPerSecond, uint32_t ANumChannels, uint32_t ABitsPerSample) {
  if (!FIsValid) return false;
  FFormatSet = false;
  FDirect = false;
  FDrained = false;
  presampler.reset();
  pReaderData.clear();
  numFramesUsed = 0;
  numFramesAvailable = 0;
  FDestinationSamplesPerSecond = ASamplesPerSecond;
  FDestinationNumChannels = ANumChannels;
  FDestinationBitsPerSample = ABitsPerSample;
  FDestinationBlockAlign = ANumChannels * ABitsPerSample / 8;
  // 64 channels is also the size of the plane table in TakeSample.
  if (ABitsPerSample != 16 || ASamplesPerSecond == 0 || ANumChannels == 0 || ANumChannels > 64) return false;

  TMFMediaType type;
  type.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  type.SetUINT32(MF_MT_AUDIO_PREFER_WAVEFORMATEX, 1);
  type.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
  type.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, ASamplesPerSecond);
  type.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, ANumChannels);
  type.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, ABitsPerSample);
  type.SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, FDestinationBlockAlign);
  type.SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, ASamplesPerSecond * FDestinationBlockAlign);
  type.SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
  type.SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, 1);
  if (SUCCEEDED(preader->SetCurrentMediaType(FIndex, type))) {
    // The source reader converts the sample format itself: no resampler.
    FDirect = true;
  } else {
    // One resampler for format, channels and rate. The decoded layout is known with the first sample;
    // until then a 16-bit layout checks that rate and channels can be converted at all.
    presampler = std::make_unique<TAudioConverter>();
    if (FAILED(presampler->Open(sfS16, false, int(FSourceNumChannels), int(FSourceSamplesPerSecond),
                                int(ANumChannels), int(ASamplesPerSecond), AUDIO_RESAMPLER_HALF_FILTER_LENGTH))) {
      presampler.reset();
      return false;
    }
  }
  preader->SetStreamSelection(FIndex, true);
  FFormatSet = true;
  return true;
}

uint32_t TAudioReader::BlockFrames() const {
  return FDestinationNumChannels ? uint32_t(pReaderData.size() / FDestinationNumChannels) : 0;
}

bool TAudioReader::TakeSample(const TMFSourceSample& ASample) {
  pReaderData.clear();
  const int channels = ASample.Channels(), rate = ASample.SampleRate();
  const uint8_t* planes[64] = {};
  bool planar = false;
  if (ASample.Data()) {
    // PCM from the source reader, at the stream's own rate and channel count.
    if (FDirect && uint32_t(rate) == FDestinationSamplesPerSecond && uint32_t(channels) == FDestinationNumChannels &&
        ASample.SampleFormat() == sfS16) {
      // Rounded down to whole frames: 4,002 bytes in stereo are 2,001 values, of which 2,000 are
      // taken.
      pReaderData.resize(ASample.Length() / sizeof(int16_t) / FDestinationNumChannels * FDestinationNumChannels);
      std::memcpy(pReaderData.data(), ASample.Data(), pReaderData.size() * sizeof(int16_t));
      return true;
    }
    // The stream changed its format under way: converted from here on.
    planes[0] = ASample.Data();
  } else {
    if (channels <= 0 || channels > 64) return false;
    planar = ASample.Planar();
    for (int c = 0; c < (planar ? channels : 1); ++c) planes[c] = ASample.AudioPlane(c);
  }
  // In direct mode there is no resampler until a sample of another format turns up.
  if (!presampler) presampler = std::make_unique<TAudioConverter>();
  if (!presampler->Accepts(ASample.SampleFormat(), planar, channels, rate)) {
    // What the filter holds of the previous layout comes first.
    if (presampler->IsOpen()) presampler->Drain(pReaderData);
    if (FAILED(presampler->Open(ASample.SampleFormat(), planar, channels, rate, int(FDestinationNumChannels),
                                int(FDestinationSamplesPerSecond), AUDIO_RESAMPLER_HALF_FILTER_LENGTH)))
      return false;
  }
  return SUCCEEDED(presampler->Convert(planes, ASample.Frames(), pReaderData));
}

// Ends in one of three ways: a converted block with flags 0, the resampler's tail with flags 0, or
// an empty block with flags 2. A sample may convert to no frames at all, which still leaves flags
// at 0, so the caller has to check numFramesAvailable and call again.
void TAudioReader::ReadNextSample(uint32_t& flags) {
  if (!FIsValid || !preader) {
    flags = 2;
    return;
  }
  numFramesUsed = 0;
  numFramesAvailable = 0;
  flags = 0;
  const TMFSourceSample* sample = nullptr;
  const HRESULT hr = preader->ReadSample(FIndex, 0, nullptr, nullptr, nullptr, &sample);
  if (SUCCEEDED(hr) && sample) {
    FPosition = sample->GetSampleTime() / 10000;
    // A sample that cannot be converted counts as a read error: the end of the stream.
    if (TakeSample(*sample)) {
      numFramesAvailable = BlockFrames();
      return;
    }
  } else if (presampler && presampler->IsOpen() && !FDrained) {
    // The end: the resampler's tail is the last of the sound.
    FDrained = true;
    // FDrained lets the tail out once; the next call falls through to the end below.
    pReaderData.clear();
    presampler->Drain(pReaderData);
    numFramesAvailable = BlockFrames();
    if (numFramesAvailable > 0) return;
  }
  pReaderData.clear();
  numFramesAvailable = 0;
  // At the end the position is the duration, not the start of the last sample.
  FPosition = FDuration;
  flags = 2;
}

// Copies from block after block until the request is filled: 1,470 frames from blocks of 1,024
// take the first block whole and 446 frames of the second, and the other 578 wait for the next
// call.
void TAudioReader::LoadData(uint32_t numFrames, uint8_t* pData, uint32_t& flags) {
  if (!FIsValid || !FFormatSet || !pData) return;
  const uint32_t channels = FDestinationNumChannels;
  // A factor of exactly 1.0 copies the values unchanged, so they may reach the full 16-bit range;
  // scaled values are held to 32,700 by VolumeSample.
  const bool scale = FDestinationVolume != 1.0f;
  auto* out = reinterpret_cast<int16_t*>(pData);
  while (numFrames > 0 && flags == 0) {
    if (numFramesAvailable == 0) {
      ReadNextSample(flags);
      if (flags != 0) {
        // out and numFrames have moved on, so frames already written stay and only the rest is
        // zeroed.
        std::memset(out, 0, size_t(numFrames) * FDestinationBlockAlign);
        break;
      }
      // Back to the test, as the new block may be empty.
      continue;
    }
    const uint32_t k = std::min(numFrames, numFramesAvailable);
    const int16_t* from = pReaderData.data() + size_t(numFramesUsed) * channels;
    const size_t values = size_t(k) * channels;
    if (scale) {
      const float volume = FDestinationVolume;
      for (size_t i = 0; i < values; ++i) out[i] = VolumeSample(from[i], volume);
    } else {
      std::memcpy(out, from, values * sizeof(int16_t));
    }
    numFramesAvailable -= k;
    numFramesUsed += k;
    out += values;
    numFrames -= k;
  }
}

void TAudioReader::SetPosition(int64_t AValue) {
  if (!preader) return;
  numFramesUsed = 0;
  numFramesAvailable = 0;
  pReaderData.clear();
  // After a seek the end can be reached again, with a new tail to hand out.
  FDrained = false;
  // What the filter holds belongs before the new position.
  if (presampler && presampler->IsOpen()) presampler->Reset();
  // Keeps p * 10000 within 64 bits.
  const int64_t p = std::clamp<int64_t>(AValue, INT64_MIN / 10000, INT64_MAX / 10000);
  if (FAILED(preader->SetCurrentPosition(p * 10000))) return;
  // The source may resume at a sample before the position, so samples are read and dropped until
  // one reaches it.
  for (;;) {
    const TMFSourceSample* sample = nullptr;
    if (FAILED(preader->ReadSample(FIndex, 0, nullptr, nullptr, nullptr, &sample)) || !sample) return;
    const int64_t t = sample->GetSampleTime() / 10000;
    const int64_t d = sample->GetSampleDuration() / 10000;
    if (p < t || p <= t + d) {
      // The sample that holds the position, or the first one after it (which is kept whole).
      FPosition = t;
      if (!TakeSample(*sample)) return;
      numFramesAvailable = BlockFrames();
      if (p > t) {
        // Frames before the position are skipped: 10 ms into a sample at 44,100 Hz is 441 frames.
        // When that uses up the block, LoadData reads the next sample.
        const uint32_t skip = uint32_t(std::min<double>(
            double(numFramesAvailable), std::trunc(double(p - t) * FDestinationSamplesPerSecond / 1000.0)));
        numFramesUsed = skip;
        numFramesAvailable -= skip;
      }
      return;
    }
  }
}
