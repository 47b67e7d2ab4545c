#pragma once
// Marks where our data passes to another thread through a queue the race checker cannot see into.
// The system's Qt is not built with ThreadSanitizer: its thread pool and event queues wait on futexes
// of their own, and its own synchronisation is not checked (scripts/tsan-suppressions.txt). The
// handing thread calls HandOffRelease(token) once the data is written and before it is queued; the
// taking thread calls HandOffAcquire(token) before it reads. Both name the same address. Outside a
// ThreadSanitizer build both are empty.

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define ORL_HANDOFF_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORL_HANDOFF_TSAN 1
#endif
#endif

#ifdef ORL_HANDOFF_TSAN
#include <sanitizer/tsan_interface.h>

inline void HandOffRelease(const void* AToken) { __tsan_release(const_cast<void*>(AToken)); }
inline void HandOffAcquire(const void* AToken) { __tsan_acquire(const_cast<void*>(AToken)); }
#else
inline void HandOffRelease(const void*) {}
inline void HandOffAcquire(const void*) {}
#endif

// Both below name the object Qt holds as the token: its address is known to the taking thread
// without reading anything the handing thread wrote.

// Where every job started with StartOnPool marks its end: a static token, since a pool (Qt's global
// one among them) may be gone before the thread that knows its jobs ended takes their marks.
inline const char PoolJobsEnded = 0;

// A job for a Qt thread pool: made and marked on the starting thread, run on the pool's thread and
// deleted there after the run.
template <class F>
class THandedJob final : public QRunnable {
public:
  explicit THandedJob(F AJob) : FJob(std::move(AJob)) { HandOffRelease(this); }
  void run() override {
    HandOffAcquire(this);
    FJob();
    HandOffRelease(&PoolJobsEnded);
  }

private:
  F FJob;
};

template <class F>
void StartOnPool(QThreadPool& APool, F AJob) {
  APool.start(new THandedJob<F>(std::move(AJob)));
}

// Takes the marks of the pool jobs that have ended, for a thread that knows they have.
inline void TakePoolJobMarks() { HandOffAcquire(&PoolJobsEnded); }

// Waits until every job of APool has finished, and sees what they did.
inline void WaitForPoolJobs(QThreadPool& APool) {
  APool.waitForDone();
  TakePoolJobMarks();
}

// A call queued to another thread's event loop. Qt moves it into its queued call last thing before
// queueing; the receiving thread runs it; whichever thread drops the last reference destroys it
// (run, dropped unrun, or freed by the poster after the run).
template <class F>
class THandedCall {
public:
  explicit THandedCall(F ACall) : FCall(std::move(ACall)) {}
  THandedCall(THandedCall&& AOther) : FCall(std::move(AOther.FCall)) { HandOffRelease(this); }
  THandedCall(const THandedCall&) = delete;
  THandedCall& operator=(const THandedCall&) = delete;
  THandedCall& operator=(THandedCall&&) = delete;
  ~THandedCall() { HandOffAcquire(this); }

  void operator()() {
    HandOffAcquire(this);
    FCall();
    HandOffRelease(this);
  }

private:
  F FCall;
};

// Runs ACall on AReceiver's thread from its event loop (dropped when AReceiver is gone first).
template <class F>
void PostCall(QObject* AReceiver, F ACall) {
  QMetaObject::invokeMethod(AReceiver, THandedCall<F>(std::move(ACall)), Qt::QueuedConnection);
}
