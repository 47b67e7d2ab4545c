#pragma once
// The source readers the facade opens, wrapped for the duration of a test or benchmark: the readers
// opened, their seeks and the samples they decoded counted and, where asked, the type they report
// altered.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/media/MediaSourceReader.h"

// Counted from every thread: a waveform opens and reads its file on a thread of its own.
struct TWatchCounts {
  std::atomic<int> Opened{0};   // source readers made
  std::atomic<int> Seeks{0};
  std::atomic<int> Samples{0};  // samples handed out (each one decoded)
  std::atomic<int> Threads{-1};  // the video decoder threads asked for last; -1: never asked
};

// Wraps the real source reader to count its seeks and samples and, where a test asks, to report
// another type.
class TWatchedReader final : public IMFSourceReader {
public:
  TWatchedReader(std::unique_ptr<IMFSourceReader> AReader, TWatchCounts& ACounts, std::function<void(TMFMediaType&)> AAlter)
      : F(std::move(AReader)), FCounts(ACounts), FAlter(std::move(AAlter)) {}
  HRESULT GetPresentationAttribute(uint32_t S, TMFKey K, uint64_t& V) override {
    return F->GetPresentationAttribute(S, K, V);
  }
  HRESULT GetNativeMediaType(uint32_t S, TMFMediaType& T) override { return F->GetNativeMediaType(S, T); }
  HRESULT GetCurrentMediaType(uint32_t S, TMFMediaType& T) override {
    const HRESULT hr = F->GetCurrentMediaType(S, T);
    if (SUCCEEDED(hr) && FAlter) FAlter(T);
    return hr;
  }
  HRESULT SetCurrentMediaType(uint32_t S, const TMFMediaType& T) override { return F->SetCurrentMediaType(S, T); }
  HRESULT SetStreamSelection(uint32_t S, bool On) override { return F->SetStreamSelection(S, On); }
  HRESULT SetCurrentPosition(int64_t P) override {
    ++FCounts.Seeks;
    return F->SetCurrentPosition(P);
  }
  HRESULT SetVideoDecoderThreads(int N) override {
    FCounts.Threads = N;
    return F->SetVideoDecoderThreads(N);
  }
  HRESULT ReadSample(uint32_t S, uint32_t C, uint32_t* A, uint32_t* Fl, int64_t* T,
                     const TMFSourceSample** Smp) override {
    const TMFSourceSample* sample = nullptr;
    const HRESULT hr = F->ReadSample(S, C, A, Fl, T, &sample);
    if (sample) ++FCounts.Samples;
    if (Smp) *Smp = sample;
    return hr;
  }

private:
  std::unique_ptr<IMFSourceReader> F;
  TWatchCounts& FCounts;
  std::function<void(TMFMediaType&)> FAlter;
};

// Installs the watch for its lifetime: every reader opened meanwhile is watched.
struct TWatch : TWatchCounts {
  std::function<void(TMFMediaType&)> Alter;
  TWatch() {
    MFSetSourceReaderCreator([this](const QString& AURL, std::unique_ptr<IMFSourceReader>& AReader) {
      std::unique_ptr<IMFSourceReader> real;
      const HRESULT hr = MFCreateMediaSourceReader(AURL, real);
      if (SUCCEEDED(hr)) {
        ++Opened;
        AReader = std::make_unique<TWatchedReader>(std::move(real), *this, Alter);
      }
      return hr;
    });
  }
  ~TWatch() { MFSetSourceReaderCreator(nullptr); }
};
