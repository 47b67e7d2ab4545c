#pragma once
// The mouse as the X server reports it: where the pointer is, which shape it shows, and the button
// presses and releases of every mouse (XInput2 raw events on the root, so they arrive whichever
// window has the pointer). Each source keeps a connection of its own.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One pointer shape as the server shows it: premultiplied alpha, bytes blue, green, red, alpha,
// rows top-down, Width × 4 bytes each.
struct TPointerImage {
  uint64_t Serial = 0;  // the server's number of the cursor; one number, one cursor
  int Width = 0;
  int Height = 0;
  int HotX = 0;
  int HotY = 0;
  QByteArray Pixels;
};

// What the cursor recorder asks of the display. Every operation may be called from any thread.
class IPointerSource {
public:
  virtual ~IPointerSource() = default;
  // Connects and asks for the button events and the shape changes. False without a display; a
  // missing extension only takes its part away (HasButtons, HasShapes).
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The pointer's position on the screen; false when it cannot be read.
  virtual bool QueryPointer(int& AX, int& AY) = 0;
  // The number of the shape shown now as far as the events told (0: unknown).
  virtual uint64_t CursorSerial() = 0;
  // The shape shown now; false when shapes cannot be read.
  virtual bool CursorImage(TPointerImage& AImage) = 0;
  // Waits up to ATimeoutMs for input and appends the button words that arrived (see XButtonWord).
  // Returns early after Wake. False once the connection is lost.
  virtual bool WaitInput(int ATimeoutMs, std::vector<uint32_t>& AButtons) = 0;
  // Ends a WaitInput now, or the next one at once.
  virtual void Wake() = 0;
  // Asks for a report of every movement of the pointer (AOn) or for none. False when the display
  // cannot report movements; then none is ever reported.
  virtual bool WatchMotion(bool AOn) {
    (void)AOn;
    return false;
  }
  // Whether a movement was reported since the last call (reports come in WaitInput).
  virtual bool TakeMotion() { return false; }
  virtual bool HasButtons() const = 0;
  virtual bool HasShapes() const = 0;
  virtual bool Lost() const = 0;
};

// A source on ADisplayName, or on $DISPLAY when it is empty.
std::unique_ptr<IPointerSource> CreateXPointerSource(const QString& ADisplayName = QString());

// The mouse button word of an X button event, in the raw-input layout the cursor track stores:
// buttons 1, 3, 2, 8 and 9 (left, right, middle, back, forward) give 1/2, 4/8, 0x10/0x20, 0x40/0x80
// and 0x100/0x200 for press/release; the wheel (4 to 7) and any other button give 0.
uint32_t XButtonWord(int AButton, bool APress);
