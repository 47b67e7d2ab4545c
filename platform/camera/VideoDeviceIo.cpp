/*
 * Sends the webcam code's device calls to one current implementation and supplies the one that
 * talks to the kernel. VideoDeviceIo() returns whatever an override object has installed, or else
 * a system instance built on first use. Failures come back in the return value, as -errno or
 * nullptr, so callers need not read errno themselves.
 */
#include "platform/camera/VideoDeviceIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

TSystemVideoDeviceIo& SystemIo() {
  static TSystemVideoDeviceIo io;
  return io;
}

std::atomic<IVideoDeviceIo*> CurrentIo{nullptr};

}  // namespace

IVideoDeviceIo& VideoDeviceIo() {
  IVideoDeviceIo* io = CurrentIo.load();
  return io ? *io : SystemIo();
}

// A null ADevice brings the system layer back. Overrides must end in the reverse order of their
// creation, because each one restores the pointer it found.
TVideoDeviceIoOverride::TVideoDeviceIoOverride(IVideoDeviceIo* ADevice) : FPrevious(CurrentIo.exchange(ADevice)) {}

TVideoDeviceIoOverride::~TVideoDeviceIoOverride() { CurrentIo.store(FPrevious); }

QStringList TSystemVideoDeviceIo::NodePaths() {
  if (FFixed) return FPaths;
  // video0, video1 … video10 in numeric order: the order the kernel registered them.
  QList<std::pair<int, QString>> nodes;
  const QStringList names = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
  for (const QString& name : names) {
    bool ok = false;
    // video10 gives 10 and so sorts after video2, which a sort by name would not do; a name
    // without a number after its first five letters is dropped.
    const int n = name.mid(5).toInt(&ok);
    if (ok && n >= 0) nodes.append({n, QStringLiteral("/dev/") + name});
  }
  std::sort(nodes.begin(), nodes.end());
  QStringList result;
  for (const auto& node : nodes) result.append(node.second);
  return result;
}

int TSystemVideoDeviceIo::Open(const QString& APath) {
  const int fd = ::open(APath.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

void TSystemVideoDeviceIo::Close(int AFd) {
  if (AFd >= 0) ::close(AFd);
}

int TSystemVideoDeviceIo::Ioctl(int AFd, unsigned long ARequest, void* AArg) {
  for (;;) {
    if (::ioctl(AFd, ARequest, AArg) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

void* TSystemVideoDeviceIo::Map(int AFd, size_t ALength, int64_t AOffset) {
  void* p = ::mmap(nullptr, ALength, PROT_READ | PROT_WRITE, MAP_SHARED, AFd, off_t(AOffset));
  return p == MAP_FAILED ? nullptr : p;
}

void TSystemVideoDeviceIo::Unmap(void* AAddress, size_t ALength) {
  if (AAddress) ::munmap(AAddress, ALength);
}

int TSystemVideoDeviceIo::Poll(int AFd, int ATimeoutMs) {
  pollfd p{AFd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, ATimeoutMs);
    if (r >= 0) {
      // An error flag with data still readable counts as ready, so a waiting frame can be taken
      // first.
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLIN)) return -EIO;
      return r;
    }
    if (errno != EINTR) return -errno;
  }
}
