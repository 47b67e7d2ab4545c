#pragma once
// The one encoder interface of the program: a video file, an audio file or both, written through the
// sink writer. Descendants change only the media types, the encoder parameters and how a frame is
// copied into the writer's buffer.
//
// Use: construct, set UseHardware and UseVFR (and the GIF switches), SetParams, then either TestEncode
// alone or StartEncode; after a successful start, per output frame AddVideoFrame (with video) and
// AddAudioFrame (with audio), then StopEncode once.

#include "foundation/UKAligned.h"
#include "platform/media/MediaSinkWriter.h"
#include "platform/media/MediaTypes.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TMFEncoder {
public:
  // An unchanged picture is written again at most this often (ms of the stream).
  static constexpr int kRepeatWriteMs = 100;

  TMFEncoder();
  virtual ~TMFEncoder();
  TMFEncoder(const TMFEncoder&) = delete;
  TMFEncoder& operator=(const TMFEncoder&) = delete;

  // AFileName is the output path without extension; a width or height of 0 or less turns video off.
  virtual void SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio, int AAudioFramePS,
                         int AAudioBytesPS, const QString& AFileName);
  // Builds the video stream on the output name and throws it away: 0 means the encoder works.
  virtual HRESULT TestEncode();
  virtual HRESULT StartEncode();
  // One output frame of Width x Height BGRA pixels, top row first; nullptr: the frame did not change.
  virtual HRESULT AddVideoFrame(const uint8_t* PVideoDataRGB);
  // Whether AddVideoPlanes takes this encoder's frames: its input is I420 (BT.709 at video levels,
  // what it would make of a 32-bit picture) and every frame is encoded (no changes-only stream).
  bool TakesPlanes() const { return FInputGuid == MFVideoFormat_I420 && !UseVFR; }
  // One output frame as its Y, U and V planes of Width x Height and half that each way, rows
  // AStrides bytes apart, passed on as they are. MF_E_INVALIDREQUEST unless TakesPlanes.
  virtual HRESULT AddVideoPlanes(const uint8_t* const APlanes[3], const int AStrides[3]);
  // The next output frame shows the same picture as the last one written. It is not encoded again
  // each time: the last sample lasts on (the file's time stamps leave the gap, and its sample
  // durations keep it) and is written again, without being copied or converted, once
  // kRepeatWriteMs have passed since the last sample, so that the file keeps growing, and at
  // StopEncode for a run of repeats at the end. A plain AddVideoFrame(nullptr) where the writer cannot.
  virtual HRESULT RepeatVideoFrame();
  // One output frame of two pictures of Width x Height BGRA pixels: ABase, except within the
  // rectangle AX, AY, AW, AH, where it is APart. Picture encoders convert both straight; here the
  // two are put together first.
  virtual HRESULT AddVideoFrameParts(const uint8_t* ABase, const uint8_t* APart, int AX, int AY, int AW, int AH);
  // The next frame's picture (AddVideoFrame's, or AddVideoFrameParts' ABase) holds the same pixels
  // as the last frame's did, at the same place: an encoder that keeps its converted picture converts
  // again only what differs from it. For that one frame only.
  virtual void NextBaseUnchanged() {}
  // One chunk of AAudioFramePS div AVideoFramePS stereo 16-bit sample frames.
  virtual HRESULT AddAudioFrame(const uint8_t* PAudioData);
  // ACount stereo 16-bit sample frames (1 to AAudioFramePS); stamped by the samples written before,
  // so that chunks of varying length keep step with the video.
  virtual HRESULT AddAudioSamples(const uint8_t* PAudioData, int ACount);
  virtual HRESULT StopEncode();
  virtual uint64_t GetVideoCompressedSize();
  uint64_t GetAudioCompressedSize();
  uint64_t GetNumVideoSamplesToEncode();
  uint64_t GetNumAudioSamplesToEncode();
  void GetVideoStatistics(TMFSinkWriterStatistics& AStatistics);

  int VideoFramePS() const { return FVideoFramePS; }
  bool Video() const { return FVideo; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Audio() const { return FAudio; }
  int64_t SampleVideoStart() const { return FSampleVideoStart; }
  int64_t SampleVideoDuration() const { return FSampleVideoDuration; }
  int Quality() const { return FQuality; }
  void SetQuality(int AValue) { FQuality = AValue; }
  int64_t SampleVideoStartMS() const { return FSampleVideoStart / 10000; }
  int64_t SampleaudioStartMS() const { return FSampleAudioStart / 10000; }
  // The output path with its extension.
  QString OutputFileName() const { return FFileName + FFileNameExt; }
  // Words for the last failure, for the caller's message; empty when there was none.
  QString ErrorText() const { return FErrorText; }

  bool IsValid = false;
  bool UseHardware = false;
  // A recording: written under its own name as it goes, in fragments, so that a crash or a full disk
  // keeps all but the last second; StopEncode makes the usual file of it (MF_SINK_WRITER_FRAGMENTED).
  bool UseFragments = false;
  bool UseVFR = false;
  bool UseChanges = false;
  bool UseTransparency = false;
  uint32_t TransparentColor = 0;

protected:
  virtual HRESULT CreateVideoOutputType(TMFMediaType& AType);
  virtual HRESULT CreateVideoInputType(TMFMediaType& AType);
  // False: no encoder parameters.
  virtual bool CreateEncodingParameters(TMFAttributes& AAttributes);
  virtual void AfterSetInputType() {}
  virtual void CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination);
  virtual HRESULT CreateAudioOutputType(TMFMediaType& AType);
  virtual HRESULT CreateAudioInputType(TMFMediaType& AType);
  virtual HRESULT WriteVideoSample(const uint8_t* AData);

  // The checks that keep the arithmetic of StartEncode sound.
  HRESULT CheckParams();
  HRESULT SetError(HRESULT AResult, const QString& AText = QString());
  // The rectangle lies within the picture.
  bool PartInside(int AX, int AY, int AW, int AH) const {
    return AX >= 0 && AY >= 0 && AW >= 0 && AH >= 0 && AX <= FWidth - AW && AY <= FHeight - AH;
  }
  int64_t FrameTime(int64_t AFrames) const;
  // Writes ASample as the next picture of the constant-rate grid.
  HRESULT WriteVideoOnGrid(TMFSample& ASample);

  int FVideoFramePS = 30;
  int FWidth = 1920;
  int FHeight = 1080;
  int FQuality = 80;
  TMFFormat FInputGuid = MFVideoFormat_RGB32;
  TMFFormat FOutputGuid = MFVideoFormat_H264;
  QString FFileName;
  QString FFileNameExt = QStringLiteral(".mp4");
  bool FVideo = true;
  bool FAudio = false;
  int64_t FNrVideoFrames = 0;
  int64_t FNrAudioFrames = 0;
  int64_t FNrAudioSamples = 0;
  int FAudioFramePS = 44100;
  int FAudioBytesPS = 16000;
  std::unique_ptr<TMFSinkWriter> ppSinkWriter;
  uint32_t VideoStreamIndex = 0;
  uint32_t RawBufferSizeInput = 0;
  uint32_t RawBufferSizeRGB32 = 0;
  uint32_t AudioStreamIndex = 0;
  int64_t FSampleVideoStart = 0;
  int64_t FSampleVideoDuration = 0;
  int64_t FSampleAudioStart = 0;
  int64_t FSampleAudioDuration = 0;
  bool FVideoGap = false;
  bool FPictureWritten = false;  // the writer holds the last picture written, converted
  int64_t FLastVideoSample = 0;   // the time of the last video sample written
  int64_t FRepeatPending = -1;    // the time of a repeated frame not written yet; -1: none
  bool first = true;
  std::vector<uint8_t> lastdata;
  // The writer's input buffer, made once per encode instead of once per frame.
  TAlignedBuffer FSampleBuffer;  // zero pages: untouched where the writer offers its own picture
  // The two pictures of AddVideoFrameParts put together, made when first needed.
  std::vector<uint8_t> FPartsBuffer;
  QString FErrorText;

private:
  HRESULT SkippedFrame();
  // Writes the last picture again at ATime.
  HRESULT WriteAgainAt(int64_t ATime);
  HRESULT BuildVideoStream(const TMFAttributes* AAttributes);
};
