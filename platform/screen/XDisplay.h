#pragma once
// A connection of our own to the X server, for a worker thread. Xlib's default handlers end the
// process on any X error and when the server goes away; here a protocol error is noted on the
// connection and a lost server marks it Lost, so that the worker ends and keeps what it recorded.
// One thread uses a connection at a time (its owner serialises the calls).

#include <QString>
#include <memory>

typedef struct _XDisplay Display;

class TXDisplay {
public:
  TXDisplay();
  ~TXDisplay();
  TXDisplay(const TXDisplay&) = delete;
  TXDisplay& operator=(const TXDisplay&) = delete;

  // Connects to ADisplayName, or to $DISPLAY when it is empty. False with ErrorText when no server answers.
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
