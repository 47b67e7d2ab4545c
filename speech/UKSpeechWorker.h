#pragma once
// The one thread that speaks. espeak-ng keeps its voice, its parameters and its output hook for the
// whole process and speaks one text at a time, so every call into it runs here, one job after the
// other; the user interface never waits inside the library, only for a job's result.

#include <QEventLoop>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

// A pool of one thread: jobs run in the order they came, never two at once.
QThreadPool& SpeechWorkerPool();

template <typename F>
auto RunOnSpeechWorker(F&& AJob) {
  return QtConcurrent::run(&SpeechWorkerPool(), std::forward<F>(AJob));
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
