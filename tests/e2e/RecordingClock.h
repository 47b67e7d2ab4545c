#pragma once
// The recording's own clock as the panel gives it to its engines: the start, the total pause and
// the end, in monotonic ms. Installed over the program's engines for as long as it lives; each
// engine is still the program's, the screen engine is only watched on its way. A test that starts
// its clock after its Rec click returned starts late by as long as the click took, which on a busy
// machine can be seconds.

#include <atomic>
#include <memory>

#include "platform/SystemInfo.h"
#include "recorder/UKRecorderEngines.h"

namespace road {

class TRecordingClock final : public IKRecorderEngines {
public:
  TRecordingClock() : FInner(RecorderEngines()) { SetRecorderEngines(this); }
  ~TRecordingClock() override { SetRecorderEngines(nullptr); }
  TRecordingClock(const TRecordingClock&) = delete;
  TRecordingClock& operator=(const TRecordingClock&) = delete;

  // -1 until the panel set it.
  int64_t Start() const { return FStart.load(); }
  int64_t TotalPause() const { return FTotalPause.load(); }
  // When the panel ended the recording (asked the screen engine to end); -1 before.
  int64_t End() const { return FEnd.load(); }
  // ms of the recording at the monotonic moment AAt, the pauses so far not counted.
  int64_t At(int64_t AAt) const { return AAt - Start() - TotalPause(); }

  std::unique_ptr<IKSessionEngine> CreateLive(const TKVideoRecorderOptions& AOptions) override {
    return FInner.CreateLive(AOptions);
  }
  std::unique_ptr<IKSessionEngine> CreateScreen(const TKScreenParams& AParams, IKSessionEngine* ALive) override {
    // the live recorder takes its screen engine as the program made it
    if (ALive) return FInner.CreateScreen(AParams, ALive);
    return std::make_unique<TWatched>(*this, FInner.CreateScreen(AParams, ALive));
  }
  std::unique_ptr<IKSessionEngine> CreateCamera(const TKCameraParams& AParams, QString& AError) override {
    return FInner.CreateCamera(AParams, AError);
  }
  std::unique_ptr<IKSessionEngine> CreateAudio(const TKAudioParams& AParams) override {
    return FInner.CreateAudio(AParams);
  }

private:
  class TWatched final : public IKSessionEngine {
  public:
    TWatched(TRecordingClock& AClock, std::unique_ptr<IKSessionEngine> AEngine)
        : FClock(AClock), FEngine(std::move(AEngine)) {
      FEngine->OnSize = [this](int A) { if (OnSize) OnSize(A); };
      FEngine->OnLevel = [this](int A) { if (OnLevel) OnLevel(A); };
      FEngine->OnVolume = [this](int A, int B) { if (OnVolume) OnVolume(A, B); };
      FEngine->OnFailure = [this](HRESULT A) { if (OnFailure) OnFailure(A); };
      FEngine->OnFrame = [this](const QImage& A) { if (OnFrame) OnFrame(A); };
    }
    void SetStartTime(int64_t A) override {
      FClock.FTotalPause = 0;
      FClock.FEnd = -1;
      FClock.FStart = A;
      FEngine->SetStartTime(A);
    }
    void SetPauseTime(int64_t A) override { FEngine->SetPauseTime(A); }
    void SetTotalPause(int64_t A) override {
      FClock.FTotalPause = A;
      FEngine->SetTotalPause(A);
    }
    void SetQuality(int A) override { FEngine->SetQuality(A); }
    void SetRecording(bool A) override { FEngine->SetRecording(A); }
    void Terminate() override {
      if (FClock.FEnd.load() < 0) FClock.FEnd = MonotonicMs();
      FEngine->Terminate();
    }
    void Stop() override { FEngine->Stop(); }
    void FeedLive(IKSessionEngine* A) override { FEngine->FeedLive(A); }
    void AttachCursor(IKSessionEngine* A) override { FEngine->AttachCursor(A); }
    HRESULT FailureCode() const override { return FEngine->FailureCode(); }
    void SetVolume(int A) override { FEngine->SetVolume(A); }

  private:
    TRecordingClock& FClock;
    std::unique_ptr<IKSessionEngine> FEngine;
  };

  IKRecorderEngines& FInner;
  std::atomic<int64_t> FStart{-1}, FTotalPause{0}, FEnd{-1};
};

}  // namespace road
