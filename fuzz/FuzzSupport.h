#pragma once
// What the fuzz targets share: the failure of a checked property, a scratch folder in memory for
// readers that take a file name, and the application object that fonts, pictures and plug-ins need.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

// A property that the input broke: the run stops with a report, as on a sanitizer's finding.
inline void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

inline QByteArray Bytes(const uint8_t* AData, size_t ASize) {
  return QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize));
}

// A folder of this process in memory where the system offers one (files are written for every
// input), removed when the process ends.
inline QString ScratchFolder() {
  // The lambda names its type: with QStringBuilder a sum would otherwise be returned as a builder
  // that refers to the lambda's own local.
  static QTemporaryDir folder([]() -> QString {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/orl-fuzz-XXXXXX");
  }());
  return folder.path() + QLatin1Char('/');
}

// Writes AData as the file AName of the scratch folder and returns its path.
inline QString ScratchFile(const QString& AName, const QByteArray& AData) {
  const QString path = ScratchFolder() + AName;
  QFile f(path);
  Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AData) == AData.size());
  return path;
}

// The application object, made once, without a display.
inline void Application() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace fuzz
