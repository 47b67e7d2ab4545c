#pragma once
// Receives the browser's redirect at the end of a login: a plain HTTP server on 127.0.0.1 only, on
// a preferred port or, when that one is taken, on any free one. Requests are handled on the server's
// own thread; each gets the short plain-text page the handler returns. After a time-out with no
// call of Finish, the time-out handler runs once (on a thread of the server's own).

#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class TKLoopbackServer {
public:
  struct TRequest {
    QString Path;
    QMap<QString, QString> Query;  // the first value of each parameter
  };
  using THandler = std::function<QString(const TRequest&)>;

  TKLoopbackServer();
  ~TKLoopbackServer();  // stops, letting a running handler finish first
  TKLoopbackServer(const TKLoopbackServer&) = delete;
  TKLoopbackServer& operator=(const TKLoopbackServer&) = delete;

  // Stops a running server, then listens anew. False when no port could be bound.
  bool Start(int APreferredPort, THandler AHandler, int ATimeoutMs, std::function<void()> AOnTimeout);
  void Stop();
  int Port() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
