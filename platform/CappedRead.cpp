/*
 * Opens the file, checks type and size on the open descriptor, so that both describe the file
 * being read, then reads until the end or one byte past the cap. The caller's bytes are cleared
 * first and filled only on success.
 */
#include "platform/CappedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

TCappedRead ReadCappedFile(const QString& AFileName, qint64 AMaxBytes, QByteArray& ABytes,
                           TCappedReadOptions AOptions) {
  ABytes.clear();
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (AOptions.FollowLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(QFile::encodeName(AFileName).constData(), flags);
  if (fd < 0) return TCappedRead::Missing;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TCappedRead::NotRegular;
  }
  // A regular file's size is a sure refusal; a smaller one is still read no further than the cap.
  if (st.st_size > AMaxBytes) {
    ::close(fd);
    return TCappedRead::TooLarge;
  }
  // The extra byte tells a full file from one that is too large: with a cap of 10, reading 11
  // bytes proves the excess.
  const qint64 limit = std::max<qint64>(AMaxBytes, 0) + 1;
  QByteArray bytes(qsizetype(std::clamp<qint64>(st.st_size, 0, limit)), Qt::Uninitialized);
  qint64 have = 0;
  TCappedRead result = TCappedRead::Read;
  while (have < limit) {
    // A full buffer must grow before the next read, since a read of zero bytes would look like the
    // end of the file.
    if (have == bytes.size()) bytes.resize(qsizetype(std::min(limit, std::max<qint64>(2 * have, 65536))));
    const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = TCappedRead::Failed;
      break;
    }
    if (n == 0) break;
    have += n;
  }
  ::close(fd);
  if (result != TCappedRead::Read) return result;
  // Catches a file that grew after its size was taken.
  if (have > AMaxBytes) return TCappedRead::TooLarge;
  bytes.truncate(qsizetype(have));
  ABytes = std::move(bytes);
  return TCappedRead::Read;
}
