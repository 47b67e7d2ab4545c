/*
 * Serves HTTP requests on the loopback address with two threads beside the caller: one listens and
 * passes requests to the handler, the other waits out the time-out. Start binds a port, waits
 * until the listener runs or has ended, and only then hands the state to F. Stop wakes the
 * watchdog, ends the listener, joins both threads and frees the state. Both threads hold the
 * state's raw address, so it may go only after the two joins.
 */
#include "speech/UKLoopbackServer.h"

#include <sys/socket.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct TKLoopbackServer::TImpl {
  httplib::Server Server;
  std::thread Listener;
  std::thread Watchdog;
  std::atomic<bool> ListenerEnded{false};
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Stopping = false;
  int Port = 0;
};

TKLoopbackServer::TKLoopbackServer() = default;

TKLoopbackServer::~TKLoopbackServer() { Stop(); }

int TKLoopbackServer::Port() const { return F ? F->Port : 0; }

bool TKLoopbackServer::Start(int APreferredPort, THandler AHandler, int ATimeoutMs, std::function<void()> AOnTimeout) {
  Stop();
  auto impl = std::make_unique<TImpl>();
  impl->Server.Get(R"(.*)", [handler = std::move(AHandler)](const httplib::Request& ARequest, httplib::Response& AResponse) {
    TRequest request;
    request.Path = QString::fromUtf8(ARequest.path.data(), qsizetype(ARequest.path.size()));
    for (const auto& [name, value] : ARequest.params) {
      const QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
      // A repeated parameter keeps its first value: with a=1&a=2 the handler sees 1.
      if (!request.Query.contains(key)) request.Query.insert(key, QString::fromUtf8(value.data(), qsizetype(value.size())));
    }
    const QByteArray page = handler(request).toUtf8();
    AResponse.set_content(page.constData(), size_t(page.size()), "text/plain; charset=utf-8");
  });
  // No other program may share the port (the library's default would let one of the same user).
  impl->Server.set_socket_options([](int ASocket) {
    int yes = 1;
    setsockopt(ASocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Only this machine's browser may call.
  if (impl->Server.bind_to_port("127.0.0.1", APreferredPort))
    impl->Port = APreferredPort;
  else
    impl->Port = impl->Server.bind_to_any_port("127.0.0.1");
  if (impl->Port <= 0) return false;

  TImpl* raw = impl.get();
  raw->Listener = std::thread([raw] {
    raw->Server.listen_after_bind();
    raw->ListenerEnded = true;
  });
  // A stop before the accept loop runs would be lost.
  while (!raw->Server.is_running() && !raw->ListenerEnded) std::this_thread::yield();
  raw->Watchdog = std::thread([raw, ATimeoutMs, onTimeout = std::move(AOnTimeout)] {
    std::unique_lock lock(raw->Mutex);
    // A false result means the time ran out while Stopping was still unset; a stop ends the wait
    // early and skips the callback.
    if (!raw->Wake.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [raw] { return raw->Stopping; })) {
      lock.unlock();
      if (onTimeout) onTimeout();
    }
  });
  F = std::move(impl);
  return true;
}

// Must not be called from the handler or the time-out callback, because it waits for the threads
// they run on.
void TKLoopbackServer::Stop() {
  if (!F) return;
  {
    std::lock_guard lock(F->Mutex);
    F->Stopping = true;
  }
  F->Wake.notify_all();
  F->Server.stop();
  if (F->Listener.joinable()) F->Listener.join();
  if (F->Watchdog.joinable()) F->Watchdog.join();
  F.reset();
}
