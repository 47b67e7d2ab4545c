#pragma once
// Devices of a test's own on the sound server that scripts/test starts: ctest runs several test
// programs at once against that one server, so a test that changes a volume loads a null sink or
// source of its own with pactl and unloads it at the end. Names carry the process id and a counter.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "TestSupport.h"

namespace pulse {

// Runs pactl; the standard output, or a null string when it failed.
inline QString Pactl(const QStringList& AArgs) {
  QProcess p;
  p.start(QStringLiteral("pactl"), AArgs);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
  const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return out.isNull() ? QStringLiteral("") : out;  // success with nothing printed is not a failure
}

inline bool ServerRuns() { return !Pactl({QStringLiteral("info")}).isNull(); }

// A null sink (or source) loaded for the lifetime of the object.
class TOwnDevice {
public:
  // ASource: a null source instead of a sink. The description has no spaces, so no quoting is needed.
  explicit TOwnDevice(bool ASource, const QString& AKind = QStringLiteral("Device")) {
    static int counter = 0;
    const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    Name = QStringLiteral("orl_test_%1_%2").arg(ASource ? QStringLiteral("source") : QStringLiteral("sink"), tag);
    Description = QStringLiteral("Orlendra_Test_%1_%2").arg(AKind, tag);
    // A null source takes its description directly, a null sink as a device property.
    Module = ASource ? Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                              QStringLiteral("source_name=") + Name, QStringLiteral("description=") + Description})
                     : Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=") + Name,
                              QStringLiteral("sink_properties=device.description=") + Description});
  }
  ~TOwnDevice() {
    if (!Module.isEmpty()) Pactl({QStringLiteral("unload-module"), Module});
  }
  bool Loaded() const { return !Module.isEmpty(); }
  QString Name, Description, Module;
};

// A recording endpoint of a fixed latency of two seconds (module-sine-source): it hands on two
// seconds of a tone at once, as a device that delivers sound in large blocks does.
class TSineSource {
public:
  explicit TSineSource(int AFrequency) {
    static int counter = 0;
    const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    Name = QStringLiteral("orl_test_sine_") + tag;
    Description = QStringLiteral("Orlendra_Test_Sine_") + tag;
    Module = Pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                    QStringLiteral("source_name=") + Name,
                    QStringLiteral("source_properties=device.description=") + Description,
                    QStringLiteral("frequency=%1").arg(AFrequency)});
  }
  ~TSineSource() {
    if (!Module.isEmpty()) Pactl({QStringLiteral("unload-module"), Module});
  }
  bool Loaded() const { return !Module.isEmpty(); }
  QString Name, Description, Module;
};

// The shared wait; the sound layer's messages arrive as events of this thread.
using ::WaitFor;

// Points the client library at a server that does not exist, for the lifetime of the object.
class TNoServer {
public:
  TNoServer() : FOld(qgetenv("PULSE_SERVER")), FHad(qEnvironmentVariableIsSet("PULSE_SERVER")) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/orlendra-no-server");
  }
  ~TNoServer() {
    if (FHad)
      qputenv("PULSE_SERVER", FOld);
    else
      qunsetenv("PULSE_SERVER");
  }

private:
  QByteArray FOld;
  bool FHad;
};

}  // namespace pulse
