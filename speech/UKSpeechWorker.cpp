/*
 * Gives the speech jobs their single thread and lets a caller wait for one of them in a nested
 * event loop.
 */
#include "speech/UKSpeechWorker.h"

#include <QEventLoop>
#include <QFutureWatcher>

QThreadPool& SpeechWorkerPool() {
  // Created on first use and never deleted, so no pool destructor waits for a job at exit.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(1);
    return p;
  }();
  return *pool;
}

void WaitForSpeechJob(const QFuture<void>& AFuture, QEventLoop::ProcessEventsFlags AFlags) {
  if (!AFuture.isFinished()) {
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(AFuture);
    // finished may have come before the connection took effect
    if (!AFuture.isFinished()) loop.exec(AFlags);
  }
  HandOffAcquire(&SpeechResultsStored);
}
