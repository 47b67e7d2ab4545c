#pragma once
// The peak envelope of a sound that the timeline draws inside an audio clip: one value from 0 to
// 100 for every 1/60 s, computed on a thread of its own. The values may be read while they grow
// (their count is known before the first one is written); the callback runs once on the thread
// that made the waveform, after the last value.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/UKWorkerThread.h"

class QObject;

using TAudioUpdateWaveProc = std::function<void()>;

// The values and the duration, shared by the waveform and its thread.
struct TAudioWaveData {
  std::atomic<int> Count{0};  // set once the values exist, before any is written
  std::unique_ptr<std::atomic<uint8_t>[]> Values;
  std::atomic<int> Duration{0};  // ms
};

class TAudioWaveFormThread final : public TKWorkerThread {
public:
  TAudioWaveFormThread(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize, uint32_t AIndex,
                       std::shared_ptr<TAudioWaveData> AData, QObject* AReceiver, TAudioUpdateWaveProc AProc);
  ~TAudioWaveFormThread() override;

protected:
  void Execute() override;

private:
  QString FFileName;
  int64_t FFileOffset, FFileSize;
  uint32_t FIndex;
  std::shared_ptr<TAudioWaveData> FData;
  QObject* FReceiver;  // where the callback runs
  TAudioUpdateWaveProc FAudioUpdateWaveProc;
};

class TAudioWaveForm {
public:
  TAudioWaveForm();
  virtual ~TAudioWaveForm();
  TAudioWaveForm(const TAudioWaveForm&) = delete;
  TAudioWaveForm& operator=(const TAudioWaveForm&) = delete;

  // Starts computing the values of a file (a computation still running is ended first). Callers
  // pass 0, 0 and the first audio stream. The callback assigned now is the one called.
  void SetFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize, uint32_t AIndex);

  void SetOnAudioUpdateWaveProc(TAudioUpdateWaveProc AValue) { FAudioUpdateWaveProc = std::move(AValue); }
  // The number of values (0 until the file is open).
  int Count() const { return FData->Count.load(); }
  // Value i, 0 until it is computed.
  uint8_t Value(int AIndex) const;
  // The values so far.
  std::vector<uint8_t> Data() const;
  int Duration() const { return FData->Duration.load(); }

private:
  TAudioUpdateWaveProc FAudioUpdateWaveProc;
  std::unique_ptr<QObject> FReceiver;
  std::shared_ptr<TAudioWaveData> FData;
  std::unique_ptr<TAudioWaveFormThread> FAudioWaveFormThread;
};
