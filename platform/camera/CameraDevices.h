#pragma once
// Video4Linux2 capture nodes as the webcam code needs them: the list of cameras, the modes each one
// offers, and a stream of frames from one camera in one mode. Everything goes through VideoDeviceIo().

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TCameraNode {
  QString Path;
  QString Card;  // the name users know the camera by
  QString Driver;
  QString BusInfo;
  uint32_t Version = 0;
  uint32_t Capabilities = 0;  // of this node
};

// The nodes that capture video (metadata and output nodes are left out), in enumeration order.
QList<TCameraNode> CameraNodes();

// One mode: a pixel format, a size and a frame interval of Numerator / Denominator seconds.
struct TCameraMode {
  uint32_t PixelFormat = 0;
  int Width = 0;
  int Height = 0;
  uint32_t Numerator = 0;
  uint32_t Denominator = 0;
  friend bool operator==(const TCameraMode&, const TCameraMode&) = default;
};

// Every mode of the node in the driver's order: formats, their sizes, their intervals; stepwise and
// continuous ranges give their two ends. 0, or -errno when the node cannot be opened.
int CameraModes(const QString& APath, QList<TCameraMode>& AModes);

QString FourCCText(uint32_t APixelFormat);

struct TCameraFrame {
  const uint8_t* Data = nullptr;
  size_t Length = 0;  // bytes the driver filled
  int BytesPerLine = 0;
  int64_t TimeUs = 0;      // the buffer's time stamp, when Monotonic
  bool Monotonic = false;  // the stamp is on the monotonic clock
  uint32_t Index = 0;
};

// One camera streaming into memory-mapped buffers. Not thread-safe: one thread opens, reads and closes.
class TCameraStream {
public:
  TCameraStream() = default;
  ~TCameraStream() { Close(); }
  TCameraStream(const TCameraStream&) = delete;
  TCameraStream& operator=(const TCameraStream&) = delete;

  // Sets the mode (the device must take it exactly, else -EINVAL), maps the buffers and starts
  // streaming. 0, or -errno.
  int Open(const QString& APath, const TCameraMode& AMode);
  // 1 with a frame (hand it back with ReleaseFrame), 0 when none came within ATimeoutMs or the driver
  // marked the buffer as failed, -errno when the device is gone.
  int NextFrame(TCameraFrame& AFrame, int ATimeoutMs);
  void ReleaseFrame(const TCameraFrame& AFrame);
  void Close();

  bool IsOpen() const { return FFd >= 0; }
  int BytesPerLine() const { return FBytesPerLine; }
  size_t SizeImage() const { return FSizeImage; }

private:
  struct TBuffer {
    void* Start = nullptr;
    size_t Length = 0;
  };
  int FFd = -1;
  bool FStreaming = false;
  int FBytesPerLine = 0;
  size_t FSizeImage = 0;
  std::vector<TBuffer> FBuffers;
};
