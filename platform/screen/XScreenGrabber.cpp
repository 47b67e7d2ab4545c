#include "platform/screen/XScreenGrabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/screen/XDisplay.h"

namespace {

// Shared images handed out at once: a picture being coded, one waiting in a slot, one being read
// into. Beyond them pictures are copied into the grabber's own memory.
constexpr size_t kMaxSharedImages = 4;
// Pictures of the grabber's own memory kept for the next reads.
constexpr size_t kMaxOwnBlocks = 4;

}  // namespace

TScreenArea IntersectArea(const TScreenArea& AArea, const TScreenArea& ABounds) {
  const int64_t left = std::max<int64_t>(AArea.X, ABounds.X);
  const int64_t top = std::max<int64_t>(AArea.Y, ABounds.Y);
  const int64_t right = std::min<int64_t>(int64_t(AArea.X) + AArea.Width, int64_t(ABounds.X) + ABounds.Width);
  const int64_t bottom = std::min<int64_t>(int64_t(AArea.Y) + AArea.Height, int64_t(ABounds.Y) + ABounds.Height);
  if (right <= left || bottom <= top) return {int(left), int(top), 0, 0};
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

std::vector<TScreenArea> UncoveredAreas(int AWidth, int AHeight, const std::vector<TScreenArea>& AParts) {
  std::vector<TScreenArea> out;
  if (AWidth <= 0 || AHeight <= 0) return out;
  // Bands between the parts' top and bottom edges; in each, the columns no part covers.
  std::vector<int> edges = {0, AHeight};
  for (const TScreenArea& p : AParts) {
    edges.push_back(std::clamp(p.Y, 0, AHeight));
    edges.push_back(std::clamp(p.Y + p.Height, 0, AHeight));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  for (size_t b = 0; b + 1 < edges.size(); ++b) {
    const int top = edges[b], bottom = edges[b + 1];
    std::vector<std::pair<int, int>> covered;
    for (const TScreenArea& p : AParts)
      if (p.Width > 0 && p.Y <= top && p.Y + p.Height >= bottom)
        covered.push_back({std::clamp(p.X, 0, AWidth), std::clamp(p.X + p.Width, 0, AWidth)});
    std::sort(covered.begin(), covered.end());
    int x = 0;
    for (const auto& [left, right] : covered) {
      if (left > x) out.push_back({x, top, left - x, bottom - top});
      x = std::max(x, right);
    }
    if (x < AWidth) out.push_back({x, top, AWidth - x, bottom - top});
  }
  return out;
}

// A shared image that pictures are handed out of: the X side (the image and the segment, whose
// address the image refers to) stays with the grabber, the memory with the block.
struct TXScreenGrabber::TSharedImage {
  XImage* Image = nullptr;
  XShmSegmentInfo Segment{};
  bool Attached = false;
  std::shared_ptr<TScreenPictureBlock> Block;
};

struct TXScreenGrabber::TState {
  TXDisplay Display;
  Window Root = 0;
  Visual* VisualOfRoot = nullptr;
  int Depth = 0;
  XImage* Image = nullptr;  // the shared image, when there is one
  XShmSegmentInfo Segment{};
  bool Attached = false;
  Damage DamageOfRoot = 0;
  XserverRegion Parts = 0;
  int DamageEvent = -1;
  int RandrEvent = -1;
  bool HasRandr = false;
  bool Pending = true;  // the first picture is due without a change
  std::vector<std::unique_ptr<TSharedImage>> Shared;
};

TXScreenGrabber::TXScreenGrabber(const QString& ADisplayName)
    : FName(ADisplayName), FState(std::make_unique<TState>()) {
  FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TXScreenGrabber::~TXScreenGrabber() {
  Close();
  if (FWake >= 0) ::close(FWake);
}

bool TXScreenGrabber::Open(const TScreenArea& AArea) {
  Close();
  ErrorText.clear();
  FArea = AArea;
  TState& s = *FState;
  if (AArea.Width <= 0 || AArea.Height <= 0) {
    ErrorText = QStringLiteral("The capture rectangle is empty (%1 x %2).").arg(AArea.Width).arg(AArea.Height);
    return false;
  }
  // The extensions are set up under the process's lock of X connections (see XDisplay.h).
  auto connections = LockXConnections();
  if (!s.Display.Open(FName)) {
    ErrorText = s.Display.ErrorText;
    return false;
  }
  Display* d = s.Display.Handle();
  const int screen = DefaultScreen(d);
  s.Root = RootWindow(d, screen);
  s.VisualOfRoot = DefaultVisual(d, screen);
  s.Depth = DefaultDepth(d, screen);
  int bitsPerPixel = 0;
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(d, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == s.Depth) bitsPerPixel = formats[i].bits_per_pixel;
    XFree(formats);
  }
  // The pictures are copied row by row: the screen has to hold them the way they are stored.
  if (bitsPerPixel != 32 || ImageByteOrder(d) != LSBFirst || s.VisualOfRoot->red_mask != 0xff0000 ||
      s.VisualOfRoot->green_mask != 0xff00 || s.VisualOfRoot->blue_mask != 0xff) {
    ErrorText =
        QStringLiteral("The screen's pixels (depth %1, %2 bits) cannot be recorded.").arg(s.Depth).arg(bitsPerPixel);
    Close();
    return false;
  }

  int event = 0, error = 0, major = 0, minor = 0;
  Bool pixmaps = False;
  FShm = XShmQueryExtension(d) && XShmQueryVersion(d, &major, &minor, &pixmaps);
  s.HasRandr = XRRQueryExtension(d, &s.RandrEvent, &error);
  if (s.HasRandr) {
    major = 1;
    minor = 5;
    s.HasRandr = XRRQueryVersion(d, &major, &minor) && (major > 1 || minor >= 5);
  }
  if (s.HasRandr)
    XRRSelectInput(d, s.Root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  XSelectInput(d, s.Root, StructureNotifyMask);
  FDamage = false;
  if (XDamageQueryExtension(d, &s.DamageEvent, &error) && XFixesQueryExtension(d, &event, &error)) {
    major = 1;
    minor = 1;
    XFixesQueryVersion(d, &major, &minor);
    major = 1;
    minor = 1;
    if (XDamageQueryVersion(d, &major, &minor)) {
      s.DamageOfRoot = XDamageCreate(d, s.Root, XDamageReportNonEmpty);
      s.Parts = XFixesCreateRegion(d, nullptr, 0);
      XSync(d, False);
      FDamage = s.Display.TakeErrorCode() == 0;
    }
  }
  if (s.Display.Lost()) {
    ErrorText = QStringLiteral("The X server went away.");
    Close();
    return false;
  }
  s.Pending = true;
  FReset = true;
  FLastError = 0;
  return true;
}

void TXScreenGrabber::Close() {
  TState& s = *FState;
  if (s.Display.IsOpen() && !s.Display.Lost()) {
    Display* d = s.Display.Handle();
    ReleaseImage();
    RetireBlocks();
    if (s.DamageOfRoot) XDamageDestroy(d, s.DamageOfRoot);
    if (s.Parts) XFixesDestroyRegion(d, s.Parts);
    XSync(d, False);
  } else {
    ReleaseImage();
    RetireBlocks();
  }
  FOwnBlocks.clear();
  s.DamageOfRoot = 0;
  s.Parts = 0;
  s.Display.Close();
  FShm = FDamage = false;
  FParts.clear();
  FReset = true;
}

void TXScreenGrabber::ReleaseImage() {
  TState& s = *FState;
  if (!s.Image) return;
  if (s.Attached && s.Display.IsOpen() && !s.Display.Lost()) {
    XShmDetach(s.Display.Handle(), &s.Segment);
    XSync(s.Display.Handle(), False);
  }
  s.Attached = false;
  // The segment was marked for removal once attached; detaching our mapping frees it.
  if (s.Segment.shmaddr && s.Segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(s.Segment.shmaddr);
  s.Segment = {};
  s.Image->data = nullptr;
  XDestroyImage(s.Image);
  s.Image = nullptr;
}

bool TXScreenGrabber::Prepare() {
  TState& s = *FState;
  Display* d = s.Display.Handle();
  ReleaseImage();
  RetireBlocks();
  FSharedFailed = false;
  FParts.clear();
  FGaps = UncoveredAreas(FArea.Width, FArea.Height, {});
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(d, s.Root, &root, &x, &y, &width, &height, &border, &depth) || s.Display.Lost()) return false;
  FRead = IntersectArea(FArea, {0, 0, int(width), int(height)});
  if (FRead.Width <= 0 || FRead.Height <= 0) {
    FReset = false;
    return true;
  }

  std::vector<TScreenArea> monitors;
  if (s.HasRandr) {
    int count = 0;
    if (XRRMonitorInfo* list = XRRGetMonitors(d, s.Root, True, &count)) {
      for (int i = 0; i < count; ++i) monitors.push_back({list[i].x, list[i].y, list[i].width, list[i].height});
      XRRFreeMonitors(list);
    }
  }
  // A server that lists no monitor shows the whole root.
  if (monitors.empty()) monitors.push_back({0, 0, int(width), int(height)});
  for (const TScreenArea& m : monitors) {
    TScreenArea part = IntersectArea(FRead, m);
    if (part.Width <= 0 || part.Height <= 0) continue;
    part.X -= FArea.X;
    part.Y -= FArea.Y;
    FParts.push_back(part);
  }
  FGaps = UncoveredAreas(FArea.Width, FArea.Height, FParts);

  if (FShm) {
    s.Image = XShmCreateImage(d, s.VisualOfRoot, unsigned(s.Depth), ZPixmap, nullptr, &s.Segment, unsigned(FRead.Width),
                              unsigned(FRead.Height));
    bool ok = s.Image != nullptr;
    if (ok) {
      s.Segment.shmid = shmget(IPC_PRIVATE, size_t(s.Image->bytes_per_line) * s.Image->height, IPC_CREAT | 0600);
      ok = s.Segment.shmid >= 0;
    }
    if (ok) {
      s.Segment.shmaddr = s.Image->data = static_cast<char*>(shmat(s.Segment.shmid, nullptr, 0));
      s.Segment.readOnly = False;
      ok = s.Segment.shmaddr != reinterpret_cast<char*>(-1);
      if (ok) {
        s.Display.TakeErrorCode();
        XShmAttach(d, &s.Segment);
        XSync(d, False);
        s.Attached = s.Display.TakeErrorCode() == 0 && !s.Display.Lost();
        ok = s.Attached;
      }
      shmctl(s.Segment.shmid, IPC_RMID, nullptr);
    }
    // A server that cannot share our memory (another host) is read with XGetImage.
    if (!ok) {
      ReleaseImage();
      FShm = false;
    }
  }
  FReset = false;
  return !s.Display.Lost();
}

void TXScreenGrabber::ReadEvents(bool& AChanged) {
  TState& s = *FState;
  Display* d = s.Display.Handle();
  bool damaged = false;
  while (!s.Display.Lost() && XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (s.Display.Lost()) break;
    if (FDamage && event.type == s.DamageEvent + XDamageNotify) {
      damaged = true;
      continue;
    }
    if (s.HasRandr && (event.type == s.RandrEvent + RRScreenChangeNotify || event.type == s.RandrEvent + RRNotify)) {
      XRRUpdateConfiguration(&event);
      FReset = true;
      AChanged = true;
      continue;
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == s.Root) {
      FReset = true;
      AChanged = true;
    }
  }
  if (damaged && !s.Display.Lost()) {
    // Take the damage so far; the server reports again at the next change. Only a change inside
    // the rectangle is worth a picture.
    XDamageSubtract(d, s.DamageOfRoot, None, s.Parts);
    int count = 0;
    XRectangle bounds{};
    if (XRectangle* rects = XFixesFetchRegionAndBounds(d, s.Parts, &count, &bounds)) {
      for (int i = 0; i < count && !AChanged; ++i) {
        const TScreenArea r{rects[i].x, rects[i].y, rects[i].width, rects[i].height};
        const TScreenArea hit = IntersectArea(r, FArea);
        if (hit.Width > 0 && hit.Height > 0) AChanged = true;
      }
      XFree(rects);
    }
  }
}

bool TXScreenGrabber::WaitChange(int ATimeoutMs) {
  TState& s = *FState;
  if (!s.Display.IsOpen() || s.Display.Lost()) return false;
  Display* d = s.Display.Handle();
  bool changed = false;
  if (s.Pending) {
    // The picture about to be read shows every change so far, also the whole root that the server
    // reports damaged when the change reports begin.
    s.Pending = false;
    ReadEvents(changed);
    return !s.Display.Lost();
  }
  XFlush(d);
  // Replies read by other calls may have queued events already; then the socket shows nothing.
  if (XEventsQueued(d, QueuedAlready) > 0) {
    ReadEvents(changed);
    if (changed) return true;
  }
  pollfd fds[2] = {{FWake, POLLIN, 0}, {s.Display.Descriptor(), POLLIN, 0}};
  const int r = poll(fds, 2, std::max(0, ATimeoutMs));
  if (r > 0 && (fds[0].revents & POLLIN)) {
    uint64_t value = 0;
    while (::read(FWake, &value, sizeof(value)) > 0) {
    }
  }
  if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) ReadEvents(changed);
  return changed && !s.Display.Lost();
}

void TXScreenGrabber::Wake() {
  const uint64_t one = 1;
  if (FWake >= 0 && ::write(FWake, &one, sizeof(one)) < 0) {
    // A full counter already wakes the waiter.
  }
}

void TXScreenGrabber::Sleep(int AMs) {
  pollfd fd{FWake, POLLIN, 0};
  if (poll(&fd, 1, std::max(0, AMs)) > 0 && (fd.revents & POLLIN)) {
    uint64_t value = 0;
    while (::read(FWake, &value, sizeof(value)) > 0) {
    }
  }
}

bool TXScreenGrabber::Lost() const { return FState->Display.Lost(); }

void TXScreenGrabber::CopyParts(uint8_t* APicture, const uint8_t* AImage, int AImageStride) const {
  const size_t stride = size_t(FArea.Width) * 4;
  for (const TScreenArea& p : FParts) {
    const int sx = p.X + FArea.X - FRead.X;
    const int sy = p.Y + FArea.Y - FRead.Y;
    // The width in a local and the rows as restrict: a store to the picture could otherwise change
    // p.Width as far as the compiler knows, which reloads it per pixel and keeps the loop scalar.
    const int width = p.Width;
    for (int row = 0; row < p.Height; ++row) {
      const auto* __restrict src =
          reinterpret_cast<const uint32_t*>(AImage + size_t(sy + row) * AImageStride + size_t(sx) * 4);
      auto* __restrict dst = reinterpret_cast<uint32_t*>(APicture + size_t(p.Y + row) * stride + size_t(p.X) * 4);
      // The server leaves the fourth byte undefined; the screen is opaque.
      for (int i = 0; i < width; ++i) dst[i] = src[i] | 0xff000000u;
    }
  }
}

bool TXScreenGrabber::Grab(uint8_t* APicture) {
  TState& s = *FState;
  if (!s.Display.IsOpen() || s.Display.Lost()) return false;
  Display* d = s.Display.Handle();
  if (FReset) {
    if (!Prepare()) return false;
    std::memset(APicture, 0, size_t(FArea.Width) * FArea.Height * 4);
    ++FBlackouts;
  }
  BlackGaps(APicture);
  if (FRead.Width <= 0 || FRead.Height <= 0) return true;
  bool ok = false;
  if (FShm && s.Image) {
    ok = XShmGetImage(d, s.Root, s.Image, FRead.X, FRead.Y, AllPlanes);
    if (ok && !s.Display.Lost())
      CopyParts(APicture, reinterpret_cast<const uint8_t*>(s.Image->data), s.Image->bytes_per_line);
  } else {
    XImage* image =
        XGetImage(d, s.Root, FRead.X, FRead.Y, unsigned(FRead.Width), unsigned(FRead.Height), AllPlanes, ZPixmap);
    ok = image != nullptr;
    if (ok && !s.Display.Lost()) {
      if (image->bits_per_pixel == 32)
        CopyParts(APicture, reinterpret_cast<const uint8_t*>(image->data), image->bytes_per_line);
      else
        ok = false;
    }
    if (image) XDestroyImage(image);
  }
  const int error = s.Display.TakeErrorCode();
  if (error) FLastError = error;
  if (!ok || error || s.Display.Lost()) return ReadFailed();
  return true;
}

void TXScreenGrabber::RetireBlocks() {
  TState& s = *FState;
  if (s.Shared.empty()) return;
  const bool live = s.Display.IsOpen() && !s.Display.Lost();
  bool detached = false;
  for (const auto& image : s.Shared) {
    if (image->Attached && live) {
      XShmDetach(s.Display.Handle(), &image->Segment);
      detached = true;
    }
    image->Image->data = nullptr;
    XDestroyImage(image->Image);
  }
  if (detached) XSync(s.Display.Handle(), False);
  // A block still held stays mapped until its picture is dropped.
  s.Shared.clear();
}

TXScreenGrabber::TSharedImage* TXScreenGrabber::FreeSharedImage() {
  TState& s = *FState;
  for (const auto& image : s.Shared)
    if (!image->Block->Out.load(std::memory_order_acquire)) return image.get();
  if (FSharedFailed || s.Shared.size() >= kMaxSharedImages) return nullptr;
  Display* d = s.Display.Handle();
  auto image = std::make_unique<TSharedImage>();
  image->Image = XShmCreateImage(d, s.VisualOfRoot, unsigned(s.Depth), ZPixmap, nullptr, &image->Segment,
                                 unsigned(FArea.Width), unsigned(FArea.Height));
  // Rows of exactly Width × 4 bytes, so the picture is laid out as every other one.
  bool ok = image->Image && image->Image->bytes_per_line == FArea.Width * 4;
  if (ok) {
    image->Segment.shmid = shmget(IPC_PRIVATE, size_t(FArea.Width) * 4 * size_t(FArea.Height), IPC_CREAT | 0600);
    ok = image->Segment.shmid >= 0;
  }
  auto block = std::make_shared<TScreenPictureBlock>();
  if (ok) {
    void* at = shmat(image->Segment.shmid, nullptr, 0);
    ok = at != reinterpret_cast<void*>(-1);
    if (ok) {
      image->Segment.shmaddr = image->Image->data = static_cast<char*>(at);
      image->Segment.readOnly = False;
      block->Data = static_cast<uint8_t*>(at);
      block->Shared = true;
      block->Width = FArea.Width;
      block->Height = FArea.Height;
      s.Display.TakeErrorCode();
      XShmAttach(d, &image->Segment);
      XSync(d, False);
      image->Attached = s.Display.TakeErrorCode() == 0 && !s.Display.Lost();
      ok = image->Attached;
    }
    shmctl(image->Segment.shmid, IPC_RMID, nullptr);
  }
  if (image->Image) image->Block = std::move(block);
  if (!ok) {
    FSharedFailed = true;
    if (image->Image) {
      if (image->Attached) XShmDetach(d, &image->Segment);
      image->Image->data = nullptr;
      XDestroyImage(image->Image);
    }
    return nullptr;
  }
  s.Shared.push_back(std::move(image));
  return s.Shared.back().get();
}

std::shared_ptr<TScreenPictureBlock> TXScreenGrabber::FreeOwnBlock() {
  for (const auto& block : FOwnBlocks)
    if (!block->Out.load(std::memory_order_acquire)) return block;
  std::shared_ptr<TScreenPictureBlock> block = MakeOwnPictureBlock(FArea.Width, FArea.Height);
  if (block && FOwnBlocks.size() < kMaxOwnBlocks) FOwnBlocks.push_back(block);
  return block;
}

void TXScreenGrabber::BlackGaps(uint8_t* APicture) const {
  const size_t stride = size_t(FArea.Width) * 4;
  for (const TScreenArea& g : FGaps)
    for (int row = 0; row < g.Height; ++row)
      std::memset(APicture + size_t(g.Y + row) * stride + size_t(g.X) * 4, 0, size_t(g.Width) * 4);
}

bool TXScreenGrabber::ReadFailed() {
  // The screen changed under the read (a smaller root makes it fail): look at it again.
  FReset = true;
  return false;
}

TScreenPicture TXScreenGrabber::Grab() {
  TState& s = *FState;
  if (!s.Display.IsOpen() || s.Display.Lost()) return {};
  if (FReset) {
    if (!Prepare()) return {};
    ++FBlackouts;
  }
  // The shared image holds the rectangle only when all of it is on the root.
  const bool whole = FRead.X == FArea.X && FRead.Y == FArea.Y && FRead.Width == FArea.Width &&
                     FRead.Height == FArea.Height;
  if (FShm && whole) {
    if (TSharedImage* image = FreeSharedImage()) {
      const bool ok = XShmGetImage(s.Display.Handle(), s.Root, image->Image, FRead.X, FRead.Y, AllPlanes);
      const int error = s.Display.TakeErrorCode();
      if (error) FLastError = error;
      if (!ok || error || s.Display.Lost()) {
        ReadFailed();
        return {};
      }
      BlackGaps(image->Block->Data);
      return TScreenPicture(image->Block);
    }
  }
  std::shared_ptr<TScreenPictureBlock> block = FreeOwnBlock();
  if (!block) return {};
  TScreenPicture picture(std::move(block));
  if (!Grab(picture.Data())) return {};
  return picture;
}
