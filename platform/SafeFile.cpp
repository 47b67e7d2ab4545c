#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>
#include <thread>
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

const QLatin1String kTag(".orltmp-");
constexpr int kLetters = 6;
constexpr qint64 kBufferSize = 64 * 1024;

QString ErrorText(int ACode) { return QString::fromLocal8Bit(std::strerror(ACode)); }

// The target's name, cut where needed so that the temporary name stays within the file system's
// limit of a name.
QString TemporaryPrefix(const QString& ABaseName, int ASuffixBytes) {
  QString prefix = ABaseName;
  while (!prefix.isEmpty() && QFile::encodeName(prefix).size() + ASuffixBytes > NAME_MAX) {
    prefix.chop(prefix.size() >= 2 && prefix.back().isLowSurrogate() ? 2 : 1);
  }
  return prefix;
}

QString RandomLetters() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString s;
  for (int i = 0; i < kLetters; ++i) s += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(62)]);
  return s;
}

bool WriteAll(int AFd, const char* AData, qint64 ASize, int& AError) {
  while (ASize > 0) {
    const ssize_t n = ::write(AFd, AData, size_t(ASize));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      AError = n < 0 ? errno : ENOSPC;
      return false;
    }
    AData += n;
    ASize -= n;
  }
  return true;
}

// Whether a process of that id runs now (one of another user counts as running).
bool ProcessRuns(qint64 AProcess) {
  if (AProcess < 1 || AProcess > INT_MAX) return false;
  return ::kill(pid_t(AProcess), 0) == 0 || errno == EPERM;
}
}  // namespace

void SetSafeFileFaultForTests(const QString& ASuffix, qint64 AAfterBytes) {
  std::lock_guard<std::mutex> guard(FaultMutex);
  FaultSuffix = ASuffix;
  FaultAfter = AAfterBytes;
}

// Starts the disk writing what the copy has put in the new file, beside the copy: starting it costs
// the caller a few milliseconds per 64 MB (measured on a 1 GB copy: 1.13 s with the starts in the
// copying thread, 1.02 s with them here). The last flush still waits for everything.
class TSafeFileWriter::TWriteBack {
public:
  explicit TWriteBack(int AFd) : FFd(AFd), FThread([this] { Run(); }) {}
  ~TWriteBack() {
    {
      std::lock_guard<std::mutex> guard(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  // The copy has put the new file's bytes before AEnd into it.
  void Upto(qint64 AEnd) {
    {
      std::lock_guard<std::mutex> guard(FMutex);
      FEnd = AEnd;
    }
    FWake.notify_all();
  }

private:
  void Run() {
    qint64 started = 0;
    for (;;) {
      qint64 end = 0;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWake.wait(lock, [&] { return FStop || FEnd > started; });
        if (FStop) return;
        end = FEnd;
      }
      sync_file_range(FFd, started, end - started, SYNC_FILE_RANGE_WRITE);
      started = end;
    }
  }
  const int FFd;
  std::mutex FMutex;
  std::condition_variable FWake;
  qint64 FEnd = 0;
  bool FStop = false;
  std::thread FThread;  // last: it starts running at once
};

TSafeFileWriter::TSafeFileWriter() = default;

TSafeFileWriter::~TSafeFileWriter() { Cancel(); }

void TSafeFileWriter::StopWriteBack() { FWriteBack.reset(); }

bool TSafeFileWriter::Fail(int ACode, const QString& AText) {
  FFailed = true;
  FErrorCode = ACode;
  FError = AText.isEmpty() ? ErrorText(ACode) : AText;
  return false;
}

bool TSafeFileWriter::Open(const QString& AFileName) {
  Cancel();
  FWritten = 0;
  FFlushedTo = 0;
  FFailed = false;
  FError.clear();
  FErrorCode = 0;
  FBuffer.clear();
  // A link is followed: the file it points to is replaced, the link stays.
  const QFileInfo given(AFileName);
  FName = given.isSymLink() ? given.symLinkTarget() : AFileName;
  const QFileInfo target(FName);
  const QByteArray targetPath = QFile::encodeName(FName);
  struct stat old {};
  const bool exists = ::stat(targetPath.constData(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    FErrorCode = EISDIR;
    FError = ErrorText(EISDIR);
    return false;
  }
  const bool replaces = exists && S_ISREG(old.st_mode);

  const QString pid = QString::number(qint64(::getpid()));
  const int suffixBytes = int(kTag.size() + pid.size() + 1 + kLetters);
  const QString prefix = target.absolutePath() + QLatin1Char('/') + TemporaryPrefix(target.fileName(), suffixBytes);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = prefix + kTag + pid + QLatin1Char('-') + RandomLetters();
    FFd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd >= 0) {
      FTemporary = name;
      break;
    }
    if (errno != EEXIST) break;
  }
  if (FFd < 0) {
    const int code = errno;
    FErrorCode = code;
    FError = ErrorText(code);
    return false;
  }
  // Held until the file is renamed or removed: a cleaner never takes a file being written.
  ::flock(FFd, LOCK_EX | LOCK_NB);
  // The new file keeps the rights of the one it replaces.
  if (replaces) ::fchmod(FFd, old.st_mode & 07777);
  return true;
}

bool TSafeFileWriter::FlushBuffer() {
  if (FBuffer.isEmpty()) return true;
  int code = 0;
  const bool ok = WriteAll(FFd, FBuffer.constData(), FBuffer.size(), code);
  FBuffer.clear();
  return ok || Fail(code);
}

bool TSafeFileWriter::Write(const char* AData, qint64 ASize) {
  if (FFd < 0 || FFailed) return false;
  if (ASize <= 0) return true;
  const qint64 allowance = FaultAllowance(FName, FWritten);
  const bool full = allowance >= 0 && allowance < ASize;
  const qint64 n = full ? allowance : ASize;
  if (FBuffer.size() + n <= kBufferSize) {
    FBuffer.append(AData, n);
  } else {
    if (!FlushBuffer()) return false;
    int code = 0;
    if (!WriteAll(FFd, AData, n, code)) return Fail(code);
  }
  FWritten += n;
  return full ? Fail(ENOSPC) : true;
}

int CopyFileRange(int AFrom, qint64 AOffset, int ATo, qint64 ASize) {
  off_t from = off_t(AOffset);
  bool inKernel = true;
  std::vector<char> buffer;
  while (ASize > 0) {
    ssize_t done = -1;
    if (inKernel) {
      done = copy_file_range(AFrom, &from, ATo, nullptr, size_t(ASize), 0);
      if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        // Not between these two files: through memory instead.
        inKernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(size_t(std::min<qint64>(ASize, qint64(4) << 20)));
      done = pread(AFrom, buffer.data(), size_t(std::min<qint64>(ASize, qint64(buffer.size()))), from);
      if (done > 0) {
        int code = 0;
        if (!WriteAll(ATo, buffer.data(), done, code)) return code;
        from += done;
      }
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return -1;
    ASize -= done;
  }
  return 0;
}

bool TSafeFileWriter::CopyFrom(int ASourceFd, qint64 AOffset, qint64 ASize) {
  if (FFd < 0 || FFailed) return false;
  const qint64 allowance = FaultAllowance(FName, FWritten);
  const qint64 wanted = allowance >= 0 ? std::min(allowance, ASize) : ASize;
  // What Write() buffered goes first; the copy then continues at the descriptor's position.
  if (!FlushBuffer()) return false;
  // Large copies are sent to the disk as they go, so that the flush before the rename waits only
  // for the last part instead of for all of it.
  constexpr qint64 kStep = qint64(64) << 20, kThreadFrom = qint64(8) << 20;
  const auto startWriteBack = [&](bool AAll) {
    if (FWritten - FFlushedTo >= kStep || (AAll && FWritten > FFlushedTo)) {
      if (!FWriteBack && FWritten >= kThreadFrom) {
        try {
          FWriteBack = std::make_unique<TWriteBack>(FFd);
        } catch (const std::system_error&) {
          // No thread to be had: the copy starts the disk itself.
        }
      }
      if (FWriteBack)
        FWriteBack->Upto(FWritten);
      else
        sync_file_range(FFd, FFlushedTo, FWritten - FFlushedTo, SYNC_FILE_RANGE_WRITE);
      FFlushedTo = FWritten;
    }
  };
  qint64 at = AOffset, left = wanted;
  while (left > 0) {
    const qint64 n = std::min(left, kStep);
    const int code = CopyFileRange(ASourceFd, at, FFd, n);
    if (code < 0) return Fail(0, QStringLiteral("the file ended early"));
    if (code > 0) return Fail(code);
    at += n;
    left -= n;
    FWritten += n;
    startWriteBack(false);
  }
  startWriteBack(true);
  if (wanted < ASize) return Fail(ENOSPC);
  return true;
}

bool TSafeFileWriter::Commit() {
  if (FFd < 0) return false;
  if (FFailed || !FlushBuffer()) {
    Cancel();
    return false;
  }
  StopWriteBack();
  bool ok = ::fdatasync(FFd) == 0 || (errno == EINVAL || Fail(errno));
  // The lock stays until the file has its final name.
  if (ok && ::rename(QFile::encodeName(FTemporary).constData(), QFile::encodeName(FName).constData()) != 0)
    ok = Fail(errno);
  if (!ok) {
    Cancel();
    return false;
  }
  ::close(FFd);
  FFd = -1;
  FTemporary.clear();
  return true;
}

void TSafeFileWriter::Cancel() {
  FBuffer.clear();
  StopWriteBack();
  if (FFd < 0) return;
  ::unlink(QFile::encodeName(FTemporary).constData());
  ::close(FFd);
  FFd = -1;
  FTemporary.clear();
}

bool WriteFileSafely(const QString& AFileName, const QByteArray& AData, QString* AError) {
  TSafeFileWriter w;
  const bool ok = w.Open(AFileName) && w.Write(AData) && w.Commit();
  if (!ok && AError) *AError = w.ErrorString();
  return ok;
}

bool IsSafeFileTemporaryName(const QString& AFileName, qint64* AProcess) {
  static const QRegularExpression pattern(QStringLiteral("\\.orltmp-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
  const QRegularExpressionMatch m = pattern.match(AFileName);
  if (!m.hasMatch()) return false;
  if (AProcess) *AProcess = m.captured(1).toLongLong();
  return true;
}

int RemoveStaleTemporaries(const QString& AFolder) {
  const QDir dir(AFolder);
  int removed = 0;
  const QStringList names =
      dir.entryList({QStringLiteral("*") + kTag + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    qint64 process = 0;
    if (!IsSafeFileTemporaryName(name, &process) || ProcessRuns(process)) continue;
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A process id may be seen otherwise from another namespace; the writer's lock is what counts.
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK);
    if (stale && ::unlink(path.constData()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}
