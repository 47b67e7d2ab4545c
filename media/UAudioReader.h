#pragma once
// The sound of a media file as PCM in the format the caller chooses (the program always asks for
// 44,100 Hz, 2 channels, 16 bits): decoded by the source reader, converted by the reader itself when
// the stream already has the rate and channel count asked for, otherwise by one resampler, seekable
// to a millisecond, with a volume factor applied with clamping.
//
// Order of use: OpenFile, SetFormat, optionally SetVolume (OpenFile resets it to 1.0) and
// SetPosition, then LoadData repeatedly with a flags variable that starts at 0. One thread at a time.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/MediaSourceReader.h"

class TAudioConverter;

// The resampler's filter length on each side: the highest quality.
constexpr int AUDIO_RESAMPLER_HALF_FILTER_LENGTH = 60;

class TAudioReader {
public:
  TAudioReader();
  virtual ~TAudioReader();
  TAudioReader(const TAudioReader&) = delete;
  TAudioReader& operator=(const TAudioReader&) = delete;

  // AFileOffset and AFileSize must be 0 (the whole file); AIndex is the stream,
  // MF_SOURCE_READER_FIRST_AUDIO_STREAM for the first audio stream. Returns IsValid: a stream with a
  // length was found.
  bool OpenFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize, uint32_t AIndex);
  // 16 bits only. False when not valid or when no conversion can be set up.
  bool SetFormat(uint32_t ASamplesPerSecond, uint32_t ANumChannels, uint32_t ABitsPerSample);
  // Writes numFrames frames of the chosen format to pData. At the end of the stream flags becomes 2
  // and the rest of the request is zeros; with flags already 2 nothing is written. Nothing is written
  // either before SetFormat.
  void LoadData(uint32_t numFrames, uint8_t* pData, uint32_t& flags);

  bool IsValid() const { return FIsValid; }
  int64_t Duration() const { return FDuration; }  // ms
  // The start in ms of the sample read last; setting it seeks.
  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t AValue);
  float Volume() const { return FDestinationVolume; }
  void SetVolume(float AValue) { FDestinationVolume = AValue; }
  TMFFormat SourceSubType() const { return FSourceSubType; }
  uint32_t SourceSamplesPerSecond() const { return FSourceSamplesPerSecond; }
  uint32_t SourceNumChannels() const { return FSourceNumChannels; }
  uint32_t SourceBitsPerSample() const { return FSourceBitsPerSample; }
  uint32_t DestinationSamplesPerSecond() const { return FDestinationSamplesPerSecond; }
  uint32_t DestinationNumChannels() const { return FDestinationNumChannels; }

protected:
  bool FIsValid = false;

private:
  void Reset();
  // Fills the data block from the next sample; flags 2 at the end of the stream.
  void ReadNextSample(uint32_t& flags);
  // The sample's audio in the destination format, into the data block.
  bool TakeSample(const TMFSourceSample& ASample);
  // Destination frames in the data block.
  uint32_t BlockFrames() const;

  QString FFileName;
  int64_t FFileOffset = 0, FFileSize = 0;
  uint32_t FIndex = MF_SOURCE_READER_FIRST_AUDIO_STREAM;
  int64_t FDuration = 0;
  int64_t FPosition = 0;
  TMFFormat FSourceSubType = MF_None;
  uint32_t FSourceSamplesPerSecond = 0, FSourceNumChannels = 0, FSourceBitsPerSample = 0, FSourceBlockAlign = 0;
  uint32_t FDestinationSamplesPerSecond = 0, FDestinationNumChannels = 0, FDestinationBitsPerSample = 0,
           FDestinationBlockAlign = 0;
  float FDestinationVolume = 1.0f;
  std::unique_ptr<IMFSourceReader> preader;
  // Destination audio of the current sample, however long the sample was.
  std::vector<int16_t> pReaderData;
  bool FFormatSet = false;
  bool FDirect = false;   // the source reader delivers the destination format itself
  bool FDrained = false;  // the resampler's tail was handed out at the end of the stream
  std::unique_ptr<TAudioConverter> presampler;
  uint32_t numFramesUsed = 0, numFramesAvailable = 0;
};
