#pragma once
// Global hot keys on X11: a key grab on the root window for every CapsLock/NumLock state, made on
// the program's own connection, and the presses read back through a native event filter. A grab
// that another client already holds (BadAccess) is found per key from the grab request's own reply,
// so the process-wide X error handler is never touched. Off X11 nothing is grabbed.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>
#include <vector>

#include "foundation/UKTypes.h"

// The identifiers of the recorder panel's keys, in the order they are registered.
enum TKHotkeyId {
  hkStop = 1,
  hkPause,
  hkCameraShow,
  hkCameraFit,
  hkScreenShot,
  hkDrawing,
  hkDrawTool0,
  hkDrawTool9 = hkDrawTool0 + 9,
  hkDrawUndo,
  hkDrawRedo,
  hkDrawClear
};
constexpr int HotkeyCount = hkDrawClear;

class TKHotkeyGrabber final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
public:
  explicit TKHotkeyGrabber(QObject* AParent = nullptr);
  ~TKHotkeyGrabber() override;

  // Whether keys can be grabbed at all (the program runs on X11).
  static bool Available();
  // Grabs AKey for AId in all four lock states. False when the key has no X11 symbol or key on this
  // keyboard, when another client holds the combination, or when an earlier id of ours holds it;
  // then nothing of it stays grabbed.
  bool Grab(int AId, const TKHotkey& AKey);
  // Releases every key grabbed; harmless when none is.
  void UngrabAll();
  bool Grabbed(int AId) const;

  // Called on the main thread, from the event loop, for each press of a grabbed key.
  std::function<void(int AId)> OnHotkey;

  bool nativeEventFilter(const QByteArray& AEventType, void* AMessage, qintptr* AResult) override;

private:
  struct TGrab {
    int Id = 0;
    uint8_t KeyCode = 0;
    uint16_t Modifiers = 0;
  };
  std::vector<TGrab> FGrabs;
  uint16_t FNumLockMask = 0;
};
