/*
 * Keeps a shared-mode render stream filled from the reader on a worker thread, while the player
 * object handles files, seeking and volume on the calling side. Play fills a record with raw
 * pointers to the reader, the message window and two atomics, and the thread works on these until
 * Stop has joined it. For that time the reader belongs to the thread, and volume and position pass
 * through the atomics. SetFile, SetPosition and the destructor therefore call Stop before they
 * touch the reader.
 */
#include "media/UAudioPlayer.h"

#include <algorithm>
#include <chrono>

#include "media/UAudioReader.h"
#include "platform/audio/AudioClient.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioMessage.h"

namespace {

// The steady clock keeps elapsed times right when the system time is changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The default playback endpoint's stream format: its mix format as 16-bit integers.
bool OutputFormat(TWaveFormat& AFormat) {
  std::unique_ptr<TMMDeviceEnumerator> enumerator;
  TMMDevice device;
  std::unique_ptr<TAudioClient> client;
  if (FAILED(TMMDeviceEnumerator::Create(enumerator)) ||
      FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device)) ||
      FAILED(TAudioClient::Activate(device, client)))
    return false;
  TWaveFormat f;
  if (FAILED(client->GetMixFormat(f)) || !MakePcm16Format(f) ||
      FAILED(client->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, f)))
    return false;
  AFormat = f;
  return true;
}

}  // namespace

// Execute uses AudioPlayerData, so the thread has to be joined here, before the members are
// destroyed.
TMFAudioPlayerThread::~TMFAudioPlayerThread() {
  Terminate();
  WaitFor();
}

void TMFAudioPlayerThread::Execute() {
  const TAudioPlayerRecord& d = AudioPlayerData;
  // The stream is opened here, for the time of playing only: a connection per idle player would
  // soon exhaust what the server allows a program.
  std::unique_ptr<TMMDeviceEnumerator> enumerator;
  TMMDevice device;
  std::unique_ptr<TAudioClient> client;
  std::unique_ptr<TAudioRenderClient> render;
  uint32_t bufferFrameCount = 0;
  HRESULT hr = TMMDeviceEnumerator::Create(enumerator);
  if (SUCCEEDED(hr)) hr = enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device);
  enumerator.reset();
  if (SUCCEEDED(hr)) hr = TAudioClient::Activate(device, client);
  // The buffer length is in units of 100 ns: 10,000,000 make one second.
  if (SUCCEEDED(hr)) hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, d.Format);
  if (SUCCEEDED(hr)) hr = client->GetBufferSize(bufferFrameCount);
  if (SUCCEEDED(hr)) hr = client->GetRenderClient(render);
  if (SUCCEEDED(hr)) hr = client->Reset();
  if (SUCCEEDED(hr)) hr = client->Start();
  if (FAILED(hr)) {
    // Nothing to play into: the player runs silently until it is stopped.
    while (SleepUnlessTerminated(1000)) {
    }
    return;
  }

  int64_t start = 0, last = 0;
  bool first = true;
  while (!Terminated()) {
    uint32_t padding = 0;
    if (SUCCEEDED(client->GetCurrentPadding(padding)) && bufferFrameCount > padding) {
      // The padding is what is queued but not yet played. With 48,000 frames of buffer and 46,560
      // queued, 1,440 are free, which is 30 ms at 48 kHz.
      const uint32_t free = bufferFrameCount - padding;
      uint8_t* data = nullptr;
      if (SUCCEEDED(render->GetBuffer(free, data))) {
        d.audioreader->SetVolume(d.Volume->load());
        // After the end of the file the reader gives zeros: silence.
        uint32_t flags = 0;
        // flags starts at 0 for each fill, since LoadData writes nothing when it comes in as 2 and
        // the buffer would go out unfilled.
        d.audioreader->LoadData(free, data, flags);
        render->ReleaseBuffer(free, 0);
        d.Position->store(d.audioreader->Position());
      }
    }
    if (d.HWin) {
      const int64_t now = NowMs();
      int64_t elapsed = 0;
      if (first) {
        // The first pass only sets the origin, and later passes count from 30 ms after it: 90 ms
        // after start gives 60.
        start = now;
        first = false;
      } else
        elapsed = std::max<int64_t>(now - (start + 30), 0);
      // At least 30 ms apart: whole-millisecond times of 30 ms sleeps must not skip every other.
      if (elapsed - last >= 30) {
        PostAudioMessage(d.HWin, WM_AUDIO_POSITION, intptr_t(elapsed), 0);
        last = elapsed;
      }
    }
    SleepUnlessTerminated(30);
  }
  // Reset fails on a running stream, so Stop comes first.
  client->Stop();
  client->Reset();
}

// ---------------------------------------------------------------------------------------------

TAudioPlayer::TAudioPlayer()
    : HWin(std::make_unique<TAudioMessageWindow>([this](const TAudioMessage& M) { ReceivePosition(M); })) {
  // When this fails, FSamplesPerSecond stays 0, and SetFile takes that as no usable output.
  if (OutputFormat(FStreamFormat)) {
    FFormat = FStreamFormat.wFormatTag;
    FSamplesPerSecond = FStreamFormat.nSamplesPerSec;
    FNumChannels = FStreamFormat.nChannels;
    FBitsPerSample = FStreamFormat.wBitsPerSample;
  }
}

TAudioPlayer::~TAudioPlayer() {
  Stop();
  audioreader.reset();
}

bool TAudioPlayer::SetFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize, uint32_t AIndex) {
  // Stop does nothing once FIsValid is false, so it must run before the flag is cleared.
  Stop();
  FIsValid = false;
  audioreader = std::make_unique<TAudioReader>();
  if (audioreader->OpenFile(AFileName, AFileOffset, AFileSize, AIndex))
    FIsValid = FSamplesPerSecond > 0 && audioreader->SetFormat(FSamplesPerSecond, FNumChannels, FBitsPerSample);
  // OpenFile put the factor back to 1.0; the player's own volume outlives the file.
  audioreader->SetVolume(FVolume.load());
  return FIsValid;
}

void TAudioPlayer::Play() {
  if (!FIsValid || !audioreader || FAudioPlayerThread) return;
  TAudioPlayerRecord r;
  r.Format = FStreamFormat;
  r.audioreader = audioreader.get();
  r.HWin = OnPosition ? HWin.get() : nullptr;
  r.Volume = &FVolume;
  r.Position = &FPlayingPosition;
  // Set before the thread exists, so that Position gives the reader's place even before the first
  // fill.
  FPlayingPosition = audioreader->Position();
  FAudioPlayerThread = std::make_unique<TMFAudioPlayerThread>(r);
  FAudioPlayerThread->Start();
}

void TAudioPlayer::Stop() {
  if (!FIsValid || !FAudioPlayerThread) return;
  FAudioPlayerThread->Terminate();
  FAudioPlayerThread->WaitFor();
  FAudioPlayerThread.reset();
}

int64_t TAudioPlayer::Duration() const { return audioreader ? audioreader->Duration() : 0; }

int64_t TAudioPlayer::Position() const {
  if (FAudioPlayerThread) return FPlayingPosition.load();
  return audioreader ? audioreader->Position() : 0;
}

void TAudioPlayer::SetPosition(int64_t AValue) {
  if (!FIsValid) return;
  // Seeking does not resume: the caller has to call Play again.
  Stop();
  audioreader->SetPosition(AValue);
}

void TAudioPlayer::SetVolume(float AValue) {
  if (!FIsValid) return;
  FVolume = AValue;
  // While playing, the render thread hands the factor to the reader before its next fill.
  if (!FAudioPlayerThread) audioreader->SetVolume(AValue);
}

bool TAudioPlayer::Running() const { return FIsValid && audioreader && FAudioPlayerThread; }

void TAudioPlayer::ReceivePosition(const TAudioMessage& AMessage) {
  if (AMessage.Msg != WM_AUDIO_POSITION) return;
  // OnPosition is tested again because it may have been cleared since Play.
  if (OnPosition) OnPosition(this, int64_t(AMessage.WParam));
}
