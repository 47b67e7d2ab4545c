#include "model/UPackFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/UKFolders.h"
#include "foundation/UKLimits.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "model/UKProgressSink.h"
#include "model/UKProjectLimits.h"
#include "platform/SafeFile.h"

const QString sCannotPackFiles = QStringLiteral("Cannot pack files.");
const QString sFileDoesNotExist = QStringLiteral("The file does not exist.");
const QString sCannotCreateDirectory = QStringLiteral("Cannot create directory.");
const QString sNotValidProject = QStringLiteral("The file is not a valid Orlendra project.");
const QString sCannotExtractFiles = QStringLiteral("Cannot extract files.");

namespace {

constexpr char Signature[5] = {'O', 'R', 'Q', '0', '1'};
constexpr int64_t ChunkSize = 61440;  // the step of the progress
constexpr int ChunksPerCheck = 15;
// What the pack copies between two looks at the progress and at Cancel.
constexpr int64_t CopyPart = int64_t(8) << 20;
constexpr int64_t MaxNameLength = 999;
const QString sThumbnailName = QStringLiteral("project_thumbnail.jpg");

void Step(const QString& AText) { SaveLastStep(Settings, nullptr, AText); }

QByteArray Int64Bytes(int64_t AValue) {
  QByteArray b(8, '\0');
  qToLittleEndian<qint64>(AValue, b.data());
  return b;
}

bool ReadInt64(QFile& AFile, int64_t& AValue) {
  char b[8];
  if (AFile.read(b, 8) != 8) return false;
  AValue = qFromLittleEndian<qint64>(b);
  return true;
}

// Record names are UTF-8; a name that does not decode cleanly is not one this system wrote.
bool DecodeName(const QByteArray& ABytes, QString& AName) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  AName = decoder(ABytes);
  return !decoder.hasError();
}

int RoundPercent(double AValue) { return int(std::nearbyint(AValue)); }

// Progress of a long copy, reported by records as well as by bytes, so a pack of many small or
// empty records moves and can be cancelled like one of a few large files. The form is told when
// the value it shows changes, after 15 chunks' worth of bytes, or after 64 records since it was
// last told (each telling lets its Cancel button work); the Canceled flag is looked at every time.
class TCopyProgress {
public:
  TCopyProgress(int AFrom, int ASpan) : FFrom(AFrom), FSpan(ASpan) {}
  // After a chunk of ABytes or a whole record; true when the user has cancelled.
  bool Step(double AFraction, int64_t ABytes, int ARecords) {
    FBytes += ABytes;
    FRecords += ARecords;
    const int value = FFrom + RoundPercent(double(FSpan) * std::clamp(AFraction, 0.0, 1.0));
    if (value != FShown || FBytes >= ChunkSize * ChunksPerCheck || FRecords >= RecordsPerReport) {
      FShown = value;
      FBytes = 0;
      FRecords = 0;
      ProgressSet(value);
    }
    return ProgressCanceled();
  }

private:
  static constexpr int RecordsPerReport = 64;
  int FFrom;
  int FSpan;
  int FShown = -1;
  int64_t FBytes = 0;
  int FRecords = 0;
};

}  // namespace

bool IsBareFileName(const QString& AName) {
  if (AName.isEmpty() || AName == QLatin1String(".") || AName == QLatin1String("..")) return false;
  // A name without a separator is never absolute either.
  return !AName.contains(QLatin1Char('/')) && !AName.contains(QLatin1Char('\\')) && !AName.contains(QChar(0));
}

void TPackFiles::AddFile(const QString& AFileName) {
  const QString name = AFileName.trimmed();
  if (name.isEmpty() || !QFileInfo(name).isFile()) return;
  // Compared on a copy: the path itself is opened as it is (case-sensitive file systems).
  for (const QString& queued : FFiles)
    if (queued.compare(name, Qt::CaseInsensitive) == 0) return;
  FFiles.append(name);
}

void TPackFiles::ComputeFileSize() {
  FileTotalSize = 0;
  for (const QString& f : FFiles) FileTotalSize += QFileInfo(f).size();
}

bool TPackFiles::PackTo(const QString& AFileName) {
  Step(QStringLiteral("PackTo_") + AFileName + QStringLiteral("_") + QString::number(FFiles.size()));
  FLastError.clear();
  FWriteFailed = false;
  const double total = FileTotalSize > 0 ? double(FileTotalSize) : 1.0;

  TSafeFileWriter out;
  if (!out.Open(AFileName)) {
    FLastError = sCannotPackFiles;
    FWriteFailed = true;
    return false;
  }
  QString failure;
  bool cancelled = false;
  int64_t packed = 0;  // bytes of the pack written so far
  int64_t copied = 0;  // data bytes copied so far, the scale of the progress
  auto fail = [&](const QString& AWhy, bool AWriting) {
    failure = AWhy;
    FWriteFailed = AWriting;
    return false;
  };
  auto write = [&](const char* AData, int64_t ASize) {
    if (!out.Write(AData, ASize)) return fail(out.ErrorString(), true);
    packed += ASize;
    return true;
  };

  Step(QStringLiteral("PackTo_Sign"));
  char head[9];
  std::copy(std::begin(Signature), std::end(Signature), head);
  qToLittleEndian<qint32>(FTotalTimeMs, head + 5);
  bool ok = write(head, 9);

  TCopyProgress progress(20, 80);
  for (int i = 0; ok && i < FFiles.size(); ++i) {
    const QString& path = FFiles[i];
    Step(QStringLiteral("PackFile_") + path);
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    if (name.isEmpty()) {
      FLastError = sCannotPackFiles;
      break;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
      ok = fail(in.errorString(), false);
      break;
    }
    const int64_t size = in.size();
    Step(QStringLiteral("PackFile_") + path + QStringLiteral("_") + QString::number(packed) + QStringLiteral("_") +
         QString::number(size));
    ok = write(Int64Bytes(name.size()).constData(), 8) && write(name.constData(), name.size()) &&
         write(Int64Bytes(size).constData(), 8);
    if (!ok) break;
    // The data is copied by the kernel straight into the pack, a part at a time so that the
    // progress moves and Cancel is looked at.
    int64_t offset = 0;
    while (ok && offset < size) {
      const int64_t n = std::min(size - offset, CopyPart);
      if (!out.CopyFrom(in.handle(), offset, n)) {
        // A source that ended early is the file's fault; anything else is the pack's.
        const bool writing = QFileInfo(path).size() >= offset + n;
        ok = fail(out.ErrorString(), writing);
        break;
      }
      offset += n;
      packed += n;
      copied += n;
      if (progress.Step(double(copied) / total, n, 0)) {
        cancelled = true;
        break;
      }
    }
    if (!ok || cancelled) break;
    if (progress.Step(double(copied) / total, 0, 1)) {
      cancelled = true;
      break;
    }
  }

  if (!ok) {
    FLastError = sCannotPackFiles + QStringLiteral("\n\r") + failure;
    SendServerMessage(true, false, FLastError);
  }
  Step(QStringLiteral("Save_Pack_End_") + FLastError);
  // A failed or cancelled pack never replaces an earlier one.
  if (!FLastError.isEmpty() || cancelled) {
    out.Cancel();
  } else if (!out.Commit()) {
    FLastError = sCannotPackFiles + QStringLiteral("\n\r") + out.ErrorString();
    FWriteFailed = true;
    SendServerMessage(true, false, FLastError);
  }
  return FLastError.isEmpty();
}

namespace {

// A record of a pack: its file's name and where its data lies.
struct TPackRecord {
  QString Name;
  int64_t DataAt = 0;
  int64_t DataSize = 0;
};

// Walks the records of a pack from its first one (AIn just past the total time) to its end, reading
// only their heads. An empty text when every record fits the file, names a bare file and the pack
// holds no more files than a project may; else the error, and no record.
QString ReadRecords(QFile& AIn, int64_t APackSize, std::vector<TPackRecord>& ARecords) {
  ARecords.clear();
  while (AIn.pos() < APackSize) {
    if (ARecords.size() >= size_t(limits::kMaxPackFiles)) {
      ARecords.clear();
      return QStringLiteral("The project holds more than %1 files.").arg(LimitNumber(limits::kMaxPackFiles));
    }
    int64_t nameLength = 0, dataSize = 0;
    TPackRecord record;
    const bool whole = ReadInt64(AIn, nameLength) && nameLength >= 1 && nameLength <= MaxNameLength &&
                       nameLength <= APackSize - AIn.pos();
    const QByteArray nameBytes = whole ? AIn.read(nameLength) : QByteArray();
    if (!whole || nameBytes.size() != nameLength || !DecodeName(nameBytes, record.Name) ||
        !IsBareFileName(record.Name) || !ReadInt64(AIn, dataSize) || dataSize < 0 ||
        dataSize > APackSize - AIn.pos() || !AIn.seek(AIn.pos() + dataSize)) {
      ARecords.clear();
      return sCannotExtractFiles;
    }
    record.DataSize = dataSize;
    record.DataAt = AIn.pos() - dataSize;
    ARecords.push_back(std::move(record));
  }
  return QString();
}

}  // namespace

bool TPackFiles::Extract(const QString& AFileName, const QString& ATargetDir) {
  FLastError.clear();
  if (!QFileInfo(AFileName).isFile()) {
    FLastError = sFileDoesNotExist;
    return false;
  }
  if (!QFileInfo(ATargetDir).isDir() && !QDir().mkdir(ATargetDir)) {
    FLastError = sCannotCreateDirectory;
    return false;
  }

  QFile in(AFileName);
  if (!in.open(QIODevice::ReadOnly)) {
    FLastError = sNotValidProject;
    return false;
  }
  const int64_t packSize = in.size();
  char sign[5];
  if (packSize < 6 || in.read(sign, 5) != 5 || !std::equal(sign, sign + 5, Signature)) {
    FLastError = sNotValidProject;
    return false;
  }
  // A pack cut inside the total time still counts as one without records.
  char time[4] = {0, 0, 0, 0};
  in.read(time, 4);
  FTotalTimeMs = qFromLittleEndian<qint32>(time);

  // Every record is checked against the file before anything is written: a refused pack leaves
  // nothing behind, and one of more files than a project holds is refused in the time its heads
  // take to read.
  Step(QStringLiteral("Extract_Proj_") + AFileName);
  std::vector<TPackRecord> records;
  FLastError = ReadRecords(in, packSize, records);  // none when refused

  QStringList written;
  TCopyProgress progress(0, 80);
  bool cancelled = false;
  for (const TPackRecord& record : records) {
    Step(QStringLiteral("Extract_") + record.Name);
    QFile out(JoinPath(ATargetDir, record.Name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
      FLastError = sCannotExtractFiles;
      SendServerMessage(true, false, FLastError);
      break;
    }
    written << out.fileName();
    // The kernel copies the data from the pack into the file, a part at a time so that the
    // progress moves and Cancel is looked at.
    int64_t done = 0;
    while (done < record.DataSize) {
      const int64_t n = std::min(record.DataSize - done, CopyPart);
      if (CopyFileRange(in.handle(), record.DataAt + done, out.handle(), n) != 0) {
        FLastError = sCannotExtractFiles;
        break;
      }
      done += n;
      if (progress.Step(double(record.DataAt + done) / double(packSize), n, 0)) {
        cancelled = true;
        break;
      }
    }
    out.close();
    if (!FLastError.isEmpty() || cancelled) break;
    if (progress.Step(double(record.DataAt + done) / double(packSize), 0, 1)) {
      cancelled = true;
      break;
    }
  }
  // A pack that could not be unpacked whole leaves none of its files.
  if (!FLastError.isEmpty())
    for (const QString& file : written) QFile::remove(file);
  Step(QStringLiteral("Extract_End_") + FLastError);
  return FLastError.isEmpty();
}

bool ReadProjectThumbnail(const QString& AFileName, const QString& AThumbFileName, int32_t& ATotalTimeMs) {
  ATotalTimeMs = 0;
  QFile in(AFileName);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const int64_t packSize = in.size();
  char sign[5];
  if (packSize < 6 || in.read(sign, 5) != 5 || !std::equal(sign, sign + 5, Signature)) return false;
  char time[4] = {0, 0, 0, 0};
  in.read(time, 4);
  ATotalTimeMs = qFromLittleEndian<qint32>(time);
  int64_t nameLength = 0;
  if (!ReadInt64(in, nameLength) || nameLength < 1 || nameLength > 99) return true;
  const QByteArray nameBytes = in.read(nameLength);
  QString name;
  if (nameBytes.size() != nameLength || !DecodeName(nameBytes, name)) return true;
  if (name.toLower() != sThumbnailName) return true;
  int64_t dataSize = 0;
  if (!ReadInt64(in, dataSize) || dataSize < 0 || dataSize > packSize - in.pos()) return true;
  const QByteArray data = in.read(dataSize);
  if (data.size() != dataSize) return true;
  WriteFileSafely(AThumbFileName, data);
  return true;
}
