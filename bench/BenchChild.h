#pragma once
// Work run in a child process of its own, so that its peak memory is its own and a costly build
// fails inside a capped address space instead of taking the machine. The child sends back a plain
// result (trivially copyable) with its wall time and the growth of its peak resident memory over
// what it held before the work.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <cstring>
#include <functional>
#include <type_traits>

// "VmRSS" or "VmHWM" of this process, in kB.
inline long BenchStatusKB(const char* AField) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(AField)) return line.mid(qsizetype(std::strlen(AField)) + 1).trimmed().split(' ')[0].toLong();
  return 0;
}

template <class TResult>
struct TBenchChild {
  bool Ended = false;  // the child came back (not killed, not out of its address space)
  double Ms = 0;
  long PeakKB = 0;
  TResult Result{};
};

// Runs AWork in a child whose address space is capped at ALimitBytes, on one core with AOneThread.
template <class TResult>
TBenchChild<TResult> RunInChild(const std::function<void(TResult&)>& AWork, long ALimitBytes, bool AOneThread = false) {
  static_assert(std::is_trivially_copyable_v<TResult>);
  TBenchChild<TResult> r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rlimit limit{rlim_t(ALimitBytes), rlim_t(ALimitBytes)};
    setrlimit(RLIMIT_AS, &limit);
    if (AOneThread) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu(), &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    const long before = BenchStatusKB("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    try {
      AWork(r.Result);
    } catch (...) {
    }
    r.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.PeakKB = BenchStatusKB("VmHWM:") - before;
    r.Ended = true;
    if (write(fds[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  if (read(fds[0], &r, sizeof r) != ssize_t(sizeof r)) r = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}
