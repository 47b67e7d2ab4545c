#pragma once
// The source readers the facade opens, wrapped for the duration of a test or benchmark: their seeks
// counted and, where asked, the type they report altered.

#include <functional>
#include <memory>

#include "platform/media/MediaSourceReader.h"

// Wraps the real source reader to count seeks and, where a test asks, to report another type.
class TWatchedReader final : public IMFSourceReader {
public:
  TWatchedReader(std::unique_ptr<IMFSourceReader> AReader, int& ASeeks, std::function<void(TMFMediaType&)> AAlter)
      : F(std::move(AReader)), FSeeks(ASeeks), FAlter(std::move(AAlter)) {}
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
    ++FSeeks;
    return F->SetCurrentPosition(P);
  }
  HRESULT ReadSample(uint32_t S, uint32_t C, uint32_t* A, uint32_t* Fl, int64_t* T,
                     const TMFSourceSample** Smp) override {
    return F->ReadSample(S, C, A, Fl, T, Smp);
  }

private:
  std::unique_ptr<IMFSourceReader> F;
  int& FSeeks;
  std::function<void(TMFMediaType&)> FAlter;
};

// Installs the watch for its lifetime: every reader opened meanwhile is watched.
struct TWatch {
  int Seeks = 0;
  std::function<void(TMFMediaType&)> Alter;
  TWatch() {
    MFSetSourceReaderCreator([this](const QString& AURL, std::unique_ptr<IMFSourceReader>& AReader) {
      std::unique_ptr<IMFSourceReader> real;
      const HRESULT hr = MFCreateMediaSourceReader(AURL, real);
      if (SUCCEEDED(hr)) AReader = std::make_unique<TWatchedReader>(std::move(real), Seeks, Alter);
      return hr;
    });
  }
  ~TWatch() { MFSetSourceReaderCreator(nullptr); }
};
