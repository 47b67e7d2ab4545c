/*
 * Computes a peak envelope on a worker thread with a TAudioReader of its own. SetFile ends the
 * previous thread, makes a new data record and receiver, and starts a thread that opens the file,
 * publishes the number of values and then fills them in one by one. The waveform and the thread
 * share the record, and Value and Data may read it meanwhile through its atomics. The callback is
 * posted to the receiver at the end.
 */
#include "media/UAudioWaveForm.h"

#include <QObject>
#include <algorithm>
#include <cstdlib>

#include "foundation/UKMath.h"
#include "media/UAudioReader.h"
#include "platform/HandOff.h"

namespace {

constexpr uint32_t kBlockFrames = 735;  // 1/60 s at 44,100 Hz

}  // namespace

TAudioWaveFormThread::TAudioWaveFormThread(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize,
                                           uint32_t AIndex, std::shared_ptr<TAudioWaveData> AData, QObject* AReceiver,
                                           TAudioUpdateWaveProc AProc)
    : FFileName(AFileName),
      FFileOffset(AFileOffset),
      FFileSize(AFileSize),
      FIndex(AIndex),
      FData(std::move(AData)),
      FReceiver(AReceiver),
      FAudioUpdateWaveProc(std::move(AProc)) {}

TAudioWaveFormThread::~TAudioWaveFormThread() {
  Terminate();
  WaitFor();
}

void TAudioWaveFormThread::Execute() {
  FData->Duration = 0;
  TAudioReader reader;
  if (!reader.OpenFile(FFileName, FFileOffset, FFileSize, FIndex) || !reader.SetFormat(44100, 2, 16)) return;
  // Whole blocks of 1/60 s, from ms: 1,010 ms give 1010 * 44100 / 735000 = 60, and the rest is
  // left out.
  const int64_t blocks = reader.Duration() * 44100 / 735000;
  const int n = int(std::clamp<int64_t>(blocks, 0, INT32_MAX));
  FData->Duration = int(std::clamp<int64_t>(reader.Duration(), 0, INT32_MAX));
  FData->Values = std::make_unique<std::atomic<uint8_t>[]>(size_t(n));
  for (int i = 0; i < n; ++i) FData->Values[size_t(i)].store(0, std::memory_order_relaxed);
  // The release store pairs with the acquire loads in Value and Data: whoever sees the count also
  // sees the allocated, zeroed array.
  FData->Count.store(n, std::memory_order_release);

  int16_t buffer[kBlockFrames * 2] = {};
  uint32_t flags = 0;
  for (int i = 0; i < n && !Terminated(); ++i) {
    // Blocks after the end of the file are silence, not the last block read once more.
    if (flags != 0) break;
    reader.LoadData(kBlockFrames, reinterpret_cast<uint8_t*>(buffer), flags);
    int peak = 0;
    // Widened to int first, since -32,768 has no positive 16-bit counterpart.
    for (const int16_t v : buffer) peak = std::max(peak, std::abs(int(v)));
    // Percent of full scale, from the louder of the two channels: a peak of 16,384 gives 50 and
    // 32,768 gives 100.
    FData->Values[size_t(i)].store(uint8_t(std::min<int64_t>(Trunc(peak * 100 / 32767.0), 100)),
                                   std::memory_order_relaxed);
  }
  // A thread told to stop does not call back, nor does one whose file could not be opened.
  if (Terminated() || !FAudioUpdateWaveProc || !FReceiver) return;
  // Queued to the waveform's thread; dropped when the waveform is gone by then.
  PostCall(FReceiver, FAudioUpdateWaveProc);
}

// ---------------------------------------------------------------------------------------------

TAudioWaveForm::TAudioWaveForm() : FReceiver(std::make_unique<QObject>()), FData(std::make_shared<TAudioWaveData>()) {}

TAudioWaveForm::~TAudioWaveForm() {
  if (FAudioWaveFormThread) {
    FAudioWaveFormThread->Terminate();
    FAudioWaveFormThread->WaitFor();
    FAudioWaveFormThread.reset();
  }
}

void TAudioWaveForm::SetFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize, uint32_t AIndex) {
  // The thread holds the receiver's raw pointer, so it must be joined before FReceiver is
  // replaced.
  if (FAudioWaveFormThread) {
    FAudioWaveFormThread->Terminate();
    FAudioWaveFormThread->WaitFor();
    FAudioWaveFormThread.reset();
  }
  // A fresh record: the main thread may still be reading the old one.
  FData = std::make_shared<TAudioWaveData>();
  // The callback of an earlier file must not run for this one.
  FReceiver = std::make_unique<QObject>();
  FAudioWaveFormThread = std::make_unique<TAudioWaveFormThread>(AFileName, AFileOffset, AFileSize, AIndex, FData,
                                                                FReceiver.get(), FAudioUpdateWaveProc);
  FAudioWaveFormThread->Start();
}

uint8_t TAudioWaveForm::Value(int AIndex) const {
  // Count is 0 until Values exists, so the range test also keeps the null array from being read.
  if (AIndex < 0 || AIndex >= FData->Count.load(std::memory_order_acquire)) return 0;
  return FData->Values[size_t(AIndex)].load(std::memory_order_relaxed);
}

std::vector<uint8_t> TAudioWaveForm::Data() const {
  const int n = FData->Count.load(std::memory_order_acquire);
  std::vector<uint8_t> v(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) v[size_t(i)] = FData->Values[size_t(i)].load(std::memory_order_relaxed);
  return v;
}
