/*
 * Grabs the configured keys on the X root window and turns their presses into actions of the
 * recorder panel. Grab adds an entry to FGrabs, nativeEventFilter looks presses up in that list
 * and queues OnHotkey with the entry's id, and UngrabAll empties it. On the panel's side,
 * RegisterHotkeys grabs the keys from the settings and writes them into the tooltips, while
 * HotkeyPressed maps an id to a button action according to the active page. UnregisterHotkeys has
 * to run before a second registration, because a combination still in the list is refused.
 */
#include "recorder/UKHotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <cstdlib>

#include <QPushButton>
#include <QToolButton>

#include "editor/UKMessageBox.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderShared.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// clang-format on

namespace {

struct TX11 {
  Display* D = nullptr;
  xcb_connection_t* C = nullptr;
  xcb_window_t Root = 0;
};

// Borrows Qt's own display and connection, so nothing here closes them. Off X11 the fields stay
// null, and callers test C before they send anything.
TX11 QtConnection() {
  TX11 x;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11) return x;
  x.D = x11->display();
  x.C = x11->connection();
  if (x.D && x.C) x.Root = xcb_window_t(DefaultRootWindow(x.D));
  return x;
}

// The modifier bit that NumLock sets on this keyboard (Mod2 on most).
uint16_t NumLockMask(Display* D) {
  const KeyCode numLock = XKeysymToKeycode(D, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(D);
  uint16_t mask = 0;
  if (map && numLock) {
    // The map is eight rows of max_keypermod key codes, and row m belongs to modifier bit 1 << m.
    // NumLock found in row 4 gives 16, which is Mod2Mask.
    for (int m = 0; m < 8 && !mask; ++m)
      for (int k = 0; k < map->max_keypermod; ++k)
        if (map->modifiermap[m * map->max_keypermod + k] == numLock) {
          mask = uint16_t(1u << m);
          break;
        }
  }
  if (map) XFreeModifiermap(map);
  // Also the answer when no key carries NumLock or it is bound to no modifier.
  return mask ? mask : uint16_t(Mod2Mask);
}

// The modifiers that tell keys apart; lock states and the others do not.
constexpr uint16_t kKeyModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

}  // namespace

TKHotkeyGrabber::TKHotkeyGrabber(QObject* AParent) : QObject(AParent) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

TKHotkeyGrabber::~TKHotkeyGrabber() {
  UngrabAll();
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TKHotkeyGrabber::Available() { return QtConnection().C != nullptr; }

bool TKHotkeyGrabber::Grabbed(int AId) const {
  for (const TGrab& g : FGrabs)
    if (g.Id == AId) return true;
  return false;
}

// Checks what can fail without the server first, then requests four grabs and keeps them only if
// all four succeed.
bool TKHotkeyGrabber::Grab(int AId, const TKHotkey& AKey) {
  const TX11 x = QtConnection();
  if (!x.C) return false;
  const uint32_t sym = VirtualKeyToKeySym(AKey.vk);
  if (sym == 0) return false;
  const KeyCode code = XKeysymToKeycode(x.D, KeySym(sym));
  if (code == 0) return false;
  // Reduced to the same four modifiers that nativeEventFilter compares; an extra bit kept here
  // would never match an event.
  const uint16_t modifiers = uint16_t(HotkeyModifiersToX11(AKey.fsModifiers)) & kKeyModifiers;
  // One combination serves one key, as the system's own registration would have it.
  for (const TGrab& g : FGrabs)
    if (g.KeyCode == code && g.Modifiers == modifiers) return false;
  // Read only while nothing is grabbed, so that UngrabAll releases exactly the lock combinations
  // grabbed here, even if the modifier map changes in between.
  if (FGrabs.empty()) FNumLockMask = NumLockMask(x.D);

  // A grab matches the modifier state exactly, so each lock state needs its own. For Ctrl (4) with
  // NumLock on Mod2 (16) the four states are 4, 6, 20 and 22.
  const uint16_t locks[4] = {0, uint16_t(LockMask), FNumLockMask, uint16_t(LockMask | FNumLockMask)};
  xcb_void_cookie_t cookies[4];
  // Events of the key go to the root, never to a window of ours that has the focus.
  for (int i = 0; i < 4; ++i)
    cookies[i] = xcb_grab_key_checked(x.C, 0, x.Root, uint16_t(modifiers | locks[i]), code, XCB_GRAB_MODE_ASYNC,
                                      XCB_GRAB_MODE_ASYNC);
  bool ok = true;
  // Every cookie is checked, even after a failure: each may hold an error of its own, which the
  // caller has to free.
  for (int i = 0; i < 4; ++i)
    if (xcb_generic_error_t* error = xcb_request_check(x.C, cookies[i])) {
      ok = false;
      std::free(error);
    }
  if (!ok) {
    // Only our own grabs go; another client's stay as they are.
    for (int i = 0; i < 4; ++i) xcb_ungrab_key(x.C, code, x.Root, uint16_t(modifiers | locks[i]));
    // The ungrab requests are only buffered until they are flushed.
    xcb_flush(x.C);
    return false;
  }
  // Stored without the lock bits, which UngrabAll adds again and the event filter strips.
  FGrabs.push_back({AId, code, modifiers});
  return true;
}

void TKHotkeyGrabber::UngrabAll() {
  if (FGrabs.empty()) return;
  const TX11 x = QtConnection();
  if (x.C) {
    const uint16_t locks[4] = {0, uint16_t(LockMask), FNumLockMask, uint16_t(LockMask | FNumLockMask)};
    for (const TGrab& g : FGrabs)
      for (uint16_t lock : locks) xcb_ungrab_key(x.C, g.KeyCode, x.Root, uint16_t(g.Modifiers | lock));
    // a round trip, so another client finds the keys free once this returns
    free(xcb_get_input_focus_reply(x.C, xcb_get_input_focus(x.C), nullptr));
  }
  // Emptied even without a connection, so the same combinations can be registered again.
  FGrabs.clear();
}

// Returning true keeps the event from Qt; false lets it take its normal way.
bool TKHotkeyGrabber::nativeEventFilter(const QByteArray& AEventType, void* AMessage, qintptr*) {
  if (FGrabs.empty() || AEventType != "xcb_generic_event_t" || !AMessage) return false;
  auto* event = static_cast<xcb_generic_event_t*>(AMessage);
  // The top bit only marks events that were sent by a client, so it is dropped before the type is
  // compared.
  const uint8_t type = event->response_type & 0x7F;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  // Press and release events share one layout, so this cast serves both.
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  const TX11 x = QtConnection();
  // Grabs are made on the root, so a key event reported for another window is ordinary typing and
  // goes on to Qt.
  if (key->event != x.Root) return false;
  // Drops lock and mouse button bits: Ctrl with NumLock on arrives as 20 and is compared as 4.
  const uint16_t modifiers = key->state & kKeyModifiers;
  for (const TGrab& g : FGrabs) {
    if (g.KeyCode != key->detail || g.Modifiers != modifiers) continue;
    if (type == XCB_KEY_PRESS) {
      // The handler may open dialogs: it runs from the event loop, not inside the event's delivery.
      const int id = g.Id;
      // The queued call carries the id by value, since FGrabs may have been emptied by the time it
      // runs.
      QPointer<TKHotkeyGrabber> self(this);
      QMetaObject::invokeMethod(
          this,
          [self, id] {
            if (self && self->OnHotkey) self->OnHotkey(id);
          },
          Qt::QueuedConnection);
    }
    // A matching release is swallowed as well, though it triggers nothing.
    return true;
  }
  return false;
}

// ---- the recorder panel's keys ----

bool TKRecorder::RegisterHotkeys() {
  // Made once and reused by later registrations. It is a child of the panel, so the captured this
  // outlives it.
  if (!FHotkeys) {
    FHotkeys = new TKHotkeyGrabber(this);
    FHotkeys->OnHotkey = [this](int AId) { HotkeyPressed(AId); };
  }
  const bool grabbing = TKHotkeyGrabber::Available();
  QString report;
  // Each key on its own: a refused key leaves the others grabbed and its buttons without key text.
  const auto key = [&](int AId, const TKHotkey& AKey, std::initializer_list<std::pair<QWidget*, QString>> AHints) {
    // The plain hint goes in first, so that a refused key does not keep the key text of an earlier
    // registration.
    for (const auto& [widget, hint] : AHints)
      if (widget) widget->setToolTip(hint);
    if (!grabbing) return;
    if (!FHotkeys->Grab(AId, AKey)) {
      report += QStringLiteral("The hotkey [%1] is not available.\r").arg(HotkeyToText(AKey));
      return;
    }
    const QString suffix = QStringLiteral(" (") + HotkeyToText(AKey) + QLatin1Char(')');
    for (const auto& [widget, hint] : AHints)
      if (widget) widget->setToolTip(hint + suffix);
  };
  // One key serves both buttons: HotkeyPressed starts or stops depending on the page.
  key(hkStop, Settings.HotkeyStart,
      {{btnRec, QStringLiteral("Click to start the recording")}, {btnStop, QStringLiteral("Click to stop the recording")}});
  key(hkPause, Settings.HotkeyPause, {{btnPause, QStringLiteral("Click to pause/resume the recording")}});
  key(hkCameraShow, Settings.HotkeyCameraShow, {});
  key(hkCameraFit, Settings.HotkeyCameraFit, {});
  key(hkScreenShot, Settings.HotkeyScreenshot, {{btnScreenshot, QStringLiteral("Click to take a screenshot")}});
  key(hkDrawing, Settings.HotkeyDrawing, {{btnDraw, QStringLiteral("Click to draw")}});
  static const char* const toolHints[10] = {"No Drawing", "Line",        "Arrow",     "Rectangle", "Ellipse",
                                            "Pen",        "Highlighter", "Numbering", "Text",      "Eraser"};
  // Ids, settings, buttons and hints share the index, so their orders must agree: i = 3 is id 10,
  // "Rectangle".
  for (int i = 0; i < 10; ++i)
    key(hkDrawTool0 + i, Settings.HotkeyDrawTool[i],
        {{drawerbuttons ? drawerbuttons->ToolButton(i) : nullptr, QLatin1String(toolHints[i])}});
  key(hkDrawUndo, Settings.HotkeyDrawUndo, {{drawerbuttons ? drawerbuttons->btnUndo : nullptr, QStringLiteral("Undo")}});
  key(hkDrawRedo, Settings.HotkeyDrawRedo, {{drawerbuttons ? drawerbuttons->btnRedo : nullptr, QStringLiteral("Redo")}});
  key(hkDrawClear, Settings.HotkeyDrawClear,
      {{drawerbuttons ? drawerbuttons->btnClear : nullptr, QStringLiteral("Clear")}});
  // Off X11 no grab is tried, so the report is empty and the result is true.
  if (report.isEmpty()) return true;
  report += QStringLiteral("You can either try another hotkey or close the application which is using it.");
  recorder::Message(this, report, MB_OK, MB_ICONHAND);
  return false;
}

void TKRecorder::UnregisterHotkeys() {
  if (FHotkeys) FHotkeys->UngrabAll();
}

// Runs from the event loop through OnHotkey. Drawing keys are handled first because they depend on
// the state of several buttons; the rest go through the switch.
void TKRecorder::HotkeyPressed(int AId) {
  if (AId < 1 || AId > HotkeyCount) return;
  // While the message box is up, keys must not change the recorder behind it.
  if (KMessageBox && KMessageBox->isVisible()) return;
  const int page = ActivePage();
  const bool startOrRecord = page == 0 || page == 1;
  if (AId == hkDrawing && startOrRecord) {
    if (btnScreen->isChecked()) {
      // The handler acts on the button's new state, so the toggle comes first, as in a real click.
      btnDraw->toggle();
      btnDrawClick();
    }
    return;
  }
  // Relies on the tool, undo, redo and clear ids being contiguous in TKHotkeyId.
  if (AId >= hkDrawTool0 && AId <= hkDrawClear && startOrRecord) {
    if (!btnScreen->isChecked() || !btnDraw->isChecked() || !drawerbuttons) return;
    // Checking the button selects the tool: id 16 less hkDrawTool0 (7) is button 9, the eraser.
    if (AId <= hkDrawTool9)
      drawerbuttons->ToolButton(AId - hkDrawTool0)->setChecked(true);
    else
      drawerbuttons->btnClearClick(AId == hkDrawUndo   ? drawerbuttons->btnUndo
                                   : AId == hkDrawRedo ? drawerbuttons->btnRedo
                                                       : drawerbuttons->btnClear);
    return;
  }
  switch (AId) {
    case hkCameraShow:
      if (FCameraRecorder && btnScreen->isChecked() && previewCamera)
        previewCamera->isVisible() ? previewCamera->HideAnimate() : previewCamera->ShowAnimate(true);
      return;
    case hkCameraFit:
      if (FCameraRecorder && btnScreen->isChecked() && RecordToVideo && previewCamera) previewCamera->MoveAnimate();
      return;
    case hkScreenShot:
      // as a click on the button: down, its action, up
      if (startOrRecord && btnScreenshot) {
        btnScreenshot->setDown(true);
        btnScreenshotMouseUp();
        btnScreenshot->setDown(false);
      }
      return;
    case hkStop:
      // Page 0 starts a recording and page 1 stops it; on other pages the key does nothing.
      if (page == 0)
        btnRecordClick();
      else if (page == 1)
        btnStopClick();
      return;
    case hkPause:
      if (page == 1) {
        btnPause->toggle();
        btnPauseClick();
      }
      return;
    default: return;
  }
}
