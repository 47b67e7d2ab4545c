#pragma once
// One HTTPS request, blocking, on the calling thread, through libcurl. Certificates are always
// checked (the system's store, or the test authority of the options); only "https" is spoken;
// the connection has a time-out, every request has a total time limit (a reply that trickles in
// faster than the low-speed limit still ends), a transfer that stalls below the low-speed limit
// ends, a reply larger than its cap ends the transfer, an error reply is read only as far as it
// can be shown, and a caller's flag or progress handler cancels it at once.

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

// Transport settings; tests point the certificate check at their own authority and shorten the
// time-outs.
struct THttpOptions {
  QString CAFile;  // empty: the system's certificate store
  int ConnectTimeoutMs = 10000;
  int TotalTimeoutMs = 30000;  // for requests that ask for the options' total time-out
  int LongestTransferMs = 300000;  // for requests that name no total time-out
  int LowSpeedBytesPerSecond = 1;
  int LowSpeedSeconds = 30;  // a transfer slower than the limit for this long ends
};
void SetHttpOptionsForTests(const THttpOptions* AOptions);
THttpOptions HttpOptions();

// Largest reply body any request takes by default.
constexpr qint64 HttpMaxReplyBytes = qint64(64) << 20;
// Largest part of an error reply (a status outside 200 … 299) read by default: what a message needs.
constexpr qint64 HttpMaxErrorReplyBytes = qint64(64) << 10;

struct THttpRequest {
  QByteArray Method = "GET";  // "GET" or "POST"
  QString Url;                // "https://host[:port]/path?query"
  // Header lines "Name: value", sent in order. A line holding CR or LF, or without a name, is refused.
  QList<QByteArray> Headers;
  QByteArray Body;  // POST only
  QByteArray UserAgent;
  qint64 MaxReplyBytes = HttpMaxReplyBytes;
  // An error reply is read up to this many bytes; its start is handed on, marked Truncated.
  qint64 MaxErrorReplyBytes = HttpMaxErrorReplyBytes;
  int TotalTimeoutMs = 0;  // 0: the options' longest transfer; -1: the options' total; else ms
  bool FollowRedirects = false;
  const std::atomic<bool>* Cancel = nullptr;  // set from any thread: the transfer ends at once
  // Called as reply bytes arrive (received, expected or 0); returning false cancels.
  std::function<bool(qint64, qint64)> OnProgress;
};

struct THttpReply {
  int Code = 0;       // libcurl's result code: 0 when the exchange completed
  QString ErrorText;  // libcurl's text of Code, empty on success
  long Status = 0;    // the HTTP status, 0 when none was received
  QByteArray Body;    // the whole body; empty when the transfer failed
  bool Truncated = false;  // an error reply longer than MaxErrorReplyBytes: Body is its start
  bool Ok() const { return Code == 0; }
};

THttpReply HttpPerform(const THttpRequest& ARequest);

// libcurl's text of a result code, without trailing blanks and full stops; "" when it has none.
QString HttpErrorText(int ACode);

// Result codes the callers tell apart.
constexpr int HttpCodeCouldNotConnect = 7;   // CURLE_COULDNT_CONNECT
constexpr int HttpCodeTimedOut = 28;         // CURLE_OPERATION_TIMEDOUT
constexpr int HttpCodeCancelled = 42;        // CURLE_ABORTED_BY_CALLBACK
constexpr int HttpCodeTooLarge = 63;         // CURLE_FILESIZE_EXCEEDED
constexpr int HttpCodeBadRequest = 3;        // CURLE_URL_MALFORMAT: a request refused before sending
constexpr int HttpCodeInitFailed = 2;        // CURLE_FAILED_INIT

// Whether AHost is a bare host name or address with an optional port ("host", "host:8443",
// "[::1]:443"): nothing that could change the scheme, the user or the path.
bool IsPlainHost(const QString& AHost);
