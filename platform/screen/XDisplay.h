#pragma once
// A connection of our own to the X server, for a worker thread. Xlib's default handlers end the
// process on any X error and when the server goes away; here a protocol error is noted on the
// connection and a lost server marks it Lost, so that the worker ends and keeps what it recorded.
// One thread uses a connection at a time (its owner serialises the calls). Xlib lets a connection's
// exit handler be set only once it is open: a server that goes away during the open itself still
// ends the process.

#include <QString>
#include <memory>
#include <mutex>

typedef struct _XDisplay Display;

// Xlib's extension libraries keep process-wide lists of connections without locks of their own:
// libXext's list for generic events is made when an extension is first set up on a connection and
// freed when the last such connection closes, so two threads closing at once free it twice. Every
// open, extension set-up and close of an X connection in the process holds this lock (recursive, so
// that an open inside a held set-up is fine). Calls on a connection that is set up need no lock.
std::unique_lock<std::recursive_mutex> LockXConnections();

class TXDisplay {
public:
  TXDisplay();
  ~TXDisplay();
  TXDisplay(const TXDisplay&) = delete;
  TXDisplay& operator=(const TXDisplay&) = delete;

  // Connects to ADisplayName, or to $DISPLAY when it is empty. False with ErrorText when no server answers.
  // A caller that sets up extensions holds LockXConnections() from before the open until they are set up.
  bool Open(const QString& ADisplayName = QString());
  void Close();

  Display* Handle() const;
  bool IsOpen() const { return Handle() != nullptr; }
  // The server went away: make no further calls on the connection; Close is still safe.
  bool Lost() const;
  // The code of the last protocol error on this connection since the last call (0: none).
  int TakeErrorCode();
  // The connection's file descriptor, for poll; -1 when closed.
  int Descriptor() const;

  QString ErrorText;

  struct TState;

private:
  std::unique_ptr<TState> FState;
};
