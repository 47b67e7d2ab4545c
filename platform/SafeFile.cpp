#include "platform/SafeFile.h"

#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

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
  FFlushedTo = 0;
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

bool TSafeFileWriter::CopyFrom(int ASourceFd, qint64 AOffset, qint64 ASize) {
  if (!FFile || FFailed) return false;
  const qint64 allowance = FaultAllowance(FName, FWritten);
  const qint64 wanted = allowance >= 0 ? std::min(allowance, ASize) : ASize;
  // What Write() buffered goes first, and the device's position follows the descriptor's after.
  if (!FFile->flush()) {
    FFailed = true;
    FError = FFile->errorString();
    return false;
  }
  const int out = FFile->handle();
  const auto fail = [this](const QString& AError) {
    FFailed = true;
    FError = AError;
    FFile->seek(FWritten);
    return false;
  };
  // Large copies are sent to the disk as they go, so that the flush before the rename waits only
  // for the last part instead of for all of it.
  constexpr qint64 kStep = qint64(64) << 20;
  const auto startWriteBack = [&](bool AAll) {
    if (FWritten - FFlushedTo >= kStep || (AAll && FWritten > FFlushedTo)) {
      sync_file_range(out, FFlushedTo, FWritten - FFlushedTo, SYNC_FILE_RANGE_WRITE);
      FFlushedTo = FWritten;
    }
  };
  off_t from = off_t(AOffset);
  qint64 left = wanted;
  bool inKernel = true;
  std::vector<char> buffer;
  while (left > 0) {
    const size_t n = size_t(std::min(left, kStep));
    ssize_t done = -1;
    if (inKernel) {
      done = copy_file_range(ASourceFd, &from, out, nullptr, n, 0);
      if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        // Not between these two files: copy through memory instead.
        inKernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(size_t(4) << 20);
      done = pread(ASourceFd, buffer.data(), std::min(n, buffer.size()), from);
      if (done > 0) {
        for (ssize_t put = 0; put < done;) {
          const ssize_t w = ::write(out, buffer.data() + put, size_t(done - put));
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) return fail(QString::fromLocal8Bit(std::strerror(w < 0 ? errno : ENOSPC)));
          put += w;
        }
        from += done;
      }
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (done == 0) return fail(QStringLiteral("the file ended early"));
    left -= done;
    FWritten += done;
    startWriteBack(false);
  }
  startWriteBack(true);
  if (!FFile->seek(FWritten)) return fail(FFile->errorString());
  if (wanted < ASize) return fail(QStringLiteral("No space left on device"));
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
