#pragma once
// A recording made by a child process of the test program, so that a test can kill it at any moment
// or let it fill a small disk of its own. The child is this test program running the disabled test
// RecordingChild.DISABLED_Run with its orders in the environment:
//
//   ORL_CHILD_MODE     "project" (screen.qvf, screen.qcf and sound.m4a in ORL_CHILD_FILES), "project-mp4"
//                      (the same with the screen in screen.mp4, as the program records it by default) or
//                      "direct" (direct.mp4 of the live recorder, with the sound also in sound.m4a)
//   ORL_CHILD_FILES    the folder it records into (with a trailing separator)
//   ORL_CHILD_STATUS   a folder the parent reads: "progress" (the recording's time in ms, renewed
//                      as it goes) and, once it stopped, "codes" (each engine's failure code)
//   ORL_CHILD_UNTIL    "killed": it records until it is killed; "failure": until an engine reports
//                      that its file could not be written, then it stops as the recorder panel does
//   ORL_CHILD_COPY     where it copies its files after the stop (for a disk that only it can see)
//   ORL_CHILD_TEMP     the working-folder root to use
//   ORL_CHILD_SCREEN   "busy" (the default): noise that changes every 40 ms, so that the files grow
//                      quickly; "calm": a small square in it changes every tenth time, as a clock
//                      ticks; "still": it is drawn once
//
// The sound is a tone the child plays into the default sink.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "tests/support/TestSupport.h"

namespace child {

inline const char* const kFilter = "--gtest_filter=RecordingChild.DISABLED_Run";

// The recording time the child reported last, -1 before the first report.
inline int64_t Progress(const QString& AStatus) {
  bool ok = false;
  const int64_t ms = ReadBytes(AStatus + QStringLiteral("progress")).trimmed().toLongLong(&ok);
  return ok ? ms : -1;
}

// The codes the child left after its stop: "screen 80070070" and the like, by engine.
inline QMap<QString, uint32_t> Codes(const QString& AStatus) {
  QMap<QString, uint32_t> codes;
  for (const QByteArray& line : ReadBytes(AStatus + QStringLiteral("codes")).split('\n')) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() == 2) codes[QString::fromLatin1(parts[0])] = parts[1].toUInt(nullptr, 16);
  }
  return codes;
}

// How a disk can be made full for the child.
enum class TDisk {
  Tmpfs,     // a small tmpfs of its own, mounted in a mount namespace of its own: a real full disk
  SizeLimit  // where no namespace may be made: every file of the child stops growing at a size
};

// Whether this system lets the test mount a tmpfs in a namespace of its own.
inline bool CanMountTmpfs() {
  QTemporaryDir dir;
  QProcess probe;
  probe.start(QStringLiteral("unshare"),
              {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\""), QStringLiteral("sh"), dir.path()});
  return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Starts the child with AEnv added to the test's environment; ADisk with ADiskBytes makes its
// recording folder a small disk (ADiskBytes 0: none).
inline void Start(QProcess& AProcess, const QProcessEnvironment& AEnv, TDisk ADisk = TDisk::SizeLimit,
                  int64_t ADiskBytes = 0) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& key : AEnv.keys()) env.insert(key, AEnv.value(key));
  AProcess.setProcessEnvironment(env);
  AProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  AProcess.setStandardOutputFile(QProcess::nullDevice());
  const QString program = QCoreApplication::applicationFilePath();
  const QStringList args = {QString::fromLatin1(kFilter), QStringLiteral("--gtest_also_run_disabled_tests")};
  if (ADiskBytes > 0 && ADisk == TDisk::Tmpfs) {
    AProcess.start(QStringLiteral("unshare"),
                   QStringList{QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                               QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$1\" || exit 77; shift; exec \"$@\"")
                                   .arg(ADiskBytes),
                               QStringLiteral("sh"), AEnv.value(QStringLiteral("ORL_CHILD_FILES")), program} +
                       args);
    return;
  }
  if (ADiskBytes > 0) {
    AProcess.setChildProcessModifier([ADiskBytes] {
      struct rlimit limit {rlim_t(ADiskBytes), rlim_t(ADiskBytes)};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::signal(SIGXFSZ, SIG_IGN);
    });
  }
  AProcess.start(program, args);
}

}  // namespace child
