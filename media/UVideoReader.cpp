/*
 * Picks a reader for a file by its extension from one locked table, opens it, and passes frame
 * requests on while its size and duration are plausible. The table is filled once, before its
 * first use, and later registrations replace or add rows. For asynchronous reading a reader owns
 * one worker thread, which fetches the latest requested time into a fixed buffer and then has the
 * callback run on the application's thread. The worker waits for each callback, so the buffer
 * isn't overwritten while the callback reads it.
 */
#include "media/UVideoReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <chrono>

#include "codec/UVideoReaderQVC.h"
#include "media/UVideoReaders.h"
#include "platform/HandOff.h"

// ---------------------------------------------------------------------------------------------
// Asynchronous worker

TVideoReaderASyncThread::TVideoReaderASyncThread(TVideoReader* AReader, TVideoReaderASyncProc AProc, uint8_t* APDst,
                                                 uint32_t AIndex)
    : FVideoReader(AReader), FASyncProc(std::move(AProc)), FASyncPDst(APDst), FASyncIndex(AIndex) {
  // Started in the body, when all fields exist, because Execute reads them at once.
  FThread = std::thread([this] { Execute(); });
}

TVideoReaderASyncThread::~TVideoReaderASyncThread() {
  {
    // The flag changes under the lock RunCallback waits with; otherwise the notification could
    // fall between its test and its sleep, and the join would never return.
    std::lock_guard g(FLock);
    FTerminated = true;
  }
  FCallbackDone.notify_all();
  if (FThread.joinable()) FThread.join();
}

// Polls once a millisecond. Only the newest time is kept: if 40, 80 and 120 are requested while a
// frame is being read, 120 alone is read next. Negative times are never served, and the time just
// served isn't read again until another one has been.
void TVideoReaderASyncThread::Execute() {
  while (!FTerminated) {
    const int t = FFrameTime.load();
    if (t < 0 || t == FLastFrameTime) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    FVideoReader->GetFrame(FASyncIndex, t, FASyncPDst);
    RunCallback(t);
    FLastFrameTime = t;
  }
}

void TVideoReaderASyncThread::RunCallback(int ATimeMs) {
  if (!FASyncProc) return;
  QCoreApplication* app = QCoreApplication::instance();
  // Posting to the thread we are on and then waiting would block for good, so the callback is
  // called directly.
  if (!app || app->thread() == QThread::currentThread()) {
    FASyncProc(ATimeMs);
    return;
  }
  // The callback runs on the main thread; the worker waits for it, unless it is told to end (the
  // main thread may be waiting for the worker then, and the callback is dropped).
  struct TCall {
    std::mutex Lock;
    bool Done = false;
    bool Cancelled = false;
  };
  // Shared with the posted call, which may still sit in the queue after this method has returned.
  auto call = std::make_shared<TCall>();
  TVideoReaderASyncProc proc = FASyncProc;
  std::condition_variable* done = &FCallbackDone;
  std::mutex* lock = &FLock;
  PostCall(app, [call, proc, done, lock, ATimeMs] {
    {
      std::lock_guard g(call->Lock);
      // A dropped call must return here, before it uses done and lock, which point into the worker
      // object.
      if (call->Cancelled) return;
    }
    proc(ATimeMs);
    {
      std::lock_guard g(*lock);
      call->Done = true;
    }
    done->notify_all();
  });
  std::unique_lock g(FLock);
  FCallbackDone.wait(g, [&] { return call->Done || FTerminated.load(); });
  if (!call->Done) {
    std::lock_guard c(call->Lock);
    call->Cancelled = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Reader base

TVideoReader::~TVideoReader() { StopASyncThread(); }

// The defaults do nothing, so a reader overrides just the kinds of access it supports.
void TVideoReader::OpenFile(const QString&, int64_t, uint32_t) {}
void TVideoReader::GetFrame(uint32_t, int, uint8_t*) {}
void TVideoReader::GetFrame(int, const ID2D1Bitmap1&) {}
int TVideoReader::GetBeginTime(int) { return 0; }

// The worker copies these values when it is created, so they must be set before the first
// GetFrameASync; a running worker keeps its old ones.
void TVideoReader::SetASyncParams(TVideoReaderASyncProc AASyncProc, uint8_t* APDst, uint32_t AIndex) {
  FASyncProc = std::move(AASyncProc);
  FASyncPDst = APDst;
  FASyncIndex = AIndex;
}

// Returns without waiting for the frame; a time the worker hasn't taken yet is replaced.
void TVideoReader::GetFrameASync(int ATimeMs) {
  StartASyncThread();
  FASyncThread->SetFrameTime(ATimeMs);
}

void TVideoReader::StartASyncThread() {
  if (!FASyncThread)
    FASyncThread = std::make_unique<TVideoReaderASyncThread>(this, FASyncProc, FASyncPDst, FASyncIndex);
}

void TVideoReader::StopASyncThread() { FASyncThread.reset(); }

// ---------------------------------------------------------------------------------------------
// The recorded-video reader behind the interface

namespace {

// The base accessors aren't virtual and read the base's own fields, so OpenFile copies the
// properties over once the inner reader has opened. Frames go into caller buffers; the bitmap
// overload stays the base's empty one.
class TVideoReaderQVCAdapter final : public TVideoReader {
public:
  ~TVideoReaderQVCAdapter() override = default;
  void OpenFile(const QString& AFileName, int64_t AFileOffset, uint32_t AIndex) override {
    FReader.OpenFile(AFileName, AFileOffset, AIndex);
    FIsValid = FReader.IsValid();
    FWidth = FReader.Width();
    FHeight = FReader.Height();
    FFramePS = FReader.FramePS();
    FNrFrames = FReader.NrFrames();
    FDurationMs = FReader.DurationMs();
  }
  void GetFrame(uint32_t AIndex, int ATimeMs, uint8_t* PDst) override { FReader.GetFrame(AIndex, ATimeMs, PDst); }
  using TVideoReader::GetFrame;
  int GetBeginTime(int AIndex) override { return FReader.GetBeginTime(AIndex); }

private:
  TVideoReaderQVC FReader;
};

struct TKinds {
  std::mutex Lock;
  std::vector<TVideoReaderKind> Rows;
  TKinds() {
    auto ext = [](std::initializer_list<const char*> AList) {
      QStringList l;
      for (const char* e : AList) l << QString::fromLatin1(e);
      return l;
    };
    // The order of the extension table; readers not built yet stay without a factory.
    Rows.push_back({ext({".qvf"}), [] { return std::unique_ptr<TVideoReader>(new TVideoReaderQVCAdapter); }});
    Rows.push_back({ext({".mp4", ".mov", ".m4v"}), nullptr});
    Rows.push_back({ext({".avi"}), nullptr});
    Rows.push_back({ext({".wmv", ".wm", ".asf"}), nullptr});
    Rows.push_back({ext({".mkv"}), nullptr});
    Rows.push_back({ext({".gif"}), nullptr});
    Rows.push_back({ext({".webp"}), nullptr});
  }
};

TKinds& Kinds() {
  static TKinds kinds;
  return kinds;
}

// The readers of this library register themselves before the table is first used; a registration
// made while they do so goes straight into the table.
thread_local bool RegisteringBuiltIns = false;
// Needed because RegisterVideoReaders may call RegisterVideoReader, which comes back here:
// entering call_once again from inside itself would deadlock, so the thread's own flag lets it
// pass. Other threads wait in call_once until registration is complete.
void RegisterBuiltIns() {
  static std::once_flag once;
  if (RegisteringBuiltIns) return;
  std::call_once(once, [] {
    RegisteringBuiltIns = true;
    RegisterVideoReaders();
    RegisteringBuiltIns = false;
  });
}

}  // namespace

// Rows match on the whole list, order included. {".mp4", ".mov", ".m4v"} fills the existing row,
// while {".mp4"} alone is appended behind it, where OpenReader doesn't get to it.
void RegisterVideoReader(const QStringList& AExtensions, TVideoReaderFactory AFactory) {
  RegisterBuiltIns();
  TKinds& k = Kinds();
  std::lock_guard g(k.Lock);
  for (TVideoReaderKind& row : k.Rows)
    if (row.Extensions == AExtensions) {
      row.Factory = std::move(AFactory);
      return;
    }
  k.Rows.push_back({AExtensions, std::move(AFactory)});
}

std::vector<TVideoReaderKind> VideoReaderKinds() {
  RegisterBuiltIns();
  TKinds& k = Kinds();
  std::lock_guard g(k.Lock);
  // A copy, so that callers can walk the rows and run factories without holding the lock.
  return k.Rows;
}

// ---------------------------------------------------------------------------------------------
// Facade

TVideoReaderEx::TVideoReaderEx(const QString& AFileName) : FFileName(AFileName) { OpenReader(); }

TVideoReaderEx::~TVideoReaderEx() = default;

// Leaves FVideoReader null when the file, its extension or a factory is missing. The extension
// starts at the last dot: "a.b.AVI" gives ".avi".
void TVideoReaderEx::OpenReader() {
  const QFileInfo info(FFileName);
  if (!info.exists() || !info.isFile()) return;
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return;
  // Compared on a lower-cased copy; the path itself is opened as given.
  const QString ext = name.mid(dot).toLower();
  for (const TVideoReaderKind& row : VideoReaderKinds()) {
    if (!row.Extensions.contains(ext)) continue;
    // The first row with the extension decides, even without a factory; later rows aren't tried.
    if (!row.Factory) return;
    FVideoReader = row.Factory();
    if (FVideoReader) FVideoReader->OpenFile(FFileName, 0, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    return;
  }
}

// Tested again on each call, so the getters give 0 and GetFrame does nothing unless both sides are
// 1 to 19999 and the duration is positive.
bool TVideoReaderEx::IsValid() const {
  return FVideoReader && FVideoReader->IsValid() && FVideoReader->Width() > 0 && FVideoReader->Width() < 20000 &&
         FVideoReader->Height() > 0 && FVideoReader->Height() < 20000 && FVideoReader->DurationMs() > 0;
}

int TVideoReaderEx::GetWidth() const { return IsValid() ? FVideoReader->Width() : 0; }
int TVideoReaderEx::GetHeight() const { return IsValid() ? FVideoReader->Height() : 0; }
int TVideoReaderEx::GetDurationMs() const { return IsValid() ? FVideoReader->DurationMs() : 0; }

void TVideoReaderEx::GetFrame(int ATimeMs, uint8_t* PDst) {
  if (IsValid() && PDst) FVideoReader->GetFrame(MF_SOURCE_READER_FIRST_VIDEO_STREAM, ATimeMs, PDst);
}

void TVideoReaderEx::GetFrame(int ATimeMs, const ID2D1Bitmap1& DestBitmap) {
  if (IsValid() && DestBitmap) FVideoReader->GetFrame(ATimeMs, DestBitmap);
}
