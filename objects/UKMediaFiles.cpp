#include "objects/UKMediaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "model/UKProject.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"

bool HasSuffix(const QString& AFileName, QLatin1String ASuffix) {
  return QFileInfo(AFileName).suffix().compare(ASuffix, Qt::CaseInsensitive) == 0;
}

bool IsPlainName(const QString& AName) {
  return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
         !AName.contains(QLatin1Char('/')) && !AName.contains(QChar(0));
}

bool CopyWhole(const QString& ASource, const QString& ATarget) {
  QFile in(ASource);
  if (!in.open(QIODevice::ReadOnly)) return false;
  TSafeFileWriter out;
  if (!out.Open(ATarget)) return false;
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (!out.Write(chunk)) return false;
  return in.error() == QFileDevice::NoError && out.Commit();
}

bool MoveReplacing(const QString& ASource, const QString& ATarget) {
  if (QFileInfo(ASource).absoluteFilePath() == QFileInfo(ATarget).absoluteFilePath()) return true;
  if (QFileInfo::exists(ATarget) && !QFile::remove(ATarget)) return false;
  return QFile::rename(ASource, ATarget);
}

QString MediaPrefix(const TKObject& AObject) {
  return QStringLiteral("m") + QString::number(AObject.ObjectId()) + QLatin1Char('_') +
         QString::number(GetTickCount32()) + QLatin1Char('_');
}

bool LiesInFolder(const QString& ASource, const QString& AFolder) {
  return QDir(QFileInfo(ASource).absolutePath()) == QDir(AFolder);
}

bool SharedByAnotherObject(const TKObject& AObject, const QString& AName) {
  const TKProject* project = AObject.Project();
  if (!project || AName.isEmpty()) return false;
  for (const auto& other : project->Objects)
    if (other.get() != &AObject &&
        (other->MediaName() == AName || other->AudioName() == AName || other->CursorName() == AName))
      return true;
  return false;
}
