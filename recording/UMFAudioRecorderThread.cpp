// The capture thread of the audio recorder.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>

#include "foundation/UKMath.h"
#include "media/UMFAudioApi.h"
#include "media/UMFAudioResampler.h"
#include "platform/audio/AudioClient.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEndpointVolume.h"
#include "platform/audio/AudioMessage.h"
#include "recording/UCircleBuffer.h"
#include "recording/UMFAudioRecorder.h"

namespace {

QString Digit(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }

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
  return Digit(Started()) + Digit(Terminated()) + Digit(Finished()) + Digit(FRecording) +
         QString::number(m_status.load());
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
  TAudioClient& client = *Recorder_pAudioClient;
  TWaveFormat format;
  if (FAILED(client.GetDevicePeriod(&hnsDefaultDevicePeriod, nullptr)) || FAILED(client.GetMixFormat(format)))
    return false;
  if (!MakePcm16Format(format) || client.IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, format) != S_OK) return false;
  const uint32_t flags = FDeviceType == 0 ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0;
  if (FAILED(client.Initialize(AUDCLNT_SHAREMODE_SHARED, flags, 10000000, 0, format))) return false;
  FNumChannelsSource = format.nChannels;
  FSamplesPerSecSource = format.nSamplesPerSec;
  uint32_t bufferFrames = 0;
  if (FAILED(client.GetCaptureClient(Recorder_pAudioCaptureClient)) || FAILED(client.GetBufferSize(bufferFrames)) ||
      FAILED(client.Start()))
    return false;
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
  // All or nothing: a block that does not fit is dropped whole.
  if (FSaveBuffer) FSaveBuffer->Write(AData, bytes);
  std::lock_guard g(FVRLock);
  if (FVRBuffer) FVRBuffer->Write(AData, bytes);
}

void TMFAudioRecorderThread::FlushResampler() {
  if (!audioresampler || !FResamplerHolds) return;
  FResamplerHolds = false;
  pBufferAudioResampled.clear();
  audioresampler->Flush(pBufferAudioResampled);
  WriteRings(pBufferAudioResampled.data(), uint32_t(pBufferAudioResampled.size() / 2));
}

void TMFAudioRecorderThread::Execute() {
  m_status = 1;
  CreateRecorder();
  m_status = 2;
  if (!InitializeRecorder()) {
    FOpenFailed = true;
    while (SleepUnlessTerminated(10)) {
    }
    CleanupRecorder();
    return;
  }
  m_status = 3;
  const int interval = int(std::max<int64_t>(hnsDefaultDevicePeriod / 20000, 1));
  if (FSamplesPerSecSource != FSamplesPerSecDest || FNumChannelsSource != 2) {
    audioresampler = std::make_unique<TMFAudioResampler>();
    audioresampler->SetParams(FSamplesPerSecSource, FSamplesPerSecDest, FNumChannelsSource, 2, 1000);
  }
  m_status = 4;

  TAudioCaptureClient& capture = *Recorder_pAudioCaptureClient;
  int pass = 0;
  int peak = 0;  // the largest sample since the level was last posted
  while (!Terminated()) {
    uint32_t packetLength = 0;
    capture.GetNextPacketSize(packetLength);
    while (packetLength == 0 && !Terminated()) {
      SleepUnlessTerminated(interval);
      // A failure (the endpoint went away) reads as no packet: the thread idles until it is ended.
      capture.GetNextPacketSize(packetLength);
    }
    if (packetLength == 0) break;
    uint8_t* data = nullptr;
    uint32_t n = 0, flags = 0;
    if (FAILED(capture.GetBuffer(data, n, flags))) continue;
    const size_t values = size_t(n) * FNumChannelsSource;
    if (FHWin && data && !(flags & AUDCLNT_BUFFERFLAGS_SILENT)) {
      const auto* samples = reinterpret_cast<const int16_t*>(data);
      for (size_t i = 0; i < values; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    }
    const bool recording = FRecording;
    if (recording && n > 0) {
      if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
        std::fill_n(pBufferAudio.begin(), values, int16_t(0));
      else
        std::memcpy(pBufferAudio.data(), data, values * sizeof(int16_t));
      capture.ReleaseBuffer(n);
      if (audioresampler) {
        pBufferAudioResampled.clear();
        audioresampler->Resample(n, pBufferAudio.data(), pBufferAudioResampled);
        FResamplerHolds = true;
        WriteRings(pBufferAudioResampled.data(), uint32_t(pBufferAudioResampled.size() / 2));
      } else
        WriteRings(pBufferAudio.data(), n);
    } else {
      capture.ReleaseBuffer(n);
      // A pause ends a stretch: its tail belongs before the pause.
      if (!recording) FlushResampler();
    }
    if (++pass >= 2) {
      pass = 0;
      if (FHWin && !Terminated()) {
        const int level = FMuted ? 0 : int(Round(double(peak) * 100 / 32768.0));
        PostAudioMessage(FHWin, WM_AUDIO_LEVEL, intptr_t(level), 0);
        peak = 0;
      }
    }
  }
  // The end of the recording: what the resampler still holds is part of it.
  FlushResampler();
  m_status = 6;
  Recorder_pAudioClient->Stop();
  m_status = 7;
  m_status = 8;
  CleanupRecorder();
  m_status = 9;
}
