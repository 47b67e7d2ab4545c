/*
 * Writes a file through POSIX calls, either under a temporary name that is renamed at the end or
 * directly under its own name. Open or OpenInPlace sets the handle, Write and Seek then move the
 * position, and Commit or Cancel ends the work. The first failure sticks: Write and Seek return it
 * until the next open, and Commit turns into Cancel. A process-wide test limit, looked up by
 * Write, can imitate a full disk.
 */
#include "platform/media/MediaOutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the suffix and the limit as a pair, so a Write never combines one call's suffix with
// another's limit.
std::mutex FaultMutex;
QString FaultSuffix;
int64_t FaultAfter = 0;

// The largest size the file may reach, or -1 for no limit.
int64_t FaultLimit(const QString& AFileName) {
  std::lock_guard<std::mutex> guard(FaultMutex);
  // Every name ends with an empty suffix, so without the first test a cleared fault would match
  // all files.
  if (FaultSuffix.isEmpty() || !AFileName.endsWith(FaultSuffix)) return -1;
  return FaultAfter;
}

// The process's file creation mask, read without changing it (umask() would race other threads).
mode_t CurrentUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    while (!status.atEnd()) {
      const QByteArray line = status.readLine();
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) return mode_t(value);
      }
    }
  }
  return 022;
}

}  // namespace

void SetMediaWriteFaultForTests(const QString& ASuffix, int64_t AAfterBytes) {
  std::lock_guard<std::mutex> guard(FaultMutex);
  FaultSuffix = ASuffix;
  FaultAfter = AAfterBytes;
}

TMediaOutputFile::~TMediaOutputFile() { Cancel(); }

HRESULT TMediaOutputFile::Fail(int AErrno, const QString& AWhat) {
  if (FAILED(FError)) return FError;  // keep the first failure
  FError = HResultFromErrno(AErrno);
  // The error must be a failure code, because every later check relies on FAILED(FError).
  if (SUCCEEDED(FError)) FError = E_FAIL;
  FErrorText = AWhat + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(AErrno));
  return FError;
}

HRESULT TMediaOutputFile::Open(const QString& AFileName) {
  // Must come before the resets below: Cancel reads the previous file's FInPlace and FSize to
  // decide whether to remove it.
  Cancel();
  FError = S_OK;
  FErrorText.clear();
  FPosition = FSize = 0;
  FInPlace = false;
  if (AFileName.isEmpty()) return Fail(ENOENT, QStringLiteral("No file name"));
  QFileInfo info(AFileName);
  // Writing through a link replaces the file it points at, not the link.
  if (info.isSymLink()) info = QFileInfo(info.symLinkTarget());
  FFileName = info.absoluteFilePath();
  if (info.isDir()) return Fail(EISDIR, FFileName);

  // The temporary file sits in the target's folder, since rename cannot cross file systems.
  // mkostemp overwrites the X's in this buffer, which then holds the real name.
  QByteArray pattern = QFile::encodeName(FFileName) + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno, QStringLiteral("Cannot create a file in ") + info.absolutePath());
  FHandle = fd;
  FTempName = QFile::decodeName(pattern);
  // The finished file gets the rights the old one had, or those of a newly created file.
  struct stat old {};
  // mkostemp creates the file for its owner alone (0600), hence the explicit mode. The mask 07777
  // drops the file type bits from st_mode.
  const mode_t mode = ::stat(QFile::encodeName(FFileName).constData(), &old) == 0
                          ? (old.st_mode & 07777)
                          : (0666 & ~CurrentUmask());
  [[maybe_unused]] const int ignored = fchmod(fd, mode);
  return S_OK;
}

HRESULT TMediaOutputFile::OpenInPlace(const QString& AFileName) {
  Cancel();
  FError = S_OK;
  FErrorText.clear();
  FPosition = FSize = 0;
  FInPlace = true;
  if (AFileName.isEmpty()) return Fail(ENOENT, QStringLiteral("No file name"));
  const QFileInfo info(AFileName);
  FFileName = info.absoluteFilePath();
  if (info.isDir()) return Fail(EISDIR, FFileName);
  const int fd = ::open(QFile::encodeName(FFileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(errno, QStringLiteral("Cannot create ") + FFileName);
  FHandle = fd;
  return S_OK;
}

HRESULT TMediaOutputFile::Write(const void* AData, size_t ASize) {
  if (FHandle < 0) return FAILED(FError) ? FError : MF_E_NOT_INITIALIZED;
  if (FAILED(FError)) return FError;
  const int64_t limit = FaultLimit(FFileName);
  const auto* p = static_cast<const uint8_t*>(AData);
  size_t left = ASize;
  // With a limit of 1000 and the position at 900, a write of 300 bytes stores 100 and then fails
  // with ENOSPC, leaving a partial write as a full disk would.
  if (limit >= 0 && FPosition + int64_t(ASize) > limit) {
    left = size_t(std::max<int64_t>(0, limit - FPosition));
    while (left > 0) {
      const ssize_t n = ::write(FHandle, p, left);
      if (n <= 0) break;
      p += n;
      left -= size_t(n);
      FPosition += n;
    }
    FSize = std::max(FSize, FPosition);
    return Fail(ENOSPC, QStringLiteral("Cannot write ") + FFileName);
  }
  while (left > 0) {
    const ssize_t n = ::write(FHandle, p, left);
    if (n < 0) {
      // A signal arrived before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      const int e = errno;
      FSize = std::max(FSize, FPosition);
      return Fail(e, QStringLiteral("Cannot write ") + FFileName);
    }
    if (n == 0) return Fail(ENOSPC, QStringLiteral("Cannot write ") + FFileName);
    p += n;
    left -= size_t(n);
    FPosition += n;
  }
  // The size is the furthest point written: going back to 40 in a file of 5000 bytes and writing 8
  // leaves it at 5000.
  FSize = std::max(FSize, FPosition);
  return S_OK;
}

HRESULT TMediaOutputFile::Seek(int64_t APosition) {
  if (FHandle < 0) return FAILED(FError) ? FError : MF_E_NOT_INITIALIZED;
  if (FAILED(FError)) return FError;
  if (APosition < 0) return E_INVALIDARG;
  if (::lseek(FHandle, off_t(APosition), SEEK_SET) < 0) return Fail(errno, QStringLiteral("Cannot seek in ") + FFileName);
  // Seeking past the end is allowed and leaves FSize alone until something is written there.
  FPosition = APosition;
  return S_OK;
}

// Unlike Write and Seek, this still works after a failure, so a recording can be cut back once a
// write has failed.
HRESULT TMediaOutputFile::Truncate(int64_t ASize) {
  if (FHandle < 0 || !FInPlace) return MF_E_INVALIDREQUEST;
  if (ASize < 0 || ASize > FSize) return E_INVALIDARG;
  if (::ftruncate(FHandle, off_t(ASize)) != 0) {
    const int e = errno;
    return FAILED(FError) ? FError : Fail(e, QStringLiteral("Cannot write ") + FFileName);
  }
  FSize = ASize;
  // A position left beyond the cut would make the next write leave a gap of zeros.
  if (FPosition > ASize && ::lseek(FHandle, off_t(ASize), SEEK_SET) >= 0) FPosition = ASize;
  return S_OK;
}

void TMediaOutputFile::StartWriteBack(int64_t AFrom) {
  // This only starts the transfer and guarantees nothing about what is on disk; Commit's fsync
  // does the waiting.
  if (FHandle >= 0 && AFrom >= 0 && AFrom < FSize)
    ::sync_file_range(FHandle, off_t(AFrom), off_t(FSize - AFrom), SYNC_FILE_RANGE_WRITE);
}

HRESULT TMediaOutputFile::Commit() {
  if (FHandle < 0) return FAILED(FError) ? FError : MF_E_NOT_INITIALIZED;
  if (FAILED(FError)) {
    Cancel();
    return FError;
  }
  // Syncing comes before the rename, so the target's name never passes to data that has not
  // reached the disk.
  if (::fsync(FHandle) != 0) {
    Fail(errno, QStringLiteral("Cannot write ") + FFileName);
    Cancel();
    return FError;
  }
  const int fd = FHandle;
  // Linux releases the descriptor even when close reports an error, so it is forgotten first and
  // Cancel cannot close it twice.
  FHandle = -1;
  if (FInPlace) {
    if (::close(fd) != 0) return Fail(errno, QStringLiteral("Cannot write ") + FFileName);
    return S_OK;
  }
  if (::close(fd) != 0) {
    Fail(errno, QStringLiteral("Cannot write ") + FFileName);
    ::unlink(QFile::encodeName(FTempName).constData());
    return FError;
  }
  if (::rename(QFile::encodeName(FTempName).constData(), QFile::encodeName(FFileName).constData()) != 0) {
    Fail(errno, QStringLiteral("Cannot replace ") + FFileName);
    ::unlink(QFile::encodeName(FTempName).constData());
    return FError;
  }
  // The temporary name no longer exists, and clearing it keeps the destructor's Cancel from
  // unlinking it.
  FTempName.clear();
  return S_OK;
}

// Calling this repeatedly is harmless, and it leaves FError alone, so Commit can still return the
// failure afterwards.
void TMediaOutputFile::Cancel() {
  if (FHandle >= 0) {
    ::close(FHandle);
    FHandle = -1;
    // A recording keeps whatever it holds; only one that never received a byte goes.
    if (FInPlace && FSize == 0) ::unlink(QFile::encodeName(FFileName).constData());
  }
  if (!FTempName.isEmpty()) {
    ::unlink(QFile::encodeName(FTempName).constData());
    FTempName.clear();
  }
}
