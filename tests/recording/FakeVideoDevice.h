/*
 * Plays capture devices in memory behind IVideoDeviceIo, so that camera code can run without
 * hardware. Open hands out a descriptor with a state of its own, and the ioctls then work on that
 * state. The order matters: the format set by S_FMT sizes the buffers of REQBUFS, QUERYBUF gives
 * the offset Map needs, and DQBUF delivers only after QBUF and STREAMON. Test and reader meet in
 * one frame queue under one mutex, with one condition variable waking both sides. Failures come
 * back as negative errno values, except from Map, which returns null.
 */
#pragma once
// A scripted stand-in for the Video4Linux2 nodes: each fake camera answers the ioctls from a list of
// modes, refuses what a script tells it to, and hands out the frames a test pushes.

#include <linux/videodev2.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/camera/VideoDeviceIo.h"

// One format, size and interval. Modes that differ only in the interval are listed as several
// entries; their order is the order of enumeration, and the first is what S_FMT falls back to.
struct TFakeMode {
  uint32_t PixelFormat;
  uint32_t Width;
  uint32_t Height;
  uint32_t Numerator;  // frame interval in seconds
  uint32_t Denominator;
  // With a non-zero MaxNumerator the intervals are one stepwise range from N/D to MaxN/MaxD.
  uint32_t MaxNumerator = 0;
  uint32_t MaxDenominator = 0;
};

struct TFakeFrame {
  // May differ in length from the buffer: DQBUF cuts what is too long, and reports a short frame
  // through bytesused.
  std::vector<uint8_t> Bytes;
  int64_t TimeUs = 0;
  bool Monotonic = true;
  bool Error = false;
};

struct TFakeCamera {
  QString Path;
  QString Card;
  uint32_t Caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<TFakeMode> Modes;
  int OpenError = 0;      // errno of open
  int StreamOnError = 0;  // errno of STREAMON (EBUSY: held elsewhere)
  int ExtraStride = 0;    // bytes of padding after every row
  bool Endless = true;    // without scripted frames, every poll finds a blank frame
};

class TFakeVideoDeviceIo : public IVideoDeviceIo {
public:
  // Open descriptors keep an index into this list, and NodePaths reads it without the lock, so
  // fill it before a reader starts and do not reorder it while a node is open.
  std::vector<TFakeCamera> Cameras;

  void PushFrame(TFakeFrame AFrame) {
    std::lock_guard lock(FMutex);
    FFrames.push_back(std::move(AFrame));
    FChanged.notify_all();
  }
  void DropFrames() {
    std::lock_guard lock(FMutex);
    FFrames.clear();
  }
  // Frames pushed and not yet taken.
  size_t PendingFrames() {
    std::lock_guard lock(FMutex);
    return FFrames.size();
  }
  // Returns once every pushed frame has been taken and a reader waits for the next one: whatever the
  // reader did with the frames is done. The deadline only guards against a reader that never comes.
  bool WaitIdle() {
    // An Endless camera with a queued buffer is ready at once, so its Poll never gives up the lock
    // while it is counted as waiting. Tests that use this wait need Endless off.
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::minutes(2), [this] { return FFrames.empty() && FWaiting > 0; });
  }
  int OpenCount() {
    std::lock_guard lock(FMutex);
    return int(FOpen.size());
  }
  // The natural row size of a mode's format.
  static uint32_t RowBytes(uint32_t APixelFormat, uint32_t AWidth) {
    switch (APixelFormat) {
      case V4L2_PIX_FMT_YUYV:
        // Two pixels share four bytes, so an odd width rounds up: 5 pixels take 3 pairs, 12 bytes.
        return (AWidth + 1) / 2 * 4;
      case V4L2_PIX_FMT_NV12:
        return (AWidth + 1) & ~1u;
      case V4L2_PIX_FMT_BGR24:
        return AWidth * 3;
      default:
        return AWidth * 4;
    }
  }
  static uint32_t ImageBytes(uint32_t APixelFormat, uint32_t AStride, uint32_t AHeight) {
    // NV12 adds a colour plane of half the height, rounded up, at the same stride: 640 by 480
    // gives 640 * (480 + 240) = 460800 bytes.
    return APixelFormat == V4L2_PIX_FMT_NV12 ? AStride * (AHeight + (AHeight + 1) / 2) : AStride * AHeight;
  }

  QStringList NodePaths() override {
    QStringList paths;
    for (const TFakeCamera& c : Cameras) paths.append(c.Path);
    return paths;
  }

  int Open(const QString& APath) override {
    std::lock_guard lock(FMutex);
    for (size_t i = 0; i < Cameras.size(); ++i)
      if (Cameras[i].Path == APath) {
        if (Cameras[i].OpenError) return -Cameras[i].OpenError;
        // Numbers are not reused, so a closed descriptor stays invalid, and opening the same node
        // twice gives two independent states.
        const int fd = FNextFd++;
        FOpen[fd].Camera = int(i);
        return fd;
      }
    return -ENOENT;
  }

  void Close(int AFd) override {
    std::lock_guard lock(FMutex);
    FOpen.erase(AFd);
  }

  int Ioctl(int AFd, unsigned long ARequest, void* AArg) override {
    std::lock_guard lock(FMutex);
    auto it = FOpen.find(AFd);
    if (it == FOpen.end()) return -EBADF;
    TState& s = it->second;
    const TFakeCamera& cam = Cameras[size_t(s.Camera)];
    switch (ARequest) {
      case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(AArg);
        *cap = {};
        qstrncpy(reinterpret_cast<char*>(cap->card), cam.Card.toUtf8().constData(), sizeof cap->card);
        qstrncpy(reinterpret_cast<char*>(cap->driver), "fake", sizeof cap->driver);
        cap->device_caps = cam.Caps;
        cap->capabilities = cam.Caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* f = static_cast<v4l2_fmtdesc*>(AArg);
        std::vector<uint32_t> formats;
        // The index counts distinct formats, not modes: YUYV in two sizes and NV12 in one give
        // YUYV at 0, NV12 at 1 and EINVAL at 2, which ends the caller's enumeration.
        for (const TFakeMode& m : cam.Modes) AddUnique(formats, m.PixelFormat);
        if (f->index >= formats.size()) return -EINVAL;
        f->pixelformat = formats[f->index];
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto* f = static_cast<v4l2_frmsizeenum*>(AArg);
        // Width and height are packed into one number, width in the upper half, so that sizes
        // listed with several intervals compare as one value.
        std::vector<uint64_t> sizes;
        for (const TFakeMode& m : cam.Modes)
          if (m.PixelFormat == f->pixel_format) AddUnique(sizes, uint64_t(m.Width) << 32 | m.Height);
        if (f->index >= sizes.size()) return -EINVAL;
        f->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        f->discrete.width = uint32_t(sizes[f->index] >> 32);
        f->discrete.height = uint32_t(sizes[f->index]);
        return 0;
      }
      case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* f = static_cast<v4l2_frmivalenum*>(AArg);
        uint32_t k = 0;
        for (const TFakeMode& m : cam.Modes) {
          if (m.PixelFormat != f->pixel_format || m.Width != f->width || m.Height != f->height) continue;
          // Only modes of the asked format and size are counted, so index 1 means the second
          // match, wherever it stands in the list.
          if (k++ != f->index) continue;
          if (m.MaxNumerator) {
            f->type = V4L2_FRMIVAL_TYPE_STEPWISE;
            f->stepwise.min = {m.Numerator, m.Denominator};
            f->stepwise.max = {m.MaxNumerator, m.MaxDenominator};
            f->stepwise.step = {1, m.Denominator};
          } else {
            f->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            f->discrete = {m.Numerator, m.Denominator};
          }
          return 0;
        }
        return -EINVAL;
      }
      case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(AArg);
        v4l2_pix_format& p = f->fmt.pix;
        bool offered = false;
        for (const TFakeMode& m : cam.Modes)
          offered |= m.PixelFormat == p.pixelformat && m.Width == p.width && m.Height == p.height;
        if (!offered && !cam.Modes.empty()) {
          // Like a driver: the nearest it has, here simply its first mode.
          p.pixelformat = cam.Modes[0].PixelFormat;
          p.width = cam.Modes[0].Width;
          p.height = cam.Modes[0].Height;
        }
        // Whatever stride the caller asked for is replaced. YUYV at 640 pixels with an ExtraStride
        // of 16 gives 1296 bytes a row, and the image size grows with it.
        p.bytesperline = RowBytes(p.pixelformat, p.width) + uint32_t(cam.ExtraStride);
        p.sizeimage = ImageBytes(p.pixelformat, p.bytesperline, p.height);
        s.Format = p;
        return 0;
      }
      case VIDIOC_S_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(AArg);
        // The requested interval is left as it came, which tells the caller it was accepted.
        p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        return 0;
      }
      case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(AArg);
        // Replaces the earlier buffers, so pointers Map gave for them must no longer be used.
        s.Buffers.assign(r->count, std::vector<uint8_t>(s.Format.sizeimage));
        s.Queued.clear();
        return 0;
      }
      case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(AArg);
        if (b->index >= s.Buffers.size()) return -EINVAL;
        b->length = uint32_t(s.Buffers[b->index].size());
        // The offset only carries the index back to Map, whatever the buffer's real size: buffer 2
        // gets 8192, and Map divides by 4096 to find 2 again.
        b->m.offset = b->index * 4096;
        return 0;
      }
      case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(AArg);
        if (b->index >= s.Buffers.size()) return -EINVAL;
        s.Queued.push_back(b->index);
        return 0;
      }
      case VIDIOC_STREAMON:
        if (cam.StreamOnError) return -cam.StreamOnError;
        s.Streaming = true;
        return 0;
      case VIDIOC_STREAMOFF:
        s.Streaming = false;
        return 0;
      case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(AArg);
        // Scripted frames come first; a blank one is made only when none is left and the camera is
        // Endless.
        if (!s.Streaming || s.Queued.empty() || (FFrames.empty() && !cam.Endless)) return -EAGAIN;
        const uint32_t index = s.Queued.front();
        s.Queued.pop_front();
        std::vector<uint8_t>& buffer = s.Buffers[index];
        TFakeFrame frame;
        if (!FFrames.empty()) {
          frame = std::move(FFrames.front());
          FFrames.pop_front();
        } else {
          frame.Bytes.assign(buffer.size(), 0);
        }
        // Bytes beyond a short frame keep what the buffer held before.
        const size_t n = std::min(frame.Bytes.size(), buffer.size());
        std::copy_n(frame.Bytes.begin(), n, buffer.begin());
        b->index = index;
        b->bytesused = uint32_t(n);
        b->flags = (frame.Monotonic ? V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC : V4L2_BUF_FLAG_TIMESTAMP_UNKNOWN) |
                   (frame.Error ? V4L2_BUF_FLAG_ERROR : 0);
        // 1234567 becomes 1 s and 234567 µs.
        b->timestamp.tv_sec = frame.TimeUs / 1000000;
        b->timestamp.tv_usec = frame.TimeUs % 1000000;
        // Taking the last frame can be what WaitIdle waits for.
        FChanged.notify_all();
        return 0;
      }
      default:
        return -ENOTTY;
    }
  }

  void* Map(int AFd, size_t ALength, int64_t AOffset) override {
    std::lock_guard lock(FMutex);
    auto it = FOpen.find(AFd);
    if (it == FOpen.end()) return nullptr;
    const size_t index = size_t(AOffset / 4096);
    // The length must be exactly the one QUERYBUF reported.
    if (index >= it->second.Buffers.size() || it->second.Buffers[index].size() != ALength) return nullptr;
    return it->second.Buffers[index].data();
  }

  // The memory belongs to the descriptor's state and goes with REQBUFS or Close, so there is
  // nothing to release here.
  void Unmap(void*, size_t) override {}

  int Poll(int AFd, int ATimeoutMs) override {
    std::unique_lock lock(FMutex);
    auto ready = [&] {
      // Looked up anew at each check, because the wait releases the lock and Close may remove the
      // entry meanwhile. A missing entry counts as ready, to end the wait.
      auto it = FOpen.find(AFd);
      if (it == FOpen.end()) return true;
      const TFakeCamera& cam = Cameras[size_t(it->second.Camera)];
      return !it->second.Queued.empty() && (!FFrames.empty() || cam.Endless);
    };
    ++FWaiting;
    // Tells WaitIdle that a reader is back for more.
    FChanged.notify_all();
    FChanged.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), ready);
    --FWaiting;
    if (FOpen.find(AFd) == FOpen.end()) return -EBADF;
    return ready() ? 1 : 0;
  }

private:
  struct TState {
    int Camera = 0;
    v4l2_pix_format Format{};
    std::vector<std::vector<uint8_t>> Buffers;
    std::deque<uint32_t> Queued;
    bool Streaming = false;
  };
  template <class T>
  static void AddUnique(std::vector<T>& AList, T AValue) {
    if (std::find(AList.begin(), AList.end(), AValue) == AList.end()) AList.push_back(AValue);
  }
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::map<int, TState> FOpen;
  // Shared by all cameras: the first descriptor to dequeue takes the front frame.
  std::deque<TFakeFrame> FFrames;
  int FNextFd = 100;
  int FWaiting = 0;  // polls waiting for a frame
};
