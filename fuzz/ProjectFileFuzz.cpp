// Feeds the packed project file and the project reader. The first byte chooses: even, the rest is
// the ".orq" as it stands; odd, the rest is a "project.xml" wrapped in a well-formed pack. Either way
// a fresh project opens it, so both the unpacker and the description reader see crafted input.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"

namespace {
QByteArray I64(int64_t v) {
  QByteArray b(8, '\0');
  qToLittleEndian<qint64>(v, b.data());
  return b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static QTemporaryDir rootDir;
  static QTemporaryDir* root = nullptr;
  if (!root) {
    root = &rootDir;
    RegisterObjectKinds();
    Settings.DefaultObjectDuration = 5;
    Settings.DefaultAnimationDuration = 500;
    Settings.DefaultTransitionDuration = 500;
    Settings.TempStorageFolder.Set(root->path());
    SetUpTempRootFolder();
  }
  if (ASize == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(AData) + 1, qsizetype(ASize - 1));
  QByteArray pack = rest;
  if (AData[0] & 1) {
    const QByteArray name("project.xml");
    pack = QByteArray("ORQ01") + QByteArray(4, '\0') + I64(name.size()) + name + I64(rest.size()) + rest;
  }
  const QString file = root->path() + QStringLiteral("/in.orq");
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    out.write(pack);
  }
  {
    TKProject project;
    project.OpenFromFile(file);
    project.History_Init();
    project.AutoSave();
  }
  // Nothing may have been written beside the working folders.
  const QStringList entries = QDir(root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const QString& e : entries)
    if (e != QLatin1String("in.orq") && e != QLatin1String("ORQTemp")) __builtin_trap();
  return 0;
}
