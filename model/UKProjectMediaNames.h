#pragma once
// The media names of a project description, checked against its working folder before the objects
// are read: a name that could leave the folder is dropped, and a file that a pack from elsewhere
// stored under other letter case is given the name the description uses.

#include <QString>
#include <QStringList>

#include "platform/Xml.h"

// AFiles: the names of the files in AFolder (which ends in a separator). Each name of the
// description is looked up once, whatever the number of files and names.
void CheckDocumentMediaNames(const TXmlNode& ARoot, const QString& AFolder, const QStringList& AFiles);
