/*
 * Converts blocks of 16-bit audio to another rate and channel count, or changes their tempo while
 * keeping the pitch. SetParams must come first, as it starts a new stream and clears what the last
 * one left. Resample then goes through the library converter, or through a simple linear one if
 * that could not be opened, and Flush fetches the remainder. The tempo path has its own buffers
 * and ends with a call of zero frames. ChangeWavSpeed runs either path over a whole WAV file.
 */
#include "media/UMFAudioResampler.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "foundation/UKMath.h"
#include "media/UAudioReader.h"
#include "platform/audio/AudioConverter.h"

namespace {

constexpr int kSegment = 3088;   // output frames per segment of the tempo changer
constexpr int kOverlap = 512;    // cross-faded frames at the start of a segment
constexpr int kMinRequest = 3600;  // input frames a segment needs at least (segment + overlap saved)

// Copies at most ALimit frames of AOut to the caller's buffer.
void CopyOut(const std::vector<int16_t>& AOut, uint32_t AChannels, uint32_t ALimit, int16_t* ADest, uint32_t& AFrames) {
  // Zero channels give zero frames instead of a division by zero. With a null ADest nothing is
  // copied, but AFrames still gets the count.
  AFrames = AChannels ? uint32_t(std::min<size_t>(AOut.size() / AChannels, ALimit)) : 0;
  if (ADest && AFrames) std::memcpy(ADest, AOut.data(), size_t(AFrames) * AChannels * sizeof(int16_t));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TMFAudioResampler::TSampleQueue::Create(size_t ACapacity) {
  FCapacity = ACapacity;
  FData.clear();
  FData.reserve(ACapacity);
  FHead = 0;
}

size_t TMFAudioResampler::TSampleQueue::Write(const int16_t* AValues, size_t ACount) {
  // Values already consumed are erased only when the new ones would not fit behind them, which
  // saves a move on most writes. With a capacity of 1000, 900 stored and 300 of these consumed, a
  // write of 500 first moves the 600 unread values to the front, then accepts 400.
  if (FHead > 0 && FData.size() + ACount > FCapacity) {
    FData.erase(FData.begin(), FData.begin() + ptrdiff_t(FHead));
    FHead = 0;
  }
  // Only what fits is taken, and the caller must offer the rest again. The inner min keeps the
  // unsigned subtraction from wrapping.
  const size_t n = std::min(ACount, FCapacity - std::min(FCapacity, Size()));
  FData.insert(FData.end(), AValues, AValues + n);
  return n;
}

void TMFAudioResampler::TSampleQueue::Drop(size_t ACount) {
  FHead += std::min(ACount, Size());
  // An emptied queue starts again at the front, so the next write has nothing to move.
  if (FHead == FData.size()) Clear();
}

void TMFAudioResampler::TSampleQueue::Clear() {
  FData.clear();
  FHead = 0;
}

// ---------------------------------------------------------------------------------------------

TMFAudioResampler::TMFAudioResampler() = default;
TMFAudioResampler::~TMFAudioResampler() = default;

bool TMFAudioResampler::Valid() const {
  return FSamplesPerSecSource > 0 && FSamplesPerSecDest > 0 && FNumChannelsSource > 0 && FNumChannelsDest > 0;
}

void TMFAudioResampler::SetParams(uint32_t ASourceSPS, uint32_t ADestSPS, uint16_t ASourceNumChannels,
                                  uint16_t ADestNumChannels, int ATempo) {
  FSamplesPerSecSource = ASourceSPS;
  FSamplesPerSecDest = ADestSPS;
  FNumChannelsSource = ASourceNumChannels;
  FNumChannelsDest = ADestNumChannels;
  fTempo = ATempo;
  // No valid tempo is 0, so the first ProcessTempo call works out the input a segment needs.
  fTempoPrev = 0;
  // Source frames per output frame: 44,100 to 22,050 gives 2, the step of the linear converter.
  samplesneeded = ADestSPS ? double(ASourceSPS) / double(ADestSPS) : 0.0;
  samplesLeft = 0;
  prevL = prevR = 0;
  // Five seconds of 44,100 Hz stereo each, zeroed: the first segment fades in from silence.
  constexpr size_t kTempoValues = 882000 / sizeof(int16_t);
  fTempoMidBuffer.assign(kTempoValues, 0);
  fTempoInputBuffer.assign(kTempoValues, 0);
  fTempoOutputBuffer.assign(kTempoValues, 0);
  fTempoInbuffSamples = 0;
  fTempoOutbuffSamples = 0;
  fTempoOutputBufferPtr = 0;
  InitResamplerMFT();
}

void TMFAudioResampler::InitResamplerMFT() {
  // The old converter goes first, so after an early return below presampler is null and Resample
  // takes the linear path.
  presampler.reset();
  BufferIn.Clear();
  NrSamplesIn = NRSampleOut = 0;
  if (!Valid()) return;
  auto r = std::make_unique<TAudioConverter>();
  if (FAILED(r->Open(sfS16, false, FNumChannelsSource, int(FSamplesPerSecSource), FNumChannelsDest,
                     int(FSamplesPerSecDest), AUDIO_RESAMPLER_HALF_FILTER_LENGTH)))
    return;  // the linear converter takes over
  presampler = std::move(r);
  FSampleAudioStart = 0;
  FSampleAudioDuration = 333333;  // a thirtieth of a second
  // The queue holds one second of source values, thirty times the chunk that FeedResamplerMFT
  // takes.
  BufferIn.Create(size_t(FSamplesPerSecSource) * FNumChannelsSource);
}

bool TMFAudioResampler::FeedResamplerMFT(bool AFlush, std::vector<int16_t>& AOut) {
  // A chunk is a thirtieth of a second: 1470 frames, or 2940 values, for 44,100 Hz stereo. The max
  // keeps it at one frame or more for rates below 30.
  const size_t chunk = size_t(std::max<uint32_t>(FSamplesPerSecSource / 30, 1)) * FNumChannelsSource;
  const size_t waiting = BufferIn.Size() - BufferIn.Size() % FNumChannelsSource;
  // Without AFlush only a full chunk is converted; with it, whatever whole frames remain. False
  // ends the callers' loops.
  if (waiting < chunk && (!AFlush || waiting == 0)) return false;
  const size_t values = std::min(waiting, chunk);
  const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(BufferIn.Data())};
  const size_t before = AOut.size();
  const bool ok = SUCCEEDED(presampler->Convert(planes, int(values / FNumChannelsSource), AOut));
  // The converter reads straight from the queue's memory, so the values may be dropped only after
  // Convert. They go even if it failed, so the same chunk is not tried twice.
  BufferIn.Drop(values);
  NrSamplesIn += int64_t(values / FNumChannelsSource);
  NRSampleOut += int64_t((AOut.size() - before) / FNumChannelsDest);
  FSampleAudioStart += FSampleAudioDuration;
  return ok;
}

void TMFAudioResampler::ResampleMFT(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, std::vector<int16_t>& AOut) {
  if (!presampler || !pBufferAudio) return;
  // Every whole chunk waiting is converted, so no input is dropped however large the block.
  size_t left = size_t(nNumFramesToRead) * FNumChannelsSource;
  // Filling and emptying take turns, so a block may be larger than the queue. From an empty queue,
  // 100,000 frames at 44,100 Hz stereo go in as 44,100, 44,100 and 11,800; the last part gives
  // eight chunks, and 40 frames wait for the next call or Flush.
  while (left > 0) {
    const size_t n = BufferIn.Write(pBufferAudio, left);
    pBufferAudio += n;
    left -= n;
    while (FeedResamplerMFT(false, AOut)) {
    }
    if (n == 0 && left > 0) break;  // cannot happen: a whole second always holds a chunk
  }
}

void TMFAudioResampler::ResampleLinear(uint32_t nNumFramesToRead, const int16_t* pBufferAudio,
                                       std::vector<int16_t>& AOut) {
  if (!Valid() || !pBufferAudio) return;
  const int channels = FNumChannelsSource;
  const double r = samplesneeded;
  double s = samplesLeft;
  for (uint32_t i = 0; i < nNumFramesToRead; ++i) {
    const int16_t* frame = pBufferAudio + size_t(i) * channels;
    int16_t curL, curR;
    if (channels == 1) {
      curL = curR = frame[0];
    } else if (channels == 2) {
      curL = frame[0];
      curR = frame[1];
    } else {
      // More than two channels are reduced to one average, which goes to both sides.
      int32_t sum = 0;
      for (int c = 0; c < channels; ++c) sum += Div(int32_t(frame[c]), channels);
      curL = curR = int16_t(sum);
    }
    if (r >= 1.0) {
      // Here s is the place of the next output frame relative to the current input frame, and
      // between -1 and 0 it lies between the previous frame and this one. With r = 1.5, input
      // frame 0 is output as it is, frame 1 gives nothing, and at frame 2 s is -0.5, so the output
      // is the mean of frames 1 and 2. As r is at least 1, one output per input frame is enough.
      if (s <= 0) {
        AOut.push_back(int16_t(Round(-prevL * s + curL * (s + 1))));
        AOut.push_back(int16_t(Round(-prevR * s + curR * (s + 1))));
        s += r;
      }
      prevL = curL;
      prevR = curR;
      s -= 1;
    } else {
      // When the rate goes up, frames are repeated, not interpolated: with r = 0.5 each input
      // frame is written twice.
      while (s < 1) {
        AOut.push_back(curL);
        AOut.push_back(curR);
        s += r;
      }
      s -= 1;
    }
  }
  // The position and the previous frame outlive the call, so a stream cut into blocks gives the
  // same output as one long block.
  samplesLeft = s;
}

void TMFAudioResampler::Resample(uint32_t nNumFramesToRead, const int16_t* pBufferAudio, std::vector<int16_t>& AOut) {
  // Zero frames do not end the stream here, unlike in ResamplePreservePitch; Flush does that.
  if (nNumFramesToRead == 0) return;
  if (presampler)
    ResampleMFT(nNumFramesToRead, pBufferAudio, AOut);
  else
    ResampleLinear(nNumFramesToRead, pBufferAudio, AOut);
}

void TMFAudioResampler::Flush(std::vector<int16_t>& AOut) {
  // The linear converter holds no frames back, so it has nothing to flush.
  if (!presampler) return;
  while (FeedResamplerMFT(true, AOut)) {
  }
  const size_t before = AOut.size();
  // Drain must come after the queue is empty, because it ends the converter's stream and returns
  // what its filter still holds.
  presampler->Drain(AOut);
  NRSampleOut += int64_t((AOut.size() - before) / FNumChannelsDest);
}

void TMFAudioResampler::ProcessTempo(const int16_t* AInput, uint32_t AFrames, std::vector<int16_t>& AOut) {
  // 1. The input joins what waits.
  const size_t inbuff = size_t(fTempoInbuffSamples) + AFrames;
  if (fTempoInputBuffer.size() < inbuff * 2) fTempoInputBuffer.resize(inbuff * 2);
  std::memcpy(fTempoInputBuffer.data() + size_t(fTempoInbuffSamples) * 2, AInput, size_t(AFrames) * 2 * sizeof(int16_t));
  fTempoInbuffSamples = int32_t(inbuff);
  // 2. A changed tempo changes how much input one segment takes.
  if (fTempo != fTempoPrev) {
    // The tempo is in thousandths. At 2000 a segment needs 6176 input frames; at 1000 the product
    // is 3088, and the minimum of 3600 applies because the segment and the overlap after it are
    // both read.
    fTempoSampleReq = int32_t(std::max<int64_t>(int64_t(fTempo) * kSegment / 1000, kMinRequest));
    fTempoPrev = fTempo;
  }
  // 3. Segments while enough input waits (one per call at the block sizes the speed change uses;
  //    larger blocks would otherwise pile up without end).
  while (fTempoInbuffSamples >= fTempoSampleReq) {
    int16_t* out = fTempoOutputBuffer.data();
    // Output not yet fetched moves to the front, so the new segment can follow it without a gap.
    std::memmove(out, out + fTempoOutputBufferPtr, size_t(fTempoOutbuffSamples) * 2 * sizeof(int16_t));
    fTempoOutputBufferPtr = 0;
    const size_t needed = (size_t(fTempoOutbuffSamples) + kSegment) * 2;
    if (fTempoOutputBuffer.size() < needed) fTempoOutputBuffer.resize(needed);
    // The pointer is taken again because resize may have moved the buffer.
    out = fTempoOutputBuffer.data() + size_t(fTempoOutbuffSamples) * 2;
    const int16_t* in = fTempoInputBuffer.data();
    const int16_t* mid = fTempoMidBuffer.data();
    for (int j = 0; j < kOverlap; ++j)
      for (int c = 0; c < 2; ++c)
        out[j * 2 + c] = int16_t((j * int32_t(in[j * 2 + c]) + int32_t(mid[j * 2 + c]) * (kOverlap - j)) / kOverlap);
    std::memcpy(out + kOverlap * 2, in + kOverlap * 2, size_t(kSegment - kOverlap) * 2 * sizeof(int16_t));
    fTempoOutbuffSamples += kSegment;
    // These 512 frames would have followed the segment without a cut, so the next segment fades
    // from them and the join is smooth. They must be saved before the input is moved below.
    std::memcpy(fTempoMidBuffer.data(), in + kSegment * 2, size_t(kOverlap) * 2 * sizeof(int16_t));
    // The input advances by the tempo's share while the output grows by 3088 frames: 6176 at tempo
    // 2000 halves the length, 1544 at 500 doubles it. The result is never above fTempoSampleReq,
    // so the count of waiting frames cannot go negative.
    const int64_t m = (int64_t(fTempo) * 6176 / 2000) & ~int64_t(1);
    std::memmove(fTempoInputBuffer.data(), in + m * 2, size_t(fTempoInbuffSamples - m) * 2 * sizeof(int16_t));
    fTempoInbuffSamples -= int32_t(m);
  }
  // 4. Output in step with the input.
  int64_t g = (int64_t(AFrames) * 1000 / fTempo) & ~int64_t(1);
  g = std::min<int64_t>(g, fTempoOutbuffSamples & ~1);
  const int16_t* from = fTempoOutputBuffer.data() + fTempoOutputBufferPtr;
  AOut.insert(AOut.end(), from, from + g * 2);
  fTempoOutputBufferPtr += int32_t(g * 2);
  fTempoOutbuffSamples -= int32_t(g);
}

void TMFAudioResampler::ResamplePreservePitch(uint32_t nNumFramesToRead, const int16_t* pBufferAudio,
                                              std::vector<int16_t>& AOut) {
  // A tempo of 0 or less has no meaning and would divide by zero.
  if (fTempo <= 0 || fTempoOutputBuffer.empty()) return;
  // Zero frames mean the end of the stream: all finished output is handed over at once. This test
  // precedes the one for a null buffer, so the closing call may pass nullptr.
  if (nNumFramesToRead == 0) {
    const int16_t* from = fTempoOutputBuffer.data() + fTempoOutputBufferPtr;
    AOut.insert(AOut.end(), from, from + size_t(fTempoOutbuffSamples) * 2);
    fTempoOutputBufferPtr += fTempoOutbuffSamples * 2;
    fTempoOutbuffSamples = 0;
    return;
  }
  if (!pBufferAudio) return;
  ProcessTempo(pBufferAudio, nNumFramesToRead, AOut);
}

// The pointer forms.

void TMFAudioResampler::Resample(uint32_t nNumFramesToRead, const int16_t* pBufferAudio,
                                 int16_t* pBufferAudioResampled, uint32_t& nNumFramesOut) {
  // FOut is scratch space shared by the pointer forms, so one object must not serve two threads at
  // once. At most one second of output is copied here, and the caller's buffer needs room for that
  // much.
  FOut.clear();
  Resample(nNumFramesToRead, pBufferAudio, FOut);
  // The linear converter writes stereo.
  CopyOut(FOut, presampler ? FNumChannelsDest : 2, std::max<uint32_t>(FSamplesPerSecDest, 1), pBufferAudioResampled,
          nNumFramesOut);
}

void TMFAudioResampler::ResampleMFT(uint32_t nNumFramesToRead, const int16_t* pBufferAudio,
                                    int16_t* pBufferAudioResampled, uint32_t& nNumFramesOut) {
  FOut.clear();
  ResampleMFT(nNumFramesToRead, pBufferAudio, FOut);
  CopyOut(FOut, FNumChannelsDest, std::max<uint32_t>(FSamplesPerSecDest, 1), pBufferAudioResampled, nNumFramesOut);
}

void TMFAudioResampler::ResampleLinear(uint32_t nNumFramesToRead, const int16_t* pBufferAudio,
                                       int16_t* pBufferAudioResampled, uint32_t& nNumFramesOut) {
  // No limit applies here, so the buffer must hold the whole result: 1000 frames from 22,050 to
  // 44,100 Hz become 2000 stereo frames.
  FOut.clear();
  ResampleLinear(nNumFramesToRead, pBufferAudio, FOut);
  CopyOut(FOut, 2, UINT32_MAX, pBufferAudioResampled, nNumFramesOut);
}

void TMFAudioResampler::ResamplePreservePitch(uint32_t nNumFramesToRead, const int16_t* pBufferAudio,
                                              int16_t* pBufferAudioResampled, uint32_t& nNumFramesOut) {
  // The buffer must also have room for the closing call of zero frames, which returns all the
  // waiting output.
  FOut.clear();
  ResamplePreservePitch(nNumFramesToRead, pBufferAudio, FOut);
  CopyOut(FOut, 2, UINT32_MAX, pBufferAudioResampled, nNumFramesOut);
}

void TMFAudioResampler::Flush(int16_t* pBufferAudioResampled, uint32_t& nNumFramesOut) {
  FOut.clear();
  Flush(FOut);
  CopyOut(FOut, FNumChannelsDest, UINT32_MAX, pBufferAudioResampled, nNumFramesOut);
}

// ---------------------------------------------------------------------------------------------

bool ChangeWavSpeed(const QString& ASourceFile, const QString& ADestFile, int64_t AOffset, int ASpeed,
                    bool APreservePitch) {
  const QFileInfo source(ASourceFile), dest(ADestFile);
  // This must be tested before the removal below, which would otherwise delete the source.
  if (source.absoluteFilePath() == dest.absoluteFilePath()) return false;
  // An old target must not pass for the result of this call.
  if (dest.exists() && !QFile::remove(ADestFile)) return false;
  // The output rate 44,100,000 / speed must be a rate.
  if (!source.exists() || ASpeed <= 0 || ASpeed > 44100000) return false;

  QFile in(ASourceFile);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // AOffset counts bytes after the header and should be a multiple of 4 to begin on a whole stereo
  // frame. A negative one counts as 0, and one past the end leaves nothing to read.
  const int64_t start = kWavHeaderSize + std::max<int64_t>(AOffset, 0);
  int64_t rest = std::max<int64_t>(in.size() - start, 0);
  if (rest > 0 && !in.seek(start)) return false;

  QFile out(ADestFile);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const TWaveFormatEx format = MixdownWaveFormat();
  // The header is written now to keep its place before the samples, and again at the end when the
  // file has its full length.
  bool ok = WriteWavHeader(format, out);

  TMFAudioResampler resampler;
  // Without pitch preservation the speed comes from the rate: 2000 gives 22,050 Hz, half as many
  // frames, which last half as long when played at 44,100 Hz.
  resampler.SetParams(44100, uint32_t(44100000 / ASpeed), 2, 2, ASpeed);
  // Blocks of ASpeed frames, at most one second.
  constexpr int64_t kBlock = 176400;
  // A frame has 4 bytes, so speed 1500 reads 6000 bytes, and the tempo changer aims at exactly
  // 1000 output frames for them without rounding. The limit of one second takes effect above speed
  // 44,100.
  const int64_t step = std::min<int64_t>(int64_t(ASpeed) * 4, kBlock);
  QByteArray block(int(kBlock), Qt::Uninitialized);
  std::vector<int16_t> converted;
  const auto write = [&out](const std::vector<int16_t>& AValues) {
    const qint64 bytes = qint64(AValues.size() * sizeof(int16_t));
    // An empty result counts as written, since a block may yield no output yet; a short write is a
    // failure.
    return bytes == 0 || out.write(reinterpret_cast<const char*>(AValues.data()), bytes) == bytes;
  };
  while (ok && rest > 0) {
    const int64_t want = std::min(step, rest);
    const qint64 got = in.read(block.data(), want);
    if (got <= 0) {
      // A source that ends early is accepted with what was read, while a negative count is a read
      // error.
      ok = got == 0;
      break;
    }
    rest -= got;
    converted.clear();
    const auto* samples = reinterpret_cast<const int16_t*>(block.constData());
    if (APreservePitch)
      resampler.ResamplePreservePitch(uint32_t(got / 4), samples, converted);
    else
      resampler.Resample(uint32_t(got / 4), samples, converted);
    ok = write(converted);
  }
  // Both paths still hold output after the last block, and it must be written before the final
  // header.
  if (ok) {
    converted.clear();
    if (APreservePitch)
      resampler.ResamplePreservePitch(0, nullptr, converted);
    else
      resampler.Flush(converted);
    ok = write(converted);
  }
  ok = ok && WriteWavHeader(format, out) && out.flush();
  out.close();
  // The error is checked after close as well, and a failed target is removed so that no partial
  // file remains.
  if (!ok || out.error() != QFileDevice::NoError) {
    QFile::remove(ADestFile);
    return false;
  }
  return true;
}
