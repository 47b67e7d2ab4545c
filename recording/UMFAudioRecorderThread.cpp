// The capture thread of the audio recorder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <iterator>

#include "foundation/UKMath.h"
#include "media/UMFAudioApi.h"
#include "media/UMFAudioResampler.h"
#include "platform/audio/AudioClient.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEndpointVolume.h"
#include "platform/SystemInfo.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UMFAudioRecorder.h"

namespace {

QString Digit(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }

// A pause in the audio that the source gives, longer than its packets ever come apart: the device
// gave nothing for that time.
constexpr double kAudioGapMs = 40;
// A source that hands on long blocks is heard from seldom, so that a delivery the server passed on
// late is not soon outvoted by the next ones: a pause must be longer than this share of its block.
constexpr double kAudioGapShare = 1.0 / 20;
// How long a source must give its audio later than its clock says, beyond the time between its
// deliveries, before that is taken as a time it gave nothing for, not as audio that reached us late:
// measured in the time the audio came in, so that a backlog read in one go after a wait is never
// taken for a gap.
constexpr double kGapSureMs = 500;
// How often a source that could not be opened is tried again.
constexpr int kReopenMs = 1000;
// After the end, how long the stream is read at most beyond the source's next delivery: the audio
// captured before it reaches the stream within what the stream can hold.
constexpr double kEndReadMaxMs = 2000;

}  // namespace

// Posts every change of the endpoint's volume and mute to the level window, and keeps the mute for
// the level meter, which shows 0 while muted.
class TRecorderVolumeCallback final : public IAudioEndpointVolumeCallback {
public:
  TRecorderVolumeCallback(QObject* AHWin, std::atomic<bool>& AMuted) : FPost(AHWin), FMuted(AMuted) {}
  HRESULT OnNotify(const AUDIO_VOLUME_NOTIFICATION_DATA& ANotify) override {
    FMuted = ANotify.bMuted;
    return FPost.OnNotify(ANotify);
  }

private:
  TMFVolumeCallback FPost;
  std::atomic<bool>& FMuted;
};

TMFAudioRecorderThread::TMFAudioRecorderThread(uint32_t ADeviceType, int ASamplesPerSecDest,
                                               TCircleBufferThread* ACircleBuffer, QObject* AHWin,
                                               const QString& AMicName, bool ARecording)
    : FDeviceType(ADeviceType),
      FMicName(AMicName),
      FSaveBuffer(ACircleBuffer),
      FSamplesPerSecDest(uint32_t(std::max(ASamplesPerSecDest, 0))),
      FRecording(ARecording),
      FRecordingBefore(ARecording),
      FHWin(AHWin) {}

TMFAudioRecorderThread::~TMFAudioRecorderThread() {
  Terminate();
  WaitFor();
}

void TMFAudioRecorderThread::SetVRBuffer(TCircleBufferThread* AValue) {
  std::lock_guard g(FVRLock);
  FVRBuffer = AValue;
}

int TMFAudioRecorderThread::Volume() {
  std::lock_guard g(FVolumeLock);
  float level = 0;
  if (!Recorder_pVolume || FAILED(Recorder_pVolume->GetMasterVolumeLevelScalar(level))) return 0;
  return int(Round(double(level) * 100));
}

void TMFAudioRecorderThread::SetVolume(int AValue) {
  std::lock_guard g(FVolumeLock);
  if (Recorder_pVolume) Recorder_pVolume->SetMasterVolumeLevelScalar(float(AValue) / 100.0f);
}

bool TMFAudioRecorderThread::Mute() {
  std::lock_guard g(FVolumeLock);
  bool mute = false;
  if (!Recorder_pVolume || FAILED(Recorder_pVolume->GetMute(mute))) return false;
  return mute;
}

void TMFAudioRecorderThread::SetMute(bool AValue) {
  {
    std::lock_guard g(FVolumeLock);
    if (Recorder_pVolume) Recorder_pVolume->SetMute(AValue);
  }
  SendStatus();
}

void TMFAudioRecorderThread::SendStatus() {
  std::lock_guard g(FVolumeLock);
  if (!Recorder_pVolume) return;
  float level = 0;
  bool mute = false;
  if (FAILED(Recorder_pVolume->GetMasterVolumeLevelScalar(level)) || FAILED(Recorder_pVolume->GetMute(mute))) return;
  FMuted = mute;
  PostAudioMessage(FHWin, WM_AUDIO_VOLUME, intptr_t(Round(double(level) * 100)), mute ? 1 : 0);
}

QString TMFAudioRecorderThread::GetStatus() const {
  QString s = Digit(Started()) + Digit(Terminated()) + Digit(Finished()) + Digit(FRecording) +
              QString::number(m_status.load());
  if (const int64_t lost = FLostMs.load()) s += QStringLiteral(" lost %1 ms").arg(lost);
  return s;
}

bool TMFAudioRecorderThread::WaitCapturing(int AMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(AMs, 0));
  for (;;) {
    const int status = m_status.load();
    if (status >= 3 && status < 6) return true;
    if (FOpenFailed || Finished() || Terminated() || std::chrono::steady_clock::now() >= deadline) return false;
    // opening a source takes a few milliseconds
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TMFAudioRecorderThread::HoldClientForTests(bool AHold) {
  if (Recorder_pAudioClient) Recorder_pAudioClient->HoldForTests(AHold);
}

uint64_t TMFAudioRecorderThread::StreamLostForTests() const {
  return Recorder_pAudioCaptureClient ? Recorder_pAudioCaptureClient->LostFrames() : 0;
}

void TMFAudioRecorderThread::CreateRecorder() {
  if (FAILED(TMMDeviceEnumerator::Create(Recorder_DeviceEnumerator))) return;
  const uint32_t flow = FDeviceType == 0 ? eRender : eCapture;
  TMMDevice device;
  const QString id = FMicName.isEmpty() ? QString() : GetAudioDeviceId(flow, FMicName);
  if (id.isEmpty() || FAILED(Recorder_DeviceEnumerator->GetDevice(flow, id, device)))
    if (FAILED(Recorder_DeviceEnumerator->GetDefaultAudioEndpoint(flow, eMultimedia, device))) return;
  if (FAILED(TAudioClient::Activate(device, Recorder_pAudioClient))) return;
  std::unique_ptr<TAudioEndpointVolume> volume;
  if (FAILED(device.ActivateEndpointVolume(volume))) return;
  {
    std::lock_guard g(FVolumeLock);
    Recorder_pVolume = std::move(volume);
  }
  Recorder_pVolumeCallback = std::make_shared<TRecorderVolumeCallback>(FHWin, FMuted);
  Recorder_pVolume->RegisterControlChangeNotify(Recorder_pVolumeCallback);
  SendStatus();
}

bool TMFAudioRecorderThread::InitializeRecorder() {
  if (!Recorder_pAudioClient) return false;
  for (int n = FFailOpens.load(); n > 0;)
    if (FFailOpens.compare_exchange_weak(n, n - 1)) return false;
  TAudioClient& client = *Recorder_pAudioClient;
  TWaveFormat format;
  if (FAILED(client.GetDevicePeriod(&hnsDefaultDevicePeriod, nullptr)) || FAILED(client.GetMixFormat(format)))
    return false;
  if (!MakePcm16Format(format) || client.IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, format) != S_OK) return false;
  const uint32_t flags = FDeviceType == 0 ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0;
  // Four seconds queue beside the stream: a capture thread a busy machine holds back for a second
  // or two still gets all of its audio (about 750 KB at 48 kHz stereo).
  constexpr int64_t kStreamBuffer = 40000000;
  if (FAILED(client.Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kStreamBuffer, 0, format))) return false;
  FNumChannelsSource = format.nChannels;
  FSamplesPerSecSource = format.nSamplesPerSec;
  uint32_t bufferFrames = 0;
  int64_t latency = 0;
  if (FAILED(client.GetCaptureClient(Recorder_pAudioCaptureClient)) || FAILED(client.GetBufferSize(bufferFrames)) ||
      FAILED(client.GetStreamLatency(latency)) || FAILED(client.Start()))
    return false;
  FBlockMs = std::max(double(latency) / 10000.0, double(hnsDefaultDevicePeriod) / 10000.0);
  pBufferAudio.assign(size_t(std::max(FSamplesPerSecSource, bufferFrames)) * FNumChannelsSource, 0);
  pBufferAudioResampled.reserve(size_t(FSamplesPerSecDest) * 2);
  return true;
}

void TMFAudioRecorderThread::CleanupRecorder() {
  if (Recorder_pVolume && Recorder_pVolumeCallback)
    Recorder_pVolume->UnregisterControlChangeNotify(Recorder_pVolumeCallback);
  Recorder_pVolumeCallback.reset();
  {
    std::lock_guard g(FVolumeLock);
    Recorder_pVolume.reset();
  }
  Recorder_pAudioCaptureClient.reset();
  Recorder_pAudioClient.reset();
  Recorder_DeviceEnumerator.reset();
  pBufferAudio = std::vector<int16_t>();
  pBufferAudioResampled = std::vector<int16_t>();
  audioresampler.reset();
}

void TMFAudioRecorderThread::WriteRings(const int16_t* AData, uint32_t AFrames) {
  if (AFrames == 0) return;
  const int bytes = int(AFrames) * 4;
  // All or nothing: a block that does not fit is dropped whole, and counted. So is audio that came
  // after the live recorder went on with silence in its place.
  if (FSaveBuffer && FSaveBuffer->Write(AData, bytes) != bytes) Lose(AFrames, FSamplesPerSecDest);
  std::lock_guard g(FVRLock);
  int skipped = 0;
  if (FVRBuffer && FVRBuffer->Write(AData, bytes, skipped) != bytes) skipped = bytes;
  Lose(uint64_t(skipped / 4), FSamplesPerSecDest);
}

void TMFAudioRecorderThread::Lose(uint64_t AFrames, uint32_t ARate) {
  if (AFrames == 0 || ARate == 0) return;
  FLostSeconds += double(AFrames) / double(ARate);
  FLostMs = int64_t(std::ceil(FLostSeconds * 1000.0 - 1e-6));  // (what adds up to whole ms stays whole)
}

void TMFAudioRecorderThread::FlushResampler() {
  if (!audioresampler || !FResamplerHolds) return;
  FResamplerHolds = false;
  pBufferAudioResampled.clear();
  audioresampler->Flush(pBufferAudioResampled);
  WriteRings(pBufferAudioResampled.data(), uint32_t(pBufferAudioResampled.size() / 2));
}

void TMFAudioRecorderThread::Switch(bool AOn) { Switch(AOn, MonotonicMs()); }

void TMFAudioRecorderThread::Switch(bool AOn, int64_t AAt) {
  std::lock_guard g(FSwitchLock);
  FSwitches.emplace_back(AAt, AOn);
  FRecording = AOn;
}

bool TMFAudioRecorderThread::SwitchesIn(double AFrom, double ATo, std::vector<std::pair<double, bool>>& ASwitches) {
  ASwitches.clear();
  std::lock_guard g(FSwitchLock);
  size_t past = 0;
  while (past < FSwitches.size() && double(FSwitches[past].first) <= AFrom) FRecordingBefore = FSwitches[past++].second;
  FSwitches.erase(FSwitches.begin(), FSwitches.begin() + ptrdiff_t(past));
  for (const auto& [time, on] : FSwitches) {
    if (double(time) >= ATo) break;
    ASwitches.emplace_back(double(time), on);
  }
  return FRecordingBefore;
}

void TMFAudioRecorderThread::EndAt(int64_t AEndAt) {
  // Without touching FRecording: the state still tells whether the recording was on at the end.
  std::lock_guard g(FSwitchLock);
  auto at = FSwitches.end();
  while (at != FSwitches.begin() && std::prev(at)->first > AEndAt) --at;
  FSwitches.insert(at, {AEndAt, false});
}

bool TMFAudioRecorderThread::ReadPast(int64_t AEndAt) const {
  // Packets that wait are read too: they end where the clock puts the stream's last frame.
  const double held =
      FHoldAudio ? FClockBase + double(FClockFrames) * 1000.0 / double(std::max(FSamplesPerSecSource, 1u)) : -1;
  return std::max(FLastEnd, held) >= double(AEndAt);
}

bool TMFAudioRecorderThread::CaughtUp(int64_t AEndAt, std::chrono::steady_clock::time_point AEnded,
                                      std::chrono::steady_clock::time_point ALastPacket) const {
  // The source's clock has passed the end: everything captured before it has been read.
  if (ReadPast(AEndAt)) return true;
  // A source that gives nothing for as long as it takes to be sure of a gap is idle, suspended or
  // gone: the rest is silence. Until then the audio of the last moments may still be on its way
  // (it comes with the source's next delivery, and a server or a client that got no processor for a
  // while delivers it late).
  const auto now = std::chrono::steady_clock::now();
  return now - std::max(AEnded, ALastPacket) >= std::chrono::milliseconds(int64_t(kGapSureMs + FBlockMs)) ||
         now - AEnded >= std::chrono::milliseconds(int64_t(kEndReadMaxMs + FBlockMs));
}

void TMFAudioRecorderThread::Record(const int16_t* AData, uint32_t ACount) {
  if (ACount == 0) return;
  if (audioresampler) {
    pBufferAudioResampled.clear();
    audioresampler->Resample(ACount, AData, pBufferAudioResampled);
    FResamplerHolds = true;
    WriteRings(pBufferAudioResampled.data(), uint32_t(pBufferAudioResampled.size() / 2));
  } else {
    WriteRings(AData, ACount);
  }
}

double TMFAudioRecorderThread::RecordSilence(double AFrom, double ATo, double AShortest) {
  if (ATo - AFrom <= AShortest) return 0;
  const double frameMs = 1000.0 / double(FSamplesPerSecSource);
  std::vector<std::pair<double, bool>> switches;
  bool on = SwitchesIn(AFrom, ATo, switches);
  switches.emplace_back(ATo, on);
  const std::vector<int16_t> zeros(size_t(FSamplesPerSecSource / 10) * FNumChannelsSource, 0);
  double from = AFrom;
  uint64_t recorded = 0;
  for (const auto& [time, state] : switches) {
    if (on) {
      for (uint64_t left = uint64_t(std::llround((time - from) / frameMs)); left > 0;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(left, zeros.size() / FNumChannelsSource));
        // Also for the live recorder: a direct recording started before the source's first audio
        // keeps that time as silence, and a source that stalls comes back in its own time.
        Record(zeros.data(), n);
        left -= n;
        recorded += n;
      }
    }
    from = time;
    on = state;
  }
  return double(recorded) * frameMs;
}

double TMFAudioRecorderThread::GapMs() const { return std::max(kAudioGapMs, FBlockMs * kAudioGapShare); }

void TMFAudioRecorderThread::Settle() {
  FSettling = false;
  // A stream that gives its first audio late: silence from its start on, or from a switch on that
  // came while the stream was still being opened.
  double silentFrom = FLastEnd;
  {
    std::lock_guard g(FSwitchLock);
    if (!FSwitches.empty()) silentFrom = std::min(silentFrom, double(FSwitches.front().first));
  }
  RecordSilence(silentFrom, FClockBase, GapMs());
  FLastEnd = std::max(FLastEnd, FClockBase);
  PlaceHeld();
}

void TMFAudioRecorderThread::PlaceHeld() {
  FLaterSince = -1;
  FHoldAudio = false;
  std::vector<THeldPacket> held;
  held.swap(FHeldPackets);
  const double frameMs = 1000.0 / double(FSamplesPerSecSource);
  for (const THeldPacket& p : held)
    Place(p.Values.data(), uint32_t(p.Values.size() / FNumChannelsSource), FClockBase + double(p.Frame) * frameMs);
}

void TMFAudioRecorderThread::TakePacket(const uint8_t* AData, uint32_t AFrames, bool ASilent, double AStartMs,
                                        int& APeak) {
  const size_t values = size_t(AFrames) * FNumChannelsSource;
  if (pBufferAudio.size() < values) pBufferAudio.resize(values);
  if (FHWin && AData && !ASilent) {
    const auto* samples = reinterpret_cast<const int16_t*>(AData);
    for (size_t i = 0; i < values; ++i) APeak = std::max(APeak, std::abs(int(samples[i])));
  }
  if (ASilent || !AData)
    std::fill_n(pBufferAudio.begin(), values, int16_t(0));
  else
    std::memcpy(pBufferAudio.data(), AData, values * sizeof(int16_t));
  // The packet's frames belong to the recording by the moment each was captured, which lies behind
  // the moment it is read when the thread got no processor for a while. The stream's own frames are
  // the clock: frame n was captured at FClockBase + n frames. What a packet tells (the time it came
  // into the stream's client less what came with it after it) is never before the truth, and later
  // than it by as long as the client's thread or the server waited for a processor: a backlog comes
  // in a burst whose first packets tell late and whose last tell true, however late this thread
  // reads them. A source that hands on a long block at once is such a burst at every delivery. The
  // base is the earliest told; the packets of the source's first delivery wait until it is over, as
  // the base may still move back meanwhile. A source that gave nothing for a while (an idle or
  // suspended device) tells later from then on, on every packet: once it kept that up over kGapSureMs
  // of its arrivals beyond the time between its deliveries, the time it gave nothing for is silence
  // in the recording, as a running device gives it. Until it is sure the audio waits, so that the
  // silence goes where the gap was.
  const double frameMs = 1000.0 / double(FSamplesPerSecSource);
  const double told = AStartMs - double(FClockFrames) * frameMs;
  const double arrived = AStartMs + double(AFrames) * frameMs;
  if (FClockFrames == 0) {
    FClockBase = told;
    FSettling = true;
    FSettleFrom = arrived;
    FHoldAudio = true;
  } else if (FSettling && arrived - FSettleFrom <= kAudioGapMs) {
    // The first delivery arrives within moments.
    FClockBase = std::min(FClockBase, told);
  } else {
    // (A packet that comes later is the next delivery's.)
    if (FSettling) Settle();
    if (told < FClockBase) {
      // An earlier packet came in late: the clock goes back to the truth. The time since is already
      // in the recording (audio or the silence put in for it), so what falls in it again is left out
      // below.
      FClockBase = told;
      PlaceHeld();
    } else if (told - FClockBase > GapMs()) {
      if (FLaterSince < 0) {
        FLaterSince = arrived;
        FLaterLeast = told;
        FLaterFrames = FClockFrames;
        FHoldAudio = true;
      }
      FLaterLeast = std::min(FLaterLeast, told);
      if (arrived - FLaterSince >= kGapSureMs + FBlockMs) {
        // The gap goes in as silence where it was; the audio that waited goes after it, and whether
        // it is recorded is asked at its own time, which the gap moved.
        const double at = FClockBase + double(FLaterFrames) * frameMs;
        const double gap = FLaterLeast - FClockBase;
        RecordSilence(std::max(FLastEnd, at), at + gap, GapMs());
        FLastEnd = std::max(FLastEnd, at + gap);
        FClockBase = FLaterLeast;
        PlaceHeld();
      }
    } else {
      PlaceHeld();
    }
  }
  const uint64_t frame = FClockFrames;
  FClockFrames += AFrames;
  if (FHoldAudio) {
    FHeldPackets.push_back({std::vector<int16_t>(pBufferAudio.begin(), pBufferAudio.begin() + ptrdiff_t(values)), frame});
    return;
  }
  Place(pBufferAudio.data(), AFrames, FClockBase + double(frame) * frameMs);
}

void TMFAudioRecorderThread::Place(const int16_t* AData, uint32_t AFrames, double AStart) {
  const double frameMs = 1000.0 / double(FSamplesPerSecSource);
  const double start = AStart;
  const double end = start + double(AFrames) * frameMs;
  // Nothing is recorded twice for one time, so the recording keeps its length however the told
  // times jitter: frames that fall before the end of what is already in it are left out.
  uint32_t from =
      FLastEnd > start ? uint32_t(std::clamp(std::round((FLastEnd - start) / frameMs), 0.0, double(AFrames))) : 0;
  FLastEnd = std::max(FLastEnd, end);
  std::vector<std::pair<double, bool>> switches;
  bool on = SwitchesIn(start, end, switches);
  auto take = [&](uint32_t ATo) {
    if (ATo <= from) return;
    if (on)
      Record(AData + size_t(from) * FNumChannelsSource, ATo - from);
    else
      FlushResampler();  // a pause ends a stretch: its tail belongs before the pause
    from = ATo;
  };
  for (const auto& [time, state] : switches) {
    take(uint32_t(std::clamp(std::ceil((time - start) / frameMs), 0.0, double(AFrames))));
    on = state;
  }
  take(AFrames);
  if (!on) FlushResampler();
}

void TMFAudioRecorderThread::Finish(int64_t AEndAt) {
  // The end of the recording: the audio that waited for a gap to be sure or for the source's first
  // delivery to end, silence for a time after the last audio the source gave, and what the resampler
  // still holds.
  if (FSettling) Settle();
  PlaceHeld();
  if (FLastEnd >= 0 && AEndAt >= 0) RecordSilence(FLastEnd, double(AEndAt), 0);
  FlushResampler();
}

void TMFAudioRecorderThread::OpenForTests(uint32_t ARate, uint16_t AChannels, double AStartMs, double ABlockMs) {
  FSamplesPerSecSource = ARate;
  FNumChannelsSource = AChannels;
  FBlockMs = ABlockMs;
  pBufferAudio.assign(size_t(ARate) * AChannels, 0);
  FLastEnd = AStartMs;
  if (FSamplesPerSecSource != FSamplesPerSecDest || FNumChannelsSource != 2) {
    audioresampler = std::make_unique<TMFAudioResampler>();
    audioresampler->SetParams(FSamplesPerSecSource, FSamplesPerSecDest, FNumChannelsSource, 2, 1000);
  }
}

void TMFAudioRecorderThread::TakePacketForTests(const int16_t* AData, uint32_t AFrames, double AStartMs) {
  int peak = 0;
  TakePacket(reinterpret_cast<const uint8_t*>(AData), AFrames, false, AStartMs, peak);
}

void TMFAudioRecorderThread::Wake() {
  int64_t none = -1;
  FTerminatedAt.compare_exchange_strong(none, MonotonicMs());
}

void TMFAudioRecorderThread::Execute() {
  m_status = 1;
  CreateRecorder();
  m_status = 2;
  if (!InitializeRecorder()) {
    FOpenFailed = true;
    // A sound server that does not answer now (held back on a busy machine, restarting) may answer
    // later: the recording then gets its sound from that moment on, silence before it, instead of
    // no sound at all.
    bool opened = false;
    while (!opened && SleepUnlessTerminated(kReopenMs)) {
      CleanupRecorder();
      CreateRecorder();
      opened = InitializeRecorder();
    }
    if (!opened) {
      CleanupRecorder();
      return;
    }
    FOpenFailed = false;
  }
  m_status = 3;
  // The stream runs from here: a recording that starts before its first audio has silence until then.
  FLastEnd = double(MonotonicMs());
  const int interval = int(std::max<int64_t>(hnsDefaultDevicePeriod / 20000, 1));
  if (FSamplesPerSecSource != FSamplesPerSecDest || FNumChannelsSource != 2) {
    audioresampler = std::make_unique<TMFAudioResampler>();
    audioresampler->SetParams(FSamplesPerSecSource, FSamplesPerSecDest, FNumChannelsSource, 2, 1000);
  }
  m_status = 4;

  TAudioCaptureClient& capture = *Recorder_pAudioCaptureClient;
  int pass = 0;
  int peak = 0;  // the largest sample since the level was last posted
  // From Terminate on, the audio captured before it is read too, also what reaches the stream only
  // later: it may be the last second of the recording.
  int64_t endAt = -1;
  std::chrono::steady_clock::time_point ended, lastPacket = std::chrono::steady_clock::now();
  const auto endReadMax = std::chrono::milliseconds(int64_t(kEndReadMaxMs + FBlockMs));
  // What the stream lost is counted as it is seen.
  auto countStreamLoss = [&] {
    const uint64_t lost = capture.LostFrames();
    Lose(lost - FStreamLost, FSamplesPerSecSource);
    FStreamLost = lost;
  };
  for (;;) {
    if (endAt < 0 && Terminated()) {
      endAt = FTerminatedAt.load();
      if (endAt < 0) endAt = MonotonicMs();
      ended = std::chrono::steady_clock::now();
      EndAt(endAt);
    }
    while (FHeld && !Terminated()) SleepUnlessTerminated(1);
    uint32_t packetLength = 0;
    // A failure (the endpoint went away) reads as no packet: the thread idles until it is ended.
    capture.GetNextPacketSize(packetLength);
    countStreamLoss();
    if (packetLength == 0) {
      if (endAt < 0) {
        SleepUnlessTerminated(interval);
      } else {
        if (CaughtUp(endAt, ended, lastPacket)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
      }
      continue;
    }
    lastPacket = std::chrono::steady_clock::now();
    uint8_t* data = nullptr;
    uint32_t n = 0, flags = 0;
    uint64_t capturedAt = 0;
    if (FAILED(capture.GetBuffer(data, n, flags, &capturedAt))) {
      if (endAt >= 0) break;
      continue;
    }
    if (n > 0) {
      TakePacket(data, n, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0, double(capturedAt) / 10000.0, peak);
    }
    capture.ReleaseBuffer(n);
    // Read up to the end, and no longer than the stream can hold: a slow thread that still has a
    // backlog when the end comes stops at the end, not when the backlog runs dry.
    if (endAt >= 0 && (ReadPast(endAt) || std::chrono::steady_clock::now() - ended >= endReadMax)) break;
    if (++pass >= 2) {
      pass = 0;
      if (FHWin && !Terminated()) {
        const int level = FMuted ? 0 : int(Round(double(peak) * 100 / 32768.0));
        PostAudioMessage(FHWin, WM_AUDIO_LEVEL, intptr_t(level), 0);
        peak = 0;
      }
    }
  }
  countStreamLoss();
  Finish(endAt);
  m_status = 6;
  Recorder_pAudioClient->Stop();
  m_status = 7;
  m_status = 8;
  CleanupRecorder();
  m_status = 9;
}

