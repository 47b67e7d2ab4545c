#include "platform/SessionEnd.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

// A handler writing to a pipe rather than blocked signals read through signalfd: programs started
// later inherit a blocked signal mask, but not a handler.
int SignalPipe[2] = {-1, -1};
std::atomic<bool> Requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set inside a signal handler");

void OnSignal(int) {
  const int saved = errno;
  Requested.store(true);
  const char c = 1;
  [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &c, 1);
  errno = saved;
}

}  // namespace

bool InstallSessionEndHandler() {
  if (SignalPipe[0] >= 0) return true;
  sigset_t signals, previous;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Held back until the handler is in place, then delivered to it.
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  bool ok = pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
  if (ok) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sa.sa_mask = signals;
    sa.sa_flags = SA_RESTART;
    ok = sigaction(SIGTERM, &sa, nullptr) == 0 && sigaction(SIGHUP, &sa, nullptr) == 0;
  } else {
    SignalPipe[0] = SignalPipe[1] = -1;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

bool SessionEndRequested() { return Requested.load(); }

void WatchSessionEnd(QObject* AParent, std::function<void()> AOnEnd) {
  if (SignalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, AParent);
  QObject::connect(notifier, &QSocketNotifier::activated, AParent, [OnEnd = std::move(AOnEnd)] {
    char buffer[64];
    while (read(SignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (OnEnd) OnEnd();
  });
}
