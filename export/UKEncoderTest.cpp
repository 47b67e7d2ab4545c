#include "export/UKEncoderTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "foundation/UKFolders.h"
#include "media/UMFApi.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoderWMV.h"
#include "platform/HandOff.h"
#include "platform/media/MediaHardware.h"

TKExportFormatTable ExportFormatTable;
bool EncodersTested = false;

namespace {

struct TKStartRow {
  const char* Name;
  const char* Extension;
  bool Valid;
  const char* Filter;
};

constexpr TKStartRow StartRows[8] = {
    {"MP4 - H.264 Software Encoder", ".mp4", true, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {"MP4 - H.264 Hardware Encoder", ".mp4", false, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {"MP4 - HEVC Software Encoder", ".mp4", false, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {"MP4 - HEVC Hardware Encoder", ".mp4", false, "Moving Pictures Experts Group (*.mp4)|*.mp4"},
    {"WMV - Windows Media Video", ".wmv", false, "Windows Media Video (*.wmv)|*.wmv"},
    {"GIF - Animated GIF", ".gif", false, "Animated GIF (*.gif)|*.gif"},
    {"M4A - Audio only", ".m4a", true, "MPEG-4 File (*.m4a)|*.m4a"},
    {"AVI - ", ".avi", false, "Audio Visual Interleave (*.avi)|*.avi"},
};

// H264S, H264H, H265S, H265H, WMV, GIF, H265I.
struct TKEncoderResults {
  bool R[7] = {true, false, false, false, false, false, false};
};

// The one test of the run. A synchronous caller that comes while the pool task runs waits for it
// instead of probing the same encoders a second time.
struct TKEncoderProbe {
  enum TState { psIdle, psRunning, psDone };
  std::mutex Lock;
  std::condition_variable Finished;
  TState State = psIdle;
  TKEncoderResults Results;
  int Generation = 0;  // a reset for the tests makes a late task's results stale
};

TKEncoderProbe& Probe() {
  static TKEncoderProbe probe;
  return probe;
}

std::atomic<int> ScratchNumber{0};

// A scratch base name no other test of this or another process uses.
QString ScratchName() {
  return JoinPath(TempRootFolder.isEmpty() ? QDir::tempPath() : TempRootFolder,
                  QStringLiteral("test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++ScratchNumber));
}

bool EncoderWorks(TMFEncoder& AEncoder) {
  AEncoder.SetParams(640, 480, 30, 80, false, 44100, 96, ScratchName());
  return AEncoder.TestEncode() == S_OK;
}

TKEncoderResults RunTest() {
  TKEncoderResults r;
  try {
    const bool started = StartMediaFoundation() == S_OK;
    TestEncoders(r.R[0], r.R[1], r.R[2], r.R[3], r.R[4], r.R[5], r.R[6]);
    if (started) StopMediaFoundation();
  } catch (...) {
    // The table keeps its start values.
    r = TKEncoderResults{};
  }
  return r;
}

void ApplyResults(const TKEncoderResults& AResults) {
  for (int row = 1; row <= 6; ++row) ExportFormatTable[row].Valid = AResults.R[row - 1];
  ExportFormatTable[efMP4HEVCSoftware].CanInstall = AResults.R[6];
  // Audio only needs no video encoder: it stays valid whatever the test found.
  ExportFormatTable[efM4A].Valid = true;
  EncodersTested = true;
}

}  // namespace

TKExportFormatRow& TKExportFormatTable::operator[](int ARow) {
  if (!Contains(ARow)) throw std::out_of_range("export format");
  return FRows[ARow - First];
}

const TKExportFormatRow& TKExportFormatTable::operator[](int ARow) const {
  if (!Contains(ARow)) throw std::out_of_range("export format");
  return FRows[ARow - First];
}

void TKExportFormatTable::Reset() {
  for (int i = 0; i < Last - First + 1; ++i) {
    const TKStartRow& s = StartRows[i];
    FRows[i] = {QString::fromLatin1(s.Name), QString::fromLatin1(s.Extension), s.Valid, false,
                QString::fromLatin1(s.Filter)};
  }
}

namespace {
const bool TableReady = [] {
  ExportFormatTable.Reset();
  return true;
}();
}  // namespace

bool HasHardwareEncoder(TMFFormat ASubtype) {
  try {
    return MediaHardwareEncoderFor(ASubtype) && MediaHardwareEncoderWorks(ASubtype);
  } catch (...) {
    return false;
  }
}

void TestEncoders(bool& H264S, bool& H264H, bool& H265S, bool& H265H, bool& WMV, bool& GIF, bool& H265I) {
  H264S = true;
  H264H = false;
  if (HasHardwareEncoder(MFVideoFormat_H264)) {
    TMFEncoderH264Ex encoder;
    encoder.UseHardware = true;
    H264H = EncoderWorks(encoder);
  }
  {
    TMFEncoderH265 encoder;
    H265S = EncoderWorks(encoder);
  }
  // libx265 comes with the program's packages: there is nothing the user could install.
  H265I = false;
  H265H = false;
  if (HasHardwareEncoder(MFVideoFormat_HEVC)) {
    TMFEncoderH265 encoder;
    encoder.UseHardware = true;
    H265H = EncoderWorks(encoder);
  }
  {
    TMFEncoderWMV encoder;
    WMV = EncoderWorks(encoder);
  }
  GIF = true;
}

void TestEncodersASync() {
  TKEncoderProbe& probe = Probe();
  int generation = 0;
  {
    std::lock_guard guard(probe.Lock);
    if (probe.State != TKEncoderProbe::psIdle) return;
    probe.State = TKEncoderProbe::psRunning;
    generation = probe.Generation;
  }
  const auto task = [generation] {
    const TKEncoderResults results = RunTest();
    // The write into the table is queued before a waiting caller is woken, so that it is pending
    // once the caller has the results.
    if (QCoreApplication* app = QCoreApplication::instance())
      PostCall(app, [generation, results] {
        std::lock_guard guard(Probe().Lock);
        if (Probe().Generation == generation) ApplyResults(results);
      });
    TKEncoderProbe& p = Probe();
    {
      std::lock_guard guard(p.Lock);
      if (p.Generation != generation) return;
      p.Results = results;
      p.State = TKEncoderProbe::psDone;
    }
    p.Finished.notify_all();
  };
  try {
    StartOnPool(*QThreadPool::globalInstance(), task);
  } catch (...) {
    // Without the task the table keeps its start values until a synchronous caller tests.
    std::lock_guard guard(probe.Lock);
    probe.State = TKEncoderProbe::psIdle;
  }
}

void EnsureEncodersTested() {
  TKEncoderProbe& probe = Probe();
  std::unique_lock guard(probe.Lock);
  if (probe.State == TKEncoderProbe::psIdle) {
    probe.State = TKEncoderProbe::psRunning;
    const int generation = probe.Generation;
    guard.unlock();
    const TKEncoderResults results = RunTest();
    guard.lock();
    if (probe.Generation == generation) {
      probe.Results = results;
      probe.State = TKEncoderProbe::psDone;
      probe.Finished.notify_all();
    }
  }
  probe.Finished.wait(guard, [&] { return probe.State == TKEncoderProbe::psDone; });
  ApplyResults(probe.Results);
}

bool IsHardwareH264Available() {
  if (!EncodersTested) EnsureEncodersTested();
  return ExportFormatTable[efMP4H264Hardware].Valid;
}

void ResetEncoderTestForTests() {
  {
    std::lock_guard guard(Probe().Lock);
    ++Probe().Generation;
    Probe().State = TKEncoderProbe::psIdle;
    Probe().Results = TKEncoderResults{};
  }
  Probe().Finished.notify_all();
  ExportFormatTable.Reset();
  EncodersTested = false;
}
