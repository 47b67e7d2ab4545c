/*
 * Finds cameras, lists their modes and streams frames from one of them through V4L2, with all
 * device access going through IVideoDeviceIo. CameraNodes and CameraModes open a node just for the
 * query. TCameraStream keeps its node open: Open sets the format and rate, maps the buffers and
 * queues them, NextFrame lends out a filled buffer, and ReleaseFrame must give it back or the
 * driver runs out of buffers. Close undoes it all. Errors are negative errno values.
 */
#include "platform/camera/CameraDevices.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>

#include "platform/camera/VideoDeviceIo.h"

namespace {

// The driver's text fields have a fixed size; strnlen stops at the field's end if no terminating
// zero comes first.
QString FixedText(const uint8_t* AText, size_t ASize) {
  return QString::fromUtf8(reinterpret_cast<const char*>(AText),
                           qsizetype(strnlen(reinterpret_cast<const char*>(AText), ASize)));
}

// One device may have several nodes. The capabilities field covers the whole device, device_caps
// just the opened node, so the latter is preferred where the driver fills it in.
uint32_t NodeCapabilities(const v4l2_capability& ACap) {
  return (ACap.capabilities & V4L2_CAP_DEVICE_CAPS) ? ACap.device_caps : ACap.capabilities;
}

// Closes a descriptor of the layer when it goes out of scope.
struct TFd {
  int Fd;
  ~TFd() {
    if (Fd >= 0) VideoDeviceIo().Close(Fd);
  }
};

void AddIntervals(IVideoDeviceIo& io, int fd, uint32_t pixelFormat, int w, int h, QList<TCameraMode>& modes) {
  v4l2_frmivalenum iv{};
  iv.pixel_format = pixelFormat;
  iv.width = uint32_t(w);
  iv.height = uint32_t(h);
  // The driver ends the list by failing the call for the first index past it.
  for (iv.index = 0; io.Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
    if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      modes.append({pixelFormat, w, h, iv.discrete.numerator, iv.discrete.denominator});
    } else {
      // The shortest interval (the highest rate) first, then the longest.
      modes.append({pixelFormat, w, h, iv.stepwise.min.numerator, iv.stepwise.min.denominator});
      if (iv.stepwise.max.numerator != iv.stepwise.min.numerator ||
          iv.stepwise.max.denominator != iv.stepwise.min.denominator)
        modes.append({pixelFormat, w, h, iv.stepwise.max.numerator, iv.stepwise.max.denominator});
      // A stepwise or continuous range is described whole by its first entry, so there is nothing
      // more to ask.
      break;
    }
  }
}

}  // namespace

// Reads the code from its lowest byte up: 0x56595559 holds 59, 55, 59, 56 and gives "YUYV".
// Unprintable bytes become dots, and padding spaces are trimmed, so "Y16 " becomes "Y16".
QString FourCCText(uint32_t f) {
  QString s;
  for (int i = 0; i < 4; ++i) {
    const char c = char((f >> (8 * i)) & 0xFF);
    s += (c >= 32 && c < 127) ? QChar(c) : QChar('.');
  }
  return s.trimmed();
}

QList<TCameraNode> CameraNodes() {
  IVideoDeviceIo& io = VideoDeviceIo();
  QList<TCameraNode> result;
  for (const QString& path : io.NodePaths()) {
    TFd fd{io.Open(path)};
    if (fd.Fd < 0) continue;
    v4l2_capability cap{};
    if (io.Ioctl(fd.Fd, VIDIOC_QUERYCAP, &cap) != 0) continue;
    const uint32_t caps = NodeCapabilities(cap);
    // Skips nodes that cannot capture video into streamed buffers, the one way TCameraStream
    // reads.
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
    TCameraNode node;
    node.Path = path;
    node.Card = FixedText(cap.card, sizeof cap.card);
    node.Driver = FixedText(cap.driver, sizeof cap.driver);
    node.BusInfo = FixedText(cap.bus_info, sizeof cap.bus_info);
    node.Version = cap.version;
    node.Capabilities = caps;
    result.append(node);
  }
  return result;
}

int CameraModes(const QString& APath, QList<TCameraMode>& AModes) {
  AModes.clear();
  IVideoDeviceIo& io = VideoDeviceIo();
  TFd fd{io.Open(APath)};
  if (fd.Fd < 0) return fd.Fd;
  v4l2_fmtdesc fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (fmt.index = 0; io.Ioctl(fd.Fd, VIDIOC_ENUM_FMT, &fmt) == 0; ++fmt.index) {
    v4l2_frmsizeenum fs{};
    fs.pixel_format = fmt.pixelformat;
    for (fs.index = 0; io.Ioctl(fd.Fd, VIDIOC_ENUM_FRAMESIZES, &fs) == 0; ++fs.index) {
      if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        AddIntervals(io, fd.Fd, fmt.pixelformat, int(fs.discrete.width), int(fs.discrete.height), AModes);
      } else {
        // Of a size range only the two ends are listed, largest first: 160x120 to 1920x1080 gives
        // 1920x1080, then 160x120.
        AddIntervals(io, fd.Fd, fmt.pixelformat, int(fs.stepwise.max_width), int(fs.stepwise.max_height), AModes);
        if (fs.stepwise.min_width != fs.stepwise.max_width || fs.stepwise.min_height != fs.stepwise.max_height)
          AddIntervals(io, fd.Fd, fmt.pixelformat, int(fs.stepwise.min_width), int(fs.stepwise.min_height), AModes);
        break;
      }
    }
  }
  return 0;
}

// Sets up in the order V4L2 needs: the format before the buffers, since it decides their size, and
// the buffers queued before streaming starts. Returns 0, or a negative error with the stream
// closed again.
int TCameraStream::Open(const QString& APath, const TCameraMode& AMode) {
  Close();
  IVideoDeviceIo& io = VideoDeviceIo();
  FFd = io.Open(APath);
  if (FFd < 0) {
    const int r = FFd;
    FFd = -1;
    return r;
  }
  auto fail = [this](int r) {
    Close();
    return r;
  };
  v4l2_capability cap{};
  if (int r = io.Ioctl(FFd, VIDIOC_QUERYCAP, &cap)) return fail(r);
  const uint32_t caps = NodeCapabilities(cap);
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return fail(-ENODEV);

  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  f.fmt.pix.width = uint32_t(AMode.Width);
  f.fmt.pix.height = uint32_t(AMode.Height);
  f.fmt.pix.pixelformat = AMode.PixelFormat;
  f.fmt.pix.field = V4L2_FIELD_NONE;
  if (int r = io.Ioctl(FFd, VIDIOC_S_FMT, &f)) return fail(r);
  // The driver may round to what it can do; anything but the asked mode is refused.
  if (f.fmt.pix.width != uint32_t(AMode.Width) || f.fmt.pix.height != uint32_t(AMode.Height) ||
      f.fmt.pix.pixelformat != AMode.PixelFormat)
    return fail(-EINVAL);
  FBytesPerLine = int(f.fmt.pix.bytesperline);
  FSizeImage = f.fmt.pix.sizeimage;

  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  parm.parm.capture.timeperframe.numerator = AMode.Numerator;
  parm.parm.capture.timeperframe.denominator = AMode.Denominator;
  if (int r = io.Ioctl(FFd, VIDIOC_S_PARM, &parm)) {
    if (r != -ENOTTY) return fail(r);  // a camera of one fixed rate may not take the call at all
  } else if (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) {
    const v4l2_fract& got = parm.parm.capture.timeperframe;
    // Compares whole frames per second by integer division: asked for 1/30, an answer of 1/30
    // passes (30 and 30), while 1001/30000 gives 29 and is refused. The zero checks come first to
    // keep the division valid.
    if (got.numerator == 0 || AMode.Numerator == 0 ||
        got.denominator / got.numerator != AMode.Denominator / AMode.Numerator)
      return fail(-EINVAL);
  }

  v4l2_requestbuffers req{};
  req.count = 4;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (int r = io.Ioctl(FFd, VIDIOC_REQBUFS, &req)) return fail(r);
  if (req.count < 1) return fail(-ENOMEM);
  // The driver may grant another number of buffers than the four asked for, so its count is used.
  FBuffers.resize(req.count);
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    if (int r = io.Ioctl(FFd, VIDIOC_QUERYBUF, &b)) return fail(r);
    FBuffers[i].Start = io.Map(FFd, b.length, b.m.offset);
    if (!FBuffers[i].Start) return fail(-ENOMEM);
    FBuffers[i].Length = b.length;
    // Hands the empty buffer to the driver to be filled.
    if (int r = io.Ioctl(FFd, VIDIOC_QBUF, &b)) return fail(r);
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (int r = io.Ioctl(FFd, VIDIOC_STREAMON, &type)) return fail(r);
  FStreaming = true;
  return 0;
}

// Returns 1 with a frame, 0 when none is ready yet, or a negative error. The frame's data points
// into the mapped buffer without a copy, so it may be read only until ReleaseFrame or Close.
int TCameraStream::NextFrame(TCameraFrame& AFrame, int ATimeoutMs) {
  AFrame = {};
  if (FFd < 0) return -EBADF;
  IVideoDeviceIo& io = VideoDeviceIo();
  const int p = io.Poll(FFd, ATimeoutMs);
  if (p <= 0) return p;
  v4l2_buffer b{};
  b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  b.memory = V4L2_MEMORY_MMAP;
  if (int r = io.Ioctl(FFd, VIDIOC_DQBUF, &b)) return r == -EAGAIN ? 0 : r;
  if (b.index >= FBuffers.size()) return -EIO;
  if (b.flags & V4L2_BUF_FLAG_ERROR) {
    // A damaged frame goes straight back to the driver, so the caller sees just a wait without a
    // frame.
    io.Ioctl(FFd, VIDIOC_QBUF, &b);
    return 0;
  }
  AFrame.Data = static_cast<const uint8_t*>(FBuffers[b.index].Start);
  // Limits the reported size to the mapped length, so a reader cannot run past the mapping.
  AFrame.Length = std::min<size_t>(b.bytesused, FBuffers[b.index].Length);
  AFrame.BytesPerLine = FBytesPerLine;
  AFrame.Index = b.index;
  AFrame.Monotonic = (b.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
  // Seconds and microseconds become one count: 2 s and 500 us give 2000500.
  AFrame.TimeUs = int64_t(b.timestamp.tv_sec) * 1000000 + b.timestamp.tv_usec;
  return 1;
}

void TCameraStream::ReleaseFrame(const TCameraFrame& AFrame) {
  if (FFd < 0 || AFrame.Index >= FBuffers.size()) return;
  v4l2_buffer b{};
  b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  b.memory = V4L2_MEMORY_MMAP;
  b.index = AFrame.Index;
  VideoDeviceIo().Ioctl(FFd, VIDIOC_QBUF, &b);
}

// Does nothing on a closed stream, so Open and its failure path can call it freely. Streaming
// stops before the buffers are unmapped, as the driver may be filling them until then.
void TCameraStream::Close() {
  if (FFd < 0) return;
  IVideoDeviceIo& io = VideoDeviceIo();
  if (FStreaming) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    io.Ioctl(FFd, VIDIOC_STREAMOFF, &type);
  }
  for (const TBuffer& b : FBuffers) io.Unmap(b.Start, b.Length);
  FBuffers.clear();
  // Give the buffers back so that the next opening may choose its own format.
  v4l2_requestbuffers req{};
  // The count stays 0, which asks the driver to free its buffers.
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  io.Ioctl(FFd, VIDIOC_REQBUFS, &req);
  io.Close(FFd);
  FFd = -1;
  FStreaming = false;
  FBytesPerLine = 0;
  FSizeImage = 0;
}
