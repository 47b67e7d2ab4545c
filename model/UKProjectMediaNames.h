#pragma once
// The media names of a project description, checked against its working folder before the objects
// are read: a name that could leave the folder is dropped, and a file that a pack from elsewhere
// stored under other letter case is given the name the description uses.

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/Xml.h"

// AFiles: the names of the files in AFolder (which ends in a separator). Each name of the
// description is looked up once, whatever the number of files and names.
void CheckDocumentMediaNames(const TXmlNode& ARoot, const QString& AFolder, const QStringList& AFiles);

// The same check one "Object" element at a time, for a description read as a stream.
class TKMediaNames {
public:
  TKMediaNames(const QString& AFolder, const QStringList& AFiles);
  void Check(const TXmlNode& AElement) const;
  // The path of the file a media name stands for once checked (in the description's letter case
  // or in another); empty when there is none.
  QString Resolve(const QString& AName) const;

private:
  QString FFolder;
  QHash<QString, QString> FFolded;  // the folder's files by their case-folded names
};
