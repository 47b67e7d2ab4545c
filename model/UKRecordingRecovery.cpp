/*
 * Finds recordings by fixed name in a folder or by path in a list file, and hands each to one
 * shared finisher function, which must be installed before either search runs.
 */
#include "model/UKRecordingRecovery.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/UKFolders.h"

namespace {

TKRecordingFinisher Finisher = nullptr;

// A list of a few paths; anything larger is no list of ours.
constexpr qint64 kMaxListBytes = 64 * 1024;
constexpr int kMaxListedRecordings = 16;

}  // namespace

void SetRecordingFinisher(TKRecordingFinisher AFinisher) { Finisher = AFinisher; }

void FinishRecordings(const QString& AFolder) {
  if (!Finisher) return;
  for (const char* name : {"screen.mp4", "camera.mp4", "mic.m4a", "sound.m4a"}) {
    const QString file = JoinPath(AFolder, QLatin1String(name));
    // The result is ignored here, so one failed file does not stop the rest.
    if (QFileInfo(file).isFile()) Finisher(file);
  }
}

QStringList DirectRecordings(const QString& AFolder) {
  QStringList found;
  QFile list(JoinPath(AFolder, kDirectRecordingList));
  // A missing list has size 0 and fails at the open.
  if (list.size() > kMaxListBytes || !list.open(QIODevice::ReadOnly)) return found;
  const QStringList lines = QString::fromUtf8(list.read(kMaxListBytes)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    // Counts accepted recordings, so skipped lines do not use up the 16.
    if (found.size() >= kMaxListedRecordings) break;
    const QFileInfo info(line.trimmed());
    const QString ext = info.suffix().toLower();
    if (!info.isAbsolute() || !info.isFile() || (ext != QLatin1String("mp4") && ext != QLatin1String("m4a"))) continue;
    // Without a finisher the file is still listed, unfinished.
    if (Finisher && !Finisher(info.absoluteFilePath())) continue;
    found << info.absoluteFilePath();
  }
  return found;
}
