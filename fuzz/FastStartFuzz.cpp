// The fast-start rewrite on any bytes, written to a file and rewritten in place. Besides crashes and
// sanitizer reports: the file keeps its size, and a file that was changed starts with its "ftyp" (when
// it had one first) and then "moov", with everything else in the old order behind it.
//
// Input: byte 0 chooses what the rest is put in, so that the index walk is reached soon: 0 nothing,
// 1 "ftyp", "free", "mdat" and a "moov" box around the rest, 2 the same down to "stbl".
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "export/UKFastStart.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

QByteArray Box(const char* AType, const QByteArray& APayload) {
  char size[4];
  qToBigEndian<quint32>(quint32(8 + APayload.size()), size);
  return QByteArray(size, 4) + QByteArray(AType, 4) + APayload;
}

const QString& Folder() {
  static const QString folder = [] {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString f = base + QStringLiteral("/orl-faststart-fuzz-") + QString::number(getpid()) + QLatin1Char('/');
    QDir().mkpath(f);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(AData + 1), qsizetype(ASize - 1));
  const QByteArray head = Box("ftyp", QByteArray("isom\0\0\0\0", 8)) + Box("free", {}) + Box("mdat", QByteArray(64, 'd'));
  QByteArray file;
  switch (AData[0] % 3) {
    case 1:
      file = head + Box("moov", rest);
      break;
    case 2:
      file = head + Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl", rest)))));
      break;
    default:
      file = rest;
  }
  const QString name = Folder() + QStringLiteral("in.mp4");
  {
    QFile f(name);
    Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(file) == file.size());
  }
  Check(MakeFastStartMp4(Folder(), QStringLiteral("in.mp4")).isEmpty());
  QFile f(name);
  Check(f.open(QIODevice::ReadOnly));
  const QByteArray out = f.readAll();
  Check(out.size() == file.size());
  if (out != file) {
    const bool ftyp = file.mid(4, 4) == "ftyp";
    const qsizetype ftypSize = ftyp ? qFromBigEndian<quint32>(file.constData()) : 0;
    Check(out.left(ftypSize) == file.left(ftypSize));
    Check(out.mid(ftypSize + 4, 4) == "moov");
  }
  Check(QDir(Folder()).entryList(QDir::Files | QDir::Hidden).size() == 1);
  return 0;
}
