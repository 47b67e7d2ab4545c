#pragma once
// Pictures of one rectangle of the X screen, for a capture thread, on a connection of its own.
//
// The rectangle may reach beyond the screen: only its part on the root window is read, and of that
// only what lies on a monitor (RandR) is copied into the picture; everything else is written black
// at every read (nothing when the monitors cover the rectangle), so that a caller may grab into
// pictures that pass between threads and come back holding anything. A picture is 32-bit blue, green, red, alpha
// (alpha 255 where the screen was copied), rows top-down, Width × 4 bytes each.
//
// With MIT-SHM and DAMAGE (a local server) the root is read through shared memory and only after
// the server reported a change in the rectangle (WaitChange). Without either (a remote display)
// the caller reads at a fixed rate with XGetImage (Fast is false). A change of the screen's size or
// of its monitors re-creates the shared image and the monitor list on the next Grab.
//
// A caller that reads each picture before the next read takes it without a copy (Grab without a
// buffer): the shared image itself, its gaps written black there. Such a picture may be handed on
// and read after later reads, on any thread: the grabber reads only into images nobody holds.
//
// One thread uses a grabber; only Wake may be called from another.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen/ScreenPicture.h"

// A rectangle in screen pixels.
struct TScreenArea {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// The part of AArea inside ABounds; Width or Height 0 when they do not meet.
TScreenArea IntersectArea(const TScreenArea& AArea, const TScreenArea& ABounds);
// What of a AWidth × AHeight rectangle at (0, 0) none of AParts (inside it, perhaps overlapping)
// covers, as rectangles that do not overlap.
std::vector<TScreenArea> UncoveredAreas(int AWidth, int AHeight, const std::vector<TScreenArea>& AParts);

class TXScreenGrabber {
public:
  // ADisplayName empty: $DISPLAY.
  explicit TXScreenGrabber(const QString& ADisplayName = QString());
  ~TXScreenGrabber();
  TXScreenGrabber(const TXScreenGrabber&) = delete;
  TXScreenGrabber& operator=(const TXScreenGrabber&) = delete;

  // Connects and prepares pictures of AArea. False, with ErrorText, without a server or when the
  // screen's pixels are not 32-bit true colour.
  bool Open(const TScreenArea& AArea);
  void Close();

  // Shared memory and change reports are both there: read only after WaitChange said so.
  bool Fast() const { return FShm && FDamage; }
  // Fast path: waits up to ATimeoutMs for a change inside the rectangle (or a new screen size).
  // True when the screen should be read; false on time-out, after Wake, or when the server is gone.
  bool WaitChange(int ATimeoutMs);
  // Reads the rectangle into APicture (Width × Height × 4 bytes). After a change of size or monitors
  // it first blacks out the whole picture. False when the screen could not be read (the server is
  // gone, or the screen changed under the read: the next Grab tries again).
  bool Grab(uint8_t* APicture);
  // The same without a copy where it can: the shared image the rectangle was read into (its parts
  // off every monitor black), or, where the rectangle is not all on the screen or every shared
  // image is held, a picture of the grabber's own memory written as Grab writes one. Empty when the
  // screen could not be read.
  TScreenPicture Grab();
  // How many times Grab has blacked out a whole picture: a caller that grabs into several buffers
  // in turn blacks out the others itself when this changed.
  uint64_t Blackouts() const { return FBlackouts; }
  // Ends a WaitChange or Sleep now, or the next one at once.
  void Wake();
  // Waits AMs without looking at the screen; Wake ends it early.
  void Sleep(int AMs);

  // The server went away, or an X error hit the connection: the code of the last protocol error.
  bool Lost() const;
  int LastError() const { return FLastError; }
  // The monitors' parts of the rectangle, in picture coordinates (for tests and status).
  const std::vector<TScreenArea>& Parts() const { return FParts; }
  const std::vector<TScreenArea>& Gaps() const { return FGaps; }
  const TScreenArea& Area() const { return FArea; }

  QString ErrorText;

private:
  struct TState;
  bool Prepare();  // root size, monitors, image
  void ReleaseImage();
  void ReadEvents(bool& AChanged);
  void CopyParts(uint8_t* APicture, const uint8_t* AImage, int AImageStride) const;
  void BlackGaps(uint8_t* APicture) const;
  struct TSharedImage;
  // A shared image of the rectangle nobody holds, made when none is free; nullptr when none can be.
  TSharedImage* FreeSharedImage();
  std::shared_ptr<TScreenPictureBlock> FreeOwnBlock();
  // Detaches every shared image from the server; those still held stay readable until dropped.
  void RetireBlocks();
  // After a failed read: the screen is looked at again before the next.
  bool ReadFailed();

  const QString FName;
  std::unique_ptr<TState> FState;
  TScreenArea FArea;
  TScreenArea FRead;                // the part of the rectangle on the root, in screen pixels
  std::vector<TScreenArea> FParts;  // monitors ∩ FRead, relative to FArea
  std::vector<TScreenArea> FGaps;   // the rest of the rectangle, relative to FArea
  std::vector<std::shared_ptr<TScreenPictureBlock>> FOwnBlocks;  // pictures of the grabber's own memory
  bool FSharedFailed = false;       // no shared image could be made for this layout
  bool FShm = false;
  bool FDamage = false;
  bool FReset = true;  // prepare again before the next read
  uint64_t FBlackouts = 0;
  int FLastError = 0;
  int FWake = -1;
};
