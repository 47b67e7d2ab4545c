/*
 * Matches the media names in a project's elements to the files of its folder.
 * CheckDocumentMediaNames sends the project's own element and those under "Objects" through Check,
 * which empties names that are not bare file names and renames a file differing only in letter
 * case to what the element says. Resolve looks in the same order, exact name first, but changes
 * neither document nor disk.
 */
#include "model/UKProjectMediaNames.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "foundation/UKFolders.h"
#include "model/UPackFiles.h"

namespace {

const char* const MediaAttributes[] = {"MediaName", "CursorName", "AudioName"};

// The folder's files by their case-folded names; of names that differ only in letter case, the
// first in AFiles.
using TFolded = QHash<QString, QString>;

void CheckMediaNames(const TXmlNode& AElement, const QString& AFolder, const TFolded& AFiles) {
  for (const char* attribute : MediaAttributes) {
    const QString key = QLatin1String(attribute);
    if (!AElement.HasAttribute(key)) continue;
    const QString name = AElement.Attribute(key);
    if (name.isEmpty()) continue;
    if (!IsBareFileName(name)) {
      // Written through a temporary copy, because AElement is const.
      TXmlNode(AElement).SetAttribute(key, QString());
      continue;
    }
    // Also ends the work for a later element with the same name, once the file has been renamed.
    if (QFileInfo::exists(JoinPath(AFolder, name))) continue;
    const auto file = AFiles.constFind(name.toCaseFolded());
    if (file != AFiles.constEnd()) QFile::rename(JoinPath(AFolder, *file), JoinPath(AFolder, name));
  }
}

}  // namespace

TKMediaNames::TKMediaNames(const QString& AFolder, const QStringList& AFiles) : FFolder(AFolder) {
  FFolded.reserve(AFiles.size());
  for (const QString& file : AFiles) {
    const QString key = file.toCaseFolded();
    // insert would replace the earlier entry, so the test is what keeps the first file.
    if (!FFolded.contains(key)) FFolded.insert(key, file);
  }
}

void TKMediaNames::Check(const TXmlNode& AElement) const { CheckMediaNames(AElement, FFolder, FFolded); }

QString TKMediaNames::Resolve(const QString& AName) const {
  if (AName.isEmpty() || !IsBareFileName(AName)) return QString();
  const QString exact = JoinPath(FFolder, AName);
  if (QFileInfo::exists(exact)) return exact;
  const auto file = FFolded.constFind(AName.toCaseFolded());
  return file == FFolded.constEnd() ? QString() : JoinPath(FFolder, *file);
}

void CheckDocumentMediaNames(const TXmlNode& ARoot, const QString& AFolder, const QStringList& AFiles) {
  const TKMediaNames names(AFolder, AFiles);
  names.Check(ARoot.ChildNode(QStringLiteral("Object")));
  for (const TXmlNode& element : ARoot.ChildNode(QStringLiteral("Objects")).ChildElements()) names.Check(element);
}
