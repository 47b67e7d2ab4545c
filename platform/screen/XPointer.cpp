#include "platform/screen/XPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/screen/XDisplay.h"

uint32_t XButtonWord(int AButton, bool APress) {
  uint32_t down = 0;
  switch (AButton) {
    case 1:
      down = 0x001;
      break;
    case 3:
      down = 0x004;
      break;
    case 2:
      down = 0x010;
      break;
    case 8:
      down = 0x040;
      break;
    case 9:
      down = 0x100;
      break;
    default:
      return 0;
  }
  return APress ? down : down << 1;
}

namespace {

class TXPointerSource final : public IPointerSource {
public:
  explicit TXPointerSource(const QString& ADisplayName) : FName(ADisplayName) {
    FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  ~TXPointerSource() override {
    Close();
    if (FWake >= 0) ::close(FWake);
  }

  bool Open() override {
    std::lock_guard<std::mutex> lock(FLock);
    if (FDisplay.IsOpen()) return true;
    // The extensions are set up under the process's lock of X connections (see XDisplay.h).
    const auto connections = LockXConnections();
    if (!FDisplay.Open(FName)) return false;
    Display* d = FDisplay.Handle();
    const Window root = DefaultRootWindow(d);
    int event = 0, error = 0;
    // Raw button events: XInput 2.1 and later deliver them whatever grabs are active.
    if (XQueryExtension(d, "XInputExtension", &FXIOpcode, &event, &error)) {
      int major = 2, minor = 2;
      if (XIQueryVersion(d, &major, &minor) == Success && major >= 2) {
        SelectRawEvents(false);
        XSync(d, False);
        FHasButtons = FDisplay.TakeErrorCode() == 0 && !FDisplay.Lost();
      }
    }
    if (XFixesQueryExtension(d, &FFixesEvent, &error)) {
      int major = 0, minor = 0;
      if (XFixesQueryVersion(d, &major, &minor) && major >= 2) {
        XFixesSelectCursorInput(d, root, XFixesDisplayCursorNotifyMask);
        XSync(d, False);
        FHasShapes = FDisplay.TakeErrorCode() == 0 && !FDisplay.Lost();
        if (FHasShapes) {
          TPointerImage image;
          if (ReadImage(image)) FSerial.store(image.Serial);
        }
      }
    }
    return !FDisplay.Lost();
  }

  void Close() override {
    std::lock_guard<std::mutex> lock(FLock);
    FDisplay.Close();
  }

  bool QueryPointer(int& AX, int& AY) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (!Usable()) return false;
    Display* d = FDisplay.Handle();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return false;
    if (FDisplay.Lost()) return false;
    AX = rootX;
    AY = rootY;
    return true;
  }

  uint64_t CursorSerial() override { return FSerial.load(); }

  bool CursorImage(TPointerImage& AImage) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (!Usable() || !FHasShapes) return false;
    return ReadImage(AImage);
  }

  bool WaitInput(int ATimeoutMs, std::vector<uint32_t>& AButtons) override {
    int descriptor = -1;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FDisplay.Lost()) return false;
      // Replies read by other calls may have queued events already; then the socket shows nothing.
      if (FDisplay.IsOpen() && XEventsQueued(FDisplay.Handle(), QueuedAlready) > 0) {
        ReadEvents(AButtons);
        return !FDisplay.Lost();
      }
      descriptor = FDisplay.Descriptor();
    }
    pollfd fds[2] = {{FWake, POLLIN, 0}, {descriptor, POLLIN, 0}};
    const int count = fds[1].fd >= 0 ? 2 : 1;
    const int r = poll(fds, nfds_t(count), std::max(0, ATimeoutMs));
    if (r > 0 && (fds[0].revents & POLLIN)) {
      uint64_t value = 0;
      while (::read(FWake, &value, sizeof(value)) > 0) {
      }
    }
    std::lock_guard<std::mutex> lock(FLock);
    if (FDisplay.IsOpen() && !FDisplay.Lost()) ReadEvents(AButtons);
    return !FDisplay.Lost();
  }

  bool WatchMotion(bool AOn) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (!Usable() || !FHasButtons) return false;
    SelectRawEvents(AOn);
    // Sent now: a position asked after this returns comes after the selection took effect.
    XFlush(FDisplay.Handle());
    return !FDisplay.Lost();
  }

  bool TakeMotion() override { return FMotion.exchange(false); }

  void Wake() override {
    const uint64_t one = 1;
    if (FWake >= 0 && ::write(FWake, &one, sizeof(one)) < 0) {
      // A full counter already wakes the waiter.
    }
  }

  bool HasButtons() const override { return FHasButtons; }
  bool HasShapes() const override { return FHasShapes; }
  bool Lost() const override { return FDisplay.Lost(); }

private:
  bool Usable() const { return FDisplay.IsOpen() && !FDisplay.Lost(); }

  // The raw button events, and the raw movements with AMotion. Caller holds FLock.
  void SelectRawEvents(bool AMotion) {
    Display* d = FDisplay.Handle();
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawButtonPress);
    XISetMask(mask, XI_RawButtonRelease);
    if (AMotion) XISetMask(mask, XI_RawMotion);
    XIEventMask events{XIAllMasterDevices, int(sizeof(mask)), mask};
    XISelectEvents(d, DefaultRootWindow(d), &events, 1);
  }

  // Caller holds FLock.
  bool ReadImage(TPointerImage& AImage) {
    XFixesCursorImage* image = XFixesGetCursorImage(FDisplay.Handle());
    if (!image) return false;
    bool ok = false;
    if (image->width > 0 && image->height > 0 && !FDisplay.Lost()) {
      const qsizetype count = qsizetype(image->width) * image->height;
      AImage.Serial = image->cursor_serial;
      AImage.Width = image->width;
      AImage.Height = image->height;
      AImage.HotX = image->xhot;
      AImage.HotY = image->yhot;
      AImage.Pixels.resize(count * 4);
      // Xlib widens every 32-bit ARGB pixel to a long.
      auto* out = reinterpret_cast<uchar*>(AImage.Pixels.data());
      for (qsizetype i = 0; i < count; ++i) {
        const uint32_t argb = uint32_t(image->pixels[i]);
        out[i * 4 + 0] = uchar(argb);
        out[i * 4 + 1] = uchar(argb >> 8);
        out[i * 4 + 2] = uchar(argb >> 16);
        out[i * 4 + 3] = uchar(argb >> 24);
      }
      ok = true;
    }
    XFree(image);
    return ok;
  }

  // Caller holds FLock.
  void ReadEvents(std::vector<uint32_t>& AButtons) {
    Display* d = FDisplay.Handle();
    while (!FDisplay.Lost() && XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (FDisplay.Lost()) break;
      if (FHasShapes && event.type == FFixesEvent + XFixesCursorNotify) {
        FSerial.store(reinterpret_cast<XFixesCursorNotifyEvent*>(&event)->cursor_serial);
        continue;
      }
      XGenericEventCookie& cookie = event.xcookie;
      if (cookie.type != GenericEvent || cookie.extension != FXIOpcode) continue;
      // Movements queued before they were unselected are taken too: a report more does no harm.
      if (cookie.evtype == XI_RawMotion) {
        FMotion.store(true);
        continue;
      }
      if (!XGetEventData(d, &cookie)) continue;
      if (cookie.evtype == XI_RawButtonPress || cookie.evtype == XI_RawButtonRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        const uint32_t word = XButtonWord(raw->detail, cookie.evtype == XI_RawButtonPress);
        if (word) AButtons.push_back(word);
      }
      XFreeEventData(d, &cookie);
    }
  }

  const QString FName;
  mutable std::mutex FLock;  // one Xlib call sequence at a time on the connection
  TXDisplay FDisplay;
  int FWake = -1;
  int FXIOpcode = -1;
  int FFixesEvent = -1;
  std::atomic<bool> FHasButtons{false};
  std::atomic<bool> FHasShapes{false};
  std::atomic<uint64_t> FSerial{0};
  std::atomic<bool> FMotion{false};
};

}  // namespace

std::unique_ptr<IPointerSource> CreateXPointerSource(const QString& ADisplayName) {
  return std::make_unique<TXPointerSource>(ADisplayName);
}
