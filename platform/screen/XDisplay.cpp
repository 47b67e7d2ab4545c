#include "platform/screen/XDisplay.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <unordered_map>

struct TXDisplay::TState {
  Display* Handle = nullptr;
  std::atomic<bool> Lost{false};
  std::atomic<int> ErrorCode{0};
};

namespace {

// Our connections, so that the process-wide handlers know whose error they see. No Xlib call is made
// while this lock is held, so a handler (called from inside Xlib) can always take it.
std::mutex gRegistryLock;
std::unordered_map<Display*, TXDisplay::TState*>& Registry() {
  static std::unordered_map<Display*, TXDisplay::TState*> registry;
  return registry;
}

TXDisplay::TState* Find(Display* ADisplay) {
  auto& registry = Registry();
  const auto it = registry.find(ADisplay);
  return it == registry.end() ? nullptr : it->second;
}

// A protocol error is not fatal: note it on our connection and go on. Errors of other connections
// are dropped too, since the default handler would end the process.
int OnXError(Display* ADisplay, XErrorEvent* AEvent) {
  std::lock_guard<std::mutex> lock(gRegistryLock);
  if (TXDisplay::TState* s = Find(ADisplay)) s->ErrorCode.store(AEvent ? AEvent->error_code : -1);
  return 0;
}

void MarkLost(Display* ADisplay) {
  std::lock_guard<std::mutex> lock(gRegistryLock);
  if (TXDisplay::TState* s = Find(ADisplay)) s->Lost.store(true);
}

// Returning from here hands over to the connection's exit handler: ours returns as well, so the Xlib
// call that met the broken connection fails instead of ending the process. Connections that are not
// ours keep Xlib's exit handler.
int OnXIOError(Display* ADisplay) {
  MarkLost(ADisplay);
  return 0;
}

#ifdef ORL_HAVE_XIOERROREXITHANDLER
void OnXIOErrorExit(Display* ADisplay, void*) { MarkLost(ADisplay); }
#endif

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    // Writing to a server that went away must fail, not end the process with SIGPIPE. A handler that
    // someone else installed stays.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGPIPE, &ignore, nullptr);
    }
  });
}

}  // namespace

std::unique_lock<std::recursive_mutex> LockXConnections() {
  static std::recursive_mutex lock;
  return std::unique_lock<std::recursive_mutex>(lock);
}

TXDisplay::TXDisplay() : FState(std::make_unique<TState>()) {}

TXDisplay::~TXDisplay() { Close(); }

bool TXDisplay::Open(const QString& ADisplayName) {
  Close();
  ErrorText.clear();
  InstallHandlers();
  const auto connections = LockXConnections();
  const QByteArray name = ADisplayName.toLocal8Bit();
  Display* d = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
  if (!d) {
    ErrorText = QStringLiteral("Cannot connect to the X display \"%1\".")
                    .arg(ADisplayName.isEmpty() ? qEnvironmentVariable("DISPLAY") : ADisplayName);
    return false;
  }
  FState->Lost.store(false);
  FState->ErrorCode.store(0);
  FState->Handle = d;
  {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    Registry()[d] = FState.get();
  }
#ifdef ORL_HAVE_XIOERROREXITHANDLER
  XSetIOErrorExitHandler(d, OnXIOErrorExit, nullptr);
#endif
  return true;
}

void TXDisplay::Close() {
  Display* d = FState->Handle;
  if (!d) return;
  const auto connections = LockXConnections();
  // Still registered while closing: closing a lost connection may meet the broken socket again.
  XCloseDisplay(d);
  std::lock_guard<std::mutex> lock(gRegistryLock);
  // Another thread may have been given the same address by now.
  const auto it = Registry().find(d);
  if (it != Registry().end() && it->second == FState.get()) Registry().erase(it);
  FState->Handle = nullptr;
}

Display* TXDisplay::Handle() const { return FState->Handle; }

bool TXDisplay::Lost() const { return FState->Lost.load(); }

int TXDisplay::TakeErrorCode() { return FState->ErrorCode.exchange(0); }

int TXDisplay::Descriptor() const { return FState->Handle ? ConnectionNumber(FState->Handle) : -1; }
