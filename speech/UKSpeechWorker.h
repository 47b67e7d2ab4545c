#pragma once
// The one thread that speaks. espeak-ng keeps its voice, its parameters and its output hook for the
// whole process and speaks one text at a time, so every call into it runs here, one job after the
// other; the user interface never waits inside the library, only for a job's result.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/HandOff.h"

// A pool of one thread: jobs run in the order they came, never two at once.
QThreadPool& SpeechWorkerPool();

// Marked by the worker once a job's result is stored and before its future says it has finished, so
// that the waiting thread's reading of the result is seen as ordered after it (HandOff.h).
inline const char SpeechResultsStored = 0;

template <typename F>
auto RunOnSpeechWorker(F&& AJob) {
  using R = std::invoke_result_t<std::decay_t<F>>;
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> future = promise->future();
  promise->start();
  StartOnPool(SpeechWorkerPool(), [promise, job = std::decay_t<F>(std::forward<F>(AJob))]() mutable {
    try {
      if constexpr (std::is_void_v<R>)
        job();
      else
        promise->addResult(job());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    HandOffRelease(&SpeechResultsStored);
    promise->finish();
    // The promise shares the result with the waiting side's future; it is let go on the thread
    // that made it, so that the result is never freed here while that side still reads it.
    if (QCoreApplication* app = QCoreApplication::instance()) PostCall(app, [p = std::move(promise)] {});
  });
  return future;
}

// Runs the caller's events (AFlags) until AFuture has its result, so a dialog keeps painting
// meanwhile. Never QFuture::waitForFinished: it may run a job that has not started on the waiting
// thread, beside the worker.
void WaitForSpeechJob(const QFuture<void>& AFuture, QEventLoop::ProcessEventsFlags AFlags = QEventLoop::AllEvents);
template <typename T>
T WaitForSpeechResult(const QFuture<T>& AFuture, QEventLoop::ProcessEventsFlags AFlags = QEventLoop::AllEvents) {
  WaitForSpeechJob(QFuture<void>(AFuture), AFlags);
  return AFuture.result();
}
