#pragma once
// The thin layer under the webcam code: every call that reaches a Video4Linux2 node (open, ioctl, mmap,
// poll) goes through IVideoDeviceIo, so that tests can put a scripted device in its place.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

class IVideoDeviceIo {
public:
  virtual ~IVideoDeviceIo() = default;
  // The capture nodes to look at, in enumeration order ("/dev/video0", "/dev/video1" …).
  virtual QStringList NodePaths() = 0;
  // A descriptor (>= 0), or -errno.
  virtual int Open(const QString& APath) = 0;
  virtual void Close(int AFd) = 0;
  // 0, or -errno; EINTR is retried inside.
  virtual int Ioctl(int AFd, unsigned long ARequest, void* AArg) = 0;
  // The mapped block, or nullptr.
  virtual void* Map(int AFd, size_t ALength, int64_t AOffset) = 0;
  virtual void Unmap(void* AAddress, size_t ALength) = 0;
  // > 0 when a frame can be taken, 0 after ATimeoutMs, -errno on failure.
  virtual int Poll(int AFd, int ATimeoutMs) = 0;
};

// The layer in use: the system's own unless a test has put another in place.
IVideoDeviceIo& VideoDeviceIo();

// Puts ADevice in place for the lifetime of the object (tests); the previous one comes back after it.
class TVideoDeviceIoOverride {
public:
  explicit TVideoDeviceIoOverride(IVideoDeviceIo* ADevice);
  ~TVideoDeviceIoOverride();
  TVideoDeviceIoOverride(const TVideoDeviceIoOverride&) = delete;
  TVideoDeviceIoOverride& operator=(const TVideoDeviceIoOverride&) = delete;

private:
  IVideoDeviceIo* FPrevious;
};

// The system's layer. With APaths it offers only those nodes (a test pointed at one real device).
class TSystemVideoDeviceIo : public IVideoDeviceIo {
public:
  TSystemVideoDeviceIo() = default;
  explicit TSystemVideoDeviceIo(QStringList APaths) : FPaths(std::move(APaths)), FFixed(true) {}
  QStringList NodePaths() override;
  int Open(const QString& APath) override;
  void Close(int AFd) override;
  int Ioctl(int AFd, unsigned long ARequest, void* AArg) override;
  void* Map(int AFd, size_t ALength, int64_t AOffset) override;
  void Unmap(void* AAddress, size_t ALength) override;
  int Poll(int AFd, int ATimeoutMs) override;

private:
  QStringList FPaths;
  bool FFixed = false;
};
