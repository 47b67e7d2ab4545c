/*
 * Takes BGRA pictures, ready-made planes and 16-bit stereo audio, stamps each with a time in units
 * of 100 ns and hands it to a sink writer. SetParams stores the settings, StartEncode checks them,
 * builds the streams and resets the counters, the Add methods write, and StopEncode writes what is
 * still owed and finalizes. Time stamps are derived from running counts of frames and audio
 * samples instead of adding up rounded durations. IsValid and ppSinkWriter together gate the Add
 * methods, which return S_FALSE unless a start succeeded and the writer still exists.
 */
#include "media/UMFencoder.h"

#include "media/UMFApi.h"

#include <cmath>
#include <cstring>

namespace {

// Bounds the size arithmetic: 16384 x 16384 x 4 is 1073741824, which fits both uint32_t and
// int32_t.
constexpr int kMaxSide = 16384;

// Rounds to the nearest integer, halves to even.
int64_t RoundEven(long double AValue) { return int64_t(std::nearbyint(AValue)); }

}  // namespace

TMFEncoder::TMFEncoder() = default;
TMFEncoder::~TMFEncoder() = default;

void TMFEncoder::SetParams(int AWidth, int AHeight, int AVideoFramePS, int AQuality, bool AAudio, int AAudioFramePS,
                           int AAudioBytesPS, const QString& AFileName) {
  FWidth = AWidth;
  FHeight = AHeight;
  FVideo = AWidth > 0 && AHeight > 0;
  // Without video the extension becomes ".m4a"; ".mp3" is exempt so that an MP3 encoder keeps the
  // one its constructor set.
  if (!FVideo && FFileNameExt != QLatin1String(".mp3")) FFileNameExt = QStringLiteral(".m4a");
  FVideoFramePS = AVideoFramePS;
  FQuality = AQuality;
  FAudio = AAudio;
  FAudioFramePS = AAudioFramePS;
  FAudioBytesPS = AAudioBytesPS;
  // Sizes beyond what any encoder takes are left at 0; StartEncode refuses them.
  const bool sizeOk = FVideo && AWidth <= kMaxSide && AHeight <= kMaxSide;
  // Bytes of one 32-bit picture, for example 1920 x 1080 x 4 = 8294400. StartEncode sizes its
  // buffers by these fields, and the frame copies rely on them.
  RawBufferSizeRGB32 = RawBufferSizeInput = sizeOk ? uint32_t(AWidth) * uint32_t(AHeight) * 4 : 0;
  FFileName = AFileName;
}

// Keeps the text of the first failure only: later ones leave FErrorText alone until TestEncode or
// StartEncode clears it. The caller's text comes first, then the writer's, then the code in hex,
// such as "Error 0x8007000e". The result is handed back unchanged so that callers can return it
// directly.
HRESULT TMFEncoder::SetError(HRESULT AResult, const QString& AText) {
  if (FAILED(AResult) && FErrorText.isEmpty()) {
    if (!AText.isEmpty())
      FErrorText = AText;
    else if (ppSinkWriter && !ppSinkWriter->ErrorText().isEmpty())
      FErrorText = ppSinkWriter->ErrorText();
    else
      FErrorText = QStringLiteral("Error 0x%1").arg(uint32_t(AResult), 8, 16, QLatin1Char('0'));
  }
  return AResult;
}

HRESULT TMFEncoder::CheckParams() {
  // Checked for audio-only encodes too, because the audio chunk size and FrameTime both divide by
  // this rate. It has to come before the audio check below, which divides by it as well.
  if (FVideoFramePS < 1 || FVideoFramePS > 1000) return SetError(E_INVALIDARG, QStringLiteral("Invalid frame rate"));
  if (FVideo && (FWidth > kMaxSide || FHeight > kMaxSide))
    return SetError(E_INVALIDARG, QStringLiteral("The picture is too large"));
  // Within these limits a chunk holds at least 8000 / 1000 = 8 sample frames.
  if (FAudio && (FAudioFramePS < 8000 || FAudioFramePS > 192000 || FAudioFramePS / FVideoFramePS < 1))
    return SetError(E_INVALIDARG, QStringLiteral("Invalid audio rate"));
  return S_OK;
}

// Computes the start of frame AFrames from its number, so rounding never accumulates. At 30 frames
// per second frames 1, 2 and 3 start at 333333, 666667 and 1000000, whereas adding up 333333 would
// give 999999 for the third.
int64_t TMFEncoder::FrameTime(int64_t AFrames) const {
  return RoundEven((long double)AFrames * 10000000.0L / FVideoFramePS);
}

HRESULT TMFEncoder::CreateVideoOutputType(TMFMediaType& AType) {
  uint32_t bitrate = 1000000;
  // Any quality other than 0 gives a fixed 10 Mbit/s; 0 chooses by height. The limits are
  // exclusive: a height of 1080 is not above 1080, so it gets 8000000, and 360 or less keeps
  // 1000000.
  if (FQuality != 0)
    bitrate = 10000000;
  else if (FHeight > 1440)
    bitrate = 35000000;
  else if (FHeight > 1080)
    bitrate = 16000000;
  else if (FHeight > 720)
    bitrate = 8000000;
  else if (FHeight > 480)
    bitrate = 5000000;
  else if (FHeight > 360)
    bitrate = 2500000;
  AType.Clear();
  AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  AType.SetGUID(MF_MT_SUBTYPE, FOutputGuid);
  AType.SetUINT32(MF_MT_AVG_BITRATE, bitrate);
  AType.SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
  SetAttributeSize(AType, MF_MT_FRAME_SIZE, FWidth, FHeight);
  SetAttributeRatio(AType, MF_MT_FRAME_RATE, FVideoFramePS, 1);
  return SetAttributeRatio(AType, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
}

HRESULT TMFEncoder::CreateVideoInputType(TMFMediaType& AType) {
  AType.Clear();
  AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  AType.SetGUID(MF_MT_SUBTYPE, FInputGuid);
  AType.SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
  AType.SetUINT32(MF_MT_AVG_BITRATE, RawBufferSizeInput);
  SetAttributeSize(AType, MF_MT_FRAME_SIZE, FWidth, FHeight);
  SetAttributeRatio(AType, MF_MT_FRAME_RATE, FVideoFramePS, 1);
  return SetAttributeRatio(AType, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
}

// With false, BuildVideoStream passes nullptr instead of the attributes; an override has to return
// true for what it fills in to reach the writer.
bool TMFEncoder::CreateEncodingParameters(TMFAttributes&) { return false; }

void TMFEncoder::CopyFrameToBuffer(const uint8_t* ASource, uint8_t* ADestination) {
  // The writer takes 32-bit pictures bottom-up.
  const int32_t row = FWidth * 4;
  // Starts at the source's last row and steps backwards, so row FHeight - 1 lands first in the
  // destination. A descendant that wants another row order overrides this method along with its
  // input type.
  MFCopyImage(ADestination, row, ASource + ptrdiff_t(FHeight - 1) * row, -row, uint32_t(row), uint32_t(FHeight));
}

HRESULT TMFEncoder::CreateAudioOutputType(TMFMediaType& AType) {
  AType.Clear();
  AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  AType.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
  AType.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32_t(FAudioFramePS));
  AType.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
  AType.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
  AType.SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, uint32_t(FAudioBytesPS));
  return AType.SetUINT32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0x29);
}

HRESULT TMFEncoder::CreateAudioInputType(TMFMediaType& AType) {
  AType.Clear();
  AType.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  AType.SetUINT32(MF_MT_AUDIO_PREFER_WAVEFORMATEX, 1);
  AType.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
  AType.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, uint32_t(FAudioFramePS));
  AType.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
  // Two channels of 2 bytes each make 4 bytes per sample frame, so 44100 Hz gives 176400 bytes per
  // second. The Add methods for audio use the same factor of 4 for their lengths.
  AType.SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 4);
  AType.SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, uint32_t(FAudioFramePS) * 4);
  AType.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
  AType.SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);
  return AType.SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, 1);
}

// Shared by TestEncode and StartEncode. AddStream must come first, since it supplies the
// VideoStreamIndex that SetInputMediaType needs. The first failure skips the remaining writer
// calls.
HRESULT TMFEncoder::BuildVideoStream(const TMFAttributes*) {
  TMFMediaType output, input;
  TMFAttributes parameters;
  HRESULT hr = CreateVideoOutputType(output);
  if (SUCCEEDED(hr)) hr = ppSinkWriter->AddStream(output, VideoStreamIndex);
  if (SUCCEEDED(hr)) hr = CreateVideoInputType(input);
  const bool hasParameters = CreateEncodingParameters(parameters);
  if (SUCCEEDED(hr)) hr = ppSinkWriter->SetInputMediaType(VideoStreamIndex, input, hasParameters ? &parameters : nullptr);
  return hr;
}

HRESULT TMFEncoder::TestEncode() {
  FErrorText.clear();
  HRESULT hr = CheckParams();
  if (FAILED(hr)) return hr;
  TMFAttributes attributes;
  if (UseHardware) attributes.SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1);
  // A writer of its own; the encode in progress, if any, keeps its writer.
  std::unique_ptr<TMFSinkWriter> saved = std::move(ppSinkWriter);
  // Building the test stream overwrites VideoStreamIndex, which an encode in progress still needs
  // for its own writer.
  const uint32_t savedIndex = VideoStreamIndex;
  hr = MFCreateSinkWriterFromURL(OutputFileName(), UseHardware ? &attributes : nullptr, ppSinkWriter);
  if (SUCCEEDED(hr)) hr = BuildVideoStream(UseHardware ? &attributes : nullptr);
  // Has to run before the saved writer is put back, because SetError may take its text from the
  // writer that failed.
  SetError(hr);
  // Releasing the writer removes its scratch file; the target name was never written.
  ppSinkWriter = std::move(saved);
  VideoStreamIndex = savedIndex;
  return hr;
}

HRESULT TMFEncoder::StartEncode() {
  // Stays false until writing has begun, so after any early return the Add methods answer S_FALSE.
  IsValid = false;
  FErrorText.clear();
  // Starting again drops a writer left from an earlier encode without finalizing it.
  ppSinkWriter.reset();
  HRESULT hr = CheckParams();
  if (FAILED(hr)) return hr;
  TMFAttributes attributes;
  if (UseHardware) attributes.SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1);
  if (UseFragments) attributes.SetUINT32(MF_SINK_WRITER_FRAGMENTED, 1);
  hr = MFCreateSinkWriterFromURL(OutputFileName(), attributes.Count() ? &attributes : nullptr, ppSinkWriter);
  if (FAILED(hr)) {
    // The text given here takes precedence over the writer's own, so the message names the path.
    SetError(hr, QStringLiteral("Cannot write %1").arg(OutputFileName()));
    ppSinkWriter.reset();
    return hr;
  }
  if (FVideo) {
    hr = BuildVideoStream(UseHardware ? &attributes : nullptr);
    // Hook for descendants: the writer has accepted the video input type, but the audio stream
    // does not exist yet and writing has not begun.
    if (SUCCEEDED(hr)) AfterSetInputType();
  }
  if (FAudio && SUCCEEDED(hr)) {
    TMFMediaType output, input;
    hr = CreateAudioOutputType(output);
    if (SUCCEEDED(hr)) hr = ppSinkWriter->AddStream(output, AudioStreamIndex);
    if (SUCCEEDED(hr)) hr = CreateAudioInputType(input);
    if (SUCCEEDED(hr)) hr = ppSinkWriter->SetInputMediaType(AudioStreamIndex, input, nullptr);
  }
  if (SUCCEEDED(hr)) {
    FSampleVideoStart = 0;
    FSampleVideoDuration = FrameTime(1);
    FSampleAudioStart = 0;
    // Whole sample frames per video frame: 44100 / 30 = 1470, but 22050 / 60 = 367 with the half
    // dropped. The audio duration is computed from this chunk, not from the video frame, so that
    // it matches what AddAudioFrame writes.
    const int chunk = FAudioFramePS / FVideoFramePS;
    FSampleAudioDuration = FAudio ? RoundEven((long double)chunk * 10000000.0L / FAudioFramePS) : FSampleVideoDuration;
    FVideoGap = false;
    FPictureWritten = false;
    FLastVideoSample = 0;
    FRepeatPending = -1;
    FNrVideoFrames = 0;
    FNrAudioFrames = 0;
    FNrAudioSamples = 0;
    first = true;
    try {
      // Only a changes-only stream compares pictures, so other encodes do without this copy.
      lastdata.assign(UseVFR && FVideo ? RawBufferSizeRGB32 : 0, 0);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    FSampleBuffer.Free();
    // Made once here and refilled for each frame by WriteVideoSample or, where the writer offers
    // no picture of its own, by AddVideoPlanes.
    if (FVideo && !FSampleBuffer.Allocate(RawBufferSizeInput, true)) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) hr = ppSinkWriter->BeginWriting();
  // Only S_OK opens the encode; with any other result the writer is dropped below.
  IsValid = hr == S_OK;
  if (!IsValid) {
    // Called before the writer is released, as its error text may be needed.
    SetError(hr);
    ppSinkWriter.reset();  // removes the unfinished file
  }
  return hr;
}

// Brings a BGRA picture into the input layout through the virtual CopyFrameToBuffer, then leaves
// stamping and counting to WriteVideoOnGrid. AData must hold a full picture.
HRESULT TMFEncoder::WriteVideoSample(const uint8_t* AData) {
  CopyFrameToBuffer(AData, FSampleBuffer.Data());
  TMFSample sample;
  sample.Data = FSampleBuffer.Data();
  sample.Length = RawBufferSizeInput;
  return WriteVideoOnGrid(sample);
}

HRESULT TMFEncoder::WriteVideoOnGrid(TMFSample& ASample) {
  ASample.Time = FSampleVideoStart;
  ASample.Duration = FSampleVideoDuration;
  // Marks the first picture written after skipped frames; a sample at time 0 has nothing before it
  // to break from.
  ASample.Discontinuity = FSampleVideoStart != 0 && FVideoGap;
  const HRESULT hr = ppSinkWriter->WriteSample(VideoStreamIndex, ASample);
  FLastVideoSample = FSampleVideoStart;
  // The frame counts even if the write failed, so the following ones keep their places in time.
  ++FNrVideoFrames;
  FSampleVideoStart = FrameTime(FNrVideoFrames);
  FVideoGap = false;
  // After a failed write there is no picture to repeat, and RepeatVideoFrame falls back to
  // SkippedFrame.
  FPictureWritten = SUCCEEDED(hr);
  // A held-back repeat is no longer owed: the previous sample simply lasts until this one.
  FRepeatPending = -1;
  return SetError(hr);
}

// Sends no pixels, only the Again mark and a time. The frame counter stays as it is, because
// RepeatVideoFrame already counted this frame when it held it back.
HRESULT TMFEncoder::WriteAgainAt(int64_t ATime) {
  TMFSample sample;
  sample.Again = true;
  sample.Time = ATime;
  sample.Duration = FSampleVideoDuration;
  const HRESULT hr = ppSinkWriter->WriteSample(VideoStreamIndex, sample);
  FLastVideoSample = ATime;
  FRepeatPending = -1;
  return SetError(hr);
}

HRESULT TMFEncoder::RepeatVideoFrame() {
  if (!IsValid || !ppSinkWriter) return S_FALSE;
  if (!FVideo) return MF_E_INVALIDREQUEST;
  // A changes-only stream skips it anyway; without a picture there is nothing to repeat.
  if (UseVFR || !FPictureWritten) return SkippedFrame();
  // Encoding the same picture again costs the encoder nearly a whole analysis of the frame.
  if (FSampleVideoStart - FLastVideoSample < int64_t(kRepeatWriteMs) * 10000) {
    // Remembers only the latest held-back frame. At 30 frames per second, after a picture at 0,
    // the repeats at 333333 and 666667 are held back; the one at 1000000 has reached the 100 ms
    // limit and is written. At 10 frames per second or fewer no repeat is held back.
    FRepeatPending = FSampleVideoStart;
    ++FNrVideoFrames;
    FSampleVideoStart = FrameTime(FNrVideoFrames);
    return S_OK;
  }
  TMFSample sample;
  sample.Again = true;
  return WriteVideoOnGrid(sample);
}

// Moves the clock on by one frame without a sample. A changes-only stream also gets a tick at the
// skipped time; in both cases the next written picture is flagged as following a gap.
HRESULT TMFEncoder::SkippedFrame() {
  HRESULT hr = S_OK;
  if (UseVFR) hr = ppSinkWriter->SendStreamTick(VideoStreamIndex, FSampleVideoStart);
  ++FNrVideoFrames;
  FSampleVideoStart = FrameTime(FNrVideoFrames);
  FVideoGap = true;
  return SetError(hr);
}

HRESULT TMFEncoder::AddVideoFrame(const uint8_t* PVideoDataRGB) {
  if (!IsValid || !ppSinkWriter) return S_FALSE;
  if (!FVideo) return MF_E_INVALIDREQUEST;
  if (!PVideoDataRGB) return SkippedFrame();
  if (!UseVFR) return WriteVideoSample(PVideoDataRGB);
  // The first picture is written without a comparison: lastdata starts as zeros, so a picture of
  // zero bytes would otherwise count as unchanged. Null frames before it leave this flag set.
  if (first) {
    const HRESULT hr = WriteVideoSample(PVideoDataRGB);
    std::memcpy(lastdata.data(), PVideoDataRGB, RawBufferSizeRGB32);
    first = false;
    return hr;
  }
  // Compares all four bytes of each pixel, so a change in the fourth byte alone also makes a new
  // picture.
  if (std::memcmp(PVideoDataRGB, lastdata.data(), RawBufferSizeRGB32) == 0) return SkippedFrame();
  const HRESULT hr = WriteVideoSample(PVideoDataRGB);
  // Kept for the next comparison and for StopEncode, which writes it once more.
  std::memcpy(lastdata.data(), PVideoDataRGB, RawBufferSizeRGB32);
  return hr;
}

HRESULT TMFEncoder::AddVideoFrameParts(const uint8_t* ABase, const uint8_t* APart, int AX, int AY, int AW, int AH) {
  if (!IsValid || !ppSinkWriter) return S_FALSE;
  if (!FVideo) return MF_E_INVALIDREQUEST;
  if (!ABase || !APart) return E_POINTER;
  // The row copies below rely on this check. An empty rectangle passes and leaves ABase as it is.
  if (!PartInside(AX, AY, AW, AH)) return E_INVALIDARG;
  try {
    FPartsBuffer.resize(RawBufferSizeRGB32);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The base goes in first and the rectangle over it. Both sources are full-size pictures with the
  // same offsets: at width 1920, AX 10 and AY 2 start at byte 2 x 7680 + 40 = 15400.
  std::memcpy(FPartsBuffer.data(), ABase, RawBufferSizeRGB32);
  const size_t row = size_t(FWidth) * 4;
  for (int y = AY; y < AY + AH; ++y)
    std::memcpy(FPartsBuffer.data() + y * row + size_t(AX) * 4, APart + y * row + size_t(AX) * 4, size_t(AW) * 4);
  // Goes through AddVideoFrame so that a changes-only stream compares the combined picture.
  return AddVideoFrame(FPartsBuffer.data());
}

HRESULT TMFEncoder::AddVideoPlanes(const uint8_t* const APlanes[3], const int AStrides[3]) {
  if (!IsValid || !ppSinkWriter) return S_FALSE;
  if (!FVideo || !TakesPlanes()) return MF_E_INVALIDREQUEST;
  if (!APlanes[0] || !APlanes[1] || !APlanes[2]) return E_POINTER;
  const size_t w = size_t(FWidth), h = size_t(FHeight), cw = w / 2, ch = h / 2;
  // Straight into the writer's own picture where it offers one: one copy instead of two.
  uint8_t* target[3] = {};
  int pitch[3] = {};
  TMFSample sample;
  if (ppSinkWriter->PicturePlanes(VideoStreamIndex, target, pitch)) {
    sample.Prepared = true;
  } else {
    // The three planes lie one after another: 1920 x 1080 needs 2073600 + 2 x 518400 = 3110400
    // bytes. The buffer was sized from RawBufferSizeInput, so this makes sure they fit before
    // anything is copied.
    if (FSampleBuffer.Size() < w * h + 2 * cw * ch) return E_UNEXPECTED;
    target[0] = FSampleBuffer.Data();
    target[1] = target[0] + w * h;
    target[2] = target[1] + cw * ch;
    pitch[0] = int(w);
    pitch[1] = pitch[2] = int(cw);
    sample.Data = FSampleBuffer.Data();
    sample.Length = RawBufferSizeInput;
  }
  // Copied row by row, since the source strides and the target pitches may differ and only the
  // visible width should move.
  for (size_t r = 0; r < h; ++r)
    std::memcpy(target[0] + ptrdiff_t(r) * pitch[0], APlanes[0] + ptrdiff_t(r) * AStrides[0], w);
  for (size_t r = 0; r < ch; ++r) {
    std::memcpy(target[1] + ptrdiff_t(r) * pitch[1], APlanes[1] + ptrdiff_t(r) * AStrides[1], cw);
    std::memcpy(target[2] + ptrdiff_t(r) * pitch[2], APlanes[2] + ptrdiff_t(r) * AStrides[2], cw);
  }
  return WriteVideoOnGrid(sample);
}

// PAudioData must hold one full chunk of 4 bytes per sample frame, for example 1470 x 4 = 5880
// bytes at 44100 Hz and 30 frames per second.
HRESULT TMFEncoder::AddAudioFrame(const uint8_t* PAudioData) {
  if (!IsValid || !ppSinkWriter) return S_FALSE;
  if (!FAudio) return MF_E_INVALIDREQUEST;
  if (!PAudioData) return E_POINTER;
  const int chunk = FAudioFramePS / FVideoFramePS;
  TMFSample sample;
  sample.Data = PAudioData;
  sample.Length = uint32_t(chunk) * 4;
  sample.Time = FSampleAudioStart;
  sample.Duration = FSampleAudioDuration;
  const HRESULT hr = ppSinkWriter->WriteSample(AudioStreamIndex, sample);
  ++FNrAudioFrames;
  FNrAudioSamples += chunk;
  // Stamped by the samples written, so that rates that are no multiple of the frame rate do not drift.
  FSampleAudioStart = RoundEven((long double)FNrAudioFrames * chunk * 10000000.0L / FAudioFramePS);
  return SetError(hr);
}

HRESULT TMFEncoder::AddAudioSamples(const uint8_t* PAudioData, int ACount) {
  if (!IsValid || !ppSinkWriter) return S_FALSE;
  if (!FAudio) return MF_E_INVALIDREQUEST;
  if (!PAudioData) return E_POINTER;
  // At most one second per call.
  if (ACount < 1 || ACount > FAudioFramePS) return E_INVALIDARG;
  TMFSample sample;
  sample.Data = PAudioData;
  sample.Length = uint32_t(ACount) * 4;
  sample.Time = RoundEven((long double)FNrAudioSamples * 10000000.0L / FAudioFramePS);
  FNrAudioSamples += ACount;
  // The difference of two rounded times, so each sample ends exactly where the next begins. Two
  // calls of 1000 at 44100 Hz start at 0 and 226757 and last 226757 and 226758.
  sample.Duration = RoundEven((long double)FNrAudioSamples * 10000000.0L / FAudioFramePS) - sample.Time;
  const HRESULT hr = ppSinkWriter->WriteSample(AudioStreamIndex, sample);
  ++FNrAudioFrames;
  FSampleAudioStart = RoundEven((long double)FNrAudioSamples * 10000000.0L / FAudioFramePS);
  return SetError(hr);
}

HRESULT TMFEncoder::StopEncode() {
  if (!ppSinkWriter) return S_FALSE;
  // The encode is not valid, so the writer is released without Finalize.
  if (!IsValid) {
    ppSinkWriter.reset();
    return S_FALSE;
  }
  // At most one of the two closing writes below applies: with UseVFR set, RepeatVideoFrame skips
  // the frame and never leaves a repeat pending.
  HRESULT hr = S_OK;
  // The last picture once more, so that a trailing run of unchanged frames keeps its length; nothing
  // when no picture was ever written.
  if (UseVFR && FVideo && !first) hr = WriteVideoSample(lastdata.data());
  // A run of repeats at the end lasts until its last frame.
  if (FRepeatPending >= 0 && FPictureWritten) hr = WriteAgainAt(FRepeatPending);
  // Finalize runs even if the closing write failed, but that earlier failure is the one returned.
  const HRESULT finalized = ppSinkWriter->Finalize();
  if (SUCCEEDED(hr)) hr = finalized;
  SetError(hr);
  // IsValid stays true here; it is the empty ppSinkWriter that makes later Add calls return
  // S_FALSE and the size queries return 0.
  ppSinkWriter.reset();
  lastdata.clear();
  lastdata.shrink_to_fit();
  FSampleBuffer.Free();
  FPartsBuffer = {};
  return hr;
}

// Returns 0 without a writer, without video or when the query fails, so the size has to be read
// before StopEncode releases the writer.
uint64_t TMFEncoder::GetVideoCompressedSize() {
  TMFSinkWriterStatistics s;
  if (!ppSinkWriter || !FVideo || FAILED(ppSinkWriter->GetStatistics(VideoStreamIndex, s))) return 0;
  return s.qwByteCountProcessed;
}

uint64_t TMFEncoder::GetAudioCompressedSize() {
  TMFSinkWriterStatistics s;
  if (!ppSinkWriter || !FAudio || FAILED(ppSinkWriter->GetStatistics(AudioStreamIndex, s))) return 0;
  return s.qwByteCountProcessed;
}

uint64_t TMFEncoder::GetNumVideoSamplesToEncode() {
  TMFSinkWriterStatistics s;
  if (!ppSinkWriter || !FVideo || FAILED(ppSinkWriter->GetStatistics(VideoStreamIndex, s))) return 0;
  // The backlog: samples the writer has received but not yet encoded.
  return s.qwNumSamplesReceived - s.qwNumSamplesEncoded;
}

uint64_t TMFEncoder::GetNumAudioSamplesToEncode() {
  TMFSinkWriterStatistics s;
  if (!ppSinkWriter || !FAudio || FAILED(ppSinkWriter->GetStatistics(AudioStreamIndex, s))) return 0;
  return s.qwNumSamplesReceived - s.qwNumSamplesEncoded;
}

// Without a writer or video only cb is set and the other fields keep what the caller had in them.
void TMFEncoder::GetVideoStatistics(TMFSinkWriterStatistics& AStatistics) {
  AStatistics.cb = sizeof(TMFSinkWriterStatistics);
  if (ppSinkWriter && FVideo) ppSinkWriter->GetStatistics(VideoStreamIndex, AStatistics);
}
