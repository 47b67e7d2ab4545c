#include "platform/SafeFile.h"

#include <QSaveFile>
#include <mutex>

namespace {
std::mutex FaultMutex;
QString FaultSuffix;
qint64 FaultAfter = 0;

// How many more bytes may be written to AFileName, or -1 for no limit.
qint64 FaultAllowance(const QString& AFileName, qint64 AWritten) {
  std::lock_guard<std::mutex> guard(FaultMutex);
  if (FaultSuffix.isEmpty() || !AFileName.endsWith(FaultSuffix)) return -1;
  return std::max<qint64>(0, FaultAfter - AWritten);
}
}  // namespace

void SetSafeFileFaultForTests(const QString& ASuffix, qint64 AAfterBytes) {
  std::lock_guard<std::mutex> guard(FaultMutex);
  FaultSuffix = ASuffix;
  FaultAfter = AAfterBytes;
}

TSafeFileWriter::TSafeFileWriter() = default;

TSafeFileWriter::~TSafeFileWriter() { Cancel(); }

bool TSafeFileWriter::Open(const QString& AFileName) {
  Cancel();
  FName = AFileName;
  FWritten = 0;
  FFailed = false;
  FError.clear();
  FFile = std::make_unique<QSaveFile>(AFileName);
  // Never fall back to writing the target in place: that is what the temporary file avoids.
  FFile->setDirectWriteFallback(false);
  if (!FFile->open(QIODevice::WriteOnly)) {
    FError = FFile->errorString();
    FFile.reset();
    return false;
  }
  return true;
}

bool TSafeFileWriter::Write(const char* AData, qint64 ASize) {
  if (!FFile || FFailed) return false;
  const qint64 allowance = FaultAllowance(FName, FWritten);
  if (allowance >= 0 && allowance < ASize) {
    FFile->write(AData, allowance);
    FWritten += allowance;
    FFailed = true;
    FError = QStringLiteral("No space left on device");
    return false;
  }
  if (FFile->write(AData, ASize) != ASize) {
    FFailed = true;
    FError = FFile->errorString();
    return false;
  }
  FWritten += ASize;
  return true;
}

bool TSafeFileWriter::Commit() {
  if (!FFile) return false;
  if (FFailed) {
    Cancel();
    return false;
  }
  const bool ok = FFile->commit();
  if (!ok) FError = FFile->errorString();
  FFile.reset();
  return ok;
}

void TSafeFileWriter::Cancel() {
  if (FFile) FFile->cancelWriting();
  FFile.reset();
}

bool WriteFileSafely(const QString& AFileName, const QByteArray& AData, QString* AError) {
  TSafeFileWriter w;
  const bool ok = w.Open(AFileName) && w.Write(AData) && w.Commit();
  if (!ok && AError) *AError = w.ErrorString();
  return ok;
}
